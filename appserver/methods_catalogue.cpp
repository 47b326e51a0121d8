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

#include "appserver/access.h"
#include "appserver/dispatcher.h"
#include "appserver/methodargs.h"
#include "appserver/methods.h"
#include "appserver/pricing.h"
#include "appserver/store/searchtext.h"
#include "server/protocol/baglantiu.h"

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

TableData itemTable(store::Store& store, const std::vector<qint64>& stockNumbers,
                    const CustomerTerms& customer, ListKind kind)
{
    TableData table;
    table.columns = itemColumns(kind);
    if (stockNumbers.empty())
        return table;
    for (const store::CatalogueItem& it : store.catalogueItems(stockNumbers)) {
        const double vat = it.vat;
        CatalogueItemPrice item;
        item.listPrice = it.listPrice;
        item.ownDiscount = it.ownDiscount;
        item.campaign = it.campaign;
        item.campaignPrice = it.campaignPrice;
        const PriceTerms terms = CatalogueTerms(item, customer);
        const bool campaign = terms.campaign;
        const double listPrice = item.listPrice;
        const double campaignPrice = item.campaignPrice;
        const double discount = terms.discount;
        const double net = NetUnitPrice(terms.unitPrice, terms.discount);
        Row row;
        row.reserve(static_cast<size_t>(table.columns.size()));
        row.push_back(QVariant(static_cast<int>(it.stockNo)));
        row.push_back(QVariant(it.barcode));
        row.push_back(QVariant(it.barcodeNo));
        for (const QString& text :
             {it.finishCode, it.pCode, it.dpCode, it.oemNumbers, it.oem[0], it.oem[1], it.oem[2], it.oem[3],
              it.producerCode, it.name, it.otherName, it.brand, it.model, it.specialCode, it.group, it.unit})
            row.push_back(QVariant(text));
        row.push_back(vat);
        row.push_back(kind == ListKind::Campaign && campaign ? campaignPrice : listPrice); // FIYAT
        row.push_back(discount);                                                          // INDIRIM
        row.push_back(net);                                                               // NETFIYAT
        row.push_back(WithVat(net, vat));                                                 // KDVDAHIL
        row.push_back(listPrice);                                                         // LISTEFIYAT1
        row.push_back(campaign ? campaignPrice : 0.0);                                    // KAMPFIYAT
        row.push_back(campaign ? 1 : 0);                                                  // K
        row.push_back(it.isNew ? 1 : 0);                                                  // Y
        row.push_back(it.hasPicture ? 1 : 0);                                             // RESIM
        row.push_back(QVariant(it.state));                                                // DURUM
        row.push_back(QVariant(it.stateIstanbul));                                        // ISTANBUL
        row.push_back(QVariant(it.stateAntep));                                           // ANTEP
        row.push_back(QVariant(it.quantity));                                             // KALAN
        row.push_back(QVariant(it.quantityIstanbul));                                     // ISTANBULADET
        row.push_back(QVariant(it.quantityAntep));                                        // ANTEPADET
        row.push_back(QVariant(it.openOrders));                                           // ALINANSIPARIS
        row.push_back(QVariant(it.onTheWay));                                             // VERILENSIPARIS
        if (kind == ListKind::Campaign)
            row.push_back(listPrice);                                                     // ESKIFIYAT
        table.rows.push_back(std::move(row));
    }
    return table;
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
    reply.result(
        wire::table(itemTable(ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Stock)));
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
    reply.result(
        wire::table(itemTable(ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Stock)));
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
    reply.result(
        wire::table(itemTable(ctx.store, found, pricing.value_or(CustomerTerms{}), ListKind::Campaign)));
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
