/*
 * Builds the two PDF reports a machine user may request: report 6, a customer summary or a
 * collective receivables list, and report 7, a customer's monthly sales table. buildReport checks
 * the request and the user, then picks one builder. Each builder reads the store, sums amounts in
 * whole kuruş and adds blocks to a PdfReport before rendering it once. The receivables logic
 * (receivablesOf) is shared by both forms of report 6: payments are applied to debts oldest first,
 * and the open rest is bucketed by lateness. Row-limited lists fetch one extra row to learn
 * whether they were cut.
 */
#include "server/reports/reports.h"

#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/pricing.h"
#include "server/reports/pdfreport.h"
#include "server/store/searchtext.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace velun::appserver::reports {
namespace {

constexpr int kSummaryReport = 6; // one customer, or with customer 0 every customer's receivables
constexpr int kSalesReport = 7;
// Documents report 7 reads of each kind at most; its table has one line per month and representative.
constexpr int kMaxDocuments = 200000;

const QString kDistributorKey = QStringLiteral("distributor_name");
const QString kDefaultDistributor = QStringLiteral("VELUN Otomotiv");

const QLocale& turkish()
{
    // One Turkish locale object is shared by every call; a function-local static is built once
    // even when reports render on several threads.
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

QString trDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// A stored ISO date (with or without its time) as a Turkish date.
QString trDateOf(const QString& iso)
{
    // left(10) keeps the date part of both "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss"; text that is
    // not a date is returned unchanged.
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? trDate(d) : iso;
}

QString isoDay(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

// Quantities are whole numbers mostly; a fraction shows with up to two decimals.
QString quantity(double v)
{
    const double whole = std::round(v);
    // 3.0000000001 rounds to 3 within the tolerance and prints as "3"; 2.5 prints as "2,50" in
    // Turkish format.
    if (std::fabs(v - whole) < 1e-9)
        return turkish().toString(static_cast<qint64>(whole));
    return turkish().toString(v, 'f', 2);
}

qint64 toKurus(double amount)
{
    return std::llround(amount * 100.0);
}

QString money(qint64 kurus)
{
    return formatKurus(kurus) + QStringLiteral(" TL");
}

// A balance with its side: what the customer owes (B, borçlu) or is owed (A, alacaklı).
QString balanceCell(qint64 kurus)
{
    // Zero carries no side letter; -150000 kuruş gives "1.500,00 A", 150000 gives "1.500,00 B".
    if (kurus == 0)
        return formatKurus(0);
    return formatKurus(kurus > 0 ? kurus : -kurus) +
           (kurus > 0 ? QStringLiteral(" B") : QStringLiteral(" A"));
}

QString balanceText(qint64 kurus)
{
    // Zero is shown as closed; the sign is turned into the word after the amount, so the amount
    // itself is never negative.
    if (kurus == 0)
        return QStringLiteral("0,00 TL (Kapalı)");
    return money(kurus > 0 ? kurus : -kurus) +
           (kurus > 0 ? QStringLiteral(" (Borçlu)") : QStringLiteral(" (Alacaklı)"));
}

QString joinNonEmpty(const QStringList& parts, const QString& separator)
{
    // Parts that are blank after trimming are dropped, so no separator dangles: {"", " Ankara "}
    // joined with " / " gives "Ankara".
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept.append(p.trimmed());
    return kept.join(separator);
}

QString cutNote(int maxRows)
{
    return QStringLiteral("Liste en çok %1 satır gösterir; sonraki satırlar bu rapora alınmadı, toplamlar "
                          "gösterilen satırlarındır.")
        .arg(turkish().toString(maxRows));
}

// ---- receivables by due date ------------------------------------------------------------------------

// Debts by how far past due they are on the day: not yet due (or without a due date), 1-30, 31-60,
// 61-90 and more than 90 days.
constexpr int kBuckets = 5;
const std::array<QString, kBuckets> kBucketTitles = {QStringLiteral("Vadesi Gelmemiş"),
                                                     QStringLiteral("1-30 Gün"), QStringLiteral("31-60 Gün"),
                                                     QStringLiteral("61-90 Gün"), QStringLiteral("90+ Gün")};

// Sums of one customer's movements up to the report day. debit - credit is the balance, and
// overdue() leaves out bucket 0, the part not yet due.
struct Receivables
{
    qint64 debit = 0;
    qint64 credit = 0;
    std::array<qint64, kBuckets> buckets{};
    qint64 oldestDays = 0; // of the debts past due

    qint64 balance() const { return debit - credit; }
    qint64 overdue() const { return buckets[1] + buckets[2] + buckets[3] + buckets[4]; }
};

// Payments settle the oldest debts first (the movements come in that order); what stays of a debt is
// put by the days from its due date to the day. Every amount is in kuruş, so the buckets add up to the
// balance exactly whenever the customer owes.
Receivables receivablesOf(const std::vector<store::AccountMovement>& movements, const QDate& day)
{
    // The first pass only totals debits and credits; the second pass then spends the whole credit
    // on debts in their stored order.
    Receivables r;
    for (const store::AccountMovement& m : movements) {
        r.debit += m.debit;
        r.credit += m.credit;
    }
    // Example: debts of 100 (due 40 days ago) and 50 (not due) with credit 120. The first debt is
    // fully settled, 20 of the credit settles part of the second, and its open 30 goes to bucket
    // 0. That is the same as the balance 150 - 120.
    qint64 credit = r.credit;
    for (const store::AccountMovement& m : movements) {
        if (m.debit <= 0)
            continue;
        const qint64 settled = std::min(m.debit, credit);
        credit -= settled;
        const qint64 open = m.debit - settled;
        // A settled debt adds to no bucket, so when credits exceed debits every bucket stays 0
        // while the balance is negative.
        if (open <= 0)
            continue;
        int bucket = 0;
        const QDate due = QDate::fromString(m.dueDate.left(10), Qt::ISODate);
        if (due.isValid()) {
            // daysTo is positive only when the due date lies before the report day. A debt due on
            // the day itself, or later, stays in bucket 0.
            const qint64 late = due.daysTo(day);
            if (late > 0) {
                // 45 days late falls in bucket 2 (31-60); exactly 30 is bucket 1, and 91 is bucket
                // 4.
                bucket = late <= 30 ? 1 : late <= 60 ? 2 : late <= 90 ? 3 : 4;
                r.oldestDays = std::max(r.oldestDays, late);
            }
        }
        r.buckets[static_cast<size_t>(bucket)] += open;
    }
    return r;
}

QStringList bucketCells(const Receivables& r)
{
    // Cells follow the bucket order of kBucketTitles, so they line up with the column titles built
    // from it.
    QStringList cells;
    for (qint64 b : r.buckets)
        cells.append(formatKurus(b));
    return cells;
}

} // namespace

QString distributorName(store::Store& store)
{
    // A blank or whitespace-only setting falls back to the default name.
    const QString distributor = store.setting(kDistributorKey).trimmed();
    return distributor.isEmpty() ? kDefaultDistributor : distributor;
}

namespace {

// ---- the reports ------------------------------------------------------------------------------------

ReportHeader headerFor(store::Store& store, const QString& title, const QStringList& lines,
                       const QDateTime& now)
{
    ReportHeader h;
    h.distributor = distributorName(store);
    h.title = title;
    h.lines = lines;
    h.printed = QStringLiteral("Yazdırma: ") + now.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return h;
}

QString customerLine(const store::ReportCustomer& c)
{
    return QStringLiteral("Cari: ") + c.code + QStringLiteral(" · ") + c.name;
}

QByteArray customerSummary(store::Store& store, const store::ReportCustomer& c, const QDate& day,
                           const QDateTime& now, const ReportLimits& limits)
{
    PdfReport pdf(headerFor(store, QStringLiteral("Cari Özeti"),
                            {QStringLiteral("Tarih: ") + trDate(day), customerLine(c)}, now));
    // The day after the report day is the upper bound passed to the store calls, so that entries
    // stamped with a time on the report day still sort below it as ISO text.
    const QString before = isoDay(day.addDays(1));

    pdf.heading(QStringLiteral("Cari Bilgileri"));
    QList<std::pair<QString, QString>> details = {
        {QStringLiteral("Cari Kodu"), c.code},
        {QStringLiteral("Cari Adı"), c.name},
        {QStringLiteral("Yetkili"), c.contact},
        {QStringLiteral("Adres"),
         joinNonEmpty({c.address1, c.address2, joinNonEmpty({c.district, c.city}, QStringLiteral(" / "))},
                      QStringLiteral("\n"))},
        {QStringLiteral("Vergi Dairesi / No"),
         joinNonEmpty({c.taxOffice, c.taxNumber}, QStringLiteral(" / "))},
        {QStringLiteral("Telefon"), joinNonEmpty({c.phone1, c.phone2}, QStringLiteral(", "))},
        {QStringLiteral("Gsm"), c.gsm},
        {QStringLiteral("Faks"), c.fax},
        {QStringLiteral("E-posta"), c.mail},
        {QStringLiteral("Satış Temsilcisi"), joinNonEmpty({c.repName, c.repPhone}, QStringLiteral(" · "))},
        {QStringLiteral("İndirim %"), turkish().toString(c.discount, 'f', 2)},
        {QStringLiteral("Vade (Gün)"), turkish().toString(c.term)},
    };
    // The status row is added only for inactive customers; active ones show no such line.
    if (!c.active)
        details.append({QStringLiteral("Durum"), QStringLiteral("Pasif")});
    pdf.fields(details);

    const Receivables r = receivablesOf(store.accountMovements(c.customerNo, before), day);
    pdf.heading(QStringLiteral("Bakiye (%1 itibarıyla)").arg(trDate(day)));
    QList<std::pair<QString, QString>> balance = {
        {QStringLiteral("Toplam Borç"), money(r.debit)},
        {QStringLiteral("Toplam Alacak"), money(r.credit)},
        {QStringLiteral("Bakiye"), balanceText(r.balance())},
        {QStringLiteral("Vadesi Geçmiş Borç"),
         r.overdue() > 0 ? money(r.overdue()) + QStringLiteral(" (en eski %1 gün gecikmiş)").arg(r.oldestDays)
                         : QStringLiteral("Yok")},
    };
    pdf.fields(balance);
    pdf.table({{QStringLiteral("Alacak Vadeleri"), 1.5},
               {kBucketTitles[0], 1.2, true},
               {kBucketTitles[1], 1, true},
               {kBucketTitles[2], 1, true},
               {kBucketTitles[3], 1, true},
               {kBucketTitles[4], 1, true},
               {QStringLiteral("Toplam"), 1.2, true}});
    QStringList bucketRow = {QStringLiteral("Tutar (TL)")};
    bucketRow += bucketCells(r);
    // The total is bucket 0 plus the four overdue buckets, i.e. all five, which equals the balance
    // whenever the customer owes.
    bucketRow.append(formatKurus(r.buckets[0] + r.overdue()));
    pdf.row(bucketRow);
    pdf.paragraph(
        QStringLiteral("Ödemeler en eski borçtan başlayarak düşülür; gecikme, borcun vade tarihinden "
                       "rapor tarihine kadar geçen gündür. Vadesi olmayan borçlar vadesi gelmemiş sayılır."));

    // Open orders: the lines still open of the orders placed up to the day, as they stand now.
    const int maxRows = std::max(limits.maxRows, 1);
    // One row more than the limit is requested only to find out whether the list goes on; the
    // extra row is dropped below.
    std::vector<store::ReportOpenLine> lines = store.reportOpenLines(c.customerNo, before, maxRows + 1);
    const bool cut = static_cast<int>(lines.size()) > maxRows;
    if (cut)
        lines.resize(static_cast<size_t>(maxRows));

    // Per-state sums; orders is a set so an order with several open lines counts once.
    struct StateSums
    {
        QString name;
        std::set<qint64> orders;
        int lines = 0;
        double open = 0;
        qint64 amount = 0;
    };
    // A std::map keeps the state rows in ascending state number, not in name order.
    std::map<int, StateSums> byState;
    std::vector<qint64> amounts;
    amounts.reserve(lines.size());
    for (const store::ReportOpenLine& l : lines) {
        // Each line's VAT-inclusive amount is rounded to kuruş once and kept in amounts,
        // index-aligned with lines, so the detail table prints exactly the numbers that were
        // summed.
        const qint64 amount = toKurus(ComputeLineAmounts(l.open, l.unitPrice, l.discount, l.vat).kdvliTutar);
        amounts.push_back(amount);
        StateSums& s = byState[l.state];
        s.name = l.stateName;
        s.orders.insert(l.orderNo);
        ++s.lines;
        s.open += l.open;
        s.amount += amount;
    }

    pdf.heading(QStringLiteral("Açık Siparişler (durumlarına göre)"));
    if (lines.empty()) {
        pdf.paragraph(QStringLiteral("Açık sipariş yok."));
    } else {
        pdf.table({{QStringLiteral("Durum"), 3},
                   {QStringLiteral("Sipariş"), 1, true},
                   {QStringLiteral("Açık Satır"), 1, true},
                   {QStringLiteral("Açık Miktar"), 1.2, true},
                   {QStringLiteral("Açık Tutar (KDV dahil)"), 2, true}});
        std::set<qint64> allOrders;
        int allLines = 0;
        double allOpen = 0;
        qint64 allAmount = 0;
        // An order with open lines in two states counts in both state rows, but only once in the
        // total: orders {1,2} and {2,3} give rows of 2 and 2 and a total of 3.
        for (const auto& [state, s] : byState) {
            pdf.row({s.name, turkish().toString(static_cast<qint64>(s.orders.size())),
                     turkish().toString(s.lines), quantity(s.open), formatKurus(s.amount)});
            allOrders.insert(s.orders.begin(), s.orders.end());
            allLines += s.lines;
            allOpen += s.open;
            allAmount += s.amount;
        }
        pdf.totalRow({QStringLiteral("Toplam"), turkish().toString(static_cast<qint64>(allOrders.size())),
                      turkish().toString(allLines), quantity(allOpen), formatKurus(allAmount)});

        pdf.heading(QStringLiteral("Açık Sipariş Bakiyeleri"));
        pdf.table({{QStringLiteral("Sipariş No"), 1.0},
                   {QStringLiteral("Tarih"), 1.2, false, true},
                   {QStringLiteral("Stok Kodu"), 1.65},
                   {QStringLiteral("Stok Adı"), 2.8},
                   {QStringLiteral("Sipariş"), 0.85, true},
                   {QStringLiteral("Teslim"), 0.8, true},
                   {QStringLiteral("İptal"), 0.75, true},
                   {QStringLiteral("Açık"), 0.75, true},
                   {QStringLiteral("Açık Tutar"), 1.4, true}});
        // amounts[i] belongs to lines[i], because both vectors were filled in the same loop.
        for (size_t i = 0; i < lines.size(); ++i) {
            const store::ReportOpenLine& l = lines[i];
            pdf.row({QString::number(l.orderNo), trDateOf(l.orderDate), l.itemCode, l.itemName,
                     quantity(l.ordered), quantity(l.delivered), quantity(l.cancelled), quantity(l.open),
                     formatKurus(amounts[i])});
        }
        pdf.totalRow({QStringLiteral("Toplam"), QString(), QString(), QString(), QString(), QString(),
                      QString(), quantity(allOpen), formatKurus(allAmount)});
        if (cut)
            pdf.paragraph(cutNote(maxRows));
    }
    return pdf.render();
}

QByteArray collectiveReceivables(store::Store& store, const store::MachineUser& user, const QString& repName,
                                 const QDate& day, const QDateTime& now, const ReportLimits& limits)
{
    // A limit of zero or below still lists one row.
    const int maxRows = std::max(limits.maxRows, 1);
    std::vector<store::ReportCustomer> customers;
    QString whose;
    // For user type 1 the repName argument is ignored; a representative number of 0 or below
    // leaves the list empty and the report shows only the "no customers" line.
    if (user.type == 1) {
        // A representative sees its own customers, whatever name the call carries.
        whose = user.repName.isEmpty() ? QStringLiteral("-") : user.repName;
        if (user.repNo > 0)
            customers = store.reportCustomers(user.repNo, maxRows + 1);
    } else {
        const QString name = repName.trimmed();
        // An empty name or "." asks for every customer (representative 0).
        if (name.isEmpty() || name == u".") {
            whose = QStringLiteral("Tümü");
            customers = store.reportCustomers(0, maxRows + 1);
        } else {
            // No representative has a name this long: the header shows its start only.
            whose = name.size() > 100 ? name.left(100) + u'…' : name;
            // Several representatives can share a name; each is read with the full limit plus one,
            // so the merged list can exceed it and is cut only after sorting.
            for (int rep : store.repsNamed(name)) {
                std::vector<store::ReportCustomer> some = store.reportCustomers(rep, maxRows + 1);
                customers.insert(customers.end(), some.begin(), some.end());
            }
            // stable_sort orders the merged list by code (plain QString comparison) and keeps the
            // store's order among equal codes.
            std::stable_sort(customers.begin(), customers.end(),
                             [](const store::ReportCustomer& a, const store::ReportCustomer& b) {
                                 return a.code < b.code;
                             });
        }
    }
    const bool cut = static_cast<int>(customers.size()) > maxRows;
    if (cut)
        customers.resize(static_cast<size_t>(maxRows));

    ReportHeader header = headerFor(
        store, QStringLiteral("Cari Toplu Alacak Vadeleri"),
        {QStringLiteral("Tarih: ") + trDate(day),
         QStringLiteral("Satış temsilcisi: ") + whose +
             QStringLiteral(" · %1 cari").arg(turkish().toString(static_cast<qint64>(customers.size())))},
        now);
    header.landscape = true;
    PdfReport pdf(header);
    if (customers.empty()) {
        pdf.paragraph(QStringLiteral("Listelenecek cari yok."));
        return pdf.render();
    }
    QList<ReportColumn> columns = {{QStringLiteral("Cari Kodu"), 1.15},
                                   {QStringLiteral("Cari Adı"), 3.3},
                                   {QStringLiteral("Temsilci"), 1.6},
                                   {QStringLiteral("Bakiye"), 1.35, true}};
    // One right-aligned column per bucket, in the order bucketCells produces.
    for (const QString& title : kBucketTitles)
        columns.append({title, 1.25, true});
    pdf.table(columns);

    const QString before = isoDay(day.addDays(1));
    qint64 balance = 0;
    std::array<qint64, kBuckets> buckets{};
    for (const store::ReportCustomer& c : customers) {
        // Each customer's movements are read with a separate store call, up to and including the
        // report day.
        const Receivables r = receivablesOf(store.accountMovements(c.customerNo, before), day);
        QStringList cells = {c.code, c.name, c.repName, balanceCell(r.balance())};
        cells += bucketCells(r);
        pdf.row(cells);
        // Balances are summed with their signs, so credit balances lower the total; the bucket
        // totals only add what is owed.
        balance += r.balance();
        for (size_t i = 0; i < buckets.size(); ++i)
            buckets[i] += r.buckets[i];
    }
    QStringList total = {QStringLiteral("Toplam"), QString(), QString(), balanceCell(balance)};
    for (qint64 b : buckets)
        total.append(formatKurus(b));
    pdf.totalRow(total);
    pdf.paragraph(
        QStringLiteral("Bakiye: B borçlu, A alacaklı. Ödemeler en eski borçtan başlayarak düşülür; gecikme, "
                       "borcun vade tarihinden rapor tarihine kadar geçen gündür. Vadesi olmayan borçlar "
                       "vadesi gelmemiş sayılır. Tutarlar TL."));
    if (cut)
        pdf.paragraph(cutNote(maxRows));
    return pdf.render();
}

// What an invoice kind counts as in report 7.
enum class Side
{
    Sale,
    Return,
    Purchase,
    PurchaseReturn
};

Side sideOf(const QString& kind)
{
    // The kind is folded first and then only checked for the substrings IADE and ALIS. Any kind
    // without ALIS counts as a sale, or as a return when IADE is present.
    const QString k = search::foldItemText(kind);
    const bool isReturn = k.contains(u"IADE");
    if (k.contains(u"ALIS"))
        return isReturn ? Side::PurchaseReturn : Side::Purchase;
    return isReturn ? Side::Return : Side::Sale;
}

QByteArray salesTable(store::Store& store, const store::ReportCustomer& c, const QDate& from, const QDate& to,
                      const QDateTime& now, const ReportLimits& limits)
{
    PdfReport pdf(headerFor(
        store, QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"),
        {QStringLiteral("Tarih aralığı: %1 – %2").arg(trDate(from), trDate(to)), customerLine(c)}, now));
    const std::vector<store::ReportDocument> documents =
        store.customerDocuments(c.customerNo, isoDay(from), isoDay(to.addDays(1)), kMaxDocuments);

    struct Sums
    {
        int orders = 0;
        qint64 ordered = 0, sales = 0, returns = 0, purchases = 0;
        qint64 net() const { return sales - returns; }
    };
    std::map<std::pair<QString, QString>, Sums> byMonth; // (yyyy-MM, representative)
    for (const store::ReportDocument& d : documents) {
        // Documents are grouped by the first seven characters of their date (yyyy-MM) together
        // with the representative name. The map then yields months in text order and, within a
        // month, representatives by name.
        Sums& s = byMonth[{d.date.left(7), d.repName}];
        // Orders are recognised only by this exact kind text; they never reach sideOf.
        if (d.kind == u"Sipariş") {
            ++s.orders;
            s.ordered += d.total;
            continue;
        }
        switch (sideOf(d.kind)) {
        case Side::Sale:
            s.sales += d.total;
            break;
        case Side::Return:
            s.returns += d.total;
            break;
        case Side::Purchase:
            s.purchases += d.total;
            break;
        case Side::PurchaseReturn:
            // A purchase return lowers the purchase column instead of having one of its own, so
            // that column can go negative.
            s.purchases -= d.total;
            break;
        }
    }

    if (byMonth.empty()) {
        pdf.paragraph(QStringLiteral("Bu tarih aralığında sipariş ya da fatura yok."));
        return pdf.render();
    }
    pdf.table({{QStringLiteral("Ay"), 1.25},
               {QStringLiteral("Satış Temsilcisi"), 1.9},
               {QStringLiteral("Sipariş Adedi"), 0.95, true},
               {QStringLiteral("Sipariş Tutarı"), 1.3, true},
               {QStringLiteral("Satış"), 1.3, true},
               {QStringLiteral("İade"), 1.2, true},
               {QStringLiteral("Alış"), 1.2, true},
               {QStringLiteral("Net Satış"), 1.3, true}});
    const int maxRows = std::max(limits.maxRows, 1);
    Sums total;
    int rows = 0;
    bool cut = false;
    // The totals take in every group before the row limit is checked, so groups past the limit
    // count in the total row without a row of their own.
    for (const auto& [key, s] : byMonth) {
        total.orders += s.orders;
        total.ordered += s.ordered;
        total.sales += s.sales;
        total.returns += s.returns;
        total.purchases += s.purchases;
        if (rows >= maxRows) {
            cut = true;
            continue;
        }
        ++rows;
        // A key that is not a valid yyyy-MM is shown as stored; otherwise it becomes the Turkish
        // month name and the year, e.g. "2024-03" becomes "Mart 2024".
        const QDate month = QDate::fromString(key.first + QStringLiteral("-01"), Qt::ISODate);
        const QString monthName = month.isValid() ? turkish().standaloneMonthName(month.month()) + u' ' +
                                                        QString::number(month.year())
                                                  : key.first;
        pdf.row({monthName, key.second.isEmpty() ? QStringLiteral("-") : key.second,
                 turkish().toString(s.orders), formatKurus(s.ordered), formatKurus(s.sales),
                 formatKurus(s.returns), formatKurus(s.purchases), formatKurus(s.net())});
    }
    pdf.totalRow({QStringLiteral("Toplam"), QString(), turkish().toString(total.orders),
                  formatKurus(total.ordered), formatKurus(total.sales), formatKurus(total.returns),
                  formatKurus(total.purchases), formatKurus(total.net())});
    pdf.paragraph(QStringLiteral(
        "Tutarlar KDV dahil, TL. Sipariş: verilen siparişlerin tutarı; Satış: satış faturaları; "
        "İade: iade faturaları; Alış: alış faturaları (alış iadeleri düşülmüş); "
        "Net Satış = Satış − İade. Bir siparişin temsilcisi onu veren temsilcidir, bayinin "
        "kendi siparişinde carinin temsilcisi; bir faturanınki faturadaki temsilcidir."));
    if (cut)
        pdf.paragraph(cutNote(maxRows));
    // Orders and invoices are counted apart because the store limits each kind separately;
    // reaching the limit in either one adds the note.
    const auto orders = std::count_if(documents.begin(), documents.end(),
                                      [](const store::ReportDocument& d) { return d.kind == u"Sipariş"; });
    const auto invoices = static_cast<qsizetype>(documents.size()) - orders;
    if (orders >= kMaxDocuments || invoices >= kMaxDocuments)
        pdf.paragraph(QStringLiteral("Dönemde çok fazla belge var; rapor yalnızca ilk %1 belgeyi toplar.")
                          .arg(turkish().toString(kMaxDocuments)));
    return pdf.render();
}

QDate dayOrRefuse(double oleDate)
{
    // Turns an unusable OLE date into a BusinessError with a Turkish message, instead of an empty
    // report.
    const std::optional<QDate> d = dayOfOleDate(oleDate);
    if (!d)
        throw BusinessError(QStringLiteral("Rapor tarihi geçersiz"));
    return *d;
}

} // namespace

QString formatKurus(qint64 kurus)
{
    const bool negative = kurus < 0;
    // Through unsigned, so that the lowest qint64 has a magnitude too.
    quint64 magnitude = negative ? 0 - static_cast<quint64>(kurus) : static_cast<quint64>(kurus);
    // Example: -123456789 gives magnitude 123456789, fraction 89, then 1234567. Dots go before
    // indices 1 and 4 of the seven digits, giving "-1.234.567,89". A fraction of 5 is padded to
    // "05".
    const quint64 fraction = magnitude % 100;
    magnitude /= 100;
    QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 4);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += digits[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' +
           QString::number(fraction).rightJustified(2, u'0');
}

std::optional<QDate> dayOfOleDate(double oleDate)
{
    // 2 is 1 January 1900, 2958465 is 31 December 9999.
    if (!std::isfinite(oleDate) || oleDate < 2 || oleDate >= 2958466)
        return std::nullopt;
    // The fraction, the time of day, is floored away: 45000.75 becomes the day 45000 days after 30
    // December 1899.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(oleDate)));
}

QByteArray buildReport(store::Store& store, const ReportRequest& request, const QDateTime& now,
                       const ReportLimits& limits)
{
    // A mismatched section, an unknown report, a missing user or one that may not log in all give
    // an empty result rather than an error.
    if (request.section != request.report)
        return {};
    if (request.report != kSummaryReport && request.report != kSalesReport)
        return {};
    const std::optional<store::MachineUser> user = store.userByNumber(request.userId);
    if (!user || !user->mayLogIn())
        return {};

    try {
        // Report 6 with customer 0 is the collective list; it uses only the from date as its
        // report day and needs a representative user.
        if (request.report == kSummaryReport && request.customerNo == 0) {
            if (!user->isRepresentative())
                return {};
            return collectiveReceivables(store, *user, request.repName, dayOrRefuse(request.from), now,
                                         limits);
        }
        // Negative numbers and customers the user may not see also give an empty result.
        if (request.customerNo <= 0 || !maySeeCustomer(store, *user, request.customerNo))
            return {};
        const std::optional<store::ReportCustomer> customer = store.reportCustomer(request.customerNo);
        if (!customer)
            return {};
        const QDate from = dayOrRefuse(request.from);
        // The summary uses only the from date; report 7 also needs a to date no earlier than it.
        if (request.report == kSummaryReport)
            return customerSummary(store, *customer, from, now, limits);
        const QDate to = dayOrRefuse(request.to);
        if (to < from)
            throw BusinessError(
                QStringLiteral("Raporun bitiş tarihi (%1) başlangıç tarihinden (%2) önce olamaz")
                    .arg(trDate(to), trDate(from)));
        return salesTable(store, *customer, from, to, now, limits);
    } catch (const RenderError& e) {
        throw BusinessError(QStringLiteral("Rapor oluşturulamadı: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace velun::appserver::reports
