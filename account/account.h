#pragma once
// The account feature: customer selection, previous orders, statement, backorders, documents,
// mail and payment.

namespace velun {

class FeatureHost;

// Offers the customer selection as "Tseccari" (args: the owner window; answers true when chosen).
void InstallAccount(FeatureHost& host);

} // namespace velun
