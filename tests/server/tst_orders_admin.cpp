// The distributor's staff running orders from the admin command line, on the store the server serves:
// moving an order through its states (forward only, by number or name), recording deliveries of a line
// (whole or part) or of every open line, the open balance that follows (ordered - delivered - cancelled),
// the state a delivery leaves, the trace of who changed what, and refusals that change nothing.
#include "server/demo/demodata.h"
#include "server/store/sqlstore.h"
#include "tests/support/adminrun.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using namespace velun;
using namespace velun::appserver;

namespace {

// Quantities a test line starts with; addOrder derives the stored open balance from them, so a
// spec of {10, 2, 3} is written with KALAN 5.
struct LineSpec
{
    double ordered = 0;
    double delivered = 0;
    double cancelled = 0;
};

// Quantities read back from a stored line, with open taken from the stored KALAN column rather
// than computed, so tests can check that the stored balance still matches ordered - delivered -
// cancelled.
struct LineNow
{
    double ordered = 0, delivered = 0, cancelled = 0, open = 0;
};

// Puts the exit code and both output streams into one text, so a failed check shows everything the
// command printed.
QString describe(const test::AdminRun& r)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

// Returns the first column of the first row, or a null QVariant when the query yields no row; SUM
// over no matching rows still yields one row, holding NULL, which deliveries handles itself.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// The rows of the order tables, hashed: equal hashes mean nothing changed.
QByteArray orderTablesChecksum(QSqlDatabase db)
{
    // The three order tables are hashed in a fixed order and sorted by their first column, so the
    // same rows always give the same digest.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Every value is followed by '|' so neighbouring values cannot run together: "1","23" and
    // "12","3" hash differently.
    for (const char16_t* table : {u"siparisler", u"siparis_satirlari", u"siparis_hareketleri"}) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromUtf16(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(QByteArray(q.value(i).toString().toUtf8() + '|'));
    }
    return hash.result().toHex();
}

} // namespace

class TestOrdersAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    int m_nextOrder = 990000;
    int m_nextLine = 990000;

    QSqlDatabase db() { return m_server->database().connection(); }
    QSqlQuery sql(const QString& text, const QVariantList& binds = {})
    {
        QSqlDatabase d = db();
        return exec(d, text, binds);
    }

    // Every call is prefixed with "order", the subcommand and --db with the test server's file, so
    // the command works on the same store the checks read.
    test::AdminRun admin(const QString& sub, const QStringList& args)
    {
        return test::runAdminCommand(
            QStringList{QStringLiteral("order"), sub, QStringLiteral("--db"), m_server->databasePath()} +
            args);
    }

    // An order of the demo dealer in the state given, with lines of these quantities; its number, and
    // its line numbers in order.
    qint64 addOrder(int state, const QList<LineSpec>& lines, QList<qint64>* lineNumbers = nullptr)
    {
        const qint64 order = ++m_nextOrder;
        sql(QStringLiteral(
                "INSERT INTO siparisler(IDNO, CARINO, TARIH, VERENIDNO, DURUM) VALUES (?, ?, ?, ?, ?)"),
            {order, kDemoDealerCustomer, QStringLiteral("2025-06-02 10:00:00"), 1, state});
        // Stock numbers go 1, 3, 5…, so the first line always has STOKNO 1 and barcode B1, which
        // listAndShow expects.
        int stock = 1;
        for (const LineSpec& l : lines) {
            const qint64 line = ++m_nextLine;
            // KALAN is written from the spec as ordered - delivered - cancelled, so every line
            // starts with a consistent open balance.
            sql(QStringLiteral(
                    "INSERT INTO siparis_satirlari(SIRANO, IDNO, STOKNO, BARKOD, STOKADI, MIKTAR, "
                    "TESLIMEDILEN, IPTALEDILEN, KALAN, VERILISTARIHI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {line, order, stock, QStringLiteral("B%1").arg(stock), QStringLiteral("Parça %1").arg(stock),
                 l.ordered, l.delivered, l.cancelled, l.ordered - l.delivered - l.cancelled,
                 QStringLiteral("2025-06-02 10:00:00")});
            stock += 2;
            // Line numbers are handed back only when the caller asks, in the same order as the
            // specs.
            if (lineNumbers)
                lineNumbers->append(line);
        }
        return order;
    }

    int stateOf(qint64 order)
    {
        // An order with no row reads as state 0, because a null QVariant converts to 0.
        return scalar(db(), QStringLiteral("SELECT DURUM FROM siparisler WHERE IDNO = ?"), {order}).toInt();
    }

    QList<LineNow> linesOf(qint64 order)
    {
        QList<LineNow> out;
        // Ordering by SIRANO gives the lines in insertion order, since addOrder hands out
        // increasing line numbers.
        QSqlQuery q =
            sql(QStringLiteral("SELECT MIKTAR, TESLIMEDILEN, IPTALEDILEN, KALAN FROM siparis_satirlari "
                               "WHERE IDNO = ? ORDER BY SIRANO"),
                {order});
        while (q.next())
            out.append(LineNow{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                               q.value(3).toDouble()});
        return out;
    }

