/*
 * Admin command-line handlers for orders and customer accounts, together with the option parsers
 * they share. Invoices are built from an order's uninvoiced deliveries and stored as an account
 * movement plus an invoice; collections and payments are stored as a movement plus a collection
 * row. The order commands list and show orders, advance an order's state and record deliveries,
 * reading the order inside the same transaction as their writes so checks and changes see one
 * state. Options are validated before openStore, problems are thrown as UsageError or
 * DatabaseError, and success ends with a report on m_out.
 */
#include "server/admin/admincommands.h"
#include "server/dispatch/access.h"
#include "server/methods/pricing.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <optional>

namespace velun::appserver::admin {

// required makes --order mandatory, and intOption then bounds it to 1..2147483647.
qint64 Admin::orderNumber(const Options& o)
{
    required(o, QStringLiteral("--order"), QStringLiteral("SİPARİŞ-NO"));
    return intOption(o, QStringLiteral("--order"), 0, 1, 2147483647);
}

// Returns the name recorded for order changes: a non-blank --by, otherwise the USER and then the
// LOGNAME environment variable wrapped as "yönetici (name)", otherwise plain "yönetici".
QString Admin::actor(const Options& o)
{
    if (o.has(QStringLiteral("--by"))) {
        const QString by = o.value(QStringLiteral("--by")).trimmed();
        if (by.isEmpty())
            throw UsageError{QStringLiteral("--by boş olamaz")};
        return by;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return QStringLiteral("yönetici (%1)").arg(name);
    }
    return QStringLiteral("yönetici");
}

// Accepts a comma as the decimal separator, then rejects values that are non-positive, non-finite,
// above 1e12 or with more than decimals places. With 2 decimals, "12,34" scales to 1234.0 and
// passes, while "12,345" scales to 1234.5 and fails. The 1e-6 tolerance absorbs binary rounding of
// the scaled value.
double Admin::amountOption(const Options& o, const QString& name, int decimals)
{
    QString text = o.value(name).trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    const double scale = std::pow(10.0, decimals);
    if (!ok || !std::isfinite(v) || v <= 0 || v > 1e12 || std::fabs(v * scale - std::round(v * scale)) > 1e-6)
        throw UsageError{
            QStringLiteral("%1 en çok %2 ondalıklı, sıfırdan büyük bir sayı olmalı").arg(name).arg(decimals)};
    return v;
}

// A missing option gives an empty string; a given one must parse as ISO and is returned
// re-formatted, so every day is stored in the same text form.
QString Admin::dayOption(const Options& o, const QString& name)
{
    if (!o.has(name))
        return QString();
    const QDate d = QDate::fromString(o.value(name).trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw UsageError{QStringLiteral("%1 YYYY-AA-GG biçiminde bir gün olmalı").arg(name)};
    return d.toString(Qt::ISODate);
}

// Builds one sales invoice from all uninvoiced deliveries of the order and records it as an
// account movement. The lookup, lines, totals and both inserts run in one transaction, so any
// throw inside it leaves nothing stored.
int Admin::accountInvoice(const Options& o)
{
    noPositional(o);
    const qint64 orderNo = orderNumber(o);
    const QString day = o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date"))
                                                        : QDate::currentDate().toString(Qt::ISODate);
    // The time is read once so that every line and the movement carry the same value.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const auto db = openStore(o, false);
    qint64 id = 0;
    store::NewInvoice f;
    db->transaction([&] {
        const store::OrderHeader h = existingOrder(*db, orderNo);
        // For the customer, invoiceTerms returns the term in days (first, later added to the day
        // for the due date) and the rep number (second).
        const std::optional<std::pair<int, int>> terms = db->invoiceTerms(h.customerNo);
        if (!terms)
            throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(h.customerNo));
        f = store::NewInvoice{};
        f.kind = QStringLiteral("Satış Faturası");
        f.date = day;
        f.term = terms->first;
        f.repNo = terms->second;
        f.orderNo = orderNo;
        f.orderDocument = QStringLiteral("SIP%1").arg(orderNo);
        f.orderDate = h.date.left(10);
        qint64 gross = 0, discount = 0, net = 0, tax = 0;
        // Totals are summed in whole kuruş, rounding each line with llround, so adding many lines
        // builds up no floating-point drift; 0.10 and 0.20 sum to exactly 30 kuruş.
        const auto kurus = [](double v) { return std::llround(v * 100.0); };
        for (const store::UninvoicedDelivery& d : db->uninvoicedDeliveries(orderNo)) {
            // Deliveries without a positive quantity are skipped and add no line.
            if (d.quantity <= 0)
                continue;
            const LineAmounts a = ComputeLineAmounts(d.quantity, d.unitPrice, d.discount, d.vat);
            f.lines.push_back(store::NewInvoiceLine{d.stockNo, d.barcode, d.name, d.quantity, d.unitPrice,
                                                    a.tutar, d.discount, d.vat, a.indirimTutar,
                                                    a.netBirimFiyat, a.netTutar, a.vergiTutari, time});
            gross += kurus(a.tutar);
            discount += kurus(a.indirimTutar);
            net += kurus(a.netTutar);
            tax += kurus(a.vergiTutari);
        }
        if (f.lines.empty())
            throw DatabaseError(QStringLiteral("Siparişin faturalanmamış teslimatı yok: %1").arg(orderNo));
        // The total is net plus tax, so net 100.00 and tax 20.00 give 120.00.
        f.totals = store::InvoiceAmounts{gross / 100.0, discount / 100.0, net / 100.0, tax / 100.0,
                                         (net + tax) / 100.0};
        const QString document = o.value(QStringLiteral("--document")).trimmed();
        // Without --document, the number is "VLN" followed by the day's digits without dashes, a
        // "-" and the order number.
        f.number = document.isEmpty() ? QStringLiteral("VLN%1-%2").arg(QString(day).remove(u'-')).arg(orderNo)
                                      : document;
        // The movement is added first because addInvoice needs its id. The invoice total goes on
        // the debit side, and the due day is the invoice day plus the term.
        store::NewMovement m;
        m.customerNo = h.customerNo;
        m.date = day + QStringLiteral(" ") + time + QStringLiteral(":00");
        m.kind = f.kind;
        m.document = f.number;
        m.debit = f.totals.total;
        m.due = QDate::fromString(day, Qt::ISODate).addDays(f.term).toString(Qt::ISODate);
        m.note = QStringLiteral("Sipariş %1").arg(orderNo);
        id = db->addMovement(m);
        db->addInvoice(id, f);
    });
    m_out << QStringLiteral("Satış faturası %1 kaydedildi: hareket %2, sipariş %3, %4 satır, %5 TL\n")
                 .arg(f.number)
                 .arg(id)
                 .arg(orderNo)
                 .arg(f.lines.size())
                 .arg(QLocale().toString(f.totals.total, 'f', 2));
    return 0;
}

// Records a collection as a credit or, with payment, a payment as a debit on a customer, plus a
// collection row holding the instrument details; all options are checked before the store is
// opened.
int Admin::accountCollection(const Options& o, bool payment)
{
    noPositional(o);
    static const QStringList kKinds = {QStringLiteral("Nakit"), QStringLiteral("Çek"),
                                       QStringLiteral("Senet"), QStringLiteral("Havale"),
                                       QStringLiteral("Kredi Kartı")};
    const int customer = intOption(o, QStringLiteral("--customer"), 0, 1, 2147483647);
    if (customer == 0)
        throw UsageError{QStringLiteral("--customer CARİNO gerekli")};
    if (!o.has(QStringLiteral("--amount")))
        throw UsageError{QStringLiteral("--amount TUTAR gerekli")};
    const double amount = amountOption(o, QStringLiteral("--amount"), 2);
    const QString kind = o.value(QStringLiteral("--kind"), QStringLiteral("Nakit")).trimmed();
    if (!kKinds.contains(kind))
        throw UsageError{
            QStringLiteral("--kind şunlardan biri olmalı: %1").arg(kKinds.join(QStringLiteral(", ")))};
    const QString currency = o.value(QStringLiteral("--currency"), QStringLiteral("TL")).trimmed().toUpper();
    if (currency != u"TL" && currency != u"USD" && currency != u"EUR")
        throw UsageError{QStringLiteral("--currency TL, USD ya da EUR olmalı")};
    const bool foreign = currency != u"TL";
    // The rule is enforced both ways: a foreign currency needs --rate, and TL must not have one,
    // using rate 1.
    if (foreign != o.has(QStringLiteral("--rate")))
        throw UsageError{QStringLiteral("--rate yalnız ve her zaman TL dışı bir --currency ile verilir")};
    const double rate = foreign ? amountOption(o, QStringLiteral("--rate"), 4) : 1.0;
    const QString due = dayOption(o, QStringLiteral("--due"));
    // Cheques and notes (Çek, Senet) need a due day, while other kinds may leave it empty.
    if ((kind == u"Çek" || kind == u"Senet") && due.isEmpty())
        throw UsageError{QStringLiteral("Çek ve senet için --due VADE gerekli")};
    const QString day = o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date"))
                                                        : QDate::currentDate().toString(Qt::ISODate);
    const QString document = o.value(QStringLiteral("--document")).trimmed();
    const QString note = o.value(QStringLiteral("--note")).trimmed();
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));

    const auto db = openStore(o, false);
    qint64 id = 0;
    db->transaction([&] {
        if (!db->customerExists(customer))
            throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(customer));
        store::NewMovement m;
        m.customerNo = customer;
        m.date = day + QStringLiteral(" ") + time + QStringLiteral(":00");
        m.kind = payment ? QStringLiteral("Tediye") : QStringLiteral("Tahsilat");
        m.document = document;
        (payment ? m.debit : m.credit) = amount;
        // Without --note, the movement note is generated from the kind, while the collection row
        // keeps the note as given, which may be empty.
        m.note = note.isEmpty()
                     ? QStringLiteral("%1 ile %2").arg(kind, payment ? u"ödeme"_qs : u"tahsilat"_qs)
                     : note;
        id = db->addMovement(m);
        store::CollectionRow r;
        r.date = day;
        r.kind = kind;
        r.document = document;
        r.due = due;
        r.amount = amount;
        r.currency = currency;
        r.rate = rate;
        // The foreign amount is the amount divided by the rate, rounded to two decimals: 1000 TL
        // at rate 32.5 gives 30.769…, stored as 30.77. TL rows store 0.
        r.foreignAmount = foreign ? std::round(amount / rate * 100.0) / 100.0 : 0.0;
        r.note = note;
        r.time = time;
        db->addCollectionRow(id, r);
    });
    m_out << QStringLiteral("%1 kaydedildi: hareket %2, cari %3, %4 TL (%5)\n")
                 .arg(payment ? QStringLiteral("Tediye") : QStringLiteral("Tahsilat"))
                 .arg(id)
                 .arg(customer)
                 .arg(QLocale().toString(amount, 'f', 2), kind);
    return 0;
}

