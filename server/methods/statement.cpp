// The account statement: a customer's movements, one invoice's lines and totals, one collection's rows,
// the card payment linked to a collection and its receipt. docs/server.md, "Account statement", gives the
// rules.
//
// These methods get only numbers (a customer, a movement, a payment) and no login record, as the client
// calls them: they answer for the numbers given. An unknown number gives an empty table, payment 0 or a
// receipt of length 0, never an error.

#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"
#include "server/reports/receipt.h"
#include "server/reports/reports.h"

#include <QDateTime>
#include <cmath>

namespace velun::appserver {
namespace {

using F = FieldType;

ColumnDef col(const char16_t* name, F type)
{
    return ColumnDef{QString::fromUtf16(name), type};
}

qint64 toKurus(double amount)
{
    return std::llround(RoundMoney(amount) * 100.0);
}

double fromKurus(qint64 kurus)
{
    return static_cast<double>(kurus) / 100.0;
}

// The statement in date order with a running balance: BAKIYE is debit less credit up to the row, D says
// whose side it is on ("B" the customer owes, "A" the customer is owed, " " even). Amounts are rounded to
// the kuruş, the balance summed in kuruş.
void cariEkstreVer(CallContext& ctx, const CariEkstreVerArgs& args, Reply& reply)
{
    const QList<ColumnDef> columns = {
        col(u"CARINO", F::Int32), col(u"TARIH", F::DateTime), col(u"TURADI", F::Text),
        col(u"EVRAK", F::Text),   col(u"BORC", F::Double),    col(u"ALACAK", F::Double),
        col(u"KUR", F::Text),     col(u"BAKIYE", F::Double),  col(u"D", F::Text),
        col(u"IDNO", F::Int32),   col(u"ACIKLAMA", F::Text),  col(u"VADETARIHI", F::DateTime),
    };
    store::StoreTable t = ctx.store.accountStatement(args.carino, columns);
    constexpr int kDebit = 4, kCredit = 5, kBalance = 7, kSide = 8;
    wire::TableTextWriter out(reply.resultOrdinal(), wire::Kind::Table, columns);
    qint64 balance = 0;
    while (t.next()) {
        const qint64 debit = toKurus(t.cell(kDebit).toDouble());
        const qint64 credit = toKurus(t.cell(kCredit).toDouble());
        balance += debit - credit;
        out.beginRow();
        for (int c = 0; c < columns.size(); ++c) {
            switch (c) {
            case kDebit:
                out.dbl(fromKurus(debit));
                break;
            case kCredit:
                out.dbl(fromKurus(credit));
                break;
            case kBalance:
                out.dbl(fromKurus(balance));
                break;
            case kSide:
                out.text(balance > 0   ? QStringLiteral("B")
                         : balance < 0 ? QStringLiteral("A")
                                       : QStringLiteral(" "));
                break;
            default:
                t.writeCell(c, out);
                break;
            }
        }
        out.endRow();
    }
    reply.result(out.finish());
}

QList<ColumnDef> invoiceLineColumns()
{
    static const QList<ColumnDef> columns = {
        // shown
        col(u"OEMNO", F::Text),
        col(u"STOKADI", F::Text),
        col(u"FINISHKOD", F::Text),
        col(u"MARKA", F::Text),
        col(u"MODEL", F::Text),
        col(u"ANAGRUP", F::Text),
        col(u"BIRIM", F::Text),
        col(u"STOKHAR_MIKTAR", F::Double),
        col(u"STOKHAR_TLBIRIMFIYATI", F::Double),
        col(u"STOKHAR_TLTUTAR", F::Double),
        col(u"STOKHAR_INDIRIM1", F::Double),
        col(u"STOKHAR_INDIRIM2", F::Double),
        col(u"KDV", F::Double),
        col(u"STOKHAR_TOPLAMINDIRIM", F::Double),
        col(u"STOKHAR_TOPLAMMASRAF", F::Double),
        col(u"STOKHAR_NETTLBIRIMFIYATI", F::Double),
        col(u"STOKHAR_NETTLTUTAR", F::Double),
        // the header values and what the column chooser offers
        col(u"OZELKOD", F::Text),
        col(u"BARKOD", F::Text),
        col(u"STOKHAR_HAREKETTARIHI", F::DateTime),
        col(u"STOKHAR_HAREKETTIPI2", F::Text),
        col(u"EVRAKNO", F::Text),
        col(u"STOKHAR_TLVERGI", F::Double),
        col(u"IRSALIYEEVRAKNO", F::Text),
        col(u"STOKHAR_IRSTARIHI", F::DateTime),
        col(u"SATIRACIKLMASI", F::Text),
        col(u"STOKHAR_SAAT", F::Text),
        col(u"STOKHAR_VADE", F::Int32),
        col(u"SIPARISEVRAKNO", F::Text),
        col(u"SIPARISTARIHI", F::DateTime),
        col(u"IRSALIYETIP2", F::Text),
        // never shown
        col(u"STOKHAR_INDIRIM3", F::Double),
        col(u"STOKHAR_INDIRIM4", F::Double),
        col(u"STOKHAR_INDIRIM5", F::Double),
        col(u"STOKHAR_INDIRIM6", F::Double),
        col(u"STOKHAR_INDIRIM7", F::Double),
        col(u"STOKHAR_INDIRIM8", F::Double),
        col(u"STOKHAR_DOVIZBIRIMFIYATI", F::Double),
        col(u"STOKHAR_DOVIZVERGI", F::Double),
        col(u"STOKHAR_DOVIZTUTAR", F::Double),
        col(u"STOKHAR_PARTI", F::Text),
        col(u"STOKHAR_BEDEN", F::Text),
        col(u"STOKHAR_RENK", F::Text),
        col(u"STOKHAR_MASRAF1", F::Double),
        col(u"STOKHAR_MASRAF2", F::Double),
        col(u"STOKHAR_DOVIZTOPLAMINDIRIM", F::Double),
        col(u"STOKHAR_DOVIZTOPLAMMASRAF", F::Double),
        col(u"STOKHAR_NETDOVIZBIRIMFIYATI", F::Double),
        col(u"STOKHAR_NETDOVIZTUTAR", F::Double),
        col(u"STOKHAR_KURTL", F::Double),
        col(u"SIPARISTIPI", F::Text),
        col(u"IRSALIYETIPINO", F::Int32),
        col(u"STOKCARIKOD", F::Text),
        col(u"SUBE_NO", F::Int32),
        col(u"STOKHAR_CARINO", F::Int32),
        col(u"KUR_KURSIMGE", F::Text),
        col(u"SATICIADI", F::Text),
        col(u"URETICIKODU", F::Text),
        col(u"DPKOD", F::Text),
        col(u"ENADI", F::Text),
        col(u"PKOD", F::Text),
        col(u"BELGENO", F::Text),
        col(u"IDNO", F::Int32),
    };
    return columns;
}

void faturaGetir(CallContext& ctx, const FaturaGetirArgs& args, Reply& reply)
{
    reply.table(ctx.store.invoiceLines(args.carino, args.idnosu, invoiceLineColumns()));
}

// The totals from the lines, each line's amounts to the kuruş and summed in kuruş: TOPLAM the amounts
// before discount, TOPLAMINDIRIM the discounts, MATRAH the net amounts, KDVTUTAR the tax, KDVDAHIL
// MATRAH + KDVTUTAR. An invoice without lines shows the totals its header keeps; an unknown one no row.
void faturaAltGetir(CallContext& ctx, const FaturaAltGetirArgs& args, Reply& reply)
{
    TableData t;
    t.columns = {col(u"TOPLAM", F::Double),   col(u"TOPLAMINDIRIM", F::Double), col(u"MATRAH", F::Double),
                 col(u"KDVTUTAR", F::Double), col(u"KDVDAHIL", F::Double),      col(u"IDNO", F::Int32)};
    const std::optional<store::InvoiceAmounts> stored = ctx.store.invoiceStoredTotals(args.idnosu);
    if (stored) {
        const std::vector<store::InvoiceAmounts> lines = ctx.store.invoiceLineAmounts(args.idnosu);
        qint64 gross = 0, discount = 0, net = 0, tax = 0, total = 0;
        if (lines.empty()) {
            gross = toKurus(stored->gross);
            discount = toKurus(stored->discount);
            net = toKurus(stored->net);
            tax = toKurus(stored->tax);
            total = toKurus(stored->total);
        } else {
            for (const store::InvoiceAmounts& l : lines) {
                gross += toKurus(l.gross);
                discount += toKurus(l.discount);
                net += toKurus(l.net);
                tax += toKurus(l.tax);
            }
            total = net + tax;
        }
        t.rows.push_back({fromKurus(gross), fromKurus(discount), fromKurus(net), fromKurus(tax),
                          fromKurus(total), static_cast<int>(args.idnosu)});
    }
    reply.result(wire::table(t));
}

void tahsilat(CallContext& ctx, const TahsilatArgs& args, Reply& reply)
{
    const QList<ColumnDef> columns = {
        col(u"Tarih", F::DateTime),     col(u"Türü", F::Text),     col(u"Cins", F::Text),
        col(u"EvrakNo", F::Text),       col(u"Vade", F::DateTime), col(u"Tutar", F::Double),
        col(u"Kur", F::Text),           col(u"KurTL", F::Double),  col(u"Açıklama", F::Text),
        col(u"Döviz Tutar", F::Double), col(u"Ref", F::Text),      col(u"Saat", F::Text),
    };
    store::StoreTable t = ctx.store.collectionRows(args.idnosu, columns);
    wire::TableTextWriter out(reply.resultOrdinal(), wire::Kind::Table, columns);
    while (t.next()) {
        out.beginRow();
        for (int c = 0; c < columns.size(); ++c) {
            if (c == 5 || c == 9) { // amounts, rounded to the kuruş
                const QVariant amount = t.cell(c);
                if (amount.isNull())
                    out.null();
                else
                    out.dbl(RoundMoney(amount.toDouble()));
            } else {
                t.writeCell(c, out);
            }
        }
        out.endRow();
    }
    reply.result(out.finish());
}

void sanalposSiranoVer(CallContext& ctx, const SanalposSiranoVerArgs& args, Reply& reply)
{
    const qint64 payment = ctx.store.cardPaymentOfMovement(args.idnosu);
    reply.result(wire::int32(payment > 0 && payment <= INT32_MAX ? static_cast<qint32>(payment) : 0));
}

// The receipt is rendered from the payment each time it is asked for; a payment without an approval
// code has none.
void sAnalPosPdfVer(CallContext& ctx, const SAnalPosPdfVerArgs& args, Reply& reply)
{
    QByteArray pdf;
    const std::optional<store::CardPayment> payment = ctx.store.cardPayment(args.sirano);
    if (payment && !payment->approval.isEmpty())
        pdf =
            reports::cardReceipt(*payment, reports::distributorName(ctx.store), QDateTime::currentDateTime());
    reply.out(QStringLiteral("boy"), wire::int64(pdf.size()));
    reply.result(wire::stream(pdf));
}

} // namespace

void registerStatementMethods(Dispatcher& dispatcher)
{
    dispatcher.add(cariEkstreVer);
    dispatcher.add(faturaGetir);
    dispatcher.add(faturaAltGetir);
    dispatcher.add(tahsilat);
    dispatcher.add(sanalposSiranoVer);
    dispatcher.add(sAnalPosPdfVer);
}

} // namespace velun::appserver
