// The admin command line of velun-server, run on temporary stores: every subcommand, its
// errors (exit code 1) and wrong usage (exit code 2).
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/methods.h"
#include "server/store/passwordhash.h"
#include "server/store/sqlite/sqlitestore.h"
#include "tests/support/adminrun.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

using namespace velun;
using namespace velun::appserver;

namespace {

using Run = test::AdminRun;

// input: the command's standard input (a password given as "--password -").
Run admin(const QStringList& args, const QString& input = {})
{
    // Runs the velun-server admin command line with these arguments and returns its exit code,
    // standard output and standard error. When no input is passed, the command reads an empty
    // standard input, which is how the "empty password read" case below gets its empty password.
    return test::runAdminCommand(args, input);
}

using Database = store::SqliteStore;

// Takes the newest schema version from a store object opened in a throwaway directory that is
// deleted when the function returns. The init case compares against this, so it needs no change
// when the schema grows.
int latestSchemaVersion()
{
    QTemporaryDir dir;
    return Database(dir.filePath(QStringLiteral("v.db"))).latestSchemaVersion();
}

// Opens its own store object on path for each call, so it reads what a separate admin run wrote.
// It runs sql with the given binds and returns the first column of the first row. If the query
// yields no row, it returns an invalid QVariant, which reads as 0 or an empty string in the
// comparisons below.
QVariant scalar(const QString& path, const QString& sql, const QVariantList& binds = {})
{
    Database database(path);
    QSqlDatabase db = database.connection();
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// The failure text for EXPECT_EXIT. The first arg fills %1 with the exit code, and the second
// fills %2 and %3 with standard output and standard error, so a failed check shows everything the
// command printed.
QString describe(const Run& r)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

// A macro rather than a function, so that a failing QVERIFY2 returns from the test slot that used
// it and reports that slot's line.
#define EXPECT_EXIT(run, expected) QVERIFY2((run).code == (expected), qPrintable(describe(run)))

} // namespace

// The cases share one temporary directory and one demo store. QtTest runs initTestCase first and
// then the private slots in the order they are declared. Later cases depend on earlier ones: the
// demo store's client version must read 13 when versionSetAndShow starts, and both version cases
// set it back to 13 before they end.
class TestAdmin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by initTestCase with a store of 300 demo items and the machine ADMIN-TEST-PC.
    QString m_db; // demo store shared by the cases below, in the order they run

    // A path inside m_dir, so every store, key and file a case writes is removed with the test
    // object.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Loads the demo store the later cases use. demoLoadsOnceAndRegistersTheMachine checks its 300
    // items and the user bound to ADMIN-TEST-PC.
    void initTestCase()
    {
        m_db = file(QStringLiteral("admin.db"));
        EXPECT_EXIT(admin({QStringLiteral("demo"), QStringLiteral("--db"), m_db, QStringLiteral("--items"),
                           QStringLiteral("300"), QStringLiteral("--machine"), QStringLiteral("ADMIN-TEST-PC")}),
                    0);
    }

