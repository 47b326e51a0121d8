// Reports (RaporGetir) against the real server, each case on a fresh store: the PDF comes whole (its
// length is the announced size) and pdftotext reads back the title, the customer with its Turkish
// letters, the amounts in Turkish form to the kuruş (as the store's movements add up), the buckets of
// the receivables, the month and representative lines; what a user may not have comes back with size 0;
// bad dates are refused with a Turkish error; long reports break across pages with their column titles
// and "Sayfa i / N" on every page; fonts are embedded; reports render on several workers at once.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "protocol/errors.h"
#include "server/demo/demodata.h"
#include "server/reports/reports.h"
#include "server/store/sqlstore.h"
#include "tests/support/testserver.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cmath>
#include <limits>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

// The demo's logins by record number.
constexpr int kDealer = 1;         // DEMO, type 3, customer 1001 (representative 1)
constexpr int kRepresentative = 2; // TEMSILCI, type 1, representative 1 (AHMET YILMAZ)
constexpr int kInactive = 3;       // PASIF, type 3, not active
constexpr int kManager = 4;        // YONETICI, type 2
constexpr int kType4Dealer = 5;    // BAYI, type 4, customer 1004 (representative 2)

// The test's own customer, of representative 1, with movements, invoices and orders in 2024.
constexpr int kCustomer = 990001;
const QString kCustomerCode = QStringLiteral("199.99.001");
const QString kCustomerName = QStringLiteral("ŞİŞLİ IĞDIR ÇÖĞÜŞ OTO");
const QDate kDay(2024, 3, 20); // the summary's day
const QString kOpenItemName = QStringLiteral("ÇİFT ŞAFT GÜĞÜMÜ");
const QString kLateItemName = QStringLiteral("SONRAKİ SİPARİŞ PARÇASI");

double oleDate(const QDate& d, double timeOfDay = 0.25)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(d)) + timeOfDay;
}

// Turkish money from kuruş, written here apart from the server's formatter.
QString turkishMoney(qint64 kurus)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(static_cast<double>(kurus) / 100.0, 'f', 2);
}

QString squeezed(const QString& text)
{
    return text.simplified();
}

struct Fetched
{
    qint64 size = -1;
    QByteArray bytes;
};

} // namespace

class TestReportsServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;

    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase db = m_server->database().connection();
        return exec(db, text, binds);
    }

    Fetched fetch(int report, int section, int user, int customer, const QString& rep, double from, double to)
    {
        Fetched f;
        ByteStream stream = m_proxy->RaporGetir(report, section, user, customer, rep, from, to, f.size);
        stream.rewind();
        // The client's rule: blocks of 1024 bytes until a short read, used only when the total is the size.
        f.bytes = ReadStreamResult(stream, f.size).value_or(QByteArray());
        return f;
    }

    // A report the request may have: a whole PDF.
    QByteArray pdfOf(int report, int user, int customer, const QString& rep, double from, double to)
    {
        const Fetched f = fetch(report, report, user, customer, rep, from, to);
        if (f.size <= 0 || f.bytes.size() != f.size || !f.bytes.startsWith("%PDF-"))
            qWarning("report %d for user %d, customer %d: size %lld, %lld bytes", report, user, customer,
                     f.size, static_cast<long long>(f.bytes.size()));
        return f.size > 0 && f.bytes.size() == f.size ? f.bytes : QByteArray();
    }

    static QString run(const QString& tool, const QStringList& args, const QByteArray& input)
    {
        QProcess p;
        p.start(tool, args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The text of the PDF as poppler reads it, the columns kept on their lines; pages end with \f.
    static QString textOf(const QByteArray& pdf)
    {
        return run(QStringLiteral("pdftotext"), {u"-layout"_qs, u"-enc"_qs, u"UTF-8"_qs, u"-"_qs, u"-"_qs},
                   pdf);
    }

    static QStringList pagesOf(const QByteArray& pdf)
    {
        QStringList pages = textOf(pdf).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // The line of the text that holds `key`, blanks squeezed.
    static QString lineWith(const QString& text, const QString& key)
    {
        for (const QString& line : text.split(u'\n'))
            if (line.contains(key))
                return squeezed(line);
        return QString();
    }

    // What the store's movements of a customer before a day add up to, in kuruş, each rounded on its own.
    qint64 storeBalance(int customer, const QDate& before)
    {
        QSqlQuery q =
            sql(QStringLiteral("SELECT BORC, ALACAK FROM cari_hareketler WHERE CARINO = ? AND TARIH < ?"),
                {customer, before.toString(Qt::ISODate)});
        qint64 balance = 0;
        while (q.next())
            balance += std::llround(q.value(0).toDouble() * 100) - std::llround(q.value(1).toDouble() * 100);
        return balance;
    }

    void movement(int id, const QString& date, const QString& kind, double debit, double credit,
                  const QVariant& due)
    {
        sql(QStringLiteral(
                "INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, EVRAK, BORC, ALACAK, VADETARIHI) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, kCustomer, QString(date + u" 10:00:00"_qs), kind, QStringLiteral("EV%1").arg(id), debit,
             credit, due});
    }

    void invoice(int id, const QString& date, const QString& kind, double total, const QVariant& rep)
    {
        sql(QStringLiteral("INSERT INTO faturalar(IDNO, EVRAKNO, HAREKETTIPI, TARIH, SATICINO, KDVDAHIL) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {id, QStringLiteral("FT%1").arg(id), kind, date, rep, total});
    }

    void order(int id, const QString& date, int state, int giver)
    {
        sql(QStringLiteral(
                "INSERT INTO siparisler(IDNO, CARINO, TARIH, VERENIDNO, DURUM) VALUES (?, ?, ?, ?, ?)"),
            {id, kCustomer, QString(date + u" 09:00:00"_qs), giver, state});
    }

    // ordered, delivered, cancelled; unit price, discount, VAT; the line's amount with tax.
    void orderLine(int id, int orderId, const QString& name, QList<double> q, QList<double> terms,
                   double total)
    {
        sql(QStringLiteral(
                "INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, TESLIMEDILEN, "
                "IPTALEDILEN, KALAN, BIRIMFIYAT, INDIRIMORANI1, KDV, KDVLITUTAR, VERILISTARIHI) "
                "VALUES (?, ?, 7, 'B7', ?, ?, ?, ?, ?, ?, ?, ?, ?, '2024-03-01 09:00:00')"),
            {id, orderId, name, q[0], q[1], q[2], q[0] - q[1] - q[2], terms[0], terms[1], terms[2], total});
    }

    // The test customer. On 20.03.2024 (report 6) the payments (0,10 and the return's 34,56) settle the
    // oldest debt first: 50,00 without a due date (15,34 left, not due), then 100,10 due 01.02.2024
    // (48 days late), 1.234,56 due 10.03.2024 (10 days), 500,00 due 04.04.2024 (not due); balance 1.850,00.
    // Later movements (25.03.2024) do not count on that day.
    void addTestCustomer()
    {
        sql(QStringLiteral(
                "INSERT INTO cariler(CARINO, CARIKOD, CARIADI, YETKILI, ADRES1, ILCE, SEHIR, TEL1, "
                "VERGIDAIRESI, VERGINO, SATICINO, INDIRIM, VADE) "
                "VALUES (?, ?, ?, 'Ömer Çağlayan', 'Güneşli Mah. Ilıca Sok. No: 5', 'Iğdır Merkez', "
                "'Iğdır', '0476 555 00 01', 'Iğdır', '4760000001', 1, 10, 30)"),
            {kCustomer, kCustomerCode, kCustomerName});
        movement(990101, u"2023-10-01"_qs, u"Tediye"_qs, 50.00, 0, QVariant());
        movement(990102, u"2024-01-10"_qs, u"Satış Faturası"_qs, 100.10, 0, u"2024-02-01"_qs);
        movement(990103, u"2024-02-15"_qs, u"Satış Faturası"_qs, 1234.56, 0, u"2024-03-10"_qs);
        movement(990104, u"2024-02-20"_qs, u"İade Faturası"_qs, 0, 34.56, QVariant());
        movement(990105, u"2024-03-01"_qs, u"Tahsilat"_qs, 0, 0.10, QVariant());
        movement(990106, u"2024-03-05"_qs, u"Satış Faturası"_qs, 500.00, 0, u"2024-04-04"_qs);
        movement(990107, u"2024-03-25"_qs, u"Satış Faturası"_qs, 999.99, 0, u"2024-04-25"_qs);
        movement(990108, u"2024-03-25"_qs, u"Alış Faturası"_qs, 0, 200.00, QVariant());
        invoice(990102, u"2024-01-10"_qs, u"Satış Faturası"_qs, 100.10, 1);
        invoice(990103, u"2024-02-15"_qs, u"Satış Faturası"_qs, 1234.56, 2);
        invoice(990104, u"2024-02-20"_qs, u"İade Faturası"_qs, 34.56, 2);
        invoice(990106, u"2024-03-05"_qs, u"Satış Faturası"_qs, 500.00, 1);
        invoice(990108, u"2024-03-25"_qs, u"Alış Faturası"_qs, 200.00, QVariant());
        // Placed by the representative (AHMET YILMAZ) on 01.03.2024: 1.080,00 + 154,56 with tax; one line
        // open: 6 of 10 (3 delivered, 1 cancelled) at 100 less 10 % with 20 % tax is 648,00.
        order(990201, u"2024-03-01"_qs, 4, kRepresentative);
        orderLine(990301, 990201, kOpenItemName, {10, 3, 1}, {100, 10, 20}, 1080.00);
        orderLine(990302, 990201, u"TESLİM EDİLMİŞ PARÇA"_qs, {2, 2, 0}, {64.40, 0, 20}, 154.56);
        // After both days.
        order(990202, u"2024-04-02"_qs, 1, kDealer);
        orderLine(990303, 990202, kLateItemName, {2, 0, 0}, {10, 0, 20}, 24.00);
    }

private slots:
    void initTestCase()
    {
        for (const char16_t* tool : {u"pdftotext", u"pdffonts"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromUtf16(tool)).isEmpty(),
                     qPrintable(QString::fromUtf16(tool) +
                                u" (poppler-utils) is missing: scripts/setup.sh --tests installs it"_qs));
    }

    void init()
    {
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy()));
        addTestCustomer();
    }

    void cleanup()
    {
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    void money_data()
    {
        QTest::addColumn<qint64>("kurus");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0,00"_qs;
        QTest::newRow("kuruş only") << qint64(5) << u"0,05"_qs;
        QTest::newRow("hundreds") << qint64(99999) << u"999,99"_qs;
        QTest::newRow("thousands") << qint64(123456) << u"1.234,56"_qs;
        QTest::newRow("millions") << qint64(100000000) << u"1.000.000,00"_qs;
        QTest::newRow("negative") << qint64(-123456789) << u"-1.234.567,89"_qs;
    }

    void money()
    {
        QFETCH(qint64, kurus);
        QFETCH(QString, text);
        QCOMPARE(reports::formatKurus(kurus), text);
    }

    // The wire's dates: the day of an OLE Automation date, its time of day dropped.
    void oleDates()
    {
        QCOMPARE(reports::dayOfOleDate(46000.5), std::optional<QDate>(QDate(2025, 12, 9)));
        QCOMPARE(reports::dayOfOleDate(2), std::optional<QDate>(QDate(1900, 1, 1)));
        QCOMPARE(reports::dayOfOleDate(oleDate(kDay, 0.999)), std::optional<QDate>(kDay));
        for (double bad : {1.5, 0.0, -3.0, 3e6, std::nan(""), std::numeric_limits<double>::infinity()})
            QVERIFY(!reports::dayOfOleDate(bad));
    }

    // Report 6 for one customer, asked by the representative of that customer: its details with their
    // Turkish letters, the balance on the day and its due-date buckets, the open order lines placed up to
    // the day with their open amount, the distributor's name from the settings; fonts embedded.
    void customerSummary()
    {
        sql(QStringLiteral("INSERT INTO settings(key, value) VALUES ('distributor_name', ?)"),
            {u"ÖRNEK OTOMOTİV DAĞITIM A.Ş."_qs});
        const QByteArray pdf =
            pdfOf(6, kRepresentative, kCustomer, u"AHMET YILMAZ"_qs, oleDate(kDay), oleDate(kDay));
        QVERIFY(!pdf.isEmpty());
        const QString text = textOf(pdf);
        const QString flat = squeezed(text);
        for (const QString& expected :
             {u"ÖRNEK OTOMOTİV DAĞITIM A.Ş."_qs, u"Cari Özeti"_qs, u"Tarih: 20.03.2024"_qs, kCustomerName,
              kCustomerCode, u"Ömer Çağlayan"_qs, u"Güneşli Mah. Ilıca Sok. No: 5"_qs,
              u"Iğdır Merkez / Iğdır"_qs, u"Iğdır / 4760000001"_qs, u"AHMET YILMAZ"_qs,
              u"Toplam Borç 1.884,66 TL"_qs, u"Toplam Alacak 34,66 TL"_qs, u"Bakiye 1.850,00 TL (Borçlu)"_qs,
              u"Vadesi Geçmiş Borç 1.334,66 TL (en eski 48 gün gecikmiş)"_qs, u"Sayfa 1 / 1"_qs})
            QVERIFY2(flat.contains(expected), qPrintable(expected + u"\n"_qs + text));
        QCOMPARE(storeBalance(kCustomer, kDay.addDays(1)), qint64(185000));
        QCOMPARE(lineWith(text, u"Tutar (TL)"_qs),
                 u"Tutar (TL) 515,34 1.234,56 100,10 0,00 0,00 1.850,00"_qs);
        QCOMPARE(lineWith(text, u"Parçalı Hazırlandı"_qs), u"Parçalı Hazırlandı 1 1 6 648,00"_qs);
        QSqlQuery code = sql(QStringLiteral("SELECT FINISHKOD FROM stoklar WHERE STOKNO = 7"));
        QVERIFY(code.next());
        QCOMPARE(lineWith(text, kOpenItemName), QStringLiteral("990201 01.03.2024 %1 %2 10 3 1 6 648,00")
                                                    .arg(code.value(0).toString(), kOpenItemName));
        QVERIFY(!text.contains(u"TESLİM EDİLMİŞ PARÇA"_qs)); // nothing open
        QVERIFY(!text.contains(kLateItemName));              // ordered after the day

        const QString fonts = run(QStringLiteral("pdffonts"), {u"-"_qs}, pdf);
        const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
        for (const QString& row : rows) {
            const QStringList cols = row.split(u' ', Qt::SkipEmptyParts);
            QVERIFY2(cols.size() >= 5 && cols[cols.size() - 5] == u"yes", qPrintable(fonts)); // emb
        }
    }

    // A demo customer on today's date, asked by its own dealer: the balance the store's movements add up to.
    void balanceAsTheStoreHasIt()
    {
        const QDate today = QDate::currentDate();
        const QByteArray pdf =
            pdfOf(6, kDealer, kDemoDealerCustomer, QString(), oleDate(today), oleDate(today));
        QVERIFY(!pdf.isEmpty());
        const qint64 balance = storeBalance(kDemoDealerCustomer, today.addDays(1));
        QVERIFY(balance != 0);
        const QString side = balance > 0 ? u"(Borçlu)"_qs : u"(Alacaklı)"_qs;
        const QString expected = u"Bakiye "_qs + turkishMoney(std::llabs(balance)) + u" TL "_qs + side;
        QVERIFY2(squeezed(textOf(pdf)).contains(expected), qPrintable(expected));
    }

    // The collective report: every customer the user may see on the day, each with the balance the
    // store's movements give; a representative gets its own customers whatever name it sends.
    void collectiveReceivables_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("rep");
        QTest::addColumn<QList<int>>("reps"); // whose customers are listed
        QTest::newRow("manager, everyone") << kManager << u"."_qs << QList<int>{1, 2, 3};
        QTest::newRow("manager, no name") << kManager << QString() << QList<int>{1, 2, 3};
        QTest::newRow("manager, one representative") << kManager << u"AYŞE ÇELİK"_qs << QList<int>{2};
        QTest::newRow("manager, an unknown name") << kManager << u"KİMSE"_qs << QList<int>{};
        QTest::newRow("manager, a name no one has") << kManager << QString(5000, u'X') << QList<int>{};
        QTest::newRow("representative") << kRepresentative << u"TEMSILCI"_qs << QList<int>{1};
        QTest::newRow("representative naming another")
            << kRepresentative << u"AYŞE ÇELİK"_qs << QList<int>{1};
        QTest::newRow("representative, everyone") << kRepresentative << u"."_qs << QList<int>{1};
    }

    void collectiveReceivables()
    {
        QFETCH(int, user);
        QFETCH(QString, rep);
        QFETCH(QList<int>, reps);
        const QDate today = QDate::currentDate();
        const QByteArray pdf = pdfOf(6, user, 0, rep, oleDate(today), oleDate(today));
        QVERIFY(!pdf.isEmpty());
        const QString text = textOf(pdf);
        QVERIFY(text.contains(u"Cari Toplu Alacak Vadeleri"_qs));
        QSqlQuery q = sql(QStringLiteral("SELECT CARINO, CARIKOD, SATICINO FROM cariler"));
        int listed = 0;
        qint64 total = 0;
        while (q.next()) {
            const QString code = q.value(1).toString();
            if (!reps.contains(q.value(2).toInt())) {
                QVERIFY2(!text.contains(code), qPrintable(code));
                continue;
            }
            ++listed;
            const qint64 balance = storeBalance(q.value(0).toInt(), today.addDays(1));
            total += balance;
            const QString cell =
                balance == 0 ? u"0,00"_qs
                             : turkishMoney(std::llabs(balance)) + (balance > 0 ? u" B"_qs : u" A"_qs);
            QVERIFY2(lineWith(text, code).contains(u' ' + cell + u' '), qPrintable(code + u": "_qs + cell));
        }
        QVERIFY(squeezed(text).contains(QStringLiteral("· %1 cari").arg(listed)));
        if (rep.size() > 100) // the header shows the start of a name too long to be anyone's
            QVERIFY(
                squeezed(text).contains(u"Satış temsilcisi: "_qs + QString(100, u'X') + u"… · 0 cari"_qs));
        if (listed == 0) {
            QVERIFY(text.contains(u"Listelenecek cari yok."_qs));
            return;
        }
        QVERIFY(lineWith(text, u"Toplam"_qs).startsWith(u"Toplam "_qs + turkishMoney(std::llabs(total))));
        if (reps.contains(1)) {
            QVERIFY(text.contains(kCustomerName));
            // Today every debt of the test customer is long past due: 1.850,00 + 999,99 - 200,00.
            QCOMPARE(lineWith(text, kCustomerCode),
                     kCustomerCode + u" "_qs + kCustomerName +
                         u" AHMET YILMAZ 2.649,99 B 0,00 0,00 0,00 0,00 2.649,99"_qs);
        }
    }

    // The buckets on a past day (the test customer's 20.03.2024).
    void collectiveOnAPastDay()
    {
        const QByteArray pdf = pdfOf(6, kRepresentative, 0, u"."_qs, oleDate(kDay), oleDate(kDay));
        QCOMPARE(lineWith(textOf(pdf), kCustomerCode),
                 kCustomerCode + u" "_qs + kCustomerName +
                     u" AHMET YILMAZ 1.850,00 B 515,34 1.234,56 100,10 0,00 0,00"_qs);
    }

    // Report 7: orders by the representative who placed them, invoices by theirs, month by month; returns
    // and purchases apart; only what falls between the two days.
    void salesByMonthAndRepresentative()
    {
        const QByteArray pdf = pdfOf(7, kManager, kCustomer, u"AHMET YILMAZ"_qs, oleDate(QDate(2024, 1, 1)),
                                     oleDate(QDate(2024, 3, 31)));
        QVERIFY(!pdf.isEmpty());
        const QString text = textOf(pdf);
        QVERIFY(text.contains(u"Cari Alış Satış Tablosu (Satıcılı)"_qs));
        QVERIFY(squeezed(text).contains(u"Tarih aralığı: 01.01.2024 – 31.03.2024"_qs));
        QVERIFY(text.contains(kCustomerName));
        const QStringList expected = {
            // Ay, Satış Temsilcisi, Sipariş Adedi, Sipariş Tutarı, Satış, İade, Alış, Net Satış
            u"Ocak 2024 AHMET YILMAZ 0 0,00 100,10 0,00 0,00 100,10"_qs,
            u"Şubat 2024 AYŞE ÇELİK 0 0,00 1.234,56 34,56 0,00 1.200,00"_qs,
            u"Mart 2024 - 0 0,00 0,00 0,00 200,00 0,00"_qs,
            u"Mart 2024 AHMET YILMAZ 1 1.234,56 500,00 0,00 0,00 500,00"_qs,
            u"Toplam 1 1.234,56 1.834,66 34,56 200,00 1.800,10"_qs,
        };
        QStringList got;
        for (const QString& line : text.split(u'\n'))
            if (line.contains(u"2024 "_qs) || line.trimmed().startsWith(u"Toplam"_qs))
                got.append(squeezed(line));
        got.removeIf([](const QString& l) { return l.startsWith(u"Tarih aralığı"_qs); });
        QCOMPARE(got, expected);

        // A shorter period: February only.
        const QString february = textOf(pdfOf(7, kRepresentative, kCustomer, u"."_qs,
                                              oleDate(QDate(2024, 2, 1)), oleDate(QDate(2024, 2, 29))));
        QCOMPARE(lineWith(february, u"Toplam"_qs), u"Toplam 0 0,00 1.234,56 34,56 0,00 1.200,00"_qs);
        QVERIFY(!february.contains(u"Ocak 2024"_qs));
    }

    // A report with nothing to show is a PDF that says so.
    void emptyReports()
    {
        sql(QStringLiteral(
            "INSERT INTO cariler(CARINO, CARIKOD, CARIADI, SATICINO) VALUES (990002, '199.99.002', "
            "'BOŞ HESAP', 1)"));
        const QString summary =
            textOf(pdfOf(6, kRepresentative, 990002, QString(), oleDate(kDay), oleDate(kDay)));
        QVERIFY(squeezed(summary).contains(u"Bakiye 0,00 TL (Kapalı)"_qs));
        QVERIFY(summary.contains(u"Açık sipariş yok."_qs));
        const QString sales =
            textOf(pdfOf(7, kRepresentative, 990002, QString(), oleDate(kDay), oleDate(kDay)));
        QVERIFY(sales.contains(u"Bu tarih aralığında sipariş ya da fatura yok."_qs));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("customer");
        QTest::addColumn<double>("to"); // the second date; the first is the test's day
        const double day = oleDate(kDay);
        const double before = oleDate(kDay.addDays(-30));
        QTest::newRow("section other than the report") << 6 << 7 << kManager << kCustomer << day;
        QTest::newRow("section 0") << 7 << 0 << kManager << kCustomer << day;
        QTest::newRow("report 5") << 5 << 5 << kManager << kCustomer << day;
        QTest::newRow("report 8") << 8 << 8 << kManager << kCustomer << day;
        QTest::newRow("report 0") << 0 << 0 << kManager << 0 << day;
        QTest::newRow("unknown user") << 6 << 6 << 424242 << kCustomer << day;
        QTest::newRow("unknown user, dates reversed") << 7 << 7 << 424242 << kCustomer << before;
        QTest::newRow("user 0") << 6 << 6 << 0 << 0 << day;
        QTest::newRow("inactive user") << 6 << 6 << kInactive << 1002 << day;
        QTest::newRow("representative, another's customer (6)") << 6 << 6 << kRepresentative << 1003 << day;
        QTest::newRow("representative, another's customer (7)") << 7 << 7 << kRepresentative << 1003 << day;
        QTest::newRow("dealer, another customer") << 6 << 6 << kDealer << kCustomer << day;
        QTest::newRow("dealer, collective") << 6 << 6 << kDealer << 0 << day;
        QTest::newRow("type 4 dealer, collective") << 6 << 6 << kType4Dealer << 0 << day;
        QTest::newRow("type 4 dealer, another customer (7)") << 7 << 7 << kType4Dealer << 1001 << day;
        QTest::newRow("report 7 without a customer") << 7 << 7 << kManager << 0 << day;
        QTest::newRow("negative customer") << 6 << 6 << kManager << -1 << day;
        QTest::newRow("unknown customer") << 6 << 6 << kManager << 424242 << day;
    }

    // Nothing for a request that may not have it: size 0, no error.
    void refusals()
    {
        QFETCH(int, report);
        QFETCH(int, section);
        QFETCH(int, user);
        QFETCH(int, customer);
        QFETCH(double, to);
        const Fetched f = fetch(report, section, user, customer, u"."_qs, oleDate(kDay), to);
        QCOMPARE(f.size, qint64(0));
        QVERIFY(f.bytes.isEmpty());
    }

    void allowed_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("title");
        QTest::newRow("dealer, own customer (6)") << 6 << kDealer << kDemoDealerCustomer << u"Cari Özeti"_qs;
        QTest::newRow("dealer, own customer (7)")
            << 7 << kDealer << kDemoDealerCustomer << u"Cari Alış Satış Tablosu (Satıcılı)"_qs;
        QTest::newRow("type 4 dealer, own customer") << 6 << kType4Dealer << 1004 << u"Cari Özeti"_qs;
        QTest::newRow("representative, own rep's customer")
            << 7 << kRepresentative << 1002 << u"Cari Alış Satış Tablosu (Satıcılı)"_qs;
        QTest::newRow("manager, any customer") << 6 << kManager << 1005 << u"Cari Özeti"_qs;
        QTest::newRow("manager, collective") << 6 << kManager << 0 << u"Cari Toplu Alacak Vadeleri"_qs;
    }

    // The other side of the refusals: the same kinds of request by those who may.
    void allowed()
    {
        QFETCH(int, report);
        QFETCH(int, user);
        QFETCH(int, customer);
        QFETCH(QString, title);
        const QDate today = QDate::currentDate();
        // Report 6 reads only the first date: the second may be anything.
        const Fetched f = fetch(report, report, user, customer, u"."_qs, oleDate(today.addDays(-400)),
                                report == 6 ? 0.0 : oleDate(today));
        QVERIFY(f.size > 0);
        QCOMPARE(f.bytes.size(), f.size);
        QVERIFY(f.bytes.startsWith("%PDF-"));
        QVERIFY(textOf(f.bytes).contains(title));
    }

    void badDates_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("customer");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("error");
        const QString invalid = u"Rapor tarihi geçersiz"_qs;
        QTest::newRow("end before start")
            << 7 << kCustomer << oleDate(kDay) << oleDate(QDate(2024, 3, 1))
            << u"Raporun bitiş tarihi (01.03.2024) başlangıç tarihinden (20.03.2024) önce olamaz"_qs;
        QTest::newRow("no start") << 7 << kCustomer << 0.0 << oleDate(kDay) << invalid;
        QTest::newRow("no end") << 7 << kCustomer << oleDate(kDay) << -1.0 << invalid;
        QTest::newRow("summary, no day") << 6 << kCustomer << 0.0 << 0.0 << invalid;
        QTest::newRow("collective, beyond 9999") << 6 << 0 << 3e6 << 3e6 << invalid;
    }

    void badDates()
    {
        QFETCH(int, report);
        QFETCH(int, customer);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, error);
        QString got = u"no error"_qs;
        try {
            fetch(report, report, kManager, customer, u"."_qs, from, to);
        } catch (const ServerError& e) {
            got = e.className() + u": "_qs + e.message();
        }
        QCOMPARE(got, u"EVelunError: "_qs + error);
    }

    // A long report goes on over pages: each page has the header, the table's column titles again and
    // "Sayfa i / N" with the right N.
    void manyPages_data()
    {
        QTest::addColumn<int>("report");
        QTest::newRow("collective") << 6;
        QTest::newRow("summary with many open lines") << 66;
    }

    void manyPages()
    {
        QFETCH(int, report);
        QByteArray pdf;
        QString columnTitle;
        if (report == 6) {
            for (int i = 1; i <= 120; ++i) {
                sql(QStringLiteral(
                        "INSERT INTO cariler(CARINO, CARIKOD, CARIADI, SATICINO) VALUES (?, ?, ?, 3)"),
                    {991000 + i, QStringLiteral("300.00.%1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("ÇOK SAYFALI CARİ %1").arg(i)});
                sql(QStringLiteral(
                        "INSERT INTO cari_hareketler(IDNO, CARINO, TARIH, TURADI, BORC, VADETARIHI) "
                        "VALUES (?, ?, '2024-01-05 10:00:00', 'Satış Faturası', ?, '2024-02-05')"),
                    {992000 + i, 991000 + i, 1000.0 + i / 100.0});
            }
            pdf = pdfOf(6, kManager, 0, u"."_qs, oleDate(kDay), oleDate(kDay));
            columnTitle = u"Cari Kodu"_qs;
        } else {
            for (int i = 1; i <= 90; ++i)
                orderLine(993000 + i, 990201, QStringLiteral("AÇIK PARÇA %1").arg(i), {5, 1, 0}, {10, 0, 20},
                          60);
            pdf = pdfOf(6, kManager, kCustomer, u"."_qs, oleDate(kDay), oleDate(kDay));
            columnTitle = u"Stok Kodu"_qs;
        }
        const QStringList pages = pagesOf(pdf);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString page = squeezed(pages[i]);
            QVERIFY2(page.contains(QStringLiteral("Sayfa %1 / %2").arg(i + 1).arg(pages.size())),
                     qPrintable(page));
            QVERIFY(page.contains(u"VELUN Otomotiv"_qs));
            if (i > 0 && i + 1 < pages.size())
                QVERIFY2(page.contains(columnTitle), qPrintable(page));
        }
        const QString all = textOf(pdf);
        if (report == 6) {
            QVERIFY(all.contains(u"ÇOK SAYFALI CARİ 120"_qs));
            QCOMPARE(
                lineWith(all, u"300.00.077"_qs),
                u"300.00.077 ÇOK SAYFALI CARİ 77 MEHMET ÖZTÜRK 1.000,77 B 0,00 0,00 1.000,77 0,00 0,00"_qs);
        } else {
            QVERIFY(all.contains(u"AÇIK PARÇA 90"_qs));
            // 6 (the first line) + 90 × 4 open; 648,00 + 90 × 48,00.
            QVERIFY(lineWith(all, u"Parçalı Hazırlandı"_qs).endsWith(u" 366 4.968,00"_qs));
        }
    }

    // A report longer than the cap stops there and says so.
    void longReportIsCut()
    {
        reports::ReportRequest request;
        request.report = request.section = 6;
        request.userId = kManager;
        request.repName = u"."_qs;
        request.from = request.to = oleDate(kDay);
        reports::ReportLimits limits;
        limits.maxRows = 4;
        const QByteArray pdf =
            reports::buildReport(m_server->database(), request, QDateTime::currentDateTime(), limits);
        const QString text = textOf(pdf);
        QVERIFY2(squeezed(text).contains(u"Liste en çok 4 satır gösterir"_qs), qPrintable(text));
        QVERIFY(squeezed(text).contains(u"· 4 cari"_qs));
    }

    // Several reports at once, each on a worker of its own: every one whole and the same.
    void reportsAtOnce()
    {
        const double day = oleDate(kDay);
        const QString expected = textOf(pdfOf(6, kManager, 0, u"."_qs, day, day));
        QVERIFY(expected.contains(kCustomerName));
        const auto withoutTime = [](QString text) {
            return text.remove(QRegularExpression(u"Yazdırma: [0-9.:]+ [0-9:]+"_qs));
        };
        QList<QString> results(4);
        QList<QThread*> threads;
        for (qsizetype i = 0; i < results.size(); ++i) {
            threads.append(QThread::create([&, i] {
                ServerConnection c;
                c.Params.setValue(connparam::HostName, m_server->host());
                c.Params.setValue(connparam::Port, QString::number(m_server->port()));
                if (!ConnectWithRetry(c, 0))
                    return;
                TServerMethods1Client proxy(c.dbxConnection());
                for (int k = 0; k < 3; ++k) {
                    qint64 size = 0;
                    ByteStream stream = proxy.RaporGetir(k == 1 ? 7 : 6, k == 1 ? 7 : 6, kManager,
                                                         k == 0 ? 0 : kCustomer, u"."_qs, day, day, size);
                    const std::optional<QByteArray> bytes = ReadStreamResult(stream, size);
                    if (!bytes)
                        return;
                    if (k == 0)
                        results[i] = textOf(*bytes);
                }
            }));
            threads.last()->start();
        }
        for (QThread* t : threads) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        for (const QString& r : results)
            QCOMPARE(withoutTime(r), withoutTime(expected));
    }
};

QTEST_GUILESS_MAIN(TestReportsServer)
#include "tst_reports_server.moc"
