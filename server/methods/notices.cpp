// The notices: the news line, the announcements, the opening advertisements and their count, the banner,
// the exchange rates and the counters of the tab captions. docs/server.md, "Notices", gives the rules.
//
// A notice (announcement or opening advertisement) is shown while it is active and today, the server's
// local day, lies within its first and last days. Nothing here refuses a call: what there is not (no
// banner, no rate, a position past the last advertisement, a login record without a user) is answered
// with nothing, 0 or an empty record.

#include "protocol/baglantiu.h"
#include "protocol/mobilstokunit.h"
#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"

#include <QDate>

namespace velun::appserver {
namespace {

using F = FieldType;
using store::Notice;

// The longest list the new-item and campaign tabs show: the counters count no further.
constexpr int kListRows = 500;

// What several active news texts (a store written before the news line held one text) are joined with.
const QString kNewsSeparator = QStringLiteral(" \u2022 ");

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

TAcilisEkran screenOf(const Notice& n)
{
    TAcilisEkran e;
    e.setSiraNo(n.number > 0 && n.number <= INT32_MAX ? static_cast<qint32>(n.number) : 0);
    e.setResim(EncodePictureText(n.picture));
    e.setBaslik(n.title);
    e.setArama(n.search);
    return e;
}

void kayanYaziGetir(CallContext& ctx, const KayanYaziGetirArgs&, Reply& reply)
{
    reply.result(wire::text(ctx.store.newsTexts().join(kNewsSeparator)));
}

// The announcements shown today, in their order, pictures as picture text.
void acilisEkranlarVer(CallContext& ctx, const AcilisEkranlarVerArgs&, Reply& reply)
{
    TAcilisEkranlar list;
    for (const Notice& n : ctx.store.shownNotices(Notice::kAnnouncement, today()))
        list.items().push_back(screenOf(n));
    reply.result(wire::record(records::toJson(list)));
}

void acilisReklamAdet(CallContext& ctx, const AcilisReklamAdetArgs&, Reply& reply)
{
    reply.result(wire::int32(ctx.store.shownNoticeCount(Notice::kOpeningAdvertisement, today())));
}

// Counted from 0 among those shown today. A position outside them (the count changed since the client
// read it, or a negative one) gets an empty screen: number 0, no picture, no title, no search key, so
// the window shows nothing and a click on it only closes it.
void acilisREklamVer(CallContext& ctx, const AcilisREklamVerArgs& args, Reply& reply)
{
    const std::optional<Notice> n =
        ctx.store.shownNoticeAt(Notice::kOpeningAdvertisement, today(), args.sira);
    reply.result(wire::record(records::toJson(n ? screenOf(*n) : TAcilisEkran{})));
}

void bannerResimVer(CallContext& ctx, const BannerResimVerArgs&, Reply& reply)
{
    const QByteArray gif = ctx.store.banner();
    reply.out(QStringLiteral("size"), wire::int64(gif.size()));
    reply.result(wire::stream(gif));
}

// 1 when both rates are kept; otherwise 0, and a missing rate travels as 0.
void kurlariAl(CallContext& ctx, const KurlariAlArgs&, Reply& reply)
{
    const std::optional<store::ExchangeRate> usd = ctx.store.exchangeRate(QStringLiteral("USD"));
    const std::optional<store::ExchangeRate> eur = ctx.store.exchangeRate(QStringLiteral("EUR"));
    reply.out(QStringLiteral("usd"), wire::dbl(usd ? usd->value : 0.0));
    reply.out(QStringLiteral("eur"), wire::dbl(eur ? eur->value : 0.0));
    reply.result(wire::int32(usd && eur ? 1 : 0));
}

// One row, read by position: basket lines, new items, campaign items, announcements, the open backorder
// quantity. The user is the one the record's machine is registered to; its customer is its own for a
// dealer, the record's CARINO (the chosen one) for a representative, who must be allowed it. The campaign
// count follows KampanyaliVer: types 1 and 2 every campaign item, type 3 those it can be delivered, type
// 4 none. A record without a machine of an active user gets a row of zeros.
void balonGetir(CallContext& ctx, const BalonGetirArgs& args, Reply& reply)
{
    TableData t;
    t.columns = {ColumnDef{QStringLiteral("SEPET"), F::Int32}, ColumnDef{QStringLiteral("YENI"), F::Int32},
                 ColumnDef{QStringLiteral("KAMPANYALI"), F::Int32},
                 ColumnDef{QStringLiteral("DUYURU"), F::Int32},
                 ColumnDef{QStringLiteral("BAKIYE"), F::Double}};
    int basket = 0, newItems = 0, campaign = 0, announcements = 0;
    double open = 0;
    std::optional<store::MachineUser> user;
    if (args.bil)
        user = ctx.store.machineUser(args.bil->BILGISAYARID());
    if (user && user->mayLogIn()) {
        const int customer = user->isRepresentative() ? args.bil->CARINO() : user->customerNo;
        if (customer > 0 && maySeeCustomer(ctx.store, *user, customer)) {
            basket = ctx.store.basketLineCount(customer);
            open = ctx.store.openBackorderQuantity(customer);
        }
        newItems = static_cast<int>(ctx.store.newItems(kListRows).size());
        if (user->type >= 1 && user->type <= 3)
            campaign = static_cast<int>(ctx.store.campaignItems(user->type == 3, kListRows).size());
        announcements = ctx.store.shownNoticeCount(Notice::kAnnouncement, today());
    }
    t.rows.push_back({basket, newItems, campaign, announcements, open + 0.0});
    reply.result(wire::table(t));
}

} // namespace

void registerNoticeMethods(Dispatcher& dispatcher)
{
    dispatcher.add(kayanYaziGetir);
    dispatcher.add(acilisEkranlarVer);
    dispatcher.add(acilisReklamAdet);
    dispatcher.add(acilisREklamVer);
    dispatcher.add(bannerResimVer);
    dispatcher.add(kurlariAl);
    dispatcher.add(balonGetir);
}

} // namespace velun::appserver
