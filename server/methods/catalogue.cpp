// Catalogue search, product pictures, the new-item and campaign lists, and the overdue-debt notice.
//
// Search rules: the text is split into words at blanks; every word, folded like the index (see
// store/searchtext.h), must occur in some searchable field of the item. Words of 3 or more characters go to
// the trigram index; shorter ones are checked against the folded text of the candidates the long words
// give, and a text of short words only looks them up as code prefixes on the folded-code index, so no
// search reads the whole catalogue. Items one of whose codes equals the whole text (all words joined)
// come first, then the rest by stock number; at most kMaxRows rows.
//
// Prices for a customer follow CatalogueTerms (pricing.h), the rule the dealers' basket lines use too: a
// normal item gets the better of the customer's discount and the item's own (ISK1); a campaign item
// (KAMPANYALI with a campaign price) gets its campaign price as net price and no discount, except for
// dealers of type 4, who see no campaign prices. Customer 0 (none chosen yet) gets list prices.

#include "protocol/baglantiu.h"
#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"
#include "server/store/searchtext.h"

#include <QDate>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <set>

namespace velun::appserver {
namespace {

constexpr int kMaxRows = 500;

// ---------------------------------------------------------------------------------------------
// Item rows

enum class ListKind { Stock, Campaign };

QList<ColumnDef> itemColumns(ListKind kind)
{
    const auto t = [](const char16_t* n) { return ColumnDef{QString::fromUtf16(n), FieldType::Text}; };
    const auto i = [](const char16_t* n) { return ColumnDef{QString::fromUtf16(n), FieldType::Int32}; };
    const auto d = [](const char16_t* n) { return ColumnDef{QString::fromUtf16(n), FieldType::Double}; };
    QList<ColumnDef> c = {
        i(u"STOK_STOKNO"), t(u"BARKOD"), i(u"BARKOD_BARKODNO"), t(u"FINISHKOD"), t(u"PKOD"), t(u"DPKOD"),
        t(u"OEMNO"), t(u"OEM1"), t(u"OEM2"), t(u"OEM3"), t(u"OEM4"), t(u"URETICIKODU"), t(u"ADI"),
        t(u"DIGERADI"), t(u"MARKA"), t(u"MODEL"), t(u"OZELKOD"), t(u"ANAGRUP"), t(u"BIRIM"), d(u"KDV"),
        d(u"FIYAT"), d(u"INDIRIM"), d(u"NETFIYAT"), d(u"KDVDAHIL"), d(u"LISTEFIYAT1"), d(u"KAMPFIYAT"),
        i(u"K"), i(u"Y"), i(u"RESIM"), i(u"DURUM"), i(u"ISTANBUL"), i(u"ANTEP"), d(u"KALAN"),
        d(u"ISTANBULADET"), d(u"ANTEPADET"), d(u"ALINANSIPARIS"), d(u"VERILENSIPARIS"),
    };
    if (kind == ListKind::Campaign)
        c.append(d(u"ESKIFIYAT"));
    return c;
}

// The item list written from the store's rows (statement items.rows, read by position as
// SqlStore::catalogueItems reads it), each row priced for the customer.
void writeItemTable(Reply& reply, store::Store& store, const std::vector<qint64>& stockNumbers,
                    const CustomerTerms& customer, ListKind kind)
{
    wire::TableTextWriter out(reply.resultOrdinal(), wire::Kind::Table, itemColumns(kind));
    if (!stockNumbers.empty()) {
        store::StoreTable it = store.catalogueRows(stockNumbers);
        // The cells as a TableData row of the item's values held them.
        const auto text = [&](int i) { out.cell(QVariant(it.value(i).toString()), FieldType::Text); };
        const auto number = [&](int i) { return it.value(i).toInt(); };
        const auto amount = [&](int i) { return it.value(i).toDouble(); };
        while (it.next()) {
            const double vat = amount(19);
            CatalogueItemPrice item;
            item.listPrice = amount(20);
            item.ownDiscount = amount(21);
            item.campaign = number(22) == 1;
            item.campaignPrice = amount(23);
            const PriceTerms terms = CatalogueTerms(item, customer);
            const bool campaign = terms.campaign;
            const double listPrice = item.listPrice;
            const double campaignPrice = item.campaignPrice;
            const double discount = terms.discount;
            const double net = NetUnitPrice(terms.unitPrice, terms.discount);
            out.beginRow();
            out.int64(static_cast<int>(it.value(0).toLongLong())); // STOK_STOKNO
            text(1);                                               // BARKOD
            out.int64(number(2));                                  // BARKOD_BARKODNO
            for (int i = 3; i <= 18; ++i)                          // FINISHKOD .. BIRIM
                text(i);
            out.dbl(vat);
            out.dbl(kind == ListKind::Campaign && campaign ? campaignPrice : listPrice); // FIYAT
            out.dbl(discount);                                                           // INDIRIM
            out.dbl(net);                                                                // NETFIYAT
            out.dbl(WithVat(net, vat));                                                  // KDVDAHIL
            out.dbl(listPrice);                                                          // LISTEFIYAT1
            out.dbl(campaign ? campaignPrice : 0.0);                                     // KAMPFIYAT
            out.int64(campaign ? 1 : 0);                                                 // K
            out.int64(number(24) == 1 ? 1 : 0);                                          // Y
            out.int64(it.value(25).toLongLong() != 0 ? 1 : 0);                           // RESIM
            out.int64(number(26));                                                       // DURUM
            out.int64(number(27));                                                       // ISTANBUL
            out.int64(number(28));                                                       // ANTEP
            for (int i = 29; i <= 33; ++i) // KALAN, ISTANBULADET, ANTEPADET, ALINANSIPARIS, VERILENSIPARIS
                out.dbl(amount(i));
            if (kind == ListKind::Campaign)
                out.dbl(listPrice); // ESKIFIYAT
            out.endRow();
        }
    }
    reply.result(out.finish());
}

// ---------------------------------------------------------------------------------------------
// Search

// No word is long enough for the trigram index: the longest one is looked up as a code prefix.
std::vector<qint64> codePrefixMatches(store::Store& store, const QStringList& shortWords, int limit)
{
    QString prefix;
    for (const QString& w : shortWords)
        if (w.size() > prefix.size())
            prefix = w;
    return store.itemsWithCodePrefix(prefix, shortWords, limit);
}

std::vector<qint64> searchStockNumbers(store::Store& store, const QString& text)
{
    const QStringList words = search::searchWords(text);
    if (words.isEmpty())
        return {};
    QStringList longWords, shortWords;
    for (const QString& w : words)
        (w.size() >= 3 ? longWords : shortWords).append(w);

    std::vector<qint64> result = store.itemsWithCode(words.join(QString()), kMaxRows);
    const int wanted = kMaxRows + static_cast<int>(result.size());
    const std::vector<qint64> matches = longWords.isEmpty()
                                            ? codePrefixMatches(store, shortWords, wanted)
                                            : store.itemsWithWords(longWords, shortWords, wanted);

    const std::set<qint64> exact(result.begin(), result.end());
    for (qint64 id : matches) {
        if (result.size() >= static_cast<size_t>(kMaxRows))
            break;
        if (!exact.count(id))
            result.push_back(id);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

// Customer 0 stands for "no customer chosen yet" and gets list prices; an unknown customer nothing.
std::optional<CustomerTerms> pricingFor(store::Store& store, int customerNo, bool campaignPrices)
{
    CustomerTerms terms;
    terms.campaignPrices = campaignPrices;
    if (customerNo < 0)
        return std::nullopt;
    if (customerNo == 0) {
        terms.listPricesOnly = true;
        return terms;
    }
    const std::optional<double> discount = store.customerDiscount(customerNo);
    if (!discount)
        return std::nullopt;
    terms.discount = *discount;
    return terms;
}

void velunStokAra(CallContext& ctx, const VelunStokAraArgs& args, Reply& reply)
{
    const QString& text = args.kod;
    const std::optional<TSonucBilgisi>& login = args.bilgi;
    std::optional<CustomerTerms> pricing;
    // The login record only names the machine and the customer; who may see that customer's prices is ours to say.
    if (login) {
        const std::optional<store::MachineUser> user = ctx.store.machineUser(login->BILGISAYARID());
        const int customerNo = login->CARINO();
        if (user && user->mayLogIn() && (customerNo == 0 || maySeeCustomer(ctx.store, *user, customerNo)))
            pricing = pricingFor(ctx.store, customerNo, user->seesCampaignPrices());
    }
    const std::vector<qint64> found = pricing ? searchStockNumbers(ctx.store, text) : std::vector<qint64>{};
    writeItemTable(reply, ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Stock);
}

void resimVer5(CallContext& ctx, const ResimVer5Args& args, Reply& reply)
{
    const QByteArray picture = ctx.store.itemPicture(args.stokno);
    reply.out(QStringLiteral("boy"), wire::int64(picture.size()));
    reply.result(wire::stream(picture));
}

// The call names only the customer: a customer whose dealers are all of type 4 gets no campaign prices.
void yenilerVer(CallContext& ctx, const YenilerVerArgs& args, Reply& reply)
{
    const int customerNo = args.carino;
    const std::optional<CustomerTerms> pricing =
        pricingFor(ctx.store, customerNo, !ctx.store.customerWithoutCampaignPrices(customerNo));
    std::vector<qint64> found;
    if (pricing)
        found = ctx.store.newItems(kMaxRows); // newest first
    writeItemTable(reply, ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Stock);
}

// Representatives (types 1, 2) see every campaign item; a dealer of type 3 only those with something
// to deliver (a state other than "Yok"); type 4 has no campaign prices at all.
void kampanyaliVer(CallContext& ctx, const KampanyaliVerArgs& args, Reply& reply)
{
    const std::optional<CustomerTerms> pricing = pricingFor(ctx.store, args.cario, true);
    const qint32 userType = args.satici;
    std::vector<qint64> found;
    if (pricing && userType >= 1 && userType <= 3)
        found = ctx.store.campaignItems(userType == 3, kMaxRows);
    writeItemTable(reply, ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Campaign);
}

// ---------------------------------------------------------------------------------------------
// Overdue debts

struct Overdue
{
    double amount = 0;
    int days = 0;
};

// Payments settle the oldest debts first; what stays unpaid of a debt more than the customer's
// tolerance (VADEKONTROLGUN) past its due date is overdue. Debts without a due date never are.
std::optional<Overdue> overdueOf(store::Store& store, int customerNo, const QDate& today)
{
    const std::optional<store::CustomerDebts> account = store.customerDebts(customerNo);
    if (!account)
        return std::nullopt;
    const int tolerance = account->tolerance;
    double credit = account->credit;
    Overdue o;
    for (const store::CustomerDebts::Debt& d : account->debts) {
        const double debt = d.amount;
        const double settled = std::min(debt, credit);
        credit -= settled;
        const double open = RoundMoney(debt - settled);
        if (open <= 0 || d.dueDate.isEmpty())
            continue;
        const QDate due = QDate::fromString(d.dueDate.left(10), Qt::ISODate);
        if (!due.isValid())
            continue;
        const qint64 late = due.daysTo(today);
        if (late <= tolerance)
            continue;
        o.amount = RoundMoney(o.amount + open);
        o.days = std::max(o.days, static_cast<int>(late));
    }
    if (o.amount <= 0)
        return std::nullopt;
    return o;
}

void cariVadeGunGecmismiBul(CallContext& ctx, const CariVadeGunGecmismiBulArgs& args, Reply& reply)
{
    const std::optional<Overdue> o = overdueOf(ctx.store, args.carino, QDate::currentDate());
    QString sentence;
    if (o) {
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        sentence = QStringLiteral("Vadesi geçmiş %1 TL borcunuz bulunmaktadır; en eski borcunuzun vadesi %2 gün önce dolmuştur.")
                       .arg(turkish.toString(o->amount, 'f', 2))
                       .arg(o->days);
    }
    reply.result(wire::text(sentence));
}

} // namespace

void registerCatalogueMethods(Dispatcher& dispatcher)
{
    dispatcher.add(velunStokAra);
    dispatcher.add(resimVer5);
    dispatcher.add(yenilerVer);
    dispatcher.add(kampanyaliVer);
    dispatcher.add(cariVadeGunGecmismiBul);
}

} // namespace velun::appserver
