#pragma once
// The catalogue feature: the stock list, the basket with its order form, the new and campaign items.

namespace velun {

class FeatureHost;

// Builds the four tabs into the host's pages and offers the basket reload as "sepet.yenile".
void InstallCatalogue(FeatureHost& host);

} // namespace velun