// Requires a whole number from 1 to 1e9, with a comma accepted: "3" and "3,0" pass, while "2,5"
// and "0" fail.
double Admin::quantityOption(const Options& o)
{
    QString text = o.value(QStringLiteral("--quantity")).trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 1 || v != std::floor(v) || v > 1e9)
        throw UsageError{QStringLiteral("--quantity 1 ya da daha büyük bir tam sayı olmalı")};
    return v;
}

// Throws DatabaseError when the store has no header for orderNo.
store::OrderHeader Admin::existingOrder(store::Store& db, qint64 orderNo)
{
    const std::optional<store::OrderHeader> header = db.orderHeader(orderNo);
    if (!header)
        throw DatabaseError(QStringLiteral("Sipariş bulunamadı: %1").arg(orderNo));
    return *header;
}

// Prints the header, then one row per order line with ordered, delivered, cancelled and open
// quantities; it throws like existingOrder when the order is missing.
void Admin::printOrder(store::Store& db, qint64 orderNo)
{
    const store::OrderHeader h = existingOrder(db, orderNo);
    m_out << QStringLiteral("Sipariş %1  %2  cari %3 %4  durum %5 \"%6\"\n")
                 .arg(h.orderNo)
                 .arg(h.date)
                 .arg(h.customerNo)
                 .arg(h.customerName)
                 .arg(h.state)
                 .arg(h.stateName);
    m_out << QStringLiteral(
        "  SATIRNO  STOKNO BARKOD               SİPARİŞ TESLİM  İPTAL  KALAN  STOK ADI\n");
    for (const store::OrderLineState& l : db.orderLineStates(orderNo))
        m_out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7  %8\n")
                     .arg(l.lineNo, 7)
                     .arg(l.stockNo, 7)
                     .arg(l.barcode.leftJustified(20))
                     .arg(number(l.ordered), 7)
                     .arg(number(l.delivered), 6)
                     .arg(number(l.cancelled), 6)
                     .arg(number(l.open), 6)
                     .arg(l.name);
}

