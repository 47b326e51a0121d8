// Backorder balances against the real server: the open lines of a customer, cancelling a line's open
// balance, setting it lower, the trace of who changed what, and refusals that change nothing (more than
// is open, not a whole number, a line with nothing open, another customer's line, an unknown line, a
// machine without a user).
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

// Runs the query through exec and returns the first column of its first row, or an invalid
// QVariant when no row comes back; openLines uses it for a COUNT(*).
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Digests every column of every row of the three order tables, each value as UTF-8 text followed
// by '|', with rows taken in order of their first column so equal contents give equal digests; the
// refusal slots compare the hex digest from before and after a call, so any written, changed or
// deleted row, a trace row included, fails them.
QByteArray orderTablesChecksum(QSqlDatabase db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char16_t* table : {u"siparisler", u"siparis_satirlari", u"bakiye_hareketleri"}) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromUtf16(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(QByteArray(q.value(i).toString().toUtf8() + '|'));
    }
    return hash.result().toHex();
}

} // namespace

// All slots share one server started in initTestCase, and rows added by earlier slots stay in its
// database, so checks select rows by their own line number or, in openLines, count every matching
// row.
class TestBalancesServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    std::unique_ptr<TServerMethods1Client> m_proxy;
    TSonucBilgisi m_dealer;
    // Both counters are pre-incremented, so the first order and line numbers used are 990101, and
    // each addLine call takes the next pair.
    int m_nextLine = 990100;
    int m_nextOrder = 990100;

    QSqlDatabase db() { return m_server->database().connection(); }
    // Runs the statement on the server's database and returns the query still before its first
    // row, so readers call next() first.
    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = db();
        return exec(d, text, binds);
    }

    // A line of an order of the customer with these quantities; its number.
    qint64 addLine(int customer, double ordered, double delivered, double cancelled)
    {
        // Each line gets its own order header with status 2, and the header's CARINO decides which
        // customer owns the line, which the refusal for another customer's line relies on.
        const qint64 order = ++m_nextOrder;
        sql(QStringLiteral("INSERT INTO siparisler(IDNO, CARINO, TARIH, DURUM) VALUES (?, ?, ?, 2)"),
            {order, customer, QStringLiteral("2099-02-01 09:00:00")});
        const qint64 line = ++m_nextLine;
        // KALAN is stored as ordered minus delivered minus cancelled, e.g. 10, 3, 1 gives 6 and 5,
        // 5, 0 gives 0; stock 7 and barcode 'B7' are what change and the price calls send, and the
        // unit price 12.5 is the old price managerChangesThePrice expects in its trace.
        sql(QStringLiteral(
                "INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, "
                "TESLIMEDILEN, IPTALEDILEN, KALAN, VERILISTARIHI) VALUES (?, ?, 7, 'B7', 'Parça', ?, 12.5, "
                "?, ?, ?, ?)"),
            {line, order, ordered, delivered, cancelled, ordered - delivered - cancelled,
             QStringLiteral("2099-02-01 09:00:00")});
        return line;
    }

    struct Quantities
    {
        double delivered, cancelled, open;
    };
    Quantities quantitiesOf(qint64 line)
    {
        QSqlQuery q = sql(
            QStringLiteral("SELECT TESLIMEDILEN, IPTALEDILEN, KALAN FROM siparis_satirlari WHERE SIRANO = ?"),
            {line});
        // A missing line yields -1 for all three numbers, a value none of the comparisons in
        // changes expects.
        if (!q.next())
            return {-1, -1, -1};
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
    }

    // Sends the line number as both ends of the range and the balance as both new values, with
    // stock 7 and barcode B7 as addLine stored them; cancel picks BakiyeDuzenle, else
    // BakiyeDegistir. The slots expect 1 on success and a ServerError on refusal.
    qint32 change(const TSonucBilgisi& login, bool cancel, qint64 line, double balance)
    {
        const auto l = static_cast<qint32>(line);
        return cancel ? m_proxy->BakiyeDuzenle(login, 7, l, l, balance, balance, u"B7"_qs)
                      : m_proxy->BakiyeDegistir(login, 7, l, l, balance, balance, u"B7"_qs);
    }

