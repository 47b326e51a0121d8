// The account statement against the real server: the movements in date order with their columns and a
// running balance to the kuruş, the lines and totals of an invoice (totals from the lines to the cent),
// the rows of a collection, the card payment of a collection and its receipt read back with pdftotext
// (holder and card masked), and unknown numbers answered with nothing, never an error.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "server/demo/demodata.h"
#include "server/reports/receipt.h"
#include "server/store/sqlstore.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

using Line = test::ReplyRow;
using Table = test::ReplyTable;
using test::tableOf;

// Converts an amount to whole kuruş by scaling by 100 and rounding to the nearest integer, with
// halves going away from zero. This removes binary noise: 33.33 becomes 3332.9999… and then 3333,
// and 10.004 becomes 1000.4 and then 1000. Sums of many rows can then be compared exactly in
// qint64 instead of within a tolerance.
qint64 kurus(const QVariant& v)
{
    return std::llround(v.toDouble() * 100.0);
}

// An amount "to the cent": no more than two decimals.
bool toTheCent(const QVariant& v)
{
    // True when the amount times 100 lies within 1e-6 of a whole number. For example, 1234.5
    // passes, and 10.004 (1000.4) fails. The tolerance absorbs error such as 33.33 × 100 =
    // 3332.9999…, which an exact equality would reject.
    return std::fabs(v.toDouble() * 100.0 - std::round(v.toDouble() * 100.0)) < 1e-6;
}

constexpr int kTestCustomer = 1001; // the demo dealer
// The second demo customer. It is used to show that one customer's invoice numbers reveal nothing
// through another customer. The admin and import cases write to the same customer under the
// literal 1002.
constexpr qint64 kEvenCustomer = 1002;

} // namespace

// Each private slot is a QtTest case. QtTest runs them in declaration order against the one server
// that initTestCase starts, so whatever a case writes stays in the store for every later case.
// Several cases depend on this order: later cases add movements for customers 990, 1001 and 1002,
// and earlier cases would otherwise count those movements.
class TestStatementServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    // The connection and the typed proxy are both filled by test::startServerAndProxy; every
    // server call in the cases goes through m_proxy.
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    // Holds the CSV files that writeFile produces for the import command. The files are removed
    // together with the directory when the test object is destroyed.
    QTemporaryDir m_files;

    // The store helpers read and write the server's database directly, bypassing the proxy, so
    // expected values come from the rows themselves rather than from the replies under test.
    QSqlDatabase db() { return m_server->database().connection(); }
    // Runs a statement with positional binds and returns the query, which the caller may step
    // through for SELECTs.
    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = db();
        return exec(d, text, binds);
    }
    // Returns the first column of the first row, such as a COUNT or a SUM, through test::scalar.
    QVariant scalar(const QString& text, const QVariantList& binds = {})
    {
        return test::scalar(db(), text, binds);
    }

    // Converts PDF bytes to text with the external pdftotext tool, reading from stdin and writing
    // to stdout (the two "-" arguments), so the receipt is never written to disk.
    static QString textOf(const QByteArray& pdf)
    {
        QProcess p;
        // -layout keeps the visual order of the receipt's words, and -enc UTF-8 keeps Turkish
        // letters such as Ö and Ş intact for the contains checks.
        p.start(QStringLiteral("pdftotext"), {u"-layout"_qs, u"-enc"_qs, u"UTF-8"_qs, u"-"_qs, u"-"_qs});
        p.write(pdf);
        p.closeWriteChannel();
        // On a timeout after 60 s or a nonzero exit, a marker string is returned instead of text.
        // The later contains checks then fail and print the marker as part of their message.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext failed>");
        // simplified() collapses every run of whitespace to one space. Phrases that layout mode
        // spreads over wide gaps, like the masked card groups, can then be matched with single
        // spaces.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    QString writeFile(const QString& name, const QString& text)
    {
        // QFile's WriteOnly mode truncates, so reusing a name such as refused.csv replaces the
        // previous case's content.
        QFile f(m_files.filePath(name));
        // If the file cannot be opened, an empty path is returned, and the import then runs
        // without a usable file argument.
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        // Latin-1 where a case writes bytes that are not UTF-8 on purpose.
        f.write(text.contains(QChar(0xfc)) && !text.contains(u'ş') ? text.toLatin1() : text.toUtf8());
        // Returns the full path in the temporary directory; this path is passed to the admin
        // command.
        return f.fileName();
    }

    // The import exits with 1 and the message, and the store holds the movements it held before.
    void checkRefusedImport(const QString& file, const QString& message)
    {
        // Counts movements and invoices before the run. This proves that a refused file writes
        // none of its rows, including the good rows that come before the bad one.
        const qint64 movements = scalar(u"SELECT COUNT(*) FROM cari_hareketler"_qs).toLongLong();
        const qint64 invoices = scalar(u"SELECT COUNT(*) FROM faturalar"_qs).toLongLong();
        const test::AdminRun r =
            test::runAdminCommand({u"import-movements"_qs, u"--db"_qs, m_server->databasePath(),
                                   writeFile(u"refused.csv"_qs, file)});
        // A refused file exits with 1. The collect command, by contrast, uses 2 for its usage
        // errors (see adminRefusesBadCollections_data).
        QCOMPARE(r.code, 1);
        // The expected message is matched as a substring of stderr, so the data rows give only its
        // distinctive start, and stderr is printed when it does not match.
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM cari_hareketler"_qs).toLongLong(), movements);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM faturalar"_qs).toLongLong(), invoices);
    }

    // Fetches the receipt PDF for a payment number through the streaming call. size is filled in
    // by the call and also reports the byte count to the caller.
    QByteArray receipt(int payment, qint64& size)
    {
        // Starting at -1 shows whether the call sets size at all. For unknown or unapproved
        // payments, the cases expect it to become 0.
        size = -1;
        ByteStream stream = m_proxy->SAnalPosPdfVer(payment, size);
        // The stream is rewound before reading so that ReadStreamResult starts at the first byte.
        // If it yields no value, the receipt is treated as an empty array.
        stream.rewind();
        return ReadStreamResult(stream, size).value_or(QByteArray());
    }

