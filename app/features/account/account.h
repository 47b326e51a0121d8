#pragma once
// The account feature: customer selection, previous orders, statement, backorders, documents,
// mail and payment.

namespace velun {

class FeatureHost;

// Builds the tabs "Önceki Siparişler", "Cari Ekstre", "Bakiyeler", "Sanal Pos" and "Dosyalar", and offers as
// commands the mail window "Tmailform", the customer selection "Tseccari" (args: the owner window; answers
// true when chosen), the backorders of the current customer "Tbakiyesiparisler" and its order movements
// "Ttumsiparisler" (args: the stock number, 0 or none for every item).
void InstallAccount(FeatureHost& host);

} // namespace velun
