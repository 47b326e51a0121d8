/*
 * Imports account movements from CSV in two passes. First every data row is parsed and checked
 * into a MovementRow, and duplicates within the file are refused. Only then are all rows written
 * inside one store transaction. During writing each row is compared with what the store already
 * holds under the same key: an unchanged movement is skipped, a differing one is refused, and
 * otherwise the movement is added together with a collection row or an invoice header according to
 * its kind. Any refusal throws out of the transaction, so the file is imported in full or not at
 * all.
 */
#include "server/admin/movementimport.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <cmath>
#include <optional>
#include <vector>

namespace velun::appserver {
namespace {

using csv::refuse;

const QString kCarryOver = QStringLiteral("Devir Bakiyesi");
const QString kSale = QStringLiteral("Satış Faturası");
const QString kReturn = QStringLiteral("İade Faturası");
const QString kCollection = QStringLiteral("Tahsilat");
const QString kPayment = QStringLiteral("Tediye");

// The five values TURADI accepts; kSale and kReturn are invoices, and kCollection and kPayment are
// collections.
const QStringList& kinds()
{
    static const QStringList k = {kCarryOver, kSale, kReturn, kCollection, kPayment};
    return k;
}

const QStringList& collectionKinds()
{
    static const QStringList k = {QStringLiteral("Nakit"), QStringLiteral("Çek"), QStringLiteral("Senet"),
                                  QStringLiteral("Havale"), QStringLiteral("Kredi Kartı")};
    return k;
}

// Every header the file may carry, in upper case; importMovements upper-cases each header before
// looking it up here.
const QStringList& knownHeaders()
{
    static const QStringList h = {
        QStringLiteral("CARINO"),  QStringLiteral("TARIH"),    QStringLiteral("TURADI"),
        QStringLiteral("EVRAK"),   QStringLiteral("BORC"),     QStringLiteral("ALACAK"),
        QStringLiteral("VADE"),    QStringLiteral("ACIKLAMA"), QStringLiteral("CINS"),
        QStringLiteral("DOVIZ"),   QStringLiteral("KUR"),      QStringLiteral("KDVTUTAR"),
        QStringLiteral("INDIRIM"),
    };
    return h;
}

// ---- one row ------------------------------------------------------------------------------------

struct MovementRow
{
    // Source line of the row, used in every refusal about it.
    int line = 0;
    store::NewMovement movement;
    QString day;       // ISO date of the movement
    QString time;      // "HH:mm"
    // Debit plus credit of the row; exactly one of them is non-zero, so this is that one amount in
    // kuruş.
    qint64 amount = 0; // kuruş, on the movement's side
    // collections and payments
    QString collectionKind;
    QString currency = QStringLiteral("TL");
    // TL for one unit of the currency; stays 1 for TL.
    double rate = 1;
    // ISO due date of the cheque or bill; empty when VADE is empty. For collections the movement's
    // own due date stays empty.
    QString rowDue;
    // invoices
    qint64 tax = 0, discount = 0; // kuruş
    // Whether VADE was given; writeRow falls back to the customer's term for a sales invoice
    // without it.
    bool dueGiven = false;
};

class RowReader
{
public:
    RowReader(const csv::Record& record, const QHash<QString, int>& columns)
        : m_record(record), m_columns(columns)
    {
    }

    // An absent column reads as empty, so optional headers need no special case.
    QString text(const QString& header) const
    {
        const int i = m_columns.value(header, -1);
        return i < 0 ? QString() : m_record.fields[i].trimmed();
    }

    [[noreturn]] void fail(const QString& why) const { refuse(m_record.line, why); }

    // Whole kuruş of an amount with at most two decimals, 0 when empty.
    qint64 kurus(const QString& header) const
    {
        const QString value = text(header);
        if (value.isEmpty())
            return 0;
        // Both separators together mean a thousands separator was used, as in "1.234,50", and that
        // is refused.
        if (value.contains(u'.') && value.contains(u','))
            fail(QStringLiteral("%1 binlik ayraç olmadan yazılmalı (1234,50 gibi): \"%2\"")
                     .arg(header, value));
        double v = 0;
        if (!csv::parseNumber(value, v) || v < 0 || v > 1e12)
            fail(QStringLiteral("%1 sıfır ya da daha büyük bir tutar olmalı: \"%2\"").arg(header, value));
        // "12,5" gives 1250; "0,125" gives 12.5 cents and is refused. The 1e-6 slack absorbs
        // binary rounding such as 0.29*100 coming out just under 29.
        const double cents = v * 100.0;
        if (std::fabs(cents - std::round(cents)) > 1e-6)
            fail(QStringLiteral("%1 en çok iki ondalıklı olmalı: %2").arg(header, value));
        return std::llround(cents);
    }