private slots:
    void initTestCase()
    {
        // Checks for pdftotext before anything else, so a missing tool stops the run with this
        // explanation rather than surfacing later as a garbled receipt comparison.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is missing: scripts/setup.sh --tests installs it");
        // One server and proxy serve the whole test case, on the store that test::demoCopy()
        // gives. Every later slot writes into this same store.
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy()));
    }

    void cleanupTestCase()
    {
        // Releases the proxy, then the connection, then the server here in cleanupTestCase,
        // instead of waiting for the object's destruction.
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    // Columns, order (date, then number), amounts to the cent, and a running balance whose last value is
    // the store's own sum for the customer.
    void statementOfDemoDealer()
    {
        // The statement reply is converted to a column list plus rows keyed by column name, and
        // the exact column order below is part of what is checked.
        const Table t = tableOf(m_proxy->CariEkstreVer(kTestCustomer));
        QCOMPARE(t.columns, (QStringList{u"CARINO"_qs, u"TARIH"_qs, u"TURADI"_qs, u"EVRAK"_qs, u"BORC"_qs,
                                         u"ALACAK"_qs, u"KUR"_qs, u"BAKIYE"_qs, u"D"_qs, u"IDNO"_qs,
                                         u"ACIKLAMA"_qs, u"VADETARIHI"_qs}));
        // The store's own row count for the customer. It must exceed 20 so that ordering and
        // running balance are tested over a real history, not a few rows.
        const qint64 rows =
            scalar(u"SELECT COUNT(*) FROM cari_hareketler WHERE CARINO = ?"_qs, {kTestCustomer}).toLongLong();
        QVERIFY2(rows > 20, qPrintable(QString::number(rows)));
        QCOMPARE(t.rows.size(), rows);
        qint64 balance = 0;
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            const Line& r = t.rows[i];
            QCOMPARE(r.value(u"CARINO"_qs).toInt(), kTestCustomer);
            // Rows must be in ascending date order, and rows with equal dates must be in ascending
            // IDNO order. A swapped pair fails here before the balance is checked.
            if (i > 0) {
                const Line& p = t.rows[i - 1];
                const QDateTime a = p.value(u"TARIH"_qs).toDateTime(), b = r.value(u"TARIH"_qs).toDateTime();
                QVERIFY(a < b || (a == b && p.value(u"IDNO"_qs).toInt() < r.value(u"IDNO"_qs).toInt()));
            }
            QVERIFY(toTheCent(r.value(u"BORC"_qs)) && toTheCent(r.value(u"ALACAK"_qs)));
            // Recomputes the running balance in kuruş as debit minus credit. Because both sides
            // are rounded first, each row's BAKIYE must match the recomputed balance exactly.
            balance += kurus(r.value(u"BORC"_qs)) - kurus(r.value(u"ALACAK"_qs));
            QCOMPARE(kurus(r.value(u"BAKIYE"_qs)), balance);
            // The side letter follows the sign of the running balance: positive is B (debit),
            // negative is A (credit), and zero is a single space.
            QCOMPARE(r.value(u"D"_qs).toString(), balance > 0 ? u"B"_qs : balance < 0 ? u"A"_qs : u" "_qs);
        }
        const double sum = scalar(u"SELECT SUM(BORC) - SUM(ALACAK) FROM cari_hareketler WHERE CARINO = ?"_qs,
                                  {kTestCustomer})
                               .toDouble();
        // The last running balance must equal the store's SUM(BORC) - SUM(ALACAK) for the
        // customer, rounded to kuruş. This ties the reply to the data and not only to itself.
        QCOMPARE(balance, std::llround(sum * 100.0));
        // Every kind the demo dealer's statement shows.
        QStringList kinds;
        // Collects the distinct movement kinds in order of first appearance; only membership is
        // checked below.
        for (const Line& r : t.rows)
            if (!kinds.contains(r.value(u"TURADI"_qs).toString()))
                kinds << r.value(u"TURADI"_qs).toString();
        for (const QString& kind :
             {u"Devir Bakiyesi"_qs, u"Satış Faturası"_qs, u"İade Faturası"_qs, u"Tahsilat"_qs})
            QVERIFY2(kinds.contains(kind), qPrintable(kinds.join(u", ")));
    }

    // A year of business: collections of every kind with their rows, every card collection with a
    // receipt, a collection in euros, and one customer that is owed money.
    void demoAccountsOfAYear()
    {
        // The demo movements must span at least 350 days, measured from the earliest to the latest
        // movement date in the whole table.
        const QDate first = scalar(u"SELECT MIN(TARIH) FROM cari_hareketler"_qs).toDate();
        const QDate last = scalar(u"SELECT MAX(TARIH) FROM cari_hareketler"_qs).toDate();
        QVERIFY2(first.daysTo(last) >= 350, qPrintable(first.toString() + last.toString()));
        // The distinct payment kinds across all collection rows must include cash, cheque,
        // transfer and card.
        QSqlQuery kinds = sql(u"SELECT DISTINCT t.TURU FROM tahsilat_satirlari t ORDER BY 1"_qs);
        QStringList seen;
        while (kinds.next())
            seen << kinds.value(0).toString();
        for (const QString& kind : {u"Nakit"_qs, u"Çek"_qs, u"Havale"_qs, u"Kredi Kartı"_qs})
            QVERIFY2(seen.contains(kind), qPrintable(seen.join(u", ")));
        // At least one cheque row must carry both a due date and a document number, and at least
        // one euro row must carry a foreign amount.
        QVERIFY(
            scalar(
                u"SELECT COUNT(*) FROM tahsilat_satirlari WHERE TURU = 'Çek' AND VADE IS NOT NULL AND EVRAKNO <> ''"_qs)
                .toInt() > 0);
        QVERIFY(scalar(u"SELECT COUNT(*) FROM tahsilat_satirlari WHERE KUR = 'EUR' AND DOVIZTUTAR > 0"_qs)
                    .toInt() > 0);

        // Every collection's rows add up to its movement; every card collection has its receipt.
        QSqlQuery collections = sql(u"SELECT h.IDNO, h.CARINO, h.BORC + h.ALACAK FROM cari_hareketler h "
                                    "WHERE h.TURADI IN ('Tahsilat', 'Tediye') ORDER BY h.IDNO"_qs);
        // Counts card collections. The demo data must have at least five, each with a readable
        // receipt.
        int cards = 0;
        while (collections.next()) {
            const int id = collections.value(0).toInt();
            // Runs before runningBalanceAndSides and paymentWithoutApproval in slot order. Those
            // cases later insert Tahsilat movements with no collection rows, and such movements
            // would sum to 0 here against a nonzero amount.
            const Table rows = tableOf(m_proxy->Tahsilat(id));
            qint64 sum = 0;
            bool card = false;
            for (const Line& r : rows.rows) {
                sum += kurus(r.value(u"Tutar"_qs));
                card = card || r.value(u"Türü"_qs).toString() == u"Kredi Kartı"_qs;
            }
            // The rows of each collection or payment must add up, in kuruş, to the movement's
            // debit plus credit. Only one of the two is set per movement.
            QCOMPARE(sum, kurus(collections.value(2)));
            const int payment = m_proxy->SanalposSiranoVer(id);
            // A collection names a card payment exactly when one of its rows is of kind Kredi
            // Kartı. Either direction of mismatch fails this comparison.
            QCOMPARE(payment > 0, card);
            if (payment > 0) {
                ++cards;
                qint64 size = 0;
                // Only the PDF signature is checked here; receiptReadBack reads the content of one
                // receipt.
                QVERIFY(receipt(payment, size).startsWith("%PDF-"));
            }
        }
        QVERIFY2(cards >= 5, qPrintable(QString::number(cards)));

        // Işık Motor is owed 1,250.00.
        const Table statement = tableOf(m_proxy->CariEkstreVer(1005));
        // The customer must have a statement; its last running balance is -1,250.00, which is
        // -125000 kuruş, on side A.
        QVERIFY(!statement.rows.isEmpty());
        QCOMPARE(kurus(statement.rows.last().value(u"BAKIYE"_qs)), -125000);
        QCOMPARE(statement.rows.last().value(u"D"_qs).toString(), u"A"_qs);
    }

    // A customer of its own: the rows (100, 0), (0, 30), (0, 70), (0, 10) and a half kuruş that is not one.
    void runningBalanceAndSides()
    {
        // Adds customer 990 with four movements dated 1 to 4 January 2030. The day comes from id -
        // 990000, which is 1 to 4 in turn and fills the single-digit slot in the date string.
        sql(u"INSERT INTO cariler(CARINO, CARIKOD, CARIADI) VALUES (990, 'T990', 'TEST CARİ')"_qs);
        const QList<std::pair<double, double>> amounts = {{100, 0}, {0, 30}, {0, 70}, {0, 10.004}};
        int id = 990000;
        for (const auto& [debit, credit] : amounts) {
            ++id;
            sql(u"INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, BORC, ALACAK) VALUES (?, 990, ?, 'Tahsilat', ?, ?)"_qs,
                {id, QStringLiteral("2030-01-0%1 10:00:00").arg(id - 990000), debit, credit});
        }
        // Traces the balance from the rows: 100 gives 10000 (B); minus 30 gives 7000 (B); minus 70
        // gives 0 (space); minus 10.004 gives -1000 (A).
        const Table t = tableOf(m_proxy->CariEkstreVer(990));
        QCOMPARE(t.rows.size(), 4);
        const QList<std::pair<qint64, QString>> expected = {
            {10000, u"B"_qs}, {7000, u"B"_qs}, {0, u" "_qs}, {-1000, u"A"_qs}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(kurus(t.rows[i].value(u"BAKIYE"_qs)), expected[i].first);
            QCOMPARE(t.rows[i].value(u"D"_qs).toString(), expected[i].second);
        }
        // The 10.004 credit comes back as exactly 10.0, so the server rounds stored amounts to two
        // decimals before it reports them.
        QCOMPARE(t.rows[3].value(u"ALACAK"_qs).toDouble(), 10.0);
    }

    // Every invoice of the demo dealer: lines with the header values, totals that are the sums of the
    // lines to the cent and equal the movement's amount.
    void invoicesAgainstTheirLines()
    {
        // Selects each of the demo dealer's invoices together with its movement amount, document
        // number and movement type. The reply's header values are compared against these.
        QSqlQuery q =
            sql(u"SELECT h.IDNO, h.BORC + h.ALACAK, f.EVRAKNO, f.HAREKETTIPI FROM cari_hareketler h "
                "JOIN faturalar f ON f.IDNO = h.IDNO WHERE h.CARINO = ? ORDER BY h.IDNO"_qs,
                {kTestCustomer});
        int invoices = 0;
        while (q.next()) {
            ++invoices;
            const int id = q.value(0).toInt();
            const Table lines = tableOf(m_proxy->FaturaGetir(kTestCustomer, id));
            // Every invoice must have at least one line, and every column named below must be
            // present in the reply.
            QVERIFY(!lines.rows.isEmpty());
            for (const char16_t* c :
                 {u"OEMNO", u"STOKADI", u"STOKHAR_MIKTAR", u"STOKHAR_NETTLTUTAR", u"STOKHAR_INDIRIM1",
                  u"STOKHAR_HAREKETTARIHI", u"STOKHAR_HAREKETTIPI2", u"SATICIADI", u"EVRAKNO",
                  u"STOKHAR_VADE", u"STOKHAR_INDIRIM8", u"IDNO"})
                QVERIFY2(lines.columns.contains(QString::fromUtf16(c)), qPrintable(QString::fromUtf16(c)));
            // The first line carries the header values: the document number and movement type must
            // match the store, and a seller name must be present.
            const Line& head = lines.rows.first();
            QCOMPARE(head.value(u"EVRAKNO"_qs).toString(), q.value(2).toString());
            QCOMPARE(head.value(u"STOKHAR_HAREKETTIPI2"_qs).toString(), q.value(3).toString());
            QVERIFY(!head.value(u"SATICIADI"_qs).toString().isEmpty());
            qint64 gross = 0, discount = 0, net = 0, tax = 0;
            // Each line's gross, discount, net and tax are summed in kuruş so that the invoice
            // totals can be compared exactly.
            for (const Line& l : lines.rows) {
                QCOMPARE(l.value(u"IDNO"_qs).toInt(), id);
                gross += kurus(l.value(u"STOKHAR_TLTUTAR"_qs));
                discount += kurus(l.value(u"STOKHAR_TOPLAMINDIRIM"_qs));
                net += kurus(l.value(u"STOKHAR_NETTLTUTAR"_qs));
                tax += kurus(l.value(u"STOKHAR_TLVERGI"_qs));
            }
            const Table totals = tableOf(m_proxy->FaturaAltGetir(id));
            // The totals call returns exactly one row per invoice, and each total must have at
            // most two decimals.
            QCOMPARE(totals.rows.size(), 1);
            const Line& f = totals.rows.first();
            for (const char16_t* c : {u"TOPLAM", u"TOPLAMINDIRIM", u"MATRAH", u"KDVTUTAR", u"KDVDAHIL"})
                QVERIFY(toTheCent(f.value(QString::fromUtf16(c))));
            QCOMPARE(kurus(f.value(u"TOPLAM"_qs)), gross);
            QCOMPARE(kurus(f.value(u"TOPLAMINDIRIM"_qs)), discount);
            QCOMPARE(kurus(f.value(u"MATRAH"_qs)), net);
            // Internal consistency: gross minus discount equals net, and net plus tax equals the
            // tax-inclusive total. That total equals the amount of the invoice's movement.
            QCOMPARE(gross - discount, net);
            QCOMPARE(kurus(f.value(u"KDVTUTAR"_qs)), tax);
            QCOMPARE(kurus(f.value(u"KDVDAHIL"_qs)), net + tax);
            QCOMPARE(kurus(f.value(u"KDVDAHIL"_qs)), kurus(q.value(1)));
            // Another customer's number shows nothing of it.
            QCOMPARE(tableOf(m_proxy->FaturaGetir(kEvenCustomer, id)).rows.size(), 0);
        }
        // At least eight invoices must have been checked, so the loop cannot pass vacuously on a
        // small demo.
        QVERIFY2(invoices >= 8, qPrintable(QString::number(invoices)));
    }

    // The rows of a collection by the names the detail window shows, and its card payment.
    void collectionsAndCardPayments()
    {
        // Picks a card payment of the demo dealer that is linked to a collection; the IDNO column
        // holds that collection's movement number.
        const int card =
            scalar(u"SELECT IDNO FROM sanalpos_odemeler WHERE CARINO = ? AND IDNO IS NOT NULL"_qs,
                   {kTestCustomer})
                .toInt();
        QVERIFY(card > 0);
        const Table rows = tableOf(m_proxy->Tahsilat(card));
        // The detail reply uses the display names of the detail window, including Turkish letters
        // and spaces, and the exact order of those names is asserted.
        QCOMPARE(rows.columns, (QStringList{u"Tarih"_qs, u"Türü"_qs, u"Cins"_qs, u"EvrakNo"_qs, u"Vade"_qs,
                                            u"Tutar"_qs, u"Kur"_qs, u"KurTL"_qs, u"Açıklama"_qs,
                                            u"Döviz Tutar"_qs, u"Ref"_qs, u"Saat"_qs}));
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].value(u"Türü"_qs).toString(), u"Kredi Kartı"_qs);
        const qint64 movementAmount =
            kurus(scalar(u"SELECT ALACAK FROM cari_hareketler WHERE IDNO = ?"_qs, {card}));
        // The card row's amount must equal the movement's credit in kuruş.
        QCOMPARE(kurus(rows.rows[0].value(u"Tutar"_qs)), movementAmount);
        const int payment = m_proxy->SanalposSiranoVer(card);
        // The payment number that the server reports for the collection must be the SIRANO that
        // the store links to it.
        QCOMPARE(payment, scalar(u"SELECT SIRANO FROM sanalpos_odemeler WHERE IDNO = ?"_qs, {card}).toInt());
        QVERIFY(payment > 0);

        // A collection by transfer has no card payment.
        const int transfer =
            scalar(u"SELECT MIN(h.IDNO) FROM cari_hareketler h JOIN tahsilat_satirlari t ON t.IDNO = h.IDNO "
                   "WHERE h.CARINO = ? AND t.TURU = 'Havale'"_qs,
                   {kTestCustomer})
                .toInt();
        QVERIFY(transfer > 0);
        QVERIFY(tableOf(m_proxy->Tahsilat(transfer)).rows.size() >= 1);
        QCOMPARE(m_proxy->SanalposSiranoVer(transfer), 0);
    }

    void receiptReadBack()
    {
        // Takes a linked card payment of the demo dealer. It then overwrites the holder, card
        // number and amount so that the expected text is known.
        const int payment =
            scalar(u"SELECT SIRANO FROM sanalpos_odemeler WHERE CARINO = ? AND IDNO IS NOT NULL"_qs,
                   {kTestCustomer})
                .toInt();
        // 1234.5 is set so that the receipt must format it as 1.234,50 TL: dot for thousands,
        // comma for decimals and two decimals.
        sql(u"UPDATE sanalpos_odemeler SET KARTSAHIBI = 'AHMET YILMAZ', KARTNO = '5401123456781234', TUTAR = "
            u"1234.5 "
            "WHERE SIRANO = ?"_qs,
            {payment});
        qint64 size = 0;
        const QByteArray pdf = receipt(payment, size);
        // The reported size must be positive and equal to the number of bytes actually read.
        QVERIFY(size > 0);
        QCOMPARE(pdf.size(), size);
        QVERIFY(pdf.startsWith("%PDF-"));
        const QString text = textOf(pdf);
        // The receipt text must show the title, the amount, the masked holder, only the last four
        // digits, the dealer and an approval-code label.
        for (const QString& part : {u"Sanal POS Ödeme Dekontu"_qs, u"1.234,50 TL"_qs, u"AHMET Y****"_qs,
                                    u"**** **** **** 1234"_qs, u"ÖZ KARDEŞLER"_qs, u"Onay Kodu"_qs})
            QVERIFY2(text.contains(part), qPrintable(part + u" in: "_qs + text));
        // Neither the surname nor any run of the leading or middle card digits may appear anywhere
        // in the text.
        QVERIFY2(!text.contains(u"YILMAZ"_qs) && !text.contains(u"5401"_qs) && !text.contains(u"12345678"_qs),
                 qPrintable(text));
    }

    // Numbers that name nothing: an empty table, payment 0, a receipt of length 0; never an error.
    void unknownNumbers_data()
    {
        // Covers zero, a negative number, a number beyond the data and INT32_MAX. INT32_MAX tests
        // that the server does not fail on the largest int.
        QTest::addColumn<int>("number");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
        QTest::newRow("none") << 987654;
        QTest::newRow("largest") << INT32_MAX;
    }
    void unknownNumbers()
    {
        QFETCH(int, number);
        // An unknown customer yields no rows, but the statement still has its columns, including
        // BAKIYE and D.
        const Table statement = tableOf(m_proxy->CariEkstreVer(number));
        QCOMPARE(statement.rows.size(), 0);
        QVERIFY(statement.columns.contains(u"BAKIYE"_qs) && statement.columns.contains(u"D"_qs));
        QCOMPARE(tableOf(m_proxy->FaturaGetir(kTestCustomer, number)).rows.size(), 0);
        // The totals of an unknown invoice are likewise an empty table that keeps the KDVDAHIL
        // column.
        const Table totals = tableOf(m_proxy->FaturaAltGetir(number));
        QCOMPARE(totals.rows.size(), 0);
        QVERIFY(totals.columns.contains(u"KDVDAHIL"_qs));
        QCOMPARE(tableOf(m_proxy->Tahsilat(number)).rows.size(), 0);
        QCOMPARE(m_proxy->SanalposSiranoVer(number), 0);
        qint64 size = -1;
        // A receipt for an unknown payment is empty, and size is set to 0 instead of being left at
        // -1.
        QCOMPARE(receipt(number, size), QByteArray());
        QCOMPARE(size, 0);
    }

    // A payment the bank did not approve has no receipt, and its collection names no payment.
    void paymentWithoutApproval()
    {
        // Inserts a collection movement for the demo dealer and a card payment linked to it, both
        // directly into the store and dated after all demo data. The two must stay invisible to
        // the payment lookup and to the receipt call.
        sql(u"INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, ALACAK) VALUES (991001, ?, '2030-02-01 10:00:00', 'Tahsilat', 50)"_qs,
            {kTestCustomer});
        sql(u"INSERT INTO sanalpos_odemeler(SIRANO, IDNO, CARINO, TARIH, TUTAR, KARTSAHIBI, KARTNO, "
            u"ONAYKODU) "
            "VALUES (9101, 991001, ?, '2030-02-01 10:00:00', 50, 'ALİ VELİ', '4111111111111111', '')"_qs,
            {kTestCustomer});
        // The collection names no payment even though a payment row points at it.
        QCOMPARE(m_proxy->SanalposSiranoVer(991001), 0);
        qint64 size = -1;
        QCOMPARE(receipt(9101, size), QByteArray());
        QCOMPARE(size, 0);
    }

    // The admin command line records a collection and a payment: the statement and the detail show them.
    void adminRecordsCollections()
    {
        // Runs the admin account subcommand with the given arguments and the server's database
        // path appended last.
        const auto admin = [&](const QStringList& args) {
            return test::runAdminCommand(QStringList{u"account"_qs} + args +
                                         QStringList{u"--db"_qs, m_server->databasePath()});
        };
        // The customer's balance in kuruş before the two commands. The final statement is checked
        // against it.
        const qint64 before =
            kurus(scalar(u"SELECT SUM(BORC) - SUM(ALACAK) FROM cari_hareketler WHERE CARINO = 1002"_qs));
        // The amount is passed with a decimal comma. It is recorded in TL as a cheque with a due
        // date, in euros at 36.5, and dated one day before the payment below.
        test::AdminRun r =
            admin({u"collect"_qs, u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"1234,56"_qs, u"--kind"_qs,
                   u"Çek"_qs, u"--document"_qs, u"CEK-77"_qs, u"--due"_qs, u"2031-03-01"_qs, u"--date"_qs,
                   u"2030-12-30"_qs, u"--currency"_qs, u"EUR"_qs, u"--rate"_qs, u"36.5"_qs});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A payment of 100 is a Tediye, so it lands on the debit side and raises the balance by
        // 10000 kuruş.
        r = admin({u"pay"_qs, u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"100"_qs, u"--date"_qs,
                   u"2030-12-31"_qs});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const Table statement = tableOf(m_proxy->CariEkstreVer(1002));
        // The credit of 1234.56 (123456) lowers the balance and the payment of 100 (10000) raises
        // it. Both commands must have taken effect.
        QCOMPARE(kurus(statement.rows.last().value(u"BAKIYE"_qs)), before - 123456 + 10000);
        // The cheque is second to last because the statement is sorted by date and the payment is
        // dated a day later. No movement of customer 1002 is dated after these two at this point
        // in the run.
        const Line cheque = statement.rows[statement.rows.size() - 2];
        QCOMPARE(cheque.value(u"TURADI"_qs).toString(), u"Tahsilat"_qs);
        QCOMPARE(cheque.value(u"EVRAK"_qs).toString(), u"CEK-77"_qs);
        QCOMPARE(statement.rows.last().value(u"TURADI"_qs).toString(), u"Tediye"_qs);
        const Table rows = tableOf(m_proxy->Tahsilat(cheque.value(u"IDNO"_qs).toInt()));
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows[0].value(u"Türü"_qs).toString(), u"Çek"_qs);
        QCOMPARE(rows.rows[0].value(u"Vade"_qs).toDateTime().date(), QDate(2031, 3, 1));
        QCOMPARE(rows.rows[0].value(u"Kur"_qs).toString(), u"EUR"_qs);
        // 1234.56 / 36.5 = 33.8235…, which rounds to 3382 kuruş; the foreign amount is the TL
        // amount divided by the rate.
        QCOMPARE(kurus(rows.rows[0].value(u"Döviz Tutar"_qs)), 3382); // 1234.56 / 36.5
        // A cheque collection names no card payment.
        QCOMPARE(m_proxy->SanalposSiranoVer(cheque.value(u"IDNO"_qs).toInt()), 0);
    }

    // Deliveries become sales invoices: what was delivered and is on no invoice of the order yet, once.
    void adminInvoicesDeliveries()
    {
        // A new order for customer 1002, with two lines whose delivered and remaining quantities
        // drive what can be invoiced.
        const qint64 order = 990501;
        sql(u"INSERT INTO siparisler(IDNO, CARINO, TARIH, VERENIDNO, TESLIMID, KARGOID, KARGOFIRMAID, DURUM) "
            "VALUES (?, 1002, '2030-11-02 10:30:00', 1, 1, 1, 1, 4)"_qs,
            {order});
        const QString insertLine =
            u"INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, "
            "INDIRIMORANI1, KDV, TESLIMEDILEN, IPTALEDILEN, KALAN, VERILISTARIHI) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 20, ?, 0, ?, '2030-11-02 10:29:00')"_qs;
        sql(insertLine, {990601, order, 3, u"B3"_qs, u"Fren Balatası"_qs, 10.0, 33.33, 10.0, 4.0, 6.0});
        sql(insertLine, {990602, order, 5, u"B5"_qs, u"Yağ Filtresi"_qs, 4.0, 2.5, 0.0, 0.0, 4.0});
        const auto invoice = [&](const QString& day) {
            return test::runAdminCommand({u"account"_qs, u"invoice"_qs, u"--order"_qs, QString::number(order),
                                          u"--date"_qs, day, u"--db"_qs, m_server->databasePath()});
        };
        // The newest invoice of the order is found by MAX(IDNO) over invoices carrying this
        // order's number.
        const auto lastInvoice = [&] {
            return scalar(u"SELECT MAX(IDNO) FROM faturalar WHERE SIPARISIDNO = ?"_qs, {order}).toInt();
        };

        test::AdminRun r = invoice(u"2030-11-03"_qs);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        int id = lastInvoice();
        Table lines = tableOf(m_proxy->FaturaGetir(1002, id));
        QCOMPARE(lines.rows.size(), 1);
        QCOMPARE(lines.rows[0].value(u"STOKHAR_MIKTAR"_qs).toDouble(), 4.0);
        QCOMPARE(lines.rows[0].value(u"STOKHAR_VADE"_qs).toInt(), 45); // the customer's term
        QCOMPARE(lines.rows[0].value(u"SIPARISEVRAKNO"_qs).toString(), u"SIP990501"_qs);
        Table totals = tableOf(m_proxy->FaturaAltGetir(id));
        // 4 × 33.33 = 133.32, less 10 % = 13.33 → 119.99, 20 % tax 24.00 → 143.99
        QCOMPARE(kurus(totals.rows[0].value(u"TOPLAM"_qs)), 13332);
        // The discount of 13.332 rounds to 13.33, giving 119.99. The tax of 23.998 rounds to
        // 24.00.
        QCOMPARE(kurus(totals.rows[0].value(u"MATRAH"_qs)), 11999);
        QCOMPARE(kurus(totals.rows[0].value(u"KDVDAHIL"_qs)), 14399);
        // The invoice writes a debit movement with the same IDNO for the tax-inclusive total.
        QCOMPARE(kurus(scalar(u"SELECT BORC FROM cari_hareketler WHERE IDNO = ?"_qs, {id})), 14399);
        // The due date is the invoice date plus 45 days: 3 November 2030 plus 27 days is 30
        // November, and 18 more is 18 December.
        QCOMPARE(scalar(u"SELECT VADETARIHI FROM cari_hareketler WHERE IDNO = ?"_qs, {id}).toString(),
                 u"2030-12-18"_qs);

        // Nothing new delivered: refused, nothing written.
        r = invoice(u"2030-11-04"_qs);
        // A second run with no new delivery exits with 1, and no invoice is added for the order.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"faturalanmamış teslimatı yok"_qs), qPrintable(r.err));
        QCOMPARE(lastInvoice(), id);

        // The rest delivered later: only that.
        sql(u"UPDATE siparis_satirlari SET TESLIMEDILEN = 3, KALAN = 1 WHERE SIRANO = 990602"_qs);
        r = invoice(u"2030-11-05"_qs);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(lastInvoice() > id);
        id = lastInvoice();
        lines = tableOf(m_proxy->FaturaGetir(1002, id));
        QCOMPARE(lines.rows.size(), 1);
        QCOMPARE(lines.rows[0].value(u"STOKADI"_qs).toString(), u"Yağ Filtresi"_qs);
        QCOMPARE(lines.rows[0].value(u"STOKHAR_MIKTAR"_qs).toDouble(), 3.0);
        // 3 × 2.50 = 7.50, plus 20 % tax of 1.50, gives 9.00, which is 900 kuruş.
        QCOMPARE(kurus(tableOf(m_proxy->FaturaAltGetir(id)).rows[0].value(u"KDVDAHIL"_qs)), 900);
    }

    // Refused: nothing written, exit code 2 for the usage, 1 for an unknown customer.
    void adminRefusesBadCollections_data()
    {
        // Each row holds the arguments after "account collect" and the exit code expected: 2 for
        // usage errors and 1 for an unknown customer.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no amount") << QStringList{u"--customer"_qs, u"1002"_qs} << 2;
        QTest::newRow("zero") << QStringList{u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"0"_qs} << 2;
        // 1.005 has three decimals and is refused; amounts must be whole kuruş.
        QTest::newRow("three decimals")
            << QStringList{u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"1.005"_qs} << 2;
        // Lowercase "nakit" is refused, so the kind must match its exact spelling.
        QTest::newRow("unknown kind")
            << QStringList{u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"5"_qs, u"--kind"_qs, u"nakit"_qs}
            << 2;
        QTest::newRow("cheque without due")
            << QStringList{u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"5"_qs, u"--kind"_qs, u"Çek"_qs}
            << 2;
        QTest::newRow("currency without rate")
            << QStringList{u"--customer"_qs, u"1002"_qs, u"--amount"_qs, u"5"_qs, u"--currency"_qs, u"USD"_qs}
            << 2;
        // A day written as 31.12.2030 is refused by this command, although the CSV import accepts
        // the same form.
        QTest::newRow("bad day") << QStringList{u"--customer"_qs, u"1002"_qs,   u"--amount"_qs,
                                                u"5"_qs,          u"--date"_qs, u"31.12.2030"_qs}
                                 << 2;
        QTest::newRow("unknown customer")
            << QStringList{u"--customer"_qs, u"4242"_qs, u"--amount"_qs, u"5"_qs} << 1;
    }
    void adminRefusesBadCollections()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // No case may add a movement, whatever its exit code.
        const qint64 movements = scalar(u"SELECT COUNT(*) FROM cari_hareketler"_qs).toLongLong();
        const test::AdminRun r = test::runAdminCommand(QStringList{u"account"_qs, u"collect"_qs} + args +
                                                       QStringList{u"--db"_qs, m_server->databasePath()});
        QCOMPARE(r.code, code);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM cari_hareketler"_qs).toLongLong(), movements);
    }

    // Two lines of one item at different prices are invoiced each at its own price, what an earlier
    // invoice holds set against the item's lines in line order.
    void adminInvoicesEachLineAtItsPrice()
    {
        // An order of customer 1002 with two lines of the same item (STOKNO 3) at the unit prices
        // 10 and 12.
        const qint64 order = 990511;
        sql(u"INSERT INTO siparisler(IDNO, CARINO, TARIH, VERENIDNO, TESLIMID, KARGOID, KARGOFIRMAID, DURUM) "
            "VALUES (?, 1002, '2030-11-02 10:30:00', 1, 1, 1, 1, 4)"_qs,
            {order});
        const QString insertLine =
            u"INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, "
            "INDIRIMORANI1, KDV, TESLIMEDILEN, IPTALEDILEN, KALAN, VERILISTARIHI) "
            "VALUES (?, ?, 3, 'B3', 'Fren Balatası', ?, ?, 0, 20, ?, 0, ?, '2030-11-02 10:29:00')"_qs;
        sql(insertLine, {990611, order, 2.0, 10.0, 2.0, 0.0});
        sql(insertLine, {990612, order, 3.0, 12.0, 1.0, 2.0});
        const auto invoice = [&] {
            const test::AdminRun r =
                test::runAdminCommand({u"account"_qs, u"invoice"_qs, u"--order"_qs, QString::number(order),
                                       u"--date"_qs, u"2030-11-03"_qs, u"--db"_qs, m_server->databasePath()});
            // Returns the newest invoice of the order, or -1 when the command fails, so the
            // QVERIFY below catches a refusal.
            return r.code == 0
                       ? scalar(u"SELECT MAX(IDNO) FROM faturalar WHERE SIPARISIDNO = ?"_qs, {order}).toInt()
                       : -1;
        };
        // Lists each invoice line as quantity@unit price. QString::arg formats doubles in the
        // shortest form, so 2.0 becomes "2".
        const auto quantitiesAndPrices = [&](int id) {
            QStringList out;
            for (const Line& l : tableOf(m_proxy->FaturaGetir(1002, id)).rows)
                out << u"%1@%2"_qs.arg(l.value(u"STOKHAR_MIKTAR"_qs).toDouble())
                           .arg(l.value(u"STOKHAR_TLBIRIMFIYATI"_qs).toDouble());
            return out;
        };

        int id = invoice();
        QVERIFY(id > 0);
        // The first invoice bills 2 at 10 and 1 at 12, which is 20 + 12 = 32.00 before tax (3200).
        QCOMPARE(quantitiesAndPrices(id), (QStringList{u"2@10"_qs, u"1@12"_qs}));
        QCOMPARE(kurus(tableOf(m_proxy->FaturaAltGetir(id)).rows[0].value(u"MATRAH"_qs)), 3200);

        sql(u"UPDATE siparis_satirlari SET TESLIMEDILEN = 3, KALAN = 0 WHERE SIRANO = 990612"_qs);
        id = invoice();
        QVERIFY(id > 0);
        QCOMPARE(quantitiesAndPrices(id), QStringList{u"2@12"_qs});
    }

    // ---- the accounting system's CSV ---------------------------------------------------------------

    // Every kind of movement in one file: the statement, the invoice totals and the collection rows
    // show them; the same file again adds nothing.
    void importMovementsOfEveryKind()
    {
        // Starts with a byte order mark, uses CRLF line ends, and has lowercase or mixed-case
        // header names. It uses both dd.MM.yyyy and ISO dates, decimal comma and decimal dot, and
        // a quoted field containing the separator.
        const QString path = writeFile(
            u"hareketler.csv"_qs,
            u"\uFEFFcarino;Tarih;TURADI;EVRAK;BORC;ALACAK;VADE;ACIKLAMA;CINS;DOVIZ;KUR;KDVTUTAR;INDIRIM\r\n"
            "1002;01.01.2031;Devir Bakiyesi;;1500,00;;;\"2030 devri; muhasebe\";;;;;\r\n"
            "1002;2031-01-05 14:20;Satış Faturası;MF2031-001;1200,00;;;;;;;200,00;50\r\n"
            "1002;2031-01-07;İade Faturası;MI2031-001;;120;;Hasarlı koli;;;;20;\r\n"
            "1002;2031-01-10;Tahsilat;MK-88;;730,25;2031-03-10;;Çek;EUR;36,5;;\r\n"
            "1002;2031-01-11;Tediye;MT-3;40.5;;;;Havale;;;;\r\n"_qs);
        const auto import = [&] {
            return test::runAdminCommand(
                {u"import-movements"_qs, u"--db"_qs, m_server->databasePath(), path});
        };
        const Table old = tableOf(m_proxy->CariEkstreVer(1002));
        // The balance and row count before the import. A customer with no movements starts from 0.
        const qint64 before = old.rows.isEmpty() ? 0 : kurus(old.rows.last().value(u"BAKIYE"_qs));
        const int countBefore = old.rows.size();

        test::AdminRun r = import();
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The command's output reports the count of new rows and the count of rows already
        // present.
        QVERIFY2(r.out.contains(u"5 yeni, 0 zaten"_qs), qPrintable(r.out));
        const Table statement = tableOf(m_proxy->CariEkstreVer(1002));
        QCOMPARE(statement.rows.size(), countBefore + 5);
        // The opening balance and the sale raise the balance, and the return and the collection
        // lower it. The Tediye of 40.5 raises it by 4050.
        QCOMPARE(kurus(statement.rows.last().value(u"BAKIYE"_qs)),
                 before + 150000 + 120000 - 12000 - 73025 + 4050);
        // The five new rows come last in the statement because their 2031 dates follow every
        // earlier movement of customer 1002.
        QList<Line> imported = statement.rows.mid(countBefore);
        QCOMPARE(imported[0].value(u"ACIKLAMA"_qs).toString(), u"2030 devri; muhasebe"_qs);
        // The ISO date with a time keeps the time, 14:20.
        QCOMPARE(imported[1].value(u"TARIH"_qs).toDateTime(), QDateTime(QDate(2031, 1, 5), QTime(14, 20)));
        // A sales invoice without a due date falls due after the customer's term (45 days).
        QCOMPARE(imported[1].value(u"VADETARIHI"_qs).toDateTime().date(), QDate(2031, 2, 19));

        const Table sale = tableOf(m_proxy->FaturaAltGetir(imported[1].value(u"IDNO"_qs).toInt()));
        // The sale of 1200 with 200 tax and 50 discount gives a net of 1000. The gross is net plus
        // discount, 1050.
        QCOMPARE(kurus(sale.rows[0].value(u"KDVDAHIL"_qs)), 120000);
        QCOMPARE(kurus(sale.rows[0].value(u"KDVTUTAR"_qs)), 20000);
        QCOMPARE(kurus(sale.rows[0].value(u"MATRAH"_qs)), 100000);
        QCOMPARE(kurus(sale.rows[0].value(u"TOPLAMINDIRIM"_qs)), 5000);
        QCOMPARE(kurus(sale.rows[0].value(u"TOPLAM"_qs)), 105000);
        // The return invoice's tax-inclusive total is its credit of 120.
        QCOMPARE(kurus(tableOf(m_proxy->FaturaAltGetir(imported[2].value(u"IDNO"_qs).toInt()))
                           .rows[0]
                           .value(u"KDVDAHIL"_qs)),
                 12000);

        const Table cheque = tableOf(m_proxy->Tahsilat(imported[3].value(u"IDNO"_qs).toInt()));
        QCOMPARE(cheque.rows.size(), 1);
        QCOMPARE(cheque.rows[0].value(u"Türü"_qs).toString(), u"Çek"_qs);
        QCOMPARE(cheque.rows[0].value(u"EvrakNo"_qs).toString(), u"MK-88"_qs);
        QCOMPARE(cheque.rows[0].value(u"Vade"_qs).toDateTime().date(), QDate(2031, 3, 10));
        // 730.25 / 36.5 = 20.0068…, which is 2001 kuruş.
        QCOMPARE(kurus(cheque.rows[0].value(u"Döviz Tutar"_qs)), 2001); // 730.25 / 36.5
        QCOMPARE(tableOf(m_proxy->Tahsilat(imported[4].value(u"IDNO"_qs).toInt()))
                     .rows[0]
                     .value(u"Türü"_qs)
                     .toString(),
                 u"Havale"_qs);

        // An overlapping export: what is there already is skipped, nothing doubles.
        r = import();
        // The second run must succeed, report all five rows as already present, and leave the
        // statement length unchanged.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u"0 yeni, 5 zaten"_qs), qPrintable(r.out));
        QCOMPARE(tableOf(m_proxy->CariEkstreVer(1002)).rows.size(), countBefore + 5);
    }

    // A refused file writes nothing, even when its first rows were good, and names the line.
    void importMovementsRefused_data()
    {
        QTest::addColumn<QString>("rows"); // after the header
        QTest::addColumn<QString>("message");
        // A valid collection. Its presence shows that the refusal of a later line also discards
        // earlier lines.
        const QString good = u"1002;2031-02-01;Tahsilat;RK-1;;10;;\n"_qs;
        QTest::newRow("collection on the debit side")
            << good + u"1002;2031-02-02;Tahsilat;RK-2;10;;;\n"_qs << u"Satır 3: Tahsilat ALACAK'a yazılır"_qs;
        QTest::newRow("both sides") << good + u"1002;2031-02-02;Satış Faturası;F-2;10;5;;\n"_qs
                                    << u"Satır 3: BORC ve ALACAK'tan yalnız biri"_qs;
        QTest::newRow("neither side")
            << u"1002;2031-02-02;Tediye;T-2;0;;;\n"_qs << u"Satır 2: BORC ve ALACAK'tan yalnız biri"_qs;
        QTest::newRow("three decimals")
            << good + u"1002;2031-02-02;Tediye;T-2;1,005;;;\n"_qs << u"Satır 3: BORC en çok iki ondalıklı"_qs;
        // 1.234,50 is refused as containing a thousands separator, while the import accepts 40.5
        // as a decimal dot.
        QTest::newRow("thousands separator") << good + u"1002;2031-02-02;Tediye;T-2;1.234,50;;;\n"_qs
                                             << u"Satır 3: BORC binlik ayraç olmadan yazılmalı"_qs;
        QTest::newRow("negative") << good + u"1002;2031-02-02;Tediye;T-2;-5;;;\n"_qs
                                  << u"Satır 3: BORC sıfır ya da daha büyük"_qs;
        QTest::newRow("unknown kind")
            << good + u"1002;2031-02-02;tahsilat;RK-2;;10;;\n"_qs << u"Satır 3: TURADI şunlardan biri"_qs;
        QTest::newRow("bad day") << good + u"1002;31.02.2031;Tahsilat;RK-2;;10;;\n"_qs
                                 << u"Satır 3: TARIH"_qs;
        QTest::newRow("no document") << good + u"1002;2031-02-02;Tahsilat;;;10;;\n"_qs
                                     << u"Satır 3: Tahsilat için EVRAK boş olamaz"_qs;
        QTest::newRow("unknown customer")
            << good + u"4242;2031-02-02;Tahsilat;RK-2;;10;;\n"_qs << u"Satır 3: cari bulunamadı: 4242"_qs;
        QTest::newRow("twice in the file") << good + u"1002;2031-02-03;Tahsilat;RK-1;;10;;\n"_qs
                                           << u"Satır 3: aynı hareket 2. satırda da var"_qs;
        // The row has 6 fields against the header's 8, and the message gives both counts.
        QTest::newRow("field count") << good + u"1002;2031-02-02;Tahsilat;RK-2;;10\n"_qs
                                     << u"Satır 3: 8 alan bekleniyordu, 6 alan var"_qs;
        QTest::newRow("quote left open")
            << good + u"1002;2031-02-02;Tahsilat;RK-2;;10;;\"açık\n"_qs << u"Satır 3: kapanmamış tırnak"_qs;
    }
    void importMovementsRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, message);
        // Every data row is appended to the same 8-column header before the file is written.
        checkRefusedImport(u"CARINO;TARIH;TURADI;EVRAK;BORC;ALACAK;VADE;ACIKLAMA\n"_qs + rows, message);
    }

    // Refusals that need other columns or what the store holds already.
    void importMovementsRefusedByColumns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // An 11-column header with the optional currency, rate, kind and tax columns, used by the
        // rows below.
        const QString header = u"CARINO;TARIH;TURADI;EVRAK;BORC;ALACAK;VADE;CINS;DOVIZ;KUR;KDVTUTAR\n"_qs;
        QTest::newRow("unknown column") << u"CARINO;TARIH;TURADI;EVRAK;BORC;ALACAK;TUTAR\n"_qs
                                        << u"Satır 1: bilinmeyen sütun: \"TUTAR\""_qs;
        QTest::newRow("missing column") << u"CARINO;TARIH;TURADI;EVRAK;BORC\n1002;2031-02-02;Tediye;T;5\n"_qs
                                        << u"Satır 1: ALACAK sütunu zorunlu"_qs;
        QTest::newRow("cheque without due") << header + u"1002;2031-02-02;Tahsilat;RK-2;;10;;Çek;;;\n"_qs
                                            << u"Satır 2: Çek için VADE boş olamaz"_qs;
        QTest::newRow("currency without rate") << header + u"1002;2031-02-02;Tahsilat;RK-2;;10;;;USD;;\n"_qs
                                               << u"Satır 2: KUR yalnız ve her zaman"_qs;
        // A rate without a currency is refused with the same message as a currency without a rate.
        QTest::newRow("rate in TL") << header + u"1002;2031-02-02;Tahsilat;RK-2;;10;;;;36,5;\n"_qs
                                    << u"Satır 2: KUR yalnız ve her zaman"_qs;
        QTest::newRow("tax on a collection") << header + u"1002;2031-02-02;Tahsilat;RK-2;;10;;;;;2\n"_qs
                                             << u"Satır 2: KDVTUTAR yalnız faturalar için"_qs;
        QTest::newRow("kind on an invoice")
            << header + u"1002;2031-02-02;Satış Faturası;F-2;10;;;Nakit;;;\n"_qs
            << u"Satır 2: CINS yalnız tahsilat ve tediye için"_qs;
        // A tax of 12 on an invoice of 10 is refused.
        QTest::newRow("tax above the amount")
            << header + u"1002;2031-02-02;Satış Faturası;F-2;10;;;;;;12\n"_qs
            << u"Satır 2: KDVTUTAR faturanın tutarından büyük"_qs;
        // QString::fromLatin1 turns \xfc into ü. Since the text has no ş, writeFile then writes it
        // as a single Latin-1 byte, which is invalid UTF-8.
        QTest::newRow("not UTF-8") << header +
                                          QString::fromLatin1("1002;2031-02-02;Tahsilat;RK-\xfc;;10;;;;;\n")
                                   << u"Satır 2: geçersiz UTF-8"_qs;
    }
    void importMovementsRefusedByColumns()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        checkRefusedImport(file, message);
    }

    // A movement the store holds with another day or amount is not imported over.
    void importMovementsRefusesAChangedMovement()
    {
        // The first import stores a sale of 100 on 1 March with document MF-CHANGED.
        const QString header = u"CARINO;TARIH;TURADI;EVRAK;BORC;ALACAK\n"_qs;
        const test::AdminRun r = test::runAdminCommand(
            {u"import-movements"_qs, u"--db"_qs, m_server->databasePath(),
             writeFile(u"first.csv"_qs, header + u"1002;2031-03-01;Satış Faturası;MF-CHANGED;100;\n"_qs)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        checkRefusedImport(
            header + u"1002;2031-03-02;Tediye;MT-NEW;5;\n"
                     "1002;2031-03-01;Satış Faturası;MF-CHANGED;110;\n"_qs,
            u"Satır 3: Satış Faturası MF-CHANGED bu caride başka bir tarih ya da tutarla zaten "
            "kayıtlı"_qs);
    }

    void masking_data()
    {
        // The first name is kept whole, and each later name keeps its first letter followed by one
        // star per further letter. Repeated spaces count as one.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("masked");
        QTest::newRow("two names") << u"AHMET YILMAZ"_qs << u"AHMET Y*****"_qs;
        // Letters such as Ü, İ and Ö count as one character each, so ÖZ becomes Ö*.
        QTest::newRow("Turkish letters") << u"HÜSEYİN ÖZ"_qs << u"HÜSEYİN Ö*"_qs;
        QTest::newRow("three names") << u"AYŞE  NUR KAYA"_qs << u"AYŞE N** K***"_qs;
        // A single name is returned unchanged, and an empty holder gives an empty result.
        QTest::newRow("one name") << u"CEM"_qs << u"CEM"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void masking()
    {
        QFETCH(QString, holder);
        QFETCH(QString, masked);
        QCOMPARE(reports::maskCardHolder(holder), masked);
    }

    void cardNumbers_data()
    {
        // The masked number keeps only the last four digits behind three star groups, even when
        // the stored number is already partly masked.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("masked");
        QTest::newRow("whole") << u"5401123456781234"_qs << u"**** **** **** 1234"_qs;
        QTest::newRow("stored masked") << u"5401 **** **** 9876"_qs << u"**** **** **** 9876"_qs;
        // An input shorter than four digits gives four stars and no digits.
        QTest::newRow("too short") << u"12"_qs << u"****"_qs;
    }
    void cardNumbers()
    {
        QFETCH(QString, card);
        QFETCH(QString, masked);
        QCOMPARE(reports::maskCardNumber(card), masked);
    }
};

// Builds a main function without a GUI application object, so the test runs headless.
QTEST_GUILESS_MAIN(TestStatementServer)
#include "tst_statement_server.moc"
