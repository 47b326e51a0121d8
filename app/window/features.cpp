#include "app/window/features.h"

#include "app/features/account/account.h"
#include "app/features/catalogue/catalogue.h"
#include "app/features/notices/notices.h"

namespace velun {

void InstallFeatures(FeatureHost& host)
{
    InstallCatalogue(host); // stock list, basket and order form, new and campaign items
    InstallAccount(host);   // customer selection, orders, statement, backorders, payment, files, mail
    InstallNotices(host);   // news line, tab counters, rates, opening screens, banner
}

} // namespace velun