private slots:
    // One server on a copy of the demo store is shared by every test function, so orders pile up
    // across them; each test builds its own orders through addOrder rather than reusing rows.
    void initTestCase()
    {
        test::TestServerOptions options;
        options.copyOfDemoStore = true;
        m_server = std::make_unique<test::TestServer>(options);
    }

    void cleanupTestCase() { m_server.reset(); }

    // Each row names the starting state, the --state argument, the expected exit code and the
    // state the order must be in afterwards; refused rows expect exit 1 and the starting state.
    void stateMoves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("after");
        QTest::newRow("by name") << 1 << QStringLiteral("Onaylandı") << 0 << 2;
        // A move may jump over states: 1 straight to 6 is accepted.
        QTest::newRow("by number, skipping states") << 1 << QStringLiteral("6") << 0 << 6;
        QTest::newRow("name in lower case") << 2 << QStringLiteral("görüldü") << 0 << 3;
        QTest::newRow("name with blanks") << 3 << QStringLiteral("Parçalı Hazırlandı") << 0 << 4;
        // Moving to state 6 is accepted even though the single line of 10 has nothing delivered.
        QTest::newRow("to shipped with an open balance") << 4 << QStringLiteral("Sevk Edildi") << 0 << 6;
        // Moves backwards or to the current state are refused, as are a name not among the states
        // and the number 7.
        QTest::newRow("backwards") << 5 << QStringLiteral("Onaylandı") << 1 << 5;
        QTest::newRow("the state it is in") << 3 << QStringLiteral("3") << 1 << 3;
        QTest::newRow("unknown name") << 1 << QStringLiteral("Kayboldu") << 1 << 1;
        QTest::newRow("number out of range") << 1 << QStringLiteral("7") << 1 << 1;
    }

    void stateMoves()
    {
        QFETCH(int, from);
        QFETCH(QString, state);
        QFETCH(int, exitCode);
        QFETCH(int, after);
        // Each row gets a fresh order with one undelivered line of 10.
        const qint64 order = addOrder(from, {{10, 0, 0}});
        // Taken before the run so that a refusal can be shown to have written nothing to any of
        // the three tables.
        const QByteArray before = orderTablesChecksum(db());
        const test::AdminRun r =
            admin(QStringLiteral("state"),
                  {QStringLiteral("--order"), QString::number(order), QStringLiteral("--state"), state,
                   QStringLiteral("--by"), QStringLiteral("DEPO AHMET")});
        QVERIFY2(r.code == exitCode, qPrintable(describe(r)));
        QCOMPARE(stateOf(order), after);
        // A refused move must leave every order table byte-for-byte as it was and say why on
        // stderr.
        if (exitCode != 0) {
            QCOMPARE(orderTablesChecksum(db()), before);
            QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(describe(r)));
            return;
        }
        // The printed name is checked against the name stored for the new state, not against the
        // argument, so "görüldü" in lower case must print the name as stored.
        const QString name =
            scalar(db(), QStringLiteral("SELECT DURUMADI FROM siparis_durumlari WHERE DURUMNO = ?"), {after})
                .toString();
        QVERIFY2(r.out.contains(name), qPrintable(describe(r)));
        // Exactly one trace row must exist for the order: a DURUM row with old and new state, the
        // --by name and a non-empty date.
        QSqlQuery trace =
            sql(QStringLiteral("SELECT ISLEM, ESKIDURUM, YENIDURUM, ISLEYEN, TARIH FROM siparis_hareketleri "
                               "WHERE IDNO = ?"),
                {order});
        QVERIFY(trace.next());
        QCOMPARE(trace.value(0).toString(), QStringLiteral("DURUM"));
        QCOMPARE(trace.value(1).toInt(), from);
        QCOMPARE(trace.value(2).toInt(), after);
        QCOMPARE(trace.value(3).toString(), QStringLiteral("DEPO AHMET"));
        QVERIFY(!trace.value(4).toString().isEmpty());
        QVERIFY(!trace.next());
    }

    // Exit 1 marks refusals about balances or lines and exit 2 marks malformed arguments;
    // delivered lists each line's delivered total afterwards.
    void deliveries_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<LineSpec>>("lines");
        QTest::addColumn<QStringList>("args"); // L1, L2: the order's first and second line
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<double>>("delivered");
        QTest::addColumn<int>("after");
        const QString line = QStringLiteral("--line");
        const QString quantity = QStringLiteral("--quantity");
        const QString l1 = QStringLiteral("L1");
        const QString l2 = QStringLiteral("L2");
        // 3 of 10 on the first line leaves both lines open, so state 2 moves to 4.
        QTest::newRow("part of a line")
            << 2 << QList<LineSpec>{{10, 0, 0}, {4, 0, 0}}
            << QStringList{line, l1, quantity, QStringLiteral("3")} << 0 << QList<double>{3, 0} << 4;
        QTest::newRow("a part written with a comma")
            << 2 << QList<LineSpec>{{10, 0, 0}} << QStringList{line, l1, quantity, QStringLiteral("3,0")} << 0
            << QList<double>{3} << 4;
        QTest::newRow("a line whole") << 1 << QList<LineSpec>{{10, 0, 0}, {4, 0, 0}} << QStringList{line, l2}
                                      << 0 << QList<double>{0, 4} << 4;
        // With no --line every open line gets its open balance: {10, 2, 3} has 5 open and ends at
        // 7 delivered, {4, 0, 0} ends at 4, and with nothing left open the state becomes 5.
        QTest::newRow("every open line, less what was cancelled")
            << 3 << QList<LineSpec>{{10, 2, 3}, {4, 0, 0}} << QStringList{} << 0 << QList<double>{7, 4} << 5;
        QTest::newRow("the last open line") << 4 << QList<LineSpec>{{10, 10, 0}, {4, 1, 0}}
                                            << QStringList{line, l2} << 0 << QList<double>{10, 4} << 5;
        QTest::newRow("all of what is open, in one part")
            << 2 << QList<LineSpec>{{6, 2, 0}} << QStringList{line, l1, quantity, QStringLiteral("4")} << 0
            << QList<double>{6} << 5;
        // A state-6 order keeps state 6 after its remaining 5 are delivered, so no state trace is
        // expected.
        QTest::newRow("a shipped order stays shipped")
            << 6 << QList<LineSpec>{{10, 5, 0}} << QStringList{} << 0 << QList<double>{10} << 6;
        // 10 - 0 - 6 leaves 4 open, so 5 is refused.
        QTest::newRow("more than is open")
            << 2 << QList<LineSpec>{{10, 0, 6}} << QStringList{line, l1, quantity, QStringLiteral("5")} << 1
            << QList<double>{0} << 2;
        QTest::newRow("a line delivered already") << 5 << QList<LineSpec>{{4, 4, 0}, {3, 0, 0}}
                                                  << QStringList{line, l1} << 1 << QList<double>{4, 0} << 5;
        QTest::newRow("a line cancelled whole")
            << 2 << QList<LineSpec>{{4, 0, 4}} << QStringList{line, l1} << 1 << QList<double>{0} << 2;
        QTest::newRow("nothing open")
            << 5 << QList<LineSpec>{{4, 4, 0}, {3, 0, 3}} << QStringList{} << 1 << QList<double>{4, 0} << 5;
        QTest::newRow("a line of another order")
            << 2 << QList<LineSpec>{{4, 0, 0}} << QStringList{line, QStringLiteral("70001")} << 1
            << QList<double>{0} << 2;
        // Zero, a fraction, a non-number, or --quantity without --line all end in exit 2 with
        // nothing changed.
        QTest::newRow("quantity zero")
            << 2 << QList<LineSpec>{{4, 0, 0}} << QStringList{line, l1, quantity, QStringLiteral("0")} << 2
            << QList<double>{0} << 2;
        QTest::newRow("quantity not whole")
            << 2 << QList<LineSpec>{{4, 0, 0}} << QStringList{line, l1, quantity, QStringLiteral("2.5")} << 2
            << QList<double>{0} << 2;
        QTest::newRow("quantity not a number")
            << 2 << QList<LineSpec>{{4, 0, 0}} << QStringList{line, l1, quantity, QStringLiteral("iki")} << 2
            << QList<double>{0} << 2;
        QTest::newRow("quantity without a line")
            << 2 << QList<LineSpec>{{4, 0, 0}} << QStringList{quantity, QStringLiteral("1")} << 2
            << QList<double>{0} << 2;
    }

    void deliveries()
    {
        QFETCH(int, from);
        QFETCH(QList<LineSpec>, lines);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QList<double>, delivered);
        QFETCH(int, after);
        QList<qint64> lineNumbers;
        const qint64 order = addOrder(from, lines, &lineNumbers);
        // The L1/L2 placeholders can only be replaced once addOrder has handed out the real line
        // numbers.
        for (QString& a : args) {
            if (a == u"L1")
                a = QString::number(lineNumbers.value(0));
            else if (a == u"L2")
                a = QString::number(lineNumbers.value(1));
        }
        const QByteArray before = orderTablesChecksum(db());
        const test::AdminRun r =
            admin(QStringLiteral("deliver"), QStringList{QStringLiteral("--order"), QString::number(order),
                                                         QStringLiteral("--by"), QStringLiteral("DEPO")} +
                                                 args);
        // These checks hold for refusals too: delivered totals as expected, cancelled quantities
        // untouched, and stored KALAN equal to the formula.
        QVERIFY2(r.code == exitCode, qPrintable(describe(r)));
        QCOMPARE(stateOf(order), after);
        const QList<LineNow> now = linesOf(order);
        QCOMPARE(now.size(), lines.size());
        for (qsizetype i = 0; i < now.size(); ++i) {
            QCOMPARE(now[i].delivered, delivered[i]);
            QCOMPARE(now[i].cancelled, lines[i].cancelled);
            QCOMPARE(now[i].open, now[i].ordered - now[i].delivered - now[i].cancelled);
        }
        if (exitCode != 0) {
            QCOMPARE(orderTablesChecksum(db()), before);
            QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(describe(r)));
            return;
        }
        // One trace row per line delivered, with its quantity, and one for the state when it moved.
        for (qsizetype i = 0; i < now.size(); ++i) {
            // Only what this run delivered is traced: for {10, 2, 3} ending at 7 that is 5. A line
            // with no TESLIM rows sums to NULL, which counts as 0.
            const double quantity = delivered[i] - lines[i].delivered;
            const QVariant traced =
                scalar(db(),
                       QStringLiteral("SELECT SUM(MIKTAR) FROM siparis_hareketleri WHERE IDNO = ? "
                                      "AND SATIRNO = ? AND ISLEM = 'TESLIM' AND ISLEYEN = 'DEPO'"),
                       {order, lineNumbers[i]});
            QCOMPARE(traced.isNull() ? 0.0 : traced.toDouble(), quantity);
        }
        const int stateChanges =
            scalar(
                db(),
                QStringLiteral("SELECT COUNT(*) FROM siparis_hareketleri WHERE IDNO = ? AND ISLEM = 'DURUM' "
                               "AND ESKIDURUM = ? AND YENIDURUM = ?"),
                {order, from, after})
                .toInt();
        // A delivery that leaves the state unchanged, such as 6 to 6, must add no DURUM row; one
        // that moves it must add exactly one.
        QCOMPARE(stateChanges, from == after ? 0 : 1);
    }

    // Two deliveries of parts of one line add up; a third larger than what is left is refused.
    void partsAddUp()
    {
        QList<qint64> lineNumbers;
        // These runs pass no --by, so this test does not look at the trace.
        const qint64 order = addOrder(1, {{10, 0, 0}}, &lineNumbers);
        const QStringList part = {QStringLiteral("--order"), QString::number(order), QStringLiteral("--line"),
                                  QString::number(lineNumbers[0]), QStringLiteral("--quantity")};
        QCOMPARE(admin(QStringLiteral("deliver"), part + QStringList{QStringLiteral("4")}).code, 0);
        QCOMPARE(admin(QStringLiteral("deliver"), part + QStringList{QStringLiteral("5")}).code, 0);
        // 4 + 5 = 9 of 10 delivered leaves 1 open, which is a partial state (4), not 5.
        QCOMPARE(linesOf(order)[0].open, 1.0);
        QCOMPARE(stateOf(order), 4);
        const test::AdminRun refused =
            admin(QStringLiteral("deliver"), part + QStringList{QStringLiteral("2")});
        // 2 exceeds the 1 left open, so it is refused with exit 1, and the message must mention
        // the open balance.
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("açık bakiye")), qPrintable(describe(refused)));
        QCOMPARE(linesOf(order)[0].delivered, 9.0);
    }

    void unknownOrder_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("show") << QStringLiteral("show") << QStringList{};
        QTest::newRow("state") << QStringLiteral("state")
                               << QStringList{QStringLiteral("--state"), QStringLiteral("2")};
        // Every subcommand that takes --order must fail the same way for a number with no order,
        // printing it in the message and changing no table.
        QTest::newRow("deliver") << QStringLiteral("deliver") << QStringList{};
    }

    void unknownOrder()
    {
        QFETCH(QString, sub);
        QFETCH(QStringList, args);
        const QByteArray before = orderTablesChecksum(db());
        const test::AdminRun r =
            admin(sub, QStringList{QStringLiteral("--order"), QStringLiteral("424242")} + args);
        QVERIFY2(r.code == 1, qPrintable(describe(r)));
        QVERIFY2(r.err.contains(QStringLiteral("Sipariş bulunamadı: 424242")), qPrintable(describe(r)));
        QCOMPARE(orderTablesChecksum(db()), before);
    }

    // The listing shows every order of the customer with its state; show gives the quantities of each line.
    void listAndShow()
    {
        QList<qint64> lineNumbers;
        const qint64 order = addOrder(2, {{10, 3, 2}}, &lineNumbers);
        // Every order of the demo dealer in the store must appear by its number in the listing
        // output.
        const test::AdminRun list = admin(
            QStringLiteral("list"), {QStringLiteral("--customer"), QString::number(kDemoDealerCustomer)});
        QVERIFY2(list.code == 0, qPrintable(describe(list)));
        QSqlQuery q =
            sql(QStringLiteral("SELECT IDNO FROM siparisler WHERE CARINO = ?"), {kDemoDealerCustomer});
        int orders = 0;
        while (q.next()) {
            ++orders;
            QVERIFY2(list.out.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
        }
        // At least the demo store's orders plus the one just added must be found.
        QVERIFY(orders > 1);
        // All six state names must appear. Earlier test functions run in declaration order, and
        // stateMoves alone leaves orders of this customer in each of states 1 to 6.
        for (const char16_t* state :
             {u"Alındı", u"Onaylandı", u"Görüldü", u"Parçalı Hazırlandı", u"Hazırlandı", u"Sevk Edildi"})
            QVERIFY2(list.out.contains(QString::fromUtf16(state)), qPrintable(QString::fromUtf16(state)));

        const test::AdminRun show =
            admin(QStringLiteral("show"), {QStringLiteral("--order"), QString::number(order)});
        QVERIFY2(show.code == 0, qPrintable(describe(show)));
        // State 2 is shown as Onaylandı, the name stateMoves moves to state 2.
        QVERIFY2(show.out.contains(QStringLiteral("Onaylandı")), qPrintable(show.out));
        // The third output line is taken as the first line row. Simplified, it must read: line
        // number, stock 1, B1, ordered 10, delivered 3, cancelled 2, and open 10 - 3 - 2 = 5.
        const QString lineRow = show.out.section(u'\n', 2, 2).simplified();
        QVERIFY2(lineRow.startsWith(QStringLiteral("%1 1 B1 10 3 2 5 ").arg(lineNumbers[0])),
                 qPrintable(show.out));

        // Listing a customer number with no orders is refused with exit 1.
        const test::AdminRun unknown =
            admin(QStringLiteral("list"), {QStringLiteral("--customer"), QStringLiteral("424242")});
        QVERIFY2(unknown.code == 1, qPrintable(describe(unknown)));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestOrdersAdmin)
#include "tst_orders_admin.moc"