    // "YYYY-AA-GG" or "GG.AA.YYYY", optionally with a time; null when empty.
    QDateTime dateTime(const QString& header) const
    {
        const QString value = text(header);
        if (value.isEmpty())
            return QDateTime();
        // The first space-separated word is the day and the rest is the time; repeated spaces are
        // skipped.
        const QString dayPart = value.section(u' ', 0, 0, QString::SectionSkipEmpty);
        const QString timePart = value.section(u' ', 1, -1, QString::SectionSkipEmpty);
        QDate d = QDate::fromString(dayPart, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            d = QDate::fromString(dayPart, QStringLiteral("dd.MM.yyyy"));
        // Without a time, the movement is placed at midnight.
        QTime t(0, 0);
        if (!timePart.isEmpty()) {
            t = QTime::fromString(timePart, QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(timePart, QStringLiteral("HH:mm"));
        }
        if (!d.isValid() || !t.isValid())
            fail(QStringLiteral("%1 YYYY-AA-GG ya da GG.AA.YYYY biçiminde bir tarih olmalı: \"%2\"")
                     .arg(header, value));
        return QDateTime(d, t);
    }

private:
    const csv::Record& m_record;
    const QHash<QString, int>& m_columns;
};

MovementRow readRow(const csv::Record& record, const QHash<QString, int>& columns)
{
    // Every row must have as many fields as the header has columns.
    if (record.fields.size() != columns.size())
        refuse(record.line, QStringLiteral("%1 alan bekleniyordu, %2 alan var")
                                .arg(columns.size())
                                .arg(record.fields.size()));
    const RowReader r(record, columns);
    MovementRow row;
    row.line = record.line;
    store::NewMovement& m = row.movement;

    const QString customer = r.text(QStringLiteral("CARINO"));
    bool ok = false;
    m.customerNo = customer.toInt(&ok);
    if (!ok || m.customerNo < 1)
        r.fail(QStringLiteral("CARINO bir cari numarası olmalı: \"%1\"").arg(customer));

    const QDateTime when = r.dateTime(QStringLiteral("TARIH"));
    if (!when.isValid())
        r.fail(QStringLiteral("TARIH boş olamaz"));
    row.day = when.date().toString(Qt::ISODate);
    row.time = when.time().toString(QStringLiteral("HH:mm"));
    // The stored date is the ISO day plus the time with seconds; day and time are also kept apart
    // for collection rows and keys.
    m.date = row.day + u' ' + when.time().toString(QStringLiteral("HH:mm:ss"));

    m.kind = r.text(QStringLiteral("TURADI"));
    if (!kinds().contains(m.kind))
        r.fail(QStringLiteral("TURADI şunlardan biri olmalı: %1; \"%2\" değil")
                   .arg(kinds().join(QStringLiteral(", ")), m.kind));
    const bool invoice = m.kind == kSale || m.kind == kReturn;
    const bool collection = m.kind == kCollection || m.kind == kPayment;

    m.document = r.text(QStringLiteral("EVRAK"));
    if (m.document.isEmpty() && m.kind != kCarryOver)
        r.fail(QStringLiteral("%1 için EVRAK boş olamaz").arg(m.kind));
    m.note = r.text(QStringLiteral("ACIKLAMA"));

    const qint64 debit = r.kurus(QStringLiteral("BORC"));
    const qint64 credit = r.kurus(QStringLiteral("ALACAK"));
    // Exactly one side must be above zero: both zero or both positive is refused.
    if ((debit > 0) == (credit > 0))
        r.fail(QStringLiteral("BORC ve ALACAK'tan yalnız biri sıfırdan büyük olmalı"));
    // Returns and collections must credit, and sales and payments must debit; a carried-over
    // balance may be on either side.
    if (debit > 0 && (m.kind == kReturn || m.kind == kCollection))
        r.fail(QStringLiteral("%1 ALACAK'a yazılır, BORC'a değil").arg(m.kind));
    if (credit > 0 && (m.kind == kSale || m.kind == kPayment))
        r.fail(QStringLiteral("%1 BORC'a yazılır, ALACAK'a değil").arg(m.kind));
    row.amount = debit + credit;
    // The store takes TL as doubles; kuruş are converted to TL only here.
    m.debit = debit / 100.0;
    m.credit = credit / 100.0;

    const QDateTime due = r.dateTime(QStringLiteral("VADE"));
    row.dueGiven = due.isValid();

    // Refuses a non-empty value in a column that does not apply to this row's kind.
    const auto onlyFor = [&](const QString& header, bool allowed, const QString& which) {
        if (!allowed && !r.text(header).isEmpty())
            r.fail(QStringLiteral("%1 yalnız %2 için verilir").arg(header, which));
    };
    const QString collectionsOnly = QStringLiteral("tahsilat ve tediye");
    const QString invoicesOnly = QStringLiteral("faturalar");
    onlyFor(QStringLiteral("CINS"), collection, collectionsOnly);
    onlyFor(QStringLiteral("DOVIZ"), collection, collectionsOnly);
    onlyFor(QStringLiteral("KUR"), collection, collectionsOnly);
    onlyFor(QStringLiteral("KDVTUTAR"), invoice, invoicesOnly);
    onlyFor(QStringLiteral("INDIRIM"), invoice, invoicesOnly);

    if (collection) {
        // The due date belongs to the cheque or bill of the row, not to the movement.
        row.rowDue = due.isValid() ? due.date().toString(Qt::ISODate) : QString();
        row.collectionKind = r.text(QStringLiteral("CINS"));
        if (row.collectionKind.isEmpty())
            row.collectionKind = QStringLiteral("Nakit");
        if (!collectionKinds().contains(row.collectionKind))
            r.fail(QStringLiteral("CINS şunlardan biri olmalı: %1; \"%2\" değil")
                       .arg(collectionKinds().join(QStringLiteral(", ")), row.collectionKind));
        if ((row.collectionKind == u"Çek" || row.collectionKind == u"Senet") && row.rowDue.isEmpty())
            r.fail(QStringLiteral("%1 için VADE boş olamaz").arg(row.collectionKind));
        const QString currency = r.text(QStringLiteral("DOVIZ")).toUpper();
        row.currency = currency.isEmpty() ? QStringLiteral("TL") : currency;
        if (row.currency != u"TL" && row.currency != u"USD" && row.currency != u"EUR")
            r.fail(QStringLiteral("DOVIZ TL, USD ya da EUR olmalı: \"%1\"").arg(currency));
        const QString rate = r.text(QStringLiteral("KUR"));
        // The rate must be present exactly when the currency is foreign: TL with a rate, or USD
        // without one, is refused.
        if ((row.currency != u"TL") != !rate.isEmpty())
            r.fail(QStringLiteral("KUR yalnız ve her zaman TL dışı bir DOVIZ ile verilir"));
        if (!rate.isEmpty()) {
            const double scale = 10000.0;
            // "32,5" and "32,1234" pass; "32,12345" fails because scaling it by 10000 still leaves
            // a fraction.
            if (!csv::parseNumber(rate, row.rate) || row.rate <= 0 || row.rate > 1e6 ||
                std::fabs(row.rate * scale - std::round(row.rate * scale)) > 1e-6)
                r.fail(QStringLiteral("KUR en çok dört ondalıklı, sıfırdan büyük bir sayı olmalı: %1")
                           .arg(rate));
        }
    } else if (due.isValid()) {
        m.due = due.date().toString(Qt::ISODate);
    }

    if (invoice) {
        row.tax = r.kurus(QStringLiteral("KDVTUTAR"));
        row.discount = r.kurus(QStringLiteral("INDIRIM"));
        // Tax is part of the amount, so it cannot exceed it; the discount is not checked against
        // the amount.
        if (row.tax > row.amount)
            r.fail(QStringLiteral("KDVTUTAR faturanın tutarından büyük olamaz"));
    }
    return row;
}

// The key a movement is known by within the file and in the store.
QString keyOf(const MovementRow& row)
{
    // A carried-over balance may lack a document, so its day stands in. For example, customer 42,
    // kind Tahsilat and document T-7 are joined by the \x1f separator.
    const QString which = row.movement.document.isEmpty() ? row.day : row.movement.document;
    return QString::number(row.movement.customerNo) + u'\x1f' + row.movement.kind + u'\x1f' + which;
}

// ---- writing ------------------------------------------------------------------------------------

// True when the store holds the movement already as the row has it; refuses one that differs.
bool alreadyStored(store::Store& store, const MovementRow& row)
{
    const store::NewMovement& m = row.movement;
    // With an empty document, entries of other days are passed over, so a carried-over balance on
    // each day is a separate movement.
    for (const store::ExistingMovement& e : store.movementsOfDocument(m.customerNo, m.kind, m.document)) {
        const QString day = e.date.left(10);
        if (m.document.isEmpty() && day != row.day)
            continue; // another year's carried-over balance
        // Amounts are compared in whole kuruş after rounding each side, so small binary
        // differences in the stored doubles do not count as a change.
        const qint64 amount = std::llround(e.debit * 100.0) + std::llround(e.credit * 100.0);
        const bool sameSide = (e.debit > 0) == (m.debit > 0);
        if (day == row.day && amount == row.amount && sameSide)
            return true;
        // The first matching entry that differs in day, amount or side refuses the whole import
        // instead of a second movement being added.
        refuse(row.line,
               QStringLiteral("%1 %2 bu caride başka bir tarih ya da tutarla zaten kayıtlı (hareket %3)")
                   .arg(m.kind, m.document.isEmpty() ? row.day : m.document)
                   .arg(e.movementNo));
    }
    return false;
}

void writeRow(store::Store& store, const MovementRow& row)
{
    // The customer must exist. The pair's first value is used as a number of days for the term,
    // and the second is stored as the invoice's repNo.
    const std::optional<std::pair<int, int>> terms = store.invoiceTerms(row.movement.customerNo);
    if (!terms)
        refuse(row.line, QStringLiteral("cari bulunamadı: %1").arg(row.movement.customerNo));
    store::NewMovement m = row.movement;
    if (m.kind == kSale && !row.dueGiven)
        m.due = QDate::fromString(row.day, Qt::ISODate).addDays(terms->first).toString(Qt::ISODate);
    const qint64 id = store.addMovement(m);

    if (m.kind == kCollection || m.kind == kPayment) {
        store::CollectionRow r;
        r.date = row.day;
        r.kind = row.collectionKind;
        r.document = m.document;
        r.due = row.rowDue;
        r.amount = row.amount / 100.0;
        r.currency = row.currency;
        r.rate = row.rate;
        // The foreign amount is kuruş divided by the rate, rounded to whole cents: 100000 kuruş at
        // rate 32,5 gives 3076.92, rounded to 3077, so 30.77.
        r.foreignAmount = row.currency == u"TL" ? 0.0 : std::round(row.amount / row.rate) / 100.0;
        r.note = m.note;
        r.time = row.time;
        store.addCollectionRow(id, r);
    } else if (m.kind == kSale || m.kind == kReturn) {
        // The accounting system sends an invoice's totals, not its lines: the header keeps them.
        store::NewInvoice f;
        f.number = m.document;
        f.kind = m.kind;
        f.date = row.day;
        f.term = terms->first;
        f.repNo = terms->second;
        // An amount of 118.00 with tax 18.00 and discount 5.00 gives net 100.00 and the totals
        // 105.00, 5.00, 100.00, 18.00 and 118.00, in that order.
        const qint64 net = row.amount - row.tax;
        f.totals = store::InvoiceAmounts{(net + row.discount) / 100.0, row.discount / 100.0, net / 100.0,
                                         row.tax / 100.0, row.amount / 100.0};
        store.addInvoice(id, f);
    }
}

} // namespace

MovementImportResult importMovements(store::Store& store, const QByteArray& bytes)
{
    // The first record is taken as the header and the rest as movements.
    const std::vector<csv::Record> records = csv::read(bytes);
    if (records.empty())
        refuse(1, QStringLiteral("başlık satırı yok"));

    const csv::Record& header = records.front();
    QHash<QString, int> columns;
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed().toUpper();
        if (!knownHeaders().contains(name))
            refuse(header.line, QStringLiteral("bilinmeyen sütun: \"%1\"").arg(header.fields[i]));
        if (columns.contains(name))
            refuse(header.line, QStringLiteral("sütun iki kez var: %1").arg(name));
        columns.insert(name, i);
    }
    // Other known columns are optional and read as empty when missing.
    for (const QString& required :
         {QStringLiteral("CARINO"), QStringLiteral("TARIH"), QStringLiteral("TURADI"),
          QStringLiteral("EVRAK"), QStringLiteral("BORC"), QStringLiteral("ALACAK")})
        if (!columns.contains(required))
            refuse(header.line, QStringLiteral("%1 sütunu zorunlu").arg(required));