    // One row per argument list that must be refused as wrong usage (exit 2).
    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString db = QStringLiteral("--db");
        // A relative name, so it would land in the working directory. wrongUsage checks that it
        // never appears, which shows each refusal comes before any store is opened.
        const QString x = QStringLiteral("unused.db");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown subcommand") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("init without --db") << QStringList{QStringLiteral("init")};
        QTest::newRow("--db without a value") << QStringList{QStringLiteral("init"), db};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("init"), db, x, QStringLiteral("--frob"), QStringLiteral("1")};
        // Giving the same option twice is refused even when both values agree.
        QTest::newRow("option twice") << QStringList{QStringLiteral("init"), db, x, db, x};
        QTest::newRow("stray value") << QStringList{QStringLiteral("init"), db, x, QStringLiteral("extra")};
        // The two ends around a valid count: 0 and 1000001 are refused, while the 300 in
        // initTestCase is taken.
        QTest::newRow("demo with 0 items") << QStringList{QStringLiteral("demo"), db, x, QStringLiteral("--items"), QStringLiteral("0")};
        QTest::newRow("demo with too many items")
            << QStringList{QStringLiteral("demo"), db, x, QStringLiteral("--items"), QStringLiteral("1000001")};
        QTest::newRow("demo with a word for items")
            << QStringList{QStringLiteral("demo"), db, x, QStringLiteral("--items"), QStringLiteral("çok")};
        // Each group command without its action word is refused, like user here and machine, mails
        // and mail below.
        QTest::newRow("user without action") << QStringList{QStringLiteral("user")};
        QTest::newRow("user bogus") << QStringList{QStringLiteral("user"), QStringLiteral("bogus"), db, x};
        QTest::newRow("user add without name")
            << QStringList{QStringLiteral("user"),       QStringLiteral("add"), db, x,
                           QStringLiteral("--password"), QStringLiteral("-")};
        // Only "-" is accepted after --password, meaning the password is read from standard input.
        // A literal password on the command line is refused.
        QTest::newRow("user add with the password on the command line")
            << QStringList{QStringLiteral("user"),
                           QStringLiteral("add"),
                           db,
                           x,
                           QStringLiteral("--name"),
                           QStringLiteral("ALI"),
                           QStringLiteral("--password"),
                           QStringLiteral("1234")};
        // admin() is called without input here, so the password read from standard input is empty.
        QTest::newRow("user add with an empty password read") << QStringList{QStringLiteral("user"),
                                                                             QStringLiteral("add"),
                                                                             db,
                                                                             x,
                                                                             QStringLiteral("--name"),
                                                                             QStringLiteral("ALI"),
                                                                             QStringLiteral("--password"),
                                                                             QStringLiteral("-")};
        QTest::newRow("user add without password") << QStringList{QStringLiteral("user"), QStringLiteral("add"), db, x,
                                                                  QStringLiteral("--name"), QStringLiteral("ALI")};
        // An out-of-range user type; type 4 passes in userAddAndSet.
        QTest::newRow("user add with type 7") << QStringList{QStringLiteral("user"),
                                                             QStringLiteral("add"),
                                                             db,
                                                             x,
                                                             QStringLiteral("--name"),
                                                             QStringLiteral("ALI"),
                                                             QStringLiteral("--password"),
                                                             QStringLiteral("-"),
                                                             QStringLiteral("--type"),
                                                             QStringLiteral("7")};
        // Only 0 and 1 are taken for --active; both are used in userAddAndSet.
        QTest::newRow("user add with active 2") << QStringList{QStringLiteral("user"),
                                                               QStringLiteral("add"),
                                                               db,
                                                               x,
                                                               QStringLiteral("--name"),
                                                               QStringLiteral("ALI"),
                                                               QStringLiteral("--password"),
                                                               QStringLiteral("-"),
                                                               QStringLiteral("--active"),
                                                               QStringLiteral("2")};
        // Points at the real demo store, so the exit 2 comes from giving no field to change, not
        // from a missing file.
        QTest::newRow("user set with nothing to set")
            << QStringList{QStringLiteral("user"), QStringLiteral("set"), db, m_db, QStringLiteral("--name"), QStringLiteral("DEMO")};
        QTest::newRow("machine register without id") << QStringList{QStringLiteral("machine"), QStringLiteral("register"), db, x,
                                                                    QStringLiteral("--user"), QStringLiteral("DEMO")};
        // An id made only of blanks is refused like a missing one.
        QTest::newRow("machine register with a blank id")
            << QStringList{QStringLiteral("machine"), QStringLiteral("register"), db, x, QStringLiteral("--id"), QStringLiteral("  "),
                           QStringLiteral("--user"), QStringLiteral("DEMO")};
        QTest::newRow("machine without action") << QStringList{QStringLiteral("machine")};
        QTest::newRow("version set without a number") << QStringList{QStringLiteral("version"), QStringLiteral("set"), db, x};
        QTest::newRow("version set to a word") << QStringList{QStringLiteral("version"), QStringLiteral("set"), db, x,
                                                              QStringLiteral("on üç")};
        // The version must be a positive number: a word and 0 are both refused, while 13, 14 and
        // 15 pass in the version cases.
        QTest::newRow("version set to 0") << QStringList{QStringLiteral("version"), QStringLiteral("set"), db, x, QStringLiteral("0")};
        // --installer and --key must be given together; each one alone is wrong usage.
        QTest::newRow("version set with an installer but no key")
            << QStringList{QStringLiteral("version"),
                           QStringLiteral("set"),
                           db,
                           x,
                           QStringLiteral("14"),
                           QStringLiteral("--installer"),
                           QStringLiteral("a.exe"),
                           QStringLiteral("--to"),
                           QStringLiteral("www")};
        QTest::newRow("version set with a key but no installer") << QStringList{QStringLiteral("version"),
                                                                                QStringLiteral("set"),
                                                                                db,
                                                                                x,
                                                                                QStringLiteral("14"),
                                                                                QStringLiteral("--key"),
                                                                                QStringLiteral("k"),
                                                                                QStringLiteral("--to"),
                                                                                QStringLiteral("www")};
        // keygen needs both --public and --secret. It takes no --db.
        QTest::newRow("keygen without the secret file")
            << QStringList{QStringLiteral("keygen"), QStringLiteral("--public"), QStringLiteral("p.key")};
        QTest::newRow("import without a file") << QStringList{QStringLiteral("import-catalogue"), db, x};
        QTest::newRow("mails without action") << QStringList{QStringLiteral("mails"), db, x};
        const QString mailConfig = QStringLiteral("config");
        QTest::newRow("mail without action") << QStringList{QStringLiteral("mail"), db, x};
        // These rows check the mail config values one by one: the port, the STARTTLS word (only
        // "on" is used successfully below), a sender that must look like an address, a single
        // address for requests, a host without blanks, and at least one attempt.
        QTest::newRow("mail config with port 0") << QStringList{
            QStringLiteral("mail"), mailConfig, db, x, QStringLiteral("--port"), QStringLiteral("0")};
        QTest::newRow("mail config with starttls yes") << QStringList{
            QStringLiteral("mail"), mailConfig, db, x, QStringLiteral("--starttls"), QStringLiteral("yes")};
        QTest::newRow("mail config with a sender that is no address") << QStringList{
            QStringLiteral("mail"), mailConfig, db, x, QStringLiteral("--from"), QStringLiteral("velun")};
        QTest::newRow("mail config with two addresses for requests")
            << QStringList{QStringLiteral("mail"),
                           mailConfig,
                           db,
                           x,
                           QStringLiteral("--requests-to"),
                           QStringLiteral("a@b.com.tr, c@d.com.tr")};
        QTest::newRow("mail config with a host holding a blank")
            << QStringList{QStringLiteral("mail"),      mailConfig, db, x, QStringLiteral("--host"),
                           QStringLiteral("smtp relay")};
        QTest::newRow("mail config with 0 attempts") << QStringList{
            QStringLiteral("mail"), mailConfig, db, x, QStringLiteral("--max-attempts"), QStringLiteral("0")};
    }
    // Each row must end with exit 2 and the usage text on standard error. Nothing may be printed
    // on standard output, and no store file may be created.
    void wrongUsage()
    {
        QFETCH(QStringList, args);
        const Run r = admin(args);
        EXPECT_EXIT(r, 2);
        QVERIFY(r.err.contains(QStringLiteral("Kullanım: velun-server")));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("unused.db")));
    }

    // Help goes to standard output with exit 0. Every subcommand, and the options and column names
    // named here, must appear in it. The words are ASCII, so fromLatin1 gives the same text.
    void helpListsEverySubcommand()
    {
        const Run r = admin({QStringLiteral("--help")});
        EXPECT_EXIT(r, 0);
        for (const char* word : {"init",
                                 "demo",
                                 "user add",
                                 "user set",
                                 "machine register",
                                 "machine unregister",
                                 "version set",
                                 "version show",
                                 "keygen",
                                 "--installer",
                                 "import-catalogue",
                                 "import-movements",
                                 "mails list",
                                 "mail config",
                                 "--starttls",
                                 "--requests-to",
                                 "--mail-poll",
                                 "BARKOD",
                                 "TURADI",
                                 "notice add",
                                 "notice list",
                                 "notice order",
                                 "notice withdraw",
                                 "news set",
                                 "banner set",
                                 "rates set",
                                 "rates import",
                                 "document add",
                                 "document list",
                                 "document withdraw"})
            QVERIFY2(r.out.contains(QString::fromLatin1(word)), word);
    }

    // A fresh init reports the newest schema version and writes it to SQLite's user_version. A
    // second init on the same file, using the --db=path form, also succeeds. After it, the
    // client_version setting holds 13, the value versionSetAndShow expects to start from.
    void initCreatesAndUpgrades()
    {
        const QString path = file(QStringLiteral("init.db"));
        Run r = admin({QStringLiteral("init"), QStringLiteral("--db"), path});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.out.contains(QStringLiteral("şema sürümü %1").arg(latestSchemaVersion())));
        QCOMPARE(scalar(path, QStringLiteral("PRAGMA user_version")).toInt(), latestSchemaVersion());
        EXPECT_EXIT(admin({QStringLiteral("init"), QStringLiteral("--db=") + path}), 0); // again, and the = form
        QCOMPARE(scalar(path, QStringLiteral("SELECT value FROM settings WHERE key = 'client_version'")).toString(), QStringLiteral("13"));
    }

    // Any command but init fails with exit 1 on a path that does not exist, and leaves no file
    // behind. A mistyped --db therefore cannot create a new empty store.
    void commandsOtherThanInitNeedAnExistingStore()
    {
        const QString path = file(QStringLiteral("typo.db"));
        const Run r = admin({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--db"), path});
        EXPECT_EXIT(r, 1);
        QVERIFY(r.err.contains(QStringLiteral("Veritabanı dosyası yok")));
        QVERIFY(!QFile::exists(path));
    }

    // Checks the store made by initTestCase: 300 rows in stoklar, and ADMIN-TEST-PC registered to
    // the demo dealer user. A second demo run on a store that already has data fails with exit 1
    // and adds no rows.
    void demoLoadsOnceAndRegistersTheMachine()
    {
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt(), 300);
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT k.ADI FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI "
                                             "WHERE BILGISAYARID = 'ADMIN-TEST-PC'"))
                     .toString(),
                 kDemoDealerUser);
        const Run again = admin({QStringLiteral("demo"), QStringLiteral("--db"), m_db});
        EXPECT_EXIT(again, 1);
        QVERIFY(again.err.contains(QStringLiteral("zaten veri var")));
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt(), 300);
    }

    // The password comes from standard input with a trailing newline. The checks below show the
    // newline is not part of the stored password: the hash matches "ŞİFRE9" exactly and rejects
    // its prefix. AKTIF reads 1 although --active was not given.
    void userAddAndSet()
    {
        const QString db = QStringLiteral("--db");
        Run r = admin({QStringLiteral("user"), QStringLiteral("add"), db, m_db, QStringLiteral("--name"),
                       QStringLiteral("ÇİĞDEM"), QStringLiteral("--password"), QStringLiteral("-"),
                       QStringLiteral("--type"), QStringLiteral("4"), QStringLiteral("--customer"),
                       QStringLiteral("1005"), QStringLiteral("--mail"),
                       QStringLiteral("cigdem@isikmotor.example")},
                      QStringLiteral("ŞİFRE9\n"));
        EXPECT_EXIT(r, 0);
        QVERIFY(r.err.isEmpty());
        QCOMPARE(
            scalar(m_db, QStringLiteral("SELECT MUSTERITIPI || '/' || AKTIF || '/' || CARINO || '/' || MAIL "
                                        "FROM kullanicilar WHERE ADI = 'ÇİĞDEM'"))
                .toString(),
            QStringLiteral("4/1/1005/cigdem@isikmotor.example"));
        // The store keeps the password's hash, which the typed password matches.
        const QString stored =
            scalar(m_db, QStringLiteral("SELECT SIFRE FROM kullanicilar WHERE ADI = 'ÇİĞDEM'")).toString();
        // The stored value is an argon2id encoded hash and never holds the plain password.
        QVERIFY2(stored.startsWith(u"$argon2id$") && !stored.contains(u"ŞİFRE9"), qPrintable(stored));
        QVERIFY(store::passwordMatches(stored, QStringLiteral("ŞİFRE9")));
        QVERIFY(!store::passwordMatches(stored, QStringLiteral("ŞİFRE")));

        // A second user with the same name is refused with exit 1.
        EXPECT_EXIT(admin({QStringLiteral("user"), QStringLiteral("add"), db, m_db, QStringLiteral("--name"),
                           QStringLiteral("ÇİĞDEM"), QStringLiteral("--password"), QStringLiteral("-")},
                          QStringLiteral("1\n")),
                    1);
        // A customer number that the demo data does not hold is refused with exit 1.
        EXPECT_EXIT(admin({QStringLiteral("user"), QStringLiteral("add"), db, m_db, QStringLiteral("--name"),
                           QStringLiteral("YENİ"), QStringLiteral("--password"), QStringLiteral("-"),
                           QStringLiteral("--customer"), QStringLiteral("424242")},
                          QStringLiteral("1\n")),
                    1);

        // --customer 0 clears the user's customer, leaving CARINO NULL, which the COALESCE below
        // shows as 'yok'. The command still succeeds and prints a warning on standard error.
        r = admin({QStringLiteral("user"), QStringLiteral("set"), db, m_db, QStringLiteral("--name"), QStringLiteral("ÇİĞDEM"),
                   QStringLiteral("--active"), QStringLiteral("0"), QStringLiteral("--customer"), QStringLiteral("0")});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.err.contains(QStringLiteral("carisi yok"))); // a dealer without a customer is warned about
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT AKTIF || '/' || COALESCE(CARINO, 'yok') FROM kullanicilar WHERE ADI = 'ÇİĞDEM'")).toString(),
                 QStringLiteral("0/yok"));
        // Setting fields on a name that no user has fails with exit 1.
        EXPECT_EXIT(admin({QStringLiteral("user"), QStringLiteral("set"), db, m_db, QStringLiteral("--name"), QStringLiteral("KİMSE"),
                           QStringLiteral("--active"), QStringLiteral("1")}),
                    1);

        // A lower-case password can never be typed into the login window: allowed, but warned about.
        r = admin({QStringLiteral("user"), QStringLiteral("add"), db, m_db, QStringLiteral("--name"),
                   QStringLiteral("KUCUK"), QStringLiteral("--password"), QStringLiteral("-"),
                   QStringLiteral("--customer"), QStringLiteral("1001")},
                  QStringLiteral("abc\r\n"));
        EXPECT_EXIT(r, 0);
        QVERIFY(r.err.contains(QStringLiteral("Uyarı: Şifrede küçük harf var")));

        // The listing includes the user added above and the TEMSILCI text.
        r = admin({QStringLiteral("user"), QStringLiteral("list"), db, m_db});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.out.contains(QStringLiteral("ÇİĞDEM")) && r.out.contains(QStringLiteral("TEMSILCI")));
    }

    // The case registers a machine, moves it to another user, lists it and removes it. Registering
    // an id that is already registered moves it to the new user and reports the previous one. The
    // join below confirms the new owner.
    void machineRegisterAndUnregister()
    {
        const QString db = QStringLiteral("--db");
        Run r = admin({QStringLiteral("machine"), QStringLiteral("register"), db, m_db, QStringLiteral("--id"),
                       QStringLiteral("WD-WX11A2B3C4D5"), QStringLiteral("--user"), kDemoRepUser});
        EXPECT_EXIT(r, 0);
        r = admin({QStringLiteral("machine"), QStringLiteral("register"), db, m_db, QStringLiteral("--id"),
                   QStringLiteral("WD-WX11A2B3C4D5"), QStringLiteral("--user"), kDemoDealerUser});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.out.contains(QStringLiteral("önceden TEMSILCI")));
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT k.ADI FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI "
                                             "WHERE BILGISAYARID = 'WD-WX11A2B3C4D5'"))
                     .toString(),
                 kDemoDealerUser);
        // Registering to a user name that does not exist fails with exit 1.
        EXPECT_EXIT(admin({QStringLiteral("machine"), QStringLiteral("register"), db, m_db, QStringLiteral("--id"),
                           QStringLiteral("X"), QStringLiteral("--user"), QStringLiteral("KİMSE")}),
                    1);

        r = admin({QStringLiteral("machine"), QStringLiteral("list"), db, m_db});
        QVERIFY(r.out.contains(QStringLiteral("WD-WX11A2B3C4D5")));
        // Unregistering deletes the makineler row. A second unregister of the same id fails with
        // exit 1 and an error about the machine not being registered.
        EXPECT_EXIT(admin({QStringLiteral("machine"), QStringLiteral("unregister"), db, m_db, QStringLiteral("--id"),
                           QStringLiteral("WD-WX11A2B3C4D5")}),
                    0);
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM makineler WHERE BILGISAYARID = 'WD-WX11A2B3C4D5'")).toInt(), 0);
        r = admin({QStringLiteral("machine"), QStringLiteral("unregister"), db, m_db, QStringLiteral("--id"),
                   QStringLiteral("WD-WX11A2B3C4D5")});
        EXPECT_EXIT(r, 1);
        QVERIFY(r.err.contains(QStringLiteral("Kayıtlı makine yok")));
    }

    // version show prints only the number and a newline, so the output is compared whole. The
    // final set back to 13 keeps the next case's starting value.
    void versionSetAndShow()
    {
        Run r = admin({QStringLiteral("version"), QStringLiteral("show"), QStringLiteral("--db"), m_db});
        EXPECT_EXIT(r, 0);
        QCOMPARE(r.out, QStringLiteral("13\n"));
        EXPECT_EXIT(admin({QStringLiteral("version"), QStringLiteral("set"), QStringLiteral("--db"), m_db, QStringLiteral("15")}), 0);
        r = admin({QStringLiteral("version"), QStringLiteral("show"), QStringLiteral("--db"), m_db});
        QCOMPARE(r.out, QStringLiteral("15\n"));
        EXPECT_EXIT(admin({QStringLiteral("version"), QStringLiteral("set"), QStringLiteral("--db"), m_db, QStringLiteral("13")}), 0);
    }

    // keygen makes a key pair; version set signs the installer with it and puts both files where
    // the download host serves them, before the clients are told the new version.
    void versionSetPutsTheSignedInstallerInPlace()
    {
        // The installer's source name differs from the name it is placed under (VelunSetup.exe),
        // so the checks below show that the command renames the installer.
        const QString pub = file(QStringLiteral("update-public.key"));
        const QString secret = file(QStringLiteral("update-secret.key"));
        const QString www = file(QStringLiteral("www"));
        const QString installer = file(QStringLiteral("VelunSetup-14.exe"));
        EXPECT_EXIT(admin({QStringLiteral("keygen"), QStringLiteral("--public"), pub,
                           QStringLiteral("--secret"), secret}),
                    0);
        // The secret key file must not be readable by group or others.
        QVERIFY(!(QFile(secret).permissions() & (QFile::ReadGroup | QFile::ReadOther)));
        // A second keygen never overwrites a key.
        EXPECT_EXIT(admin({QStringLiteral("keygen"), QStringLiteral("--public"), pub,
                           QStringLiteral("--secret"), secret}),
                    1);
        // 100000 bytes of a known pattern: byte i holds i % 253. This lets the placed copy be
        // compared byte for byte and gives a byte to flip later.
        QByteArray bytes(100000, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 253);
        {
            QFile f(installer);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // set and placing are joined with the version number and the installer option in the runs
        // below.
        const QStringList set{QStringLiteral("version"), QStringLiteral("set"), QStringLiteral("--db"), m_db};
        const QStringList placing{QStringLiteral("--key"), secret, QStringLiteral("--to"), www};

        // A missing installer fails before the version changes.
        Run r = admin(set +
                      QStringList{QStringLiteral("14"), QStringLiteral("--installer"),
                                  file(QStringLiteral("none.exe"))} +
                      placing);
        // The version still reads 13 afterwards, so the installer is checked before anything is
        // written.
        EXPECT_EXIT(r, 1);
        QCOMPARE(admin({QStringLiteral("version"), QStringLiteral("show"), QStringLiteral("--db"), m_db}).out,
                 QStringLiteral("13\n"));
        // A public key file is no secret key.
        r = admin(set + QStringList{QStringLiteral("14"), QStringLiteral("--installer"), installer,
                                    QStringLiteral("--key"), pub, QStringLiteral("--to"), www});
        // Using the public key file as --key fails, and no installer is placed.
        EXPECT_EXIT(r, 1);
        QVERIFY(!QFile::exists(www + QStringLiteral("/exe/VelunSetup.exe")));

        // On success, the version reads 14, and www/exe holds an exact copy of the installer plus
        // a .sig file beside it.
        r = admin(set + QStringList{QStringLiteral("14"), QStringLiteral("--installer"), installer} +
                  placing);
        EXPECT_EXIT(r, 0);
        QCOMPARE(admin({QStringLiteral("version"), QStringLiteral("show"), QStringLiteral("--db"), m_db}).out,
                 QStringLiteral("14\n"));
        QFile placed(www + QStringLiteral("/exe/VelunSetup.exe"));
        QVERIFY(placed.open(QIODevice::ReadOnly));
        QCOMPARE(placed.readAll(), bytes);
        QFile sig(www + QStringLiteral("/exe/VelunSetup.exe.sig"));
        QVERIFY(sig.open(QIODevice::ReadOnly));
        const QByteArray signature = sig.readAll();
        QFile pubFile(pub);
        QVERIFY(pubFile.open(QIODevice::ReadOnly));
        // The public key file holds the key as hex text. After trimming and decoding, it must be
        // exactly crypto_sign_PUBLICKEYBYTES long. The .sig file holds the raw detached signature
        // of crypto_sign_BYTES.
        const QByteArray publicKey = QByteArray::fromHex(pubFile.readAll().trimmed());
        QCOMPARE(publicKey.size(), qsizetype(crypto_sign_PUBLICKEYBYTES));
        QCOMPARE(signature.size(), qsizetype(crypto_sign_BYTES));
        // sodium_init returns 0, or 1 if libsodium was already set up, and -1 on failure.
        QVERIFY(sodium_init() >= 0);
        // crypto_sign_verify_detached returns 0 only when the signature matches data under
        // publicKey.
        const auto verify = [&](const QByteArray& data) {
            return crypto_sign_verify_detached(
                       reinterpret_cast<const unsigned char*>(signature.constData()),
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<unsigned long long>(data.size()),
                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
        };
        QVERIFY(verify(bytes));
        QByteArray changed = bytes;
        // Flipping one bit at offset 5000 must make the signature fail, so it covers the whole
        // content, not just the size or name.
        changed[5000] = static_cast<char>(changed[5000] ^ 1);
        QVERIFY(!verify(changed));
        EXPECT_EXIT(admin(set + QStringList{QStringLiteral("13")}), 0);
    }

    // Catalogue files use semicolons between fields and have a header row. A quoted field may hold
    // a semicolon, prices use a decimal comma, and a column beyond BARKOD, ADI and FIYAT (ISTANBUL
    // here) is accepted.
    void importCatalogue()
    {
        const QString good = file(QStringLiteral("good.csv"));
        const QString bad = file(QStringLiteral("bad.csv"));
        {
            QFile f(good);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("BARKOD;ADI;FIYAT;ISTANBUL\n8690000777771;\"DİSK; ÖN\";1250,00;3\n").toUtf8());
            QFile g(bad);
            QVERIFY(g.open(QIODevice::WriteOnly));
            // Row 2 of this file is valid and row 3 has a word as its price, so the import must
            // fail at row 3.
            g.write(QStringLiteral("BARKOD;ADI;FIYAT\n8690000777772;A;5\n8690000777773;B;beş\n").toUtf8());
        }
        // Counted before the good import, so before + 1 afterwards means exactly one new item.
        const int before = scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt();
        Run r = admin({QStringLiteral("import-catalogue"), QStringLiteral("--db"), m_db, good});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.out.contains(QStringLiteral("1 yeni, 0 güncellenen")));
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT ADI FROM stoklar WHERE BARKOD = '8690000777771'")).toString(), QStringLiteral("DİSK; ÖN"));
        // The decimal comma of the file is read the same whatever the locale the command runs under.
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT FIYAT FROM stoklar WHERE BARKOD = '8690000777771'")).toDouble(), 1250.0);

        // The error names row 3, counting the header as row 1. The count stays at before + 1, so
        // row 2 of the bad file was not kept either: a failing file adds nothing.
        r = admin({QStringLiteral("import-catalogue"), QStringLiteral("--db"), m_db, bad});
        EXPECT_EXIT(r, 1);
        QVERIFY(r.err.contains(QStringLiteral("Satır 3: FIYAT sayı olmalı")));
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt(), before + 1);

        // A file that does not exist fails with exit 1 and an error about opening the file.
        r = admin({QStringLiteral("import-catalogue"), QStringLiteral("--db"), m_db, file(QStringLiteral("yok.csv"))});
        EXPECT_EXIT(r, 1);
        QVERIFY(r.err.contains(QStringLiteral("Dosya açılamadı")));
    }

    // A new store first lists no outgoing mail. Then a MailGonserCariNormal request with 17 text
    // parameters is handled in process by a dispatcher that has every method registered. The
    // listing must then show those texts.
    void mailsListShowsEveryField()
    {
        const QString path = file(QStringLiteral("mails.db"));
        EXPECT_EXIT(admin({QStringLiteral("init"), QStringLiteral("--db"), path}), 0);
        Run r = admin({QStringLiteral("mails"), QStringLiteral("list"), QStringLiteral("--db"), path});
        EXPECT_EXIT(r, 0);
        QVERIFY(r.out.contains(QStringLiteral("Giden posta yok")));

        const QStringList texts = {QStringLiteral("MAKİNE-77"),   QStringLiteral("Şifre Değiştirme İsteği"),
                                   QStringLiteral("ÖZ FİRMA"),   QStringLiteral("Adres bir"),  QStringLiteral("Adres iki"),
                                   QStringLiteral("Çankaya"),    QStringLiteral("Ankara"),     QStringLiteral("0312 1"),
                                   QStringLiteral("0312 2"),     QStringLiteral("Kavaklıdere"), QStringLiteral("998877"),
                                   QStringLiteral("Gökay Ünlü"), QStringLiteral("GÖKAY"),      QStringLiteral("YENİŞİFRE"),
                                   QStringLiteral("gokay@oz.example"), QStringLiteral("Ambar Ğ"),
                                   QStringLiteral("satır bir\nsatır iki")};
        {
            // The store and dispatcher live in this block, so they are closed before the admin
            // command reads the same file.
            Database database(path);
            Dispatcher dispatcher(database);
            registerAllMethods(dispatcher);
            json::Array params;
            for (const QString& t : texts)
                params.push_back(wire::text(t));
            const QByteArray reply = dispatcher.handle(json::write(wire::makeRequest(QStringLiteral("MailGonserCariNormal"), params)));
            // Any reply holding an "error" member fails the case, and the reply is printed as the
            // message.
            QVERIFY2(!reply.contains("\"error\""), reply.constData());
        }
        r = admin({QStringLiteral("mails"), QStringLiteral("list"), QStringLiteral("--db"), path});
        EXPECT_EXIT(r, 0);
        // Every field but the sender's password, which a mail to the representative does not keep.
        for (const QString& t : texts)
            QVERIFY2(r.out.contains(t.section(u'\n', 0, 0)) == (t != u"YENİŞİFRE"), qPrintable(t));
        QVERIFY(r.out.contains(QStringLiteral("MailGonserCariNormal")));
        // A mail that has just been queued is listed with the waiting status.
        QVERIFY(r.out.contains(QStringLiteral("bekliyor")));
        QVERIFY(r.out.contains(QStringLiteral("    satır iki")));
    }

    // The relay's settings: written into the store, shown back (the password never), kept when a later
    // call changes something else; without a host or sender the delivery is said to be off.
    void mailConfigSetsAndShows()
    {
        // A fresh store has no relay host. mail config with no options only shows the settings
        // (exit 0), and it warns on standard error that delivery is off.
        const QString path = file(QStringLiteral("mailconfig.db"));
        EXPECT_EXIT(admin({QStringLiteral("init"), QStringLiteral("--db"), path}), 0);
        Run r = admin({QStringLiteral("mail"), QStringLiteral("config"), QStringLiteral("--db"), path});
        EXPECT_EXIT(r, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Posta sunucusu: (yok)")), qPrintable(r.out));
        QVERIFY2(r.err.contains(QStringLiteral("Posta gönderimi kapalı")), qPrintable(r.err));

        // The relay password is read from standard input, as for users. The output gives the port
        // as 587, which was not passed. The password shows as asterisks and never appears in
        // clear.
        r = admin({QStringLiteral("mail"), QStringLiteral("config"), QStringLiteral("--db"), path,
                   QStringLiteral("--host"), QStringLiteral("smtp.velun.com.tr"),
                   QStringLiteral("--starttls"), QStringLiteral("on"), QStringLiteral("--user"),
                   QStringLiteral("b2b"), QStringLiteral("--password"), QStringLiteral("-"),
                   QStringLiteral("--from"), QStringLiteral("b2b@velun.com.tr"),
                   QStringLiteral("--requests-to"), QStringLiteral("istek@velun.com.tr")},
                  QStringLiteral("gizli-şifre\n"));
        EXPECT_EXIT(r, 0);
        QVERIFY2(
            r.out.contains(QStringLiteral("smtp.velun.com.tr:587, STARTTLS açık, kullanıcı b2b, şifre ****")),
            qPrintable(r.out));
        QVERIFY(!r.out.contains(QStringLiteral("gizli-şifre")));
        QVERIFY(!r.err.contains(QStringLiteral("Posta gönderimi kapalı")));

        // Only the port, the attempt count and the retry cap change here. The output shows that
        // the host, STARTTLS, the sender and the request address from the call before are all
        // kept.
        r = admin({QStringLiteral("mail"), QStringLiteral("config"), QStringLiteral("--db"), path,
                   QStringLiteral("--port"), QStringLiteral("2525"), QStringLiteral("--max-attempts"),
                   QStringLiteral("3"), QStringLiteral("--retry-cap"), QStringLiteral("15")});
        EXPECT_EXIT(r, 0);
        QVERIFY2(r.out.contains(QStringLiteral("smtp.velun.com.tr:2525, STARTTLS açık")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral(
                     "Gönderen: b2b@velun.com.tr  İstekler: istek@velun.com.tr  En çok 3 deneme, "
                     "bekleme en çok 15 dakika")),
                 qPrintable(r.out));
        // The settings table keeps the relay password as it was read, without its newline.
        QCOMPARE(
            scalar(path, QStringLiteral("SELECT value FROM settings WHERE key = 'mail_password'")).toString(),
            QStringLiteral("gizli-şifre"));
    }
};

// Builds main on QCoreApplication, since no window is needed. The moc include is required because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