// --customer is mandatory and the customer must exist. Each order is printed with its quantity
// totals, or a note is printed when there are none.
int Admin::orderList(const Options& o)
{
    noPositional(o);
    required(o, QStringLiteral("--customer"), QStringLiteral("CARİNO"));
    const int customerNo = intOption(o, QStringLiteral("--customer"), 0, 1, 2147483647);
    const auto db = openStore(o, false);
    if (!db->customerExists(customerNo))
        throw DatabaseError(QStringLiteral("Cari bulunamadı: %1").arg(customerNo));
    const std::vector<store::OrderEntry> orders = db->customerOrders(customerNo);
    m_out << QStringLiteral("SİPARİŞ TARİH               SİPARİŞ TESLİM  İPTAL  KALAN  DURUM\n");
    for (const store::OrderEntry& e : orders)
        m_out << QStringLiteral("%1 %2 %3 %4 %5 %6  %7 %8\n")
                     .arg(e.header.orderNo, 7)
                     .arg(e.header.date.leftJustified(19))
                     .arg(number(e.ordered), 7)
                     .arg(number(e.delivered), 6)
                     .arg(number(e.cancelled), 6)
                     .arg(number(e.open), 6)
                     .arg(e.header.state)
                     .arg(e.header.stateName);
    if (orders.empty())
        m_out << QStringLiteral("Carinin siparişi yok\n");
    return 0;
}