private slots:
    void initTestCase()
    {
        // Every later slot needs the server, connection and proxy this starts on a copy of the
        // demo data.
        QVERIFY(test::startServerAndProxy(m_server, m_connection, m_proxy, test::demoCopy()));
        m_dealer = test::loginRecord(*m_server);
        // Lines are added for kDemoDealerCustomer, so the dealer login must belong to that
        // customer or the change slots would meet the other-customer refusal.
        QCOMPARE(m_dealer.CARINO(), kDemoDealerCustomer);
    }

    void cleanupTestCase()
    {
        // Torn down proxy first, then connection, then server, the reverse of the order they
        // depend on each other.
        m_proxy.reset();
        m_connection.reset();
        m_server.reset();
    }

    // Only lines with something open, each with the numbers the change commands send back.
    void openLines()
    {
        // 10 - 4 - 1 leaves 5 open, while the second line, 5 - 5 - 0, leaves nothing and must not
        // be listed.
        const qint64 open = addLine(kDemoDealerCustomer, 10, 4, 1);
        const qint64 closed = addLine(kDemoDealerCustomer, 5, 5, 0);
        TableReader reader = m_proxy->BakiyelerVer(kDemoDealerCustomer);
        QStringList columns;
        for (int i = 0; i < reader.columnCount(); ++i)
            columns.append(reader.columnName(i));
        for (const char16_t* c :
             {u"SIRANO", u"STOKHAR_NO", u"IDNO", u"STOK_STOKNO", u"MIKTAR", u"KALAN", u"TESLIMEDILEN",
              u"ELDEKI", u"BIRIMFIYAT", u"INDIRIMORANI1", u"BARKOD", u"ACIKLAMA", u"FINISHKOD", u"MARKA",
              u"MODEL", u"TUTAR", u"INDIRIMTUTAR", u"DURUM", u"ILKFIYAT"})
            QVERIFY2(columns.contains(QString::fromUtf16(c)), qPrintable(QString::fromUtf16(c)));
        // Indexes are looked up by name, so the checks hold whatever order the columns come in;
        // STOKHAR_NO carries the line number that addLine returned.
        const int kalan = static_cast<int>(columns.indexOf(u"KALAN"_qs));
        const int line = static_cast<int>(columns.indexOf(u"STOKHAR_NO"_qs));
        int rows = 0;
        bool sawOpen = false;
        while (reader.next()) {
            ++rows;
            QVERIFY(reader.value(kalan).toDouble() > 0);
            QVERIFY(reader.value(line).toLongLong() != closed);
            if (reader.value(line).toLongLong() == open) {
                sawOpen = true;
                QCOMPARE(reader.value(kalan).toDouble(), 5.0);
            }
        }
        QVERIFY(sawOpen);
        // The count covers every line of the customer with KALAN above 0, those from other slots
        // included, so the reply must list all open lines, not just the two added here.
        QCOMPARE(rows,
                 scalar(db(),
                        QStringLiteral(
                            "SELECT COUNT(*) FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO "
                            "WHERE o.CARINO = ? AND l.KALAN > 0"),
                        {kDemoDealerCustomer})
                     .toInt());
    }

    // From 6 open: cancelling takes all 6, so cancelled goes 1 to 7; setting 2 cancels 6 - 2 = 4
    // more, giving 5; setting 1 gives 6; setting 6 changes no quantity yet is still accepted and
    // traced.
    void changes_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("openAfter");
        QTest::addColumn<double>("cancelledAfter");
        // The line: 10 ordered, 3 delivered, 1 cancelled, 6 open.
        QTest::newRow("cancel the open balance") << true << 6.0 << 0.0 << 7.0;
        QTest::newRow("set it lower") << false << 2.0 << 2.0 << 5.0;
        QTest::newRow("set it to 1") << false << 1.0 << 1.0 << 6.0;
        QTest::newRow("set it to what is open") << false << 6.0 << 6.0 << 1.0;
    }

    void changes()
    {
        QFETCH(bool, cancel);
        QFETCH(double, balance);
        QFETCH(double, openAfter);
        QFETCH(double, cancelledAfter);
        const qint64 line = addLine(kDemoDealerCustomer, 10, 3, 1);
        QCOMPARE(change(m_dealer, cancel, line, balance), 1);
        const Quantities q = quantitiesOf(line);
        QCOMPARE(q.open, openAfter);
        QCOMPARE(q.cancelled, cancelledAfter);
        // Delivered stays at 3 in every row; only open and cancelled move.
        QCOMPARE(q.delivered, 3.0);
        // Each row uses a fresh line, so the trace must hold exactly one row for it: the
        // operation, old open 6, new open, the changing user's Sirano and a non-empty time.
        QSqlQuery trace = sql(
            QStringLiteral("SELECT ISLEM, ESKIKALAN, YENIKALAN, DEGISTIREN, TARIH FROM bakiye_hareketleri "
                           "WHERE SATIRNO = ?"),
            {line});
        QVERIFY(trace.next());
        QCOMPARE(trace.value(0).toString(), cancel ? u"SIL"_qs : u"DEGISTIR"_qs);
        QCOMPARE(trace.value(1).toDouble(), 6.0);
        QCOMPARE(trace.value(2).toDouble(), openAfter);
        QCOMPARE(trace.value(3).toInt(), m_dealer.Sirano());
        QVERIFY(!trace.value(4).toString().isEmpty());
        QVERIFY(!trace.next());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("customer");       // of the line's order
        QTest::addColumn<QList<double>>("line"); // ordered, delivered, cancelled; empty: no such line
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("error");
        const QString dealer = u"TEST-MACHINE-0001"_qs;
        // Its bounds 1 and 6 fit the line of 10 ordered, 3 delivered, 1 cancelled, which is why
        // all four rows that expect it use that line.
        const QString more = u"Yeni bakiye 1 ile 6 arasında bir tam sayı olmalı"_qs;
        // The %1 is filled with the line's number in refusals before comparing.
        const QString nothingOpen =
            u"Bu satırın açık bakiyesi yok; tamamı teslim edilmiş ya da iptal edilmiş (satır %1)"_qs;
        QTest::newRow("more than is open")
            << false << kDemoDealerCustomer << QList<double>{10, 3, 1} << 7.0 << dealer << more;
        QTest::newRow("zero") << false << kDemoDealerCustomer << QList<double>{10, 3, 1} << 0.0 << dealer
                              << more;
        QTest::newRow("not whole") << false << kDemoDealerCustomer << QList<double>{10, 3, 1} << 2.5 << dealer
                                   << more;
        QTest::newRow("negative") << false << kDemoDealerCustomer << QList<double>{10, 3, 1} << -1.0 << dealer
                                  << more;
        QTest::newRow("change a delivered line")
            << false << kDemoDealerCustomer << QList<double>{4, 4, 0} << 1.0 << dealer << nothingOpen;
        QTest::newRow("cancel a delivered line")
            << true << kDemoDealerCustomer << QList<double>{4, 4, 0} << 0.0 << dealer << nothingOpen;
        QTest::newRow("cancel a cancelled line")
            << true << kDemoDealerCustomer << QList<double>{4, 1, 3} << 0.0 << dealer << nothingOpen;
        // Customer 1002 owns this order, while the login stays the dealer's.
        QTest::newRow("another customer's line") << true << 1002 << QList<double>{10, 0, 0} << 0.0 << dealer
                                                 << u"Bu cari için işlem yetkiniz yok"_qs;
        // The empty list makes refusals insert nothing and send 424242, the number the message
        // names.
        QTest::newRow("unknown line") << true << kDemoDealerCustomer << QList<double>{} << 0.0 << dealer
                                      << u"Bakiye satırı bulunamadı (satır 424242)"_qs;
        // Only the machine id differs from the dealer login.
        QTest::newRow("a machine without a user")
            << true << kDemoDealerCustomer << QList<double>{10, 0, 0} << 0.0 << u"UNKNOWN-PC"_qs
            << u"Bu bilgisayar için geçerli bir kullanıcı yok"_qs;
    }

    void refusals()
    {
        QFETCH(bool, cancel);
        QFETCH(int, customer);
        QFETCH(QList<double>, line);
        QFETCH(double, balance);
        QFETCH(QString, machine);
        QFETCH(QString, error);
        // Without quantities no row is inserted and the fixed number 424242 is sent.
        const qint64 number = line.isEmpty() ? 424242 : addLine(customer, line[0], line[1], line[2]);
        TSonucBilgisi login = m_dealer;
        login.setBILGISAYARID(machine);
        // Taken after addLine, so the new line is in both digests and only what the refused call
        // does can tell them apart.
        const QByteArray before = orderTablesChecksum(db());
        // A call that succeeds leaves this text, which no expected message equals, so it fails the
        // comparison.
        QString got = u"no error"_qs;
        try {
            change(login, cancel, number, balance);
        } catch (const ServerError& e) {
            got = e.message();
        }
        // Only the messages with %1 take the line number, e.g. the delivered and cancelled lines.
        QCOMPARE(got, error.contains(u"%1") ? error.arg(number) : error);
        QCOMPARE(orderTablesChecksum(db()), before);
    }

    // A sales manager's new price and discount: the line's amounts follow (200 less 10 % is 180, with
    // 20 % tax 216 a piece), the balance stays, the change is traced.
    void managerChangesThePrice()
    {
        const qint64 line = addLine(kDemoDealerCustomer, 10, 3, 1);
        // Login from the demo manager machine; its Sirano must land in the trace.
        const TSonucBilgisi manager = test::loginRecord(*m_server, kDemoManagerMachine);
        const auto l = static_cast<qint32>(line);
        // Passes 0 where change passes stock 7, the line as both range ends, 10 twice, new unit
        // price 200 and discount 10; 1 means accepted.
        QCOMPARE(m_proxy->BakiyeFiyatDegistir(manager, 0, l, l, 10, 10, u"B7"_qs, 200, 10), 1);
        QSqlQuery q = sql(
            QStringLiteral("SELECT BIRIMFIYAT, INDIRIMORANI1, TUTAR, INDIRIMTUTAR, NETBIRIMFIYAT, NETTUTAR, "
                           "VERGITUTARI, KDVLITUTAR, KALAN FROM siparis_satirlari WHERE SIRANO = ?"),
            {line});
        QVERIFY(q.next());
        // The order: 200 and 10 as sent, amount 10 × 200 = 2000 over the ordered quantity,
        // discount 10 % of 2000 = 200, net unit 180, net amount 1800, tax 20 % = 360, with tax
        // 2160, and KALAN still 6.
        const QList<double> expected = {200, 10, 2000, 200, 180, 1800, 360, 2160, 6};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i).toDouble(), expected[i]);
        QSqlQuery trace =
            sql(QStringLiteral("SELECT ISLEM, ESKIFIYAT, YENIFIYAT, ESKIIND, YENIIND, DEGISTIREN FROM "
                               "bakiye_hareketleri WHERE SATIRNO = ?"),
                {line});
        // The FIYAT row holds old price 12.5 from addLine, new price 200, old discount 0 (addLine
        // sets no INDIRIMORANI1) and new discount 10.
        QVERIFY(trace.next());
        QCOMPARE(trace.value(0).toString(), u"FIYAT"_qs);
        QCOMPARE(trace.value(1).toDouble(), 12.5);
        QCOMPARE(trace.value(2).toDouble(), 200.0);
        QCOMPARE(trace.value(3).toDouble(), 0.0);
        QCOMPARE(trace.value(4).toDouble(), 10.0);
        QCOMPARE(trace.value(5).toInt(), manager.Sirano());
    }

    void priceRefusals_data()
    {
        QTest::addColumn<QString>("machine");
        // A nonzero value overwrites the login record's customer type before the call.
        QTest::addColumn<int>("claimedType"); // what the record says; 0: as the login gave it
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("error");
        const QString noRight = u"Fiyat değiştirme yetkiniz yok"_qs;
        QTest::newRow("a dealer") << u"TEST-MACHINE-0001"_qs << 0 << 200.0 << 10.0 << noRight;
        // The refusal is expected even when the record sent claims type 2.
        QTest::newRow("a dealer whose record claims type 2")
            << u"TEST-MACHINE-0001"_qs << 2 << 200.0 << 10.0 << noRight;
        QTest::newRow("a representative of type 1") << kDemoRepMachine << 0 << 200.0 << 10.0 << noRight;
        QTest::newRow("discount above 100")
            << kDemoManagerMachine << 0 << 200.0 << 101.0 << u"İndirim oranı 0 ile 100 arasında olmalı"_qs;
        QTest::newRow("negative discount")
            << kDemoManagerMachine << 0 << 200.0 << -1.0 << u"İndirim oranı 0 ile 100 arasında olmalı"_qs;
        QTest::newRow("negative price") << kDemoManagerMachine << 0 << -1.0 << 0.0 << u"Fiyat geçersiz"_qs;
    }

    void priceRefusals()
    {
        QFETCH(QString, machine);
        QFETCH(int, claimedType);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(QString, error);
        const qint64 line = addLine(kDemoDealerCustomer, 10, 3, 1);
        // Each row logs in from its own machine, so rights come from that machine's user.
        TSonucBilgisi login = test::loginRecord(*m_server, machine);
        if (claimedType != 0)
            login.setMusteriTipi(claimedType);
        // Every login is set to the line's customer, so only the price right or the price and
        // discount values can cause the refusal.
        login.setCARINO(kDemoDealerCustomer);
        // As in refusals, the digest after the refused call must equal this one.
        const QByteArray before = orderTablesChecksum(db());
        QString got = u"no error"_qs;
        try {
            const auto l = static_cast<qint32>(line);
            m_proxy->BakiyeFiyatDegistir(login, 0, l, l, 10, 10, u"B7"_qs, price, discount);
        } catch (const ServerError& e) {
            got = e.message();
        }
        // Compared whole: these messages take no line number.
        QCOMPARE(got, error);
        QCOMPARE(orderTablesChecksum(db()), before);
    }
};

// Creates a non-GUI application and runs each private slot, data-driven ones once per row.
QTEST_GUILESS_MAIN(TestBalancesServer)
#include "tst_balances_server.moc"
