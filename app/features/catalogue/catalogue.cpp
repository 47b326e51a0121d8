#include "app/features/catalogue/catalogue.h"

#include "app/features/catalogue/itemlists.h"
#include "app/features/catalogue/stoklistesi.h"
#include "app/features/catalogue/tsepet.h"
#include "app/kit/featurehost.h"

namespace velun {

void InstallCatalogue(FeatureHost& host)
{
    auto* stokListesi = new TStokListesi(host);
    auto* sepet = new TSepet(host);
    auto* yeniler = new TYeniStoklar(host);
    auto* kampanyali = new TKampanyaliStoklar(host);
    host.addCommand(u"sepet.yenile"_qs, [sepet](const QVariantList&) {
        sepet->ReloadBasket();
        return QVariant(true);
    });
    // Every list's quantity dialog ends with the basket reload.
    const auto reload = [&host] { host.run(u"sepet.yenile"_qs); };
    stokListesi->reloadBasket = reload;
    yeniler->reloadBasket = reload;
    kampanyali->reloadBasket = reload;
    // The stock list's order history and backorders are the account feature's windows.
    stokListesi->openBackorders = [&host] { host.run(u"Tbakiyesiparisler"_qs); };
    stokListesi->openOrders = [&host](int stokno) { host.run(u"Ttumsiparisler"_qs, {stokno}); };
}

} // namespace velun
