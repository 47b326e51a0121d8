// Previous orders: the list of a customer's orders, the lines and the footer of one order, and every
// order line of the customer (or of one item). These methods get a customer number and no login
// record, so they answer for the number given; they only read.
//
// Amounts are those of what was ordered. In the list VERGI is the tax, NETTUTAR the net amount and
// TUTAR the amount with tax of the order's lines. Every line carries what was ordered (MIKTAR),
// delivered (TESLIMEDILEN) and cancelled (IPTALEDILEN) and its open balance KALAN.

#include "protocol/baglantiu.h"
#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"

#include <QLocale>
#include <cmath>

namespace velun::appserver {
namespace {

using F = FieldType;

ColumnDef col(const char16_t* name, F type)
{
    return ColumnDef{QString::fromUtf16(name), type};
}

// The columns both line lists share, in the order the order detail lists them.
QList<ColumnDef> lineColumns(bool allOrders)
{
    QList<ColumnDef> c = {
        col(u"VERILISTARIHI", F::DateTime),
        col(u"BARKOD", F::Text),
        col(u"FINISHKOD", F::Text),
        col(u"OEMNO", F::Text),
        col(u"STOKADI", F::Text),
        col(u"MIKTAR", F::Double),
        col(u"BIRIMFIYAT", F::Double),
        col(u"TUTAR", F::Double),
        col(u"INDIRIMORANI1", F::Double),
        col(u"NETBIRIMFIYAT", F::Double),
        col(u"KDV", F::Double),
        col(u"VERGITUTARI", F::Double),
        col(u"NETTUTAR", F::Double),
        col(u"VEREN", F::Text),
        col(u"TESLIMEDILEN", F::Double),
        col(u"KALAN", F::Double),
        col(u"SIPARISNO", F::Int32),
        col(u"TARIH", F::DateTime),
        col(u"KUR", F::Text),
        col(u"SAAT", F::Text),
        col(u"ACIKLAMA", F::Text),
        col(u"OEM1", F::Text),
        col(u"OEM2", F::Text),
        col(u"OEM3", F::Text),
        col(u"OEM4", F::Text),
        col(u"DIGERADI", F::Text),
        col(u"DPKOD", F::Text),
        col(u"MARKA", F::Text),
        col(u"MODEL", F::Text),
        col(u"ANAGRUP", F::Text),
        col(u"OZELKOD", F::Text),
        col(u"PKOD", F::Text),
        col(u"SIRANO", F::Int32),
        col(u"AKTAR", F::Int32),
        col(u"STOKNO", F::Int32),
        col(u"TESLIM", F::Text),
        col(u"KARGO", F::Text),
        col(u"INDIRIMORANI2", F::Double),
        col(u"INDIRIMORANI3", F::Double),
        col(u"INDIRIMTUTAR", F::Double),
        col(u"KURTL", F::Double),
        col(u"VERENIDNO", F::Int32),
        col(u"TESLIMID", F::Int32),
        col(u"KARGOID", F::Int32),
        col(u"IDNO", F::Int32),
        col(u"VERENSIRANO", F::Int32),
        col(u"CARIKOD", F::Text),
        col(u"CARIADI", F::Text),
        col(u"STOK_STOKNO", F::Int32),
        col(u"URETICIKODU", F::Text),
        col(u"IPTALEDILEN", F::Double),
        col(u"KDVLITUTAR", F::Double),
    };
    if (allOrders) {
        // Besides: the movement number, what is at hand, the item's stock state (0-5), what all
        // customers have ordered and not yet received, what is on the way, and the first price.
        c += {col(u"STOKHAR_NO", F::Int32),      col(u"ELDEKI", F::Double),
              col(u"DURUM", F::Int32),           col(u"ALINANSIPARIS", F::Double),
              col(u"VERILENSIPARIS", F::Double), col(u"ILKFIYAT", F::Double)};
    } else {
        c.append(col(u"CARINO", F::Int32));
    }
    return c;
}

void oncekiSiparisler2(CallContext& ctx, const OncekiSiparisler2Args& args, Reply& reply)
{
    const QList<ColumnDef> columns = {
        col(u"CARINO", F::Int32),    col(u"IDNO", F::Int32),       col(u"TARIH", F::DateTime),
        col(u"KUR", F::Text),        col(u"KURTL", F::Double),     col(u"VERENIDNO", F::Int32),
        col(u"KARGO", F::Text),      col(u"TESLIM", F::Text),      col(u"VEREN", F::Text),
        col(u"CARIKOD", F::Text),    col(u"CARIADI", F::Text),     col(u"VERGI", F::Double),
        col(u"NETTUTAR", F::Double), col(u"TUTAR", F::Double),     col(u"DURUM", F::Text),
        col(u"KARGOADI", F::Text),   col(u"VERENINNOTU", F::Text), col(u"ALANNOTU", F::Text),
        col(u"SATICINOTU", F::Text),
    };
    reply.table(ctx.store.orderList(args.carino, columns));
}

// The order must be the customer's; customer 0 names any order (the footer is asked for so).
void checkOrder(CallContext& ctx, int customerNo, qint64 orderNo)
{
    const std::optional<store::OrderHeader> header = ctx.store.orderHeader(orderNo);
    if (!header || (customerNo != 0 && header->customerNo != customerNo))
        throw BusinessError(QStringLiteral("Sipariş bulunamadı (sipariş no %1)").arg(orderNo));
}

void siparisAyrintisi(CallContext& ctx, const SiparisAyrintisiArgs& args, Reply& reply)
{
    checkOrder(ctx, args.carino, args.idnosu);
    reply.table(ctx.store.orderLines(args.idnosu, lineColumns(false)));
}

void siparisAytintisiDip(CallContext& ctx, const SiparisAytintisiDipArgs& args, Reply& reply)
{
    checkOrder(ctx, args.carino, args.siranosu);
    const std::optional<store::OrderFooter> f = ctx.store.orderFooter(args.siranosu);
    if (!f)
        throw BusinessError(QStringLiteral("Sipariş bulunamadı (sipariş no %1)").arg(args.siranosu));
    TSiparisDipAyrinti record;
    record.setDurumu(f->state);
    record.setTeslimCinsi(f->delivery);
    record.setKargoCinsi(f->cargoKind);
    record.setKargo(f->cargoFirm);
    record.setVeren(f->giver);
    record.setSizinMesaj(f->customerNote);
    record.setBizimMesaj(f->ourNote);
    record.setSaticiNotu(f->sellerNote);
    reply.result(wire::record(records::toJson(record)));
}

void tumSiparislerVer(CallContext& ctx, const TumSiparislerVerArgs& args, Reply& reply)
{
    if (args.stokno < 0)
        throw BusinessError(QStringLiteral("Stok numarası geçersiz: %1").arg(args.stokno));
    reply.table(ctx.store.customerOrderLines(args.carino, args.stokno, lineColumns(true)));
}

void bakiyelerVer(CallContext& ctx, const BakiyelerVerArgs& args, Reply& reply)
{
    reply.table(ctx.store.openOrderLines(args.carino, lineColumns(true)));
}

// A balance change: the user of the login record's machine (its registration decides, not the record)
// must be allowed the customer of the line's order; the line must still have something open.
struct BalanceChange
{
    store::MachineUser user;
    store::BalanceLine line;
};

BalanceChange balanceChange(CallContext& ctx, const std::optional<TSonucBilgisi>& login, qint64 lineNo)
{
    if (!login)
        throw BusinessError(QStringLiteral("Oturum bilgisi gönderilmedi"));
    const std::optional<store::MachineUser> user = ctx.store.machineUser(login->BILGISAYARID());
    if (!user || !user->mayLogIn())
        throw BusinessError(QStringLiteral("Bu bilgisayar için geçerli bir kullanıcı yok"));
    const std::optional<store::BalanceLine> line = ctx.store.balanceLine(lineNo);
    if (!line)
        throw BusinessError(QStringLiteral("Bakiye satırı bulunamadı (satır %1)").arg(lineNo));
    if (!maySeeCustomer(ctx.store, *user, line->customerNo))
        throw BusinessError(QStringLiteral("Bu cari için işlem yetkiniz yok"));
    if (line->open <= 0)
        throw BusinessError(
            QStringLiteral(
                "Bu satırın açık bakiyesi yok; tamamı teslim edilmiş ya da iptal edilmiş (satır %1)")
                .arg(lineNo));
    return BalanceChange{*user, *line};
}

void setBalance(CallContext& ctx, qint64 lineNo, const BalanceChange& c, double open, const QString& action)
{
    if (!ctx.store.setOpenBalance(lineNo, c.line, open, action, c.user.userId, nowText()))
        throw BusinessError(QStringLiteral("Bakiye bu arada değişti; listeyi yenileyip yeniden deneyiniz"));
}

// The line's open balance is cancelled whole.
void bakiyeDuzenle(CallContext& ctx, const BakiyeDuzenleArgs& args, Reply& reply)
{
    ctx.store.transaction([&] {
        const BalanceChange c = balanceChange(ctx, args.k, args.siparissirano);
        setBalance(ctx, args.siparissirano, c, 0, QStringLiteral("SIL"));
    });
    reply.result(wire::int32(1));
}

// The line's open balance becomes Bakiye: a whole number from 1 up to what is open; the rest is cancelled.
void bakiyeDegistir(CallContext& ctx, const BakiyeDegistirArgs& args, Reply& reply)
{
    ctx.store.transaction([&] {
        const BalanceChange c = balanceChange(ctx, args.k, args.siparissirano);
        const double wanted = args.Bakiye;
        if (!std::isfinite(wanted) || wanted < 1 || wanted != std::floor(wanted) || wanted > c.line.open)
            throw BusinessError(
                QStringLiteral("Yeni bakiye 1 ile %1 arasında bir tam sayı olmalı")
                    .arg(QLocale(QLocale::Turkish, QLocale::Turkey).toString(c.line.open, 'f', 0)));
        setBalance(ctx, args.siparissirano, c, wanted, QStringLiteral("DEGISTIR"));
    });
    reply.result(wire::int32(1));
}

// Only sales managers (type 2 as the machine's registration says, whatever the record claims) change
// the price and discount of an open line; its amounts follow for the whole line.
void bakiyeFiyatDegistir(CallContext& ctx, const BakiyeFiyatDegistirArgs& args, Reply& reply)
{
    ctx.store.transaction([&] {
        const BalanceChange c = balanceChange(ctx, args.k, args.siparissirano);
        if (c.user.type != 2)
            throw BusinessError(QStringLiteral("Fiyat değiştirme yetkiniz yok"));
        if (!std::isfinite(args.fiyat) || args.fiyat < 0 || args.fiyat > 1e9)
            throw BusinessError(QStringLiteral("Fiyat geçersiz"));
        if (!std::isfinite(args.ind) || args.ind < 0 || args.ind > 100)
            throw BusinessError(QStringLiteral("İndirim oranı 0 ile 100 arasında olmalı"));
        const double price = RoundMoney(args.fiyat);
        const LineAmounts a = ComputeLineAmounts(c.line.ordered, price, args.ind, c.line.vat);
        store::LinePrice p;
        p.unitPrice = price;
        p.discount = args.ind;
        p.gross = a.tutar;
        p.discountAmount = a.indirimTutar;
        p.netUnitPrice = a.netBirimFiyat;
        p.net = a.netTutar;
        p.tax = a.vergiTutari;
        p.total = a.kdvliTutar;
        if (!ctx.store.setBalancePrice(args.siparissirano, c.line, p, c.user.userId, nowText()))
            throw BusinessError(
                QStringLiteral("Bakiye bu arada değişti; listeyi yenileyip yeniden deneyiniz"));
    });
    reply.result(wire::int32(1));
}

} // namespace

void registerOrderMethods(Dispatcher& dispatcher)
{
    dispatcher.add(bakiyeFiyatDegistir);
    dispatcher.add(bakiyelerVer);
    dispatcher.add(bakiyeDuzenle);
    dispatcher.add(bakiyeDegistir);
    dispatcher.add(oncekiSiparisler2);
    dispatcher.add(siparisAyrintisi);
    dispatcher.add(siparisAytintisiDip);
    dispatcher.add(tumSiparislerVer);
}

} // namespace velun::appserver
