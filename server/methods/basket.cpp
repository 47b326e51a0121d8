// The server-side basket (one per customer), the order form's choices and the saving of an order.
//
// Pricing: the server prices every line itself. For a dealer the catalogue decides, by the same rule as
// the lists (CatalogueTerms): the campaign price without discount for a campaign item (not for type 4),
// otherwise the list price with the better of the customer's discount and the item's own. A sales
// representative (types 1 and 2) may set the unit price and the discount rate, with one exception: an
// add flagged as a campaign item (k > 0) that carries the item's list price and no discount is the
// quantity dialog's untouched offer for a campaign item of the stock or new-item list, which shows the
// campaign price; such a line gets the campaign price. The VAT rate, barcode and name always come from
// the catalogue, and the line's giver is the user of the login record.
//
// Adding a part that is already in the customer's basket adds the quantity to that line (one line per
// part), reprices it with the terms of this add and selects it; a sum outside 1-10000 is refused.
// Changing a line (SepetGuncelle) sets its quantity and reprices it; its selection mark stays as it was.

#include "protocol/baglantiu.h"
#include "protocol/wire.h"
#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"

#include <QVariant>
#include <cmath>

namespace velun::appserver {
namespace {

constexpr double kMinQuantity = 1;
constexpr double kMaxQuantity = 10000;
// A message longer than this is not something a person typed into the order form.
constexpr qsizetype kMaxOrderNoteChars = 4000;

// The user behind a login record who may act for customerNo; anything else is refused.
store::MachineUser actingUser(CallContext& ctx, const std::optional<TSonucBilgisi>& login, int customerNo)
{
    if (!login)
        throw BusinessError(QStringLiteral("Oturum bilgisi gönderilmedi"));
    const std::optional<store::MachineUser> user = ctx.store.machineUser(login->BILGISAYARID());
    if (!user || !user->mayLogIn())
        throw BusinessError(QStringLiteral("Bu bilgisayar için geçerli bir kullanıcı yok"));
    if (!maySeeCustomer(ctx.store, *user, customerNo))
        throw BusinessError(QStringLiteral("Bu cari için işlem yetkiniz yok"));
    return *user;
}

void checkQuantity(double quantity)
{
    if (!std::isfinite(quantity) || quantity < kMinQuantity || quantity > kMaxQuantity || quantity != std::floor(quantity))
        throw BusinessError(QStringLiteral("Miktar 1 ile 10000 arasında bir tam sayı olmalı"));
}

// A discount rate this small is no discount (the quantity dialog treats it so).
constexpr double kNoDiscount = 0.0001;

struct LineTerms
{
    QString barcode;
    QString name;
    double unitPrice = 0;
    double discount = 0;
    double vat = 0;
    int campaign = 0;
};

// What the client sent besides the quantity: the dialog's unit price and discount rate, and for an add
// the source row's campaign flag (0 for a change of a line, which sends none).
struct SentTerms
{
    double price = 0;
    double discount = 0;
    int campaignFlag = 0;
};

// The price terms of one part for one customer, as the pricing rule above says.
LineTerms termsFor(CallContext& ctx, const store::MachineUser& user, int customerNo, int stockNo, const SentTerms& sent)
{
    const std::optional<store::ItemTerms> found = ctx.store.itemTerms(customerNo, stockNo);
    if (!found)
        throw BusinessError(QStringLiteral("Stok bulunamadı (stok no %1)").arg(stockNo));
    LineTerms t;
    t.barcode = found->barcode;
    t.name = found->name;
    t.vat = found->vat;
    CatalogueItemPrice item;
    item.listPrice = found->listPrice;
    item.campaign = found->campaign;
    item.campaignPrice = found->campaignPrice;
    item.ownDiscount = found->ownDiscount;
    CustomerTerms customer;
    customer.discount = found->customerDiscount;
    customer.campaignPrices = user.seesCampaignPrices();
    const PriceTerms catalogue = CatalogueTerms(item, customer);

    if (user.isRepresentative()) {
        if (!std::isfinite(sent.price) || sent.price < 0 || sent.price > 1e12)
            throw BusinessError(QStringLiteral("Birim fiyat geçersiz"));
        if (!std::isfinite(sent.discount) || sent.discount < 0 || sent.discount > 100)
            throw BusinessError(QStringLiteral("İndirim oranı 0 ile 100 arasında olmalı"));
        const double price = RoundMoney(sent.price);
        const bool noDiscount = sent.discount <= kNoDiscount;
        const bool untouchedCampaignOffer =
            catalogue.campaign && sent.campaignFlag > 0 && noDiscount && price == RoundMoney(item.listPrice);
        if (untouchedCampaignOffer) {
            t.unitPrice = catalogue.unitPrice;
            t.discount = 0;
        } else {
            t.unitPrice = price;
            t.discount = noDiscount ? 0.0 : sent.discount;
        }
        t.campaign = catalogue.campaign && t.discount == 0 && t.unitPrice == RoundMoney(item.campaignPrice) ? 1 : 0;
        return t;
    }
    t.unitPrice = catalogue.unitPrice;
    t.discount = catalogue.discount;
    t.campaign = catalogue.campaign ? 1 : 0;
    return t;
}

// A line of the customer's basket with its amounts for this quantity and these terms.
store::BasketLine pricedLine(int customerNo, int stockNo, double quantity, const LineTerms& t, int giver)
{
    const LineAmounts a = ComputeLineAmounts(quantity, t.unitPrice, t.discount, t.vat);
    store::BasketLine line;
    line.customerNo = customerNo;
    line.stockNo = stockNo;
    line.barcode = t.barcode;
    line.name = t.name;
    line.quantity = quantity;
    line.unitPrice = t.unitPrice;
    line.discount = t.discount;
    line.vat = t.vat;
    line.campaign = t.campaign;
    line.gross = a.tutar;
    line.discountAmount = a.indirimTutar;
    line.netUnitPrice = a.netBirimFiyat;
    line.net = a.netTutar;
    line.tax = a.vergiTutari;
    line.total = a.kdvliTutar;
    line.giver = giver;
    return line;
}

void sepetEkle(CallContext& ctx, const SepetEkleArgs& args, Reply& reply)
{
    const int customerNo = args.carino;
    const int stockNo = args.stokno;
    const double quantity = args.miktar;
    checkQuantity(quantity);
    const store::MachineUser user = actingUser(ctx, args.bilgim, customerNo);

    ctx.store.transaction([&] {
        const LineTerms t =
            termsFor(ctx, user, customerNo, stockNo, SentTerms{args.fiyat, args.indirim, args.k});
        if (const std::optional<store::BasketLineRef> existing =
                ctx.store.basketLineOfItem(customerNo, stockNo)) {
            const double sum = existing->quantity + quantity;
            if (sum > kMaxQuantity)
                throw BusinessError(QStringLiteral("Sepetteki miktarla birlikte %1 adet olur; en çok 10000 adet eklenebilir")
                                        .arg(sum));
            // Adding selects the line.
            ctx.store.changeBasketLine(existing->lineNo, pricedLine(customerNo, stockNo, sum, t, user.userId),
                                       true);
            return;
        }
        store::BasketLine line = pricedLine(customerNo, stockNo, quantity, t, user.userId);
        line.date = nowText();
        ctx.store.addBasketLine(line);
    });
    reply.result(wire::int32(1));
}

// Sets the quantity of one line (not added to it) and prices it again; the line keeps its selection mark.
void sepetGuncelle(CallContext& ctx, const SepetGuncelleArgs& args, Reply& reply)
{
    const int customerNo = args.carino;
    const double quantity = args.miktar;
    const int lineNo = args._sepetsirano;
    checkQuantity(quantity);
    const store::MachineUser user = actingUser(ctx, args.bilgim, customerNo);

    ctx.store.transaction([&] {
        const std::optional<int> stockNo = ctx.store.basketLineItem(lineNo, customerNo);
        if (!stockNo)
            throw BusinessError(QStringLiteral("Sepet satırı bulunamadı (satır %1)").arg(lineNo));
        const LineTerms t = termsFor(ctx, user, customerNo, *stockNo, SentTerms{args.fiyat, args.indirim, 0});
        // A change keeps the user's mark.
        ctx.store.changeBasketLine(lineNo, pricedLine(customerNo, *stockNo, quantity, t, user.userId), false);
    });
    reply.result(wire::int32(1));
}

void sepetVerVelun(CallContext& ctx, const SepetVerVelunArgs& args, Reply& reply)
{
    using F = FieldType;
    const QList<ColumnDef> columns = {
        {QStringLiteral("SEC"), F::Int32},           {QStringLiteral("DURUM"), F::Int32},
        {QStringLiteral("ANTEP"), F::Int32},         {QStringLiteral("VERILISTARIHI"), F::DateTime},
        {QStringLiteral("SIRANO"), F::Int32},        {QStringLiteral("SIPARISNO"), F::Int32},
        {QStringLiteral("CARINO"), F::Int32},        {QStringLiteral("TARIH"), F::DateTime},
        {QStringLiteral("AKTAR"), F::Int32},         {QStringLiteral("STOKNO"), F::Int32},
        {QStringLiteral("BARKOD"), F::Text},         {QStringLiteral("FINISHKOD"), F::Text},
        {QStringLiteral("OEMNO"), F::Text},          {QStringLiteral("STOKADI"), F::Text},
        {QStringLiteral("MIKTAR"), F::Double},       {QStringLiteral("BIRIMFIYAT"), F::Double},
        {QStringLiteral("TUTAR"), F::Double},        {QStringLiteral("INDIRIMORANI1"), F::Double},
        {QStringLiteral("INDIRIMORANI2"), F::Double}, {QStringLiteral("INDIRIMORANI3"), F::Double},
        {QStringLiteral("INDIRIMTUTAR"), F::Double}, {QStringLiteral("NETBIRIMFIYAT"), F::Double},
        {QStringLiteral("KDV"), F::Double},          {QStringLiteral("VERGITUTARI"), F::Double},
        {QStringLiteral("NETTUTAR"), F::Double},     {QStringLiteral("KDVLITUTAR"), F::Double},
        {QStringLiteral("KUR"), F::Text},            {QStringLiteral("KURTL"), F::Double},
        {QStringLiteral("VERENIDNO"), F::Int32},     {QStringLiteral("SAAT"), F::Text},
        {QStringLiteral("TESLIMID"), F::Int32},      {QStringLiteral("KARGOID"), F::Int32},
        {QStringLiteral("ACIKLAMA"), F::Text},       {QStringLiteral("IDNO"), F::Int32},
        {QStringLiteral("VERENSIRANO"), F::Int32},   {QStringLiteral("VEREN"), F::Text},
        {QStringLiteral("CARIKOD"), F::Text},        {QStringLiteral("CARIADI"), F::Text},
        {QStringLiteral("OEM1"), F::Text},           {QStringLiteral("OEM2"), F::Text},
        {QStringLiteral("OEM3"), F::Text},           {QStringLiteral("OEM4"), F::Text},
        {QStringLiteral("STOK_STOKNO"), F::Int32},   {QStringLiteral("URETICIKODU"), F::Text},
        {QStringLiteral("DIGERADI"), F::Text},       {QStringLiteral("DPKOD"), F::Text},
        {QStringLiteral("MARKA"), F::Text},          {QStringLiteral("MODEL"), F::Text},
        {QStringLiteral("ANAGRUP"), F::Text},        {QStringLiteral("OZELKOD"), F::Text},
        {QStringLiteral("PKOD"), F::Text},           {QStringLiteral("KALAN"), F::Double},
    };
    reply.table(ctx.store.basketLines(args.carino, columns), wire::Kind::DataPacket);
}

// 1 when the line was deleted, 0 when it was already gone.
void sepetSatirSil(CallContext& ctx, const SepetSatirSilArgs& args, Reply& reply)
{
    const std::optional<TSonucBilgisi>& login = args.bilgi;
    const int lineNo = args.satirno;
    int deleted = 0;
    // Each deleted line is kept with the client's note, so a deletion can be traced.
    ctx.store.transaction([&] {
        const std::optional<int> lineCustomer = ctx.store.basketLineCustomer(lineNo);
        const int customerNo = lineCustomer ? *lineCustomer : (login ? login->CARINO() : 0);
        const store::MachineUser user = actingUser(ctx, login, customerNo);
        if (!lineCustomer)
            return;
        deleted = ctx.store.deleteBasketLine(lineNo, nonNull(args.aciklamam).left(kMaxOrderNoteChars),
                                             user.userId, nowText())
                      ? 1
                      : 0;
    });
    reply.result(wire::int32(deleted));
}

// Empties the basket of the login record's customer; the number of lines removed.
void sepetHepsiniSil(CallContext& ctx, const SepetHepsiniSilArgs& args, Reply& reply)
{
    const std::optional<TSonucBilgisi>& login = args.bilgi;
    const int customerNo = login ? login->CARINO() : 0;
    const store::MachineUser user = actingUser(ctx, login, customerNo);
    int deleted = 0;
    ctx.store.transaction([&] {
        deleted = ctx.store.emptyBasket(customerNo, QStringLiteral("Hepsini Sil"), user.userId, nowText());
    });
    reply.result(wire::int32(deleted));
}

void sepetSecimGuncelle(CallContext& ctx, const SepetSecimGuncelleArgs& args, Reply&)
{
    const int lineNo = args.sirano;
    const int mark = args.secim;
    if (mark != 0 && mark != 1)
        throw BusinessError(QStringLiteral("Seçim 0 ya da 1 olmalı"));
    if (!ctx.store.markBasketLine(lineNo, mark))
        throw BusinessError(QStringLiteral("Sepet satırı bulunamadı (satır %1)").arg(lineNo));
}

// Identifier first, name second: the client reads these two by position.
const QList<ColumnDef> kChoiceColumns = {{QStringLiteral("SIRANO"), FieldType::Int32},
                                         {QStringLiteral("ADI"), FieldType::Text}};

void kargolarVer(CallContext& ctx, const KargolarVerArgs& args, Reply& reply)
{
    reply.table(ctx.store.cargoFirms(args.gn, {{QStringLiteral("ADI"), FieldType::Text},
                                               {QStringLiteral("SIRANO"), FieldType::Int32},
                                               {QStringLiteral("UYARI"), FieldType::Text}}));
}

// The selected lines of the customer's basket become one order in state "Alındı" and leave the basket,
// all in one write transaction: a second send that waited for the lock finds nothing selected.
bool saveOrder(CallContext& ctx, const SiparisKaydetArgs& args)
{
    const int customerNo = args._carino;
    const int delivery = args._teslim;
    const int cargoKind = args._kargo;
    const QString note = nonNull(args._aciklama);
    const int cargoFirm = args._kargoyeni;
    const store::MachineUser user = actingUser(ctx, args.BB, customerNo);
    if (note.size() > kMaxOrderNoteChars)
        throw BusinessError(QStringLiteral("Sipariş açıklaması çok uzun (en çok 4000 karakter)"));

    bool saved = false;
    ctx.store.transaction([&] {
        saved = false; // a run again after a lost race starts afresh
        if (!ctx.store.deliveryOptionActive(delivery) || !ctx.store.cargoKindActive(cargoKind) ||
            !ctx.store.cargoFirmActive(cargoFirm, cargoKind) || !ctx.store.hasSelectedBasketLines(customerNo))
            return;
        store::NewOrder order;
        order.customerNo = customerNo;
        order.userId = user.userId;
        order.delivery = delivery;
        order.cargoKind = cargoKind;
        order.cargoFirm = cargoFirm;
        order.note = note;
        order.date = nowText();
        ctx.store.placeOrder(order);
        saved = true;
    });
    return saved;
}

} // namespace

void registerBasketMethods(Dispatcher& dispatcher)
{
    dispatcher.add(sepetEkle);
    dispatcher.add(sepetGuncelle);
    dispatcher.add(sepetVerVelun);
    dispatcher.add(sepetSatirSil);
    dispatcher.add(sepetHepsiniSil);
    dispatcher.add(sepetSecimGuncelle);
    dispatcher.add<TeslimVerArgs>([](CallContext& ctx, const TeslimVerArgs&, Reply& reply) {
        reply.table(ctx.store.deliveryOptions(kChoiceColumns));
    });
    dispatcher.add<KargoVerArgs>([](CallContext& ctx, const KargoVerArgs&, Reply& reply) {
        reply.table(ctx.store.cargoKinds(kChoiceColumns));
    });
    dispatcher.add(kargolarVer);
    dispatcher.add<SiparisKaydetArgs>([](CallContext& ctx, const SiparisKaydetArgs& args, Reply& reply) {
        reply.result(wire::boolean(saveOrder(ctx, args)));
    });
}

} // namespace velun::appserver
