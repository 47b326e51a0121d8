// Previous orders against the real server: the orders list of a customer (newest first, its columns,
// the sums of its lines, its state names), the lines of one order with delivered and open quantities,
// the footer's eight texts, every order line of a customer or of one item, and the refusal of an
// order that is not the customer's.
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/adminrun.h"
#include "tests/support/replytable.h"
#include "tests/support/testserver.h"

#include <QSqlQuery>
#include <QTest>
#include <cmath>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

using Line = test::ReplyRow;
using Table = test::ReplyTable;
using test::scalar;
using test::serverErrorOf;
using test::tableOf;

} // namespace

// The cases run in the order they are declared and share one server started in initTestCase.
// deliveryShowsInTheLines changes the order inserted there and then puts it back, because footer
// and the cases after it expect the order as it was first written.
class TestOrdersServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    qint64 m_order = 0; // an order of the demo dealer with known lines
    // These are the SIRANO keys of the two inserted lines. The detail reply returns them in this
    // order, so rows[0] and rows[1] line up with them.
    QList<qint64> m_lines;

    // This connection goes straight to the server's database, outside the proxy. The cases use it
    // to work out expected values from the tables themselves.
    QSqlDatabase db() { return m_server->database().connection(); }
    // Runs one statement with positional binds. Most callers ignore the returned query and only
    // care about its side effect on the data.
    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = db();
        return exec(d, text, binds);
    }