    std::vector<MovementRow> rows;
    QHash<QString, int> firstLine;
    // All rows are parsed and checked before anything is written, so a bad line is reported before
    // the transaction starts.
    for (size_t i = 1; i < records.size(); ++i) {
        MovementRow row = readRow(records[i], columns);
        const QString key = keyOf(row);
        // Two rows with the same key are refused, and the message names the line that came first.
        if (firstLine.contains(key))
            refuse(row.line, QStringLiteral("aynı hareket %1. satırda da var").arg(firstLine.value(key)));
        firstLine.insert(key, row.line);
        rows.push_back(std::move(row));
    }

    MovementImportResult result;
    store.transaction([&] {
        // Counts are reset at the start of the body, so they describe only one pass over the rows.
        result = MovementImportResult{};
        for (const MovementRow& row : rows) {
            try {
                if (alreadyStored(store, row)) {
                    ++result.skipped;
                    continue;
                }
                writeRow(store, row);
                ++result.added;
            } catch (const ImportError&) {
                throw;
            } catch (const DatabaseError& e) {
                // A database error is reported as a refusal at the row that caused it. Because
                // refuse does not return, the exception carries control out of the transaction.
                refuse(row.line, e.message());
            }
        }
    });
    return result;
}

} // namespace velun::appserver
