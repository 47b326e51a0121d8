// velun-server copy: a distributor's SQLite store moved whole into another store (the test store: an
// SQLite file, or a PostgreSQL database in the _pg run). The copy must answer every call with the same
// bytes as the original, keep generating keys past the copied ones, and refuse a target with data.
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/methods.h"
#include "server/store/copystore.h"
#include "server/store/sqlite/sqlitestore.h"
#include "tests/support/adminrun.h"
#include "tests/support/testserver.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace velun;
using namespace velun::appserver;

namespace {

// The machine the demo store is generated for (given to demo as --machine), and the one every
// login and login lookup below names; a different machine would find no login record.
const QString kMachine = QStringLiteral("COPY-TEST-PC");

using Run = test::AdminRun;

Run admin(const QStringList& args)
{
    return test::runAdminCommand(args);
}

// Runs one SQL statement on the store's own connection and returns the first column of the first
// row as an integer, or -1 when no row comes back; a NULL first column, as MAX gives on an empty
// table, reads as 0.
qint64 scalar(store::SqlStore& store, const QString& sql)
{
    QSqlDatabase db = store.connection();
    QSqlQuery q = exec(db, sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// One call through the server's own dispatcher, the reply's bytes as they would travel.
QByteArray call(Dispatcher& dispatcher, const QString& method, json::Array params)
{
    return dispatcher.handle(json::write(wire::makeRequest(method, std::move(params))));
}

json::Value loginRecord(Dispatcher& dispatcher)
{
    // Logs in as the demo dealer on kMachine; the reply comes as ordinal values with the result
    // last, and that result becomes the login record later calls pass along.
    const std::vector<wire::OrdinalValue> values = wire::parseReply(json::parse(
        call(dispatcher, QStringLiteral("GirisYap"),
             {wire::text(kMachine), wire::text(kDemoDealerUser), wire::text(kDemoDealerPassword)})));
    return wire::toRecord(values.back().value);
}

} // namespace

// QtTest runs the slots in declaration order: copyMovesEverything fills the target and adds a
// basket line, and copyRefusesATargetWithData depends on that data already being there.
class TestStoreCopy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    // Opened fresh and migrated once, then shared by every slot; it is released in cleanupTestCase
    // so its connection is closed before the object and its temporary directory go.
    std::unique_ptr<store::SqlStore> m_target;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("source.db"));
        // The source is built by the admin tool's demo command with 400 stock items, the count
        // copyMovesEverything later expects in stoklar on the target.
        const Run demo =
            admin({QStringLiteral("demo"), QStringLiteral("--db"), m_source, QStringLiteral("--items"),
                   QStringLiteral("400"), QStringLiteral("--machine"), kMachine});
        QVERIFY2(demo.code == 0, qPrintable(demo.err));
        m_target = test::freshTestStore(m_dir.filePath(QStringLiteral("target.db")));
        // Migrating gives the target its schema with no rows, the state copy accepts; once it
        // holds rows, a second copy is refused.
        m_target->migrate();
    }

    void cleanupTestCase() { m_target.reset(); }

    void copyMovesEverything()
    {
        const Run copy = admin({QStringLiteral("copy"), QStringLiteral("--from"), m_source,
                                QStringLiteral("--to"), m_target->location()});
        QVERIFY2(copy.code == 0, qPrintable(copy.out + copy.err));

        // Every table counted independently of the copy's own check.
        store::SqliteStore source(m_source);
        // Each data table is counted on both sides here, apart from whatever check the copy makes
        // itself, and a mismatch names the failing table.
        for (const QString& table : store::dataTables()) {
            const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
            QVERIFY2(scalar(source, count) == scalar(*m_target, count), qPrintable(table));
        }
        QVERIFY(scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM stoklar")) == 400);

        // The same calls answer the same bytes on both stores: the login, a search through the index
        // the copy built, the basket with its prices and stock states, the order form's choices, and a
        // sales manager's customer selection (its search text built by the copy's triggers).
        Dispatcher original(source);
        // Both dispatchers register every method the same way, so any difference in the replies
        // can only come from the stores.
        registerAllMethods(original);
        Dispatcher copied(*m_target);
        registerAllMethods(copied);
        const json::Value login = loginRecord(original);
        QVERIFY(login.isObject());
        // The sales manager's record carries only the manager's machine id, which the
        // customer-selection calls below take as the caller.
        TSonucBilgisi managerRecord;
        managerRecord.setBILGISAYARID(kDemoManagerMachine);
        const json::Value manager = records::toJson(managerRecord);
        const std::vector<std::pair<QString, json::Array>> calls = {
            {QStringLiteral("BuyukGetir"), {wire::text(kMachine)}},
            // The copied password hashes log in on the copy.
            {QStringLiteral("GirisYap"),
             {wire::text(kMachine), wire::text(kDemoDealerUser), wire::text(kDemoDealerPassword)}},
            {QStringLiteral("VelunStokAra"), {wire::text(QStringLiteral("FREN")), wire::record(login)}},
            {QStringLiteral("VelunStokAra"),
             {wire::text(QStringLiteral("DRK.FR.000008")), wire::record(login)}},
            {QStringLiteral("VelunStokAra"), {wire::text(QStringLiteral("FR")), wire::record(login)}},
            {QStringLiteral("SepetVerVelun"), {wire::int32(1001)}},
            {QStringLiteral("TeslimVer"), {}},
            {QStringLiteral("CariAra"), {wire::record(manager), wire::text(QStringLiteral("istanbul"))}},
            {QStringLiteral("CariAra"), {wire::record(manager), wire::text(QString())}},
            {QStringLiteral("CariSepetVer"), {wire::record(manager), wire::int32(3)}},
            {QStringLiteral("SepetSayisi"), {wire::record(manager)}},
            {QStringLiteral("TusSonuclariVer"), {wire::record(manager)}},
        };
        for (const auto& [method, params] : calls) {
            const QByteArray want = call(original, method, params);
            // The original must answer without an error first, so equal bytes cannot pass because
            // both stores fail the same way; a failure shows the first 300 bytes of the reply.
            QVERIFY2(!want.contains("\"error\""),
                     qPrintable(method + u": "_qs + QString::fromUtf8(want.left(300))));
            QCOMPARE(call(copied, method, params), want);
        }

        // A new basket line on the copy gets a key past every copied one.
        const qint64 highest = scalar(*m_target, QStringLiteral("SELECT MAX(SIRANO) FROM sepet"));
        // The highest active, priced stock number and the dealer's user number (found through the
        // machine row for kMachine) are read from the copy, so SepetEkle adds a line the store
        // accepts for customer 1001.
        const qint32 stockNo = static_cast<qint32>(scalar(
            *m_target, QStringLiteral("SELECT MAX(STOKNO) FROM stoklar WHERE AKTIF = 1 AND FIYAT > 0")));
        const qint32 userNo = static_cast<qint32>(scalar(
            *m_target,
            QStringLiteral("SELECT k.SIRANO FROM kullanicilar k JOIN makineler m ON m.KULLANICI = k.SIRANO "
                           "WHERE m.BILGISAYARID = '%1'")
                .arg(kMachine)));
        const QByteArray added = call(copied, QStringLiteral("SepetEkle"),
                                      {wire::record(login), wire::int32(1001), wire::int32(stockNo),
                                       wire::text({}), wire::text({}), wire::dbl(3), wire::dbl(20),
                                       wire::dbl(0), wire::dbl(0), wire::int32(userNo), wire::int32(0)});
        QVERIFY2(!added.contains("\"error\""), added.constData());
        // A new key that fell at or below the highest copied one, say 12 after a copied maximum of
        // 57, would fail here.
        QVERIFY(scalar(*m_target, QStringLiteral("SELECT MAX(SIRANO) FROM sepet")) > highest);
    }

    void copyRefusesATargetWithData()
    {
        // The count taken before the second copy must be unchanged after it, so a refused copy
        // writes nothing; it includes the line SepetEkle added in the previous slot.
        const qint64 lines = scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM sepet"));
        const Run again = admin({QStringLiteral("copy"), QStringLiteral("--from"), m_source,
                                 QStringLiteral("--to"), m_target->location()});
        // A copy refused at run time exits with 1 and names the reason, "zaten veri var", on
        // stderr; usage errors exit with 2, as the rows of copyUsage_data show.
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(QStringLiteral("zaten veri var")), qPrintable(again.err));
        QCOMPARE(scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM sepet")), lines);
    }

    void copyUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // Leaving out --to or --from is a usage error with exit code 2; a --from path that does
        // not exist parses fine and fails only when opened, so it exits with 1.
        QTest::newRow("no target") << QStringList{QStringLiteral("copy"), QStringLiteral("--from"),
                                                  QStringLiteral("x.db")}
                                   << 2;
        QTest::newRow("no source") << QStringList{QStringLiteral("copy"), QStringLiteral("--to"),
                                                  QStringLiteral("y.db")}
                                   << 2;
        QTest::newRow("missing source file") << QStringList{QStringLiteral("copy"), QStringLiteral("--from"),
                                                            QStringLiteral("/nonexistent/x.db"),
                                                            QStringLiteral("--to"), QStringLiteral("y.db")}
                                             << 1;
    }
    void copyUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // Each row runs the admin tool once with its own arguments and checks only the exit code.
        QCOMPARE(admin(args).code, code);
    }
};

QTEST_GUILESS_MAIN(TestStoreCopy)
#include "tst_storecopy.moc"