private slots:
    void initTestCase()
    {
        // The server runs on a copy of the demo data, so the inserts below never touch the demo
        // source. If this QVERIFY fails, QTest runs none of the other cases.
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy()));

        // The newest order of the demo dealer: 100.00 gross less 10.00 discount on its first line, and a
        // second line of 4 of which 1 is delivered and 1 cancelled.
        m_order = 990001;
        // The 2099 date puts this order after every demo order, so it comes first in every
        // newest-first list. DURUM 2 is the state later read back as "Onaylandı". The giver,
        // delivery, cargo and cargo firm ids are all 1, and footer checks them against the rows
        // with SIRANO = 1.
        sql(QStringLiteral("INSERT INTO siparisler(IDNO, CARINO, TARIH, VERENIDNO, TESLIMID, KARGOID, "
                           "KARGOFIRMAID, DURUM, "
                           "VERENINNOTU, ALANNOTU, SATICINOTU) VALUES (?, ?, ?, 1, 1, 1, 1, 2, ?, ?, ?)"),
            {m_order, kDemoDealerCustomer, QStringLiteral("2099-01-02 10:30:00"),
             QStringLiteral("Acil lütfen"), QStringLiteral("Yarın çıkar"), QStringLiteral("Özel fiyat")});
        // KDV is fixed at 20 for both lines. Line one: 10 × 10.0 = 100 gross, a 10% discount of
        // 10, net 90, tax 18, 108 with tax. Line two: 4 × 2.5 = 10 with no discount, tax 2, 12
        // with tax; 1 delivered and 1 cancelled leaves 4 − 1 − 1 = 2 open.
        const QString insertLine = QStringLiteral(
            "INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, "
            "INDIRIMORANI1, KDV, "
            "TUTAR, INDIRIMTUTAR, NETBIRIMFIYAT, NETTUTAR, VERGITUTARI, KDVLITUTAR, TESLIMEDILEN, "
            "IPTALEDILEN, KALAN, "
            "VERILISTARIHI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 20, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Nothing of the first line is delivered or cancelled yet, so all 10 are open.
        sql(insertLine,
            {990001, m_order, 3, QStringLiteral("B3"), QStringLiteral("Fren Balatası"), 10.0, 10.0, 10.0,
             100.0, 10.0, 9.0, 90.0, 18.0, 108.0, 0.0, 0.0, 10.0, QStringLiteral("2099-01-02 10:29:00")});
        sql(insertLine,
            {990002, m_order, 5, QStringLiteral("B5"), QStringLiteral("Yağ Filtresi"), 4.0, 2.5, 0.0, 10.0,
             0.0, 2.5, 10.0, 2.0, 12.0, 1.0, 1.0, 2.0, QStringLiteral("2099-01-02 10:29:30")});
        m_lines = {990001, 990002};
    }

    void cleanupTestCase()
    {
        // The objects are released in the reverse of the order startServerAndProxy fills them:
        // proxy, then connection, then server.
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    void ordersList()
    {
        // tableOf turns the proxy's reply into a column list and rows that can be read by column
        // name.
        const Table t = tableOf(m_proxy->OncekiSiparisler2(kDemoDealerCustomer));
        // The whole column list is compared, order included.
        QCOMPARE(t.columns,
                 (QStringList{u"CARINO"_qs, u"IDNO"_qs, u"TARIH"_qs, u"KUR"_qs, u"KURTL"_qs, u"VERENIDNO"_qs,
                              u"KARGO"_qs, u"TESLIM"_qs, u"VEREN"_qs, u"CARIKOD"_qs, u"CARIADI"_qs,
                              u"VERGI"_qs, u"NETTUTAR"_qs, u"TUTAR"_qs, u"DURUM"_qs, u"KARGOADI"_qs,
                              u"VERENINNOTU"_qs, u"ALANNOTU"_qs, u"SATICINOTU"_qs}));
        // The expected row count is counted straight from the table, so orders the demo data
        // already holds are included.
        const int orders = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE CARINO = ?"),
                                  {kDemoDealerCustomer})
                               .toInt();
        QCOMPARE(t.rows.size(), orders);
        // With at least three rows, the newest-first loop below compares more than one pair of
        // neighbours.
        QVERIFY(orders > 2);
        // Newest first; the new order is the newest.
        for (qsizetype i = 1; i < t.rows.size(); ++i)
            QVERIFY(t.rows[i - 1].value(u"TARIH"_qs).toDateTime() >=
                    t.rows[i].value(u"TARIH"_qs).toDateTime());
        const Line& first = t.rows.first();
        QCOMPARE(first.value(u"IDNO"_qs).toLongLong(), m_order);
        QCOMPARE(first.value(u"CARINO"_qs).toInt(), kDemoDealerCustomer);
        // The list sums the order's lines. VERGI 20 = 18 + 2, NETTUTAR 100 = 90 + 10, and TUTAR
        // 120 = 108 + 12, so TUTAR includes the tax.
        QCOMPARE(first.value(u"VERGI"_qs).toDouble(), 20.0);
        QCOMPARE(first.value(u"NETTUTAR"_qs).toDouble(), 100.0);
        QCOMPARE(first.value(u"TUTAR"_qs).toDouble(), 120.0);
        // The stored DURUM 2 comes back as the state's name, not its number.
        QCOMPARE(first.value(u"DURUM"_qs).toString(), u"Onaylandı"_qs);
        QCOMPARE(first.value(u"VERENINNOTU"_qs).toString(), u"Acil lütfen"_qs);
        QCOMPARE(first.value(u"ALANNOTU"_qs).toString(), u"Yarın çıkar"_qs);
        QCOMPARE(first.value(u"SATICINOTU"_qs).toString(), u"Özel fiyat"_qs);
        // These columns are names looked up from the ids written as 1. They must not be empty, so
        // each lookup found its row.
        for (const char16_t* c : {u"KARGO", u"TESLIM", u"VEREN", u"KARGOADI", u"CARIADI"})
            QVERIFY2(!first.value(QString::fromUtf16(c)).toString().isEmpty(),
                     qPrintable(QString::fromUtf16(c)));
        // Every state name the demo dealer's orders are in, and no other customer's order.
        QSet<QString> states;
        for (const Line& r : t.rows) {
            states.insert(r.value(u"DURUM"_qs).toString());
            QCOMPARE(r.value(u"CARINO"_qs).toInt(), kDemoDealerCustomer);
        }
        // The dealer's orders must show six different state names. On failure the message lists
        // the names that were found.
        QVERIFY2(states.size() == 6, qPrintable(QStringList(states.values()).join(u',')));
        // A customer without orders: no rows, the same columns.
        const Table none = tableOf(m_proxy->OncekiSiparisler2(424242));
        QCOMPARE(none.rows.size(), 0);
        QCOMPARE(none.columns, t.columns);
    }

    void orderLines()
    {
        // The method takes a qint32 order number, so m_order is narrowed here; 990001 fits in that
        // range.
        const Table t = tableOf(m_proxy->SiparisAyrintisi(kDemoDealerCustomer, static_cast<qint32>(m_order)));
        // Only the presence of each column is checked here, so extra columns or a different order
        // still pass.
        for (const char16_t* c :
             {u"VERILISTARIHI", u"BARKOD",      u"FINISHKOD", u"OEMNO",         u"STOKADI",
              u"MIKTAR",        u"BIRIMFIYAT",  u"TUTAR",     u"INDIRIMORANI1", u"NETBIRIMFIYAT",
              u"KDV",           u"VERGITUTARI", u"NETTUTAR",  u"VEREN",         u"TESLIMEDILEN",
              u"KALAN",         u"SIPARISNO",   u"TARIH",     u"KUR",           u"SAAT",
              u"ACIKLAMA",      u"OEM1",        u"OEM2",      u"OEM3",          u"OEM4",
              u"DIGERADI",      u"DPKOD",       u"MARKA",     u"MODEL",         u"ANAGRUP",
              u"OZELKOD",       u"PKOD",        u"SIRANO",    u"CARINO",        u"AKTAR",
              u"STOKNO",        u"TESLIM",      u"KARGO",     u"INDIRIMORANI2", u"INDIRIMORANI3",
              u"INDIRIMTUTAR",  u"KURTL",       u"VERENIDNO", u"TESLIMID",      u"KARGOID",
              u"IDNO",          u"VERENSIRANO", u"CARIKOD",   u"CARIADI",       u"STOK_STOKNO",
              u"URETICIKODU"})
            QVERIFY2(t.columns.contains(QString::fromUtf16(c)), qPrintable(QString::fromUtf16(c)));
        QCOMPARE(t.rows.size(), 2);
        const Line& a = t.rows[0];
        const Line& b = t.rows[1];
        QCOMPARE(a.value(u"SIRANO"_qs).toLongLong(), m_lines[0]);
        QCOMPARE(a.value(u"IDNO"_qs).toLongLong(), m_order);
        QCOMPARE(a.value(u"TUTAR"_qs).toDouble(), 100.0);
        QCOMPARE(a.value(u"INDIRIMTUTAR"_qs).toDouble(), 10.0);
        QCOMPARE(a.value(u"STOKADI"_qs).toString(), u"Fren Balatası"_qs);
        // STOK_STOKNO carries the line's STOKNO, which is 3 for the first line.
        QCOMPARE(a.value(u"STOK_STOKNO"_qs).toInt(), 3);
        // SAAT is the hour and minute of VERILISTARIHI: 10:29:00 becomes "10:29".
        QCOMPARE(a.value(u"SAAT"_qs).toString(), u"10:29"_qs);
        QCOMPARE(b.value(u"MIKTAR"_qs).toDouble(), 4.0);
        QCOMPARE(b.value(u"TESLIMEDILEN"_qs).toDouble(), 1.0);
        // KALAN comes back as it was stored: 4 − 1 delivered − 1 cancelled = 2.
        QCOMPARE(b.value(u"KALAN"_qs).toDouble(), 2.0);
        // TESLIM is the name that teslim_secenekleri holds for the order's TESLIMID, which is 1.
        QCOMPARE(
            b.value(u"TESLIM"_qs).toString(),
            scalar(db(), QStringLiteral("SELECT ADI FROM teslim_secenekleri WHERE SIRANO = 1")).toString());
    }

    // A delivery the staff record shows in the lines at once.
    void deliveryShowsInTheLines()
    {
        // The admin command runs as its own process on the server's database file and records 4
        // delivered on the first line.
        const test::AdminRun r = test::runAdminCommand(
            {u"order"_qs, u"deliver"_qs, u"--db"_qs, m_server->databasePath(), u"--order"_qs,
             QString::number(m_order), u"--line"_qs, QString::number(m_lines[0]), u"--quantity"_qs, u"4"_qs});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const Table t = tableOf(m_proxy->SiparisAyrintisi(kDemoDealerCustomer, static_cast<qint32>(m_order)));
        QCOMPARE(t.rows[0].value(u"TESLIMEDILEN"_qs).toDouble(), 4.0);
        // 10 ordered − 4 delivered − 0 cancelled = 6 still open.
        QCOMPARE(t.rows[0].value(u"KALAN"_qs).toDouble(), 6.0);
        const Table list = tableOf(m_proxy->OncekiSiparisler2(kDemoDealerCustomer));
        // A partial delivery on one line moves the whole order to this state name in the list.
        QCOMPARE(list.rows.first().value(u"DURUM"_qs).toString(), u"Parçalı Hazırlandı"_qs);
        // Put back for the cases after this one.
        sql(QStringLiteral("UPDATE siparis_satirlari SET TESLIMEDILEN = 0, KALAN = 10 WHERE SIRANO = ?"),
            {m_lines[0]});
        // This update and the one above it restore DURUM 2 and the first line's quantities.
        // Without them, footer would see "Parçalı Hazırlandı" instead of "Onaylandı".
        sql(QStringLiteral("UPDATE siparisler SET DURUM = 2 WHERE IDNO = ?"), {m_order});
    }

    void footer()
    {
        // The call passes customer 0 and the footer still comes back for this order.
        const std::optional<TSiparisDipAyrinti> f =
            m_proxy->SiparisAytintisiDip(0, static_cast<qint32>(m_order));
        // An empty optional means no footer was returned. QVERIFY stops the case before the
        // dereferences below.
        QVERIFY(f);
        QCOMPARE(f->Durumu(), u"Onaylandı"_qs);
        QCOMPARE(
            f->TeslimCinsi(),
            scalar(db(), QStringLiteral("SELECT ADI FROM teslim_secenekleri WHERE SIRANO = 1")).toString());
        QCOMPARE(f->KargoCinsi(),
                 scalar(db(), QStringLiteral("SELECT ADI FROM kargo_turleri WHERE SIRANO = 1")).toString());
        QCOMPARE(f->Kargo(),
                 scalar(db(), QStringLiteral("SELECT ADI FROM kargo_firmalari WHERE SIRANO = 1")).toString());
        QCOMPARE(f->Veren(),
                 scalar(db(), QStringLiteral("SELECT ADI FROM kullanicilar WHERE SIRANO = 1")).toString());
        // This rules out every lookup and its expected value being empty together, which would let
        // the comparisons above pass with nothing found.
        QVERIFY(!f->TeslimCinsi().isEmpty() && !f->KargoCinsi().isEmpty() && !f->Kargo().isEmpty() &&
                !f->Veren().isEmpty());
        // The three notes come back as follows: VERENINNOTU as SizinMesaj, ALANNOTU as BizimMesaj
        // and SATICINOTU as SaticiNotu.
        QCOMPARE(f->SizinMesaj(), u"Acil lütfen"_qs);
        QCOMPARE(f->BizimMesaj(), u"Yarın çıkar"_qs);
        QCOMPARE(f->SaticiNotu(), u"Özel fiyat"_qs);
    }

    void allLines()
    {
        // A second argument of 0 returns the lines of every item. Further down, 5 returns only the
        // lines of stock number 5.
        const Table all = tableOf(m_proxy->TumSiparislerVer(kDemoDealerCustomer, 0));
        // Unlike the orders list, this reply has no CARINO column.
        QVERIFY(!all.columns.contains(u"CARINO"_qs));
        for (const char16_t* c : {u"STOKHAR_NO", u"ELDEKI", u"DURUM", u"ALINANSIPARIS", u"VERILENSIPARIS",
                                  u"ILKFIYAT", u"IDNO", u"KALAN", u"TESLIMEDILEN", u"STOK_STOKNO"})
            QVERIFY2(all.columns.contains(QString::fromUtf16(c)), qPrintable(QString::fromUtf16(c)));
        // The expected count is every line of every order of the dealer, and it includes the two
        // inserted lines.
        const int lines =
            scalar(db(),
                   QStringLiteral(
                       "SELECT COUNT(*) FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO "
                       "WHERE o.CARINO = ?"),
                   {kDemoDealerCustomer})
                .toInt();
        QCOMPARE(all.rows.size(), lines);
        // The lines come newest order first, so the first row belongs to the 2099 order.
        QCOMPARE(all.rows.first().value(u"IDNO"_qs).toLongLong(), m_order); // newest order first
        for (const Line& r : all.rows) {
            const int state = r.value(u"DURUM"_qs).toInt();
            // Here DURUM is a number, not a name, and only the six values 0 to 5 occur.
            QVERIFY(state >= 0 && state <= 5);
        }

        // Stock number 5 is the second inserted line's item, so at least one row is certain.
        const Table one = tableOf(m_proxy->TumSiparislerVer(kDemoDealerCustomer, 5));
        const int ofItem =
            scalar(db(),
                   QStringLiteral(
                       "SELECT COUNT(*) FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO "
                       "WHERE o.CARINO = ? AND l.STOKNO = 5"),
                   {kDemoDealerCustomer})
                .toInt();
        QCOMPARE(one.rows.size(), ofItem);
        QVERIFY(ofItem >= 1);
        for (const Line& r : one.rows)
            QCOMPARE(r.value(u"STOK_STOKNO"_qs).toInt(), 5);
        // The item filter narrows the rows and leaves the columns unchanged.
        QCOMPARE(one.columns, all.columns);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("customer");
        QTest::addColumn<qint64>("order");
        QTest::addColumn<bool>("footer");
        QTest::newRow("unknown order") << kDemoDealerCustomer << qint64(424242) << false;
        // Order 990001 exists but belongs to kDemoDealerCustomer. Customer 1002 gets the same
        // not-found message as for an unknown order.
        QTest::newRow("another customer's order") << 1002 << qint64(990001) << false;
        // The footer is also asked with customer 0 here, the same as in the footer case where it
        // succeeds.
        QTest::newRow("footer of an unknown order") << 0 << qint64(424242) << true;
    }

    void refusals()
    {
        QFETCH(int, customer);
        QFETCH(qint64, order);
        QFETCH(bool, footer);
        // serverErrorOf runs the call and returns the server's error text. The calls' results are
        // thrown away.
        const QString error = serverErrorOf([&] {
            if (footer)
                m_proxy->SiparisAytintisiDip(customer, static_cast<qint32>(order));
            else
                m_proxy->SiparisAyrintisi(customer, static_cast<qint32>(order));
        });
        // The message carries the requested order number, and 424242 and 990001 each appear in
        // their own row.
        QCOMPARE(error, QStringLiteral("Sipariş bulunamadı (sipariş no %1)").arg(order));
    }
};

QTEST_GUILESS_MAIN(TestOrdersServer)
#include "tst_orders_server.moc"