int Admin::orderShow(const Options& o)
{
    noPositional(o);
    const qint64 orderNo = orderNumber(o);
    const auto db = openStore(o, false);
    printOrder(*db, orderNo);
    return 0;
}

// --state may be given as a state number or as a name, compared case-insensitively; the state list
// is read before the transaction starts.
int Admin::orderState(const Options& o)
{
    noPositional(o);
    const qint64 orderNo = orderNumber(o);
    const QString wanted = required(o, QStringLiteral("--state"), QStringLiteral("DURUM")).trimmed();
    const QString by = actor(o);
    const auto db = openStore(o, false);
    const std::vector<store::OrderStateName> states = db->orderStates();
    std::optional<store::OrderStateName> target;
    // The loop does not stop at a match, so when several states match, the last one wins.
    for (const store::OrderStateName& s : states)
        if (QString::number(s.state) == wanted || s.name.compare(wanted, Qt::CaseInsensitive) == 0)
            target = s;
    if (!target) {
        QStringList names;
        for (const store::OrderStateName& s : states)
            names.append(QStringLiteral("%1 \"%2\"").arg(s.state).arg(s.name));
        throw DatabaseError(QStringLiteral("Bilinmeyen sipariş durumu: %1 (durumlar: %2)")
                                .arg(wanted, names.join(QStringLiteral(", "))));
    }
    db->transaction([&] {
        const store::OrderHeader h = existingOrder(*db, orderNo);
        // States only move forward, so a target at or below the current state is refused.
        if (target->state <= h.state)
            throw DatabaseError(QStringLiteral("Sipariş %1 \"%2\" durumunda; durum yalnız ileri alınabilir")
                                    .arg(orderNo)
                                    .arg(h.stateName));
        // changeOrderState receives the state read in this transaction, and a false result is
        // reported as the order having changed in the meantime.
        if (!db->changeOrderState(orderNo, h.state, target->state, by, nowText()))
            throw DatabaseError(
                QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
    });
    m_out << QStringLiteral("Sipariş %1 durumu: \"%2\"\n").arg(orderNo).arg(target->name);
    printOrder(*db, orderNo);
    return 0;
}

// Delivers the whole open balance of every open line, or with --line only that line, optionally
// limited to --quantity. It then advances the order state according to the remaining open total.
int Admin::orderDeliver(const Options& o)
{
    noPositional(o);
    const qint64 orderNo = orderNumber(o);
    const bool oneLine = o.has(QStringLiteral("--line"));
    const qint64 lineNo = oneLine ? intOption(o, QStringLiteral("--line"), 0, 1, 2147483647) : 0;
    std::optional<double> quantity;
    if (o.has(QStringLiteral("--quantity"))) {
        if (!oneLine)
            throw UsageError{QStringLiteral("--quantity yalnız --line ile verilebilir")};
        quantity = quantityOption(o);
    }
    const QString by = actor(o);
    const auto db = openStore(o, false);
    db->transaction([&] {
        const store::OrderHeader h = existingOrder(*db, orderNo);
        const std::vector<store::OrderLineState> lines = db->orderLineStates(orderNo);
        const QString now = nowText();
        int delivered = 0;
        for (const store::OrderLineState& l : lines) {
            if (oneLine && l.lineNo != lineNo)
                continue;
            // Without --line, closed lines are skipped quietly; with --line, a closed line is an
            // error.
            if (l.open <= 0) {
                if (oneLine)
                    throw DatabaseError(
                        QStringLiteral(
                            "Satır %1 tamamen teslim edilmiş ya da iptal edilmiş; açık bakiyesi yok")
                            .arg(lineNo));
                continue;
            }
            // The default is the line's whole open balance, so only an explicit --quantity can
            // exceed it.
            const double q = quantity.value_or(l.open);
            if (q > l.open)
                throw DatabaseError(QStringLiteral("Satır %1 için açık bakiye %2; %3 teslim edilemez")
                                        .arg(lineNo)
                                        .arg(number(l.open), number(q)));
            if (!db->deliverOrderLine(orderNo, l.lineNo, q, by, now))
                throw DatabaseError(
                    QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
            ++delivered;
        }
        // With --line, zero deliveries means the order has no line with that number, since a
        // closed matching line would already have thrown.
        if (oneLine && delivered == 0)
            throw DatabaseError(
                QStringLiteral("Satır %1, %2 numaralı siparişin satırı değil").arg(lineNo).arg(orderNo));
        if (delivered == 0)
            throw DatabaseError(QStringLiteral("Siparişin açık bakiyesi yok: %1").arg(orderNo));
        // Open quantities are read again after the deliveries: any remaining open amount gives
        // kStatePartlyPrepared, and none gives kStatePrepared.
        double open = 0;
        for (const store::OrderLineState& l : db->orderLineStates(orderNo))
            open += l.open;
        const int next = open > 0 ? kStatePartlyPrepared : kStatePrepared;
        // The state is only moved forward; an order already at or past next is left unchanged.
        if (h.state < next && !db->changeOrderState(orderNo, h.state, next, by, now))
            throw DatabaseError(
                QStringLiteral("Sipariş %1 bu arada değişti; yeniden deneyiniz").arg(orderNo));
    });
    m_out << QStringLiteral("Teslimat kaydedildi\n");
    printOrder(*db, orderNo);
    return 0;
}

} // namespace velun::appserver::admin
