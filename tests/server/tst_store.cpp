// The reference server's store: schema migrations, connections, transactions, the demo data set,
// the login and mail methods on a fresh store, and the catalogue import.
#include "protocol/baglantiu.h"
#include "protocol/json.h"
#include "protocol/mobilstokunit.h"
#include "protocol/tabletext.h"
#include "protocol/wire.h"
#include "server/admin/catalogueimport.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/methods.h"
#include "server/store/passwordhash.h"
#include "server/store/rowcursor.h"
#include "server/store/sqlite/sqlitestore.h"
#include "tests/support/testserver.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace velun;
using namespace velun::appserver;

namespace {

// The fixed "today" handed to the demo data, so generated due dates are the same on every run;
// demoDataCoversTheDomain also binds it as the cut-off when it sums what has fallen due.
const QDate kToday(2025, 6, 2);
// The machine identifier the demo data registers for its dealer user, through demoOptions;
// matching is case sensitive, so its lower-case form counts as an unknown machine in
// loginRecordOfAMachine.
const QString kDealerMachine = QStringLiteral("TEST-MACHINE-0001");

using Database = store::SqliteStore;

// The schema version this program brings a store to.
int latestSchemaVersion()
{
    // The Database is a temporary that is destroyed at the end of the return statement, before dir
    // removes its folder, so the file is closed before it is deleted; the store is built only to
    // ask its version.
    QTemporaryDir dir;
    return Database(dir.filePath(QStringLiteral("v.db"))).latestSchemaVersion();
}

// A store of its own in a temporary folder (an SQLite file, whatever store the servers run on).
struct ScratchStore
{
    // Declared before database on purpose: members are destroyed in reverse order, so the store
    // closes its file before the temporary folder holding it is removed.
    QTemporaryDir dir;
    // Held by pointer so tests can call migrate, transaction and loadDemoData on it directly,
    // beside the raw connection db() gives.
    std::unique_ptr<Database> database;

    // Without demo options the store is only migrated: its tables exist and hold only the rows the
    // migration seeds, such as the order states and the two warehouses checked in
    // migratesAnEmptyFileAndReRunsHarmlessly.
    explicit ScratchStore(std::optional<DemoOptions> demo = std::nullopt)
    {
        // dir is already constructed here, because members are initialised in declaration order
        // before the body runs, so path() points into an existing folder.
        database = std::make_unique<Database>(path());
        // The migration must come first: loadDemoData writes into the tables it creates.
        database->migrate();
        if (demo)
            loadDemoData(*database, *demo);
    }
    // Always the same file name inside the scratch folder, so two ScratchStores differ only in
    // their folders.
    QString path() const { return dir.filePath(QStringLiteral("store.db")); }
    // The store hands out one connection per thread, as everyConnectionHasTheStoresPragmas shows,
    // so this is the calling thread's connection and raw SQL through it shares that thread's
    // transactions.
    QSqlDatabase db() { return database->connection(); }
};

// Demo options with the dealer's machine and the fixed today; only the item count varies between
// tests: 2000 for the repeatability test, 20 for the imports, and the out-of-range 0 and 1000001
// in demoDataRefusesAFilledStoreOrABadSize.
DemoOptions demoOptions(int items = 300)
{
    DemoOptions o;
    o.items = items;
    o.machineId = kDealerMachine;
    o.today = kToday;
    return o;
}

// Runs the statement through exec with positional binds and returns the first column of the first
// row; with no row it returns an invalid QVariant, so a COUNT-style caller reading toInt() gets 0
// and a text caller gets an empty string.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Every row of a table in key order, hashed; equal hashes mean equal contents.
QByteArray tableChecksum(QSqlDatabase db, const QString& table)
{
    // Sorting by the first two columns makes the hash independent of the order the rows were
    // written in; the table needs at least two columns, since SQLite refuses an ORDER BY position
    // beyond the column count.
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Every cell is hashed in column order, so two tables with the same rows but their columns in
    // another order give different checksums.
    while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // A NULL is hashed as a marker while an empty text adds no bytes at all, so NULL and
            // '' give different checksums; each value adds its text and then the hex of its bytes,
            // so a blob and a text with the same string form still differ.
            hash.addData(v.isNull() ? QByteArrayLiteral("<null>") : v.toString().toUtf8() + v.toByteArray().toHex());
            // The cell and row separators keep boundaries apart: the cells "ab","c" and "a","bc"
            // give the same bytes without them.
            hash.addData(QByteArrayLiteral("|"));
        }
        hash.addData(QByteArrayLiteral("\n"));
    }
    // Hex of a SHA-256 digest, 64 characters; only equality between two results matters to the
    // callers.
    return hash.result().toHex();
}

// One call through the dispatcher, as the wire server makes it; throws ServerError for an error reply.
std::vector<wire::OrdinalValue> call(Dispatcher& dispatcher, const QString& method, json::Array params,
                                     const QString& peer = {})
{
    // The request is built and serialised exactly as a client would send it, and the dispatcher
    // sees the peer string as the caller's address; an empty peer is what the login-limit test
    // sends for "no address".
    const QByteArray reply =
        dispatcher.handle(json::write(wire::makeRequest(method, std::move(params))), peer);
    // The reply bytes are parsed back into ordinal/value pairs, so the helpers below can look up
    // one result by its ordinal.
    return wire::parseReply(json::parse(reply));
}

// In every call in this file the result ordinal equals the number of parameters sent: GirisYap
// takes three texts and answers at 3, BuyukGetir takes one and answers at 1, a 16-text mail
// answers at 16.
const json::Value& resultOf(const std::vector<wire::OrdinalValue>& values, int ordinal)
{
    // A linear search; a reply holds only a few values.
    for (const wire::OrdinalValue& v : values)
        if (v.ordinal == ordinal)
            return v.value;
    // A reply without the expected ordinal throws out of the test slot, which QtTest reports as a
    // failure instead of letting the test compare a default value.
    throw std::runtime_error("no value at the result ordinal");
}

// The login of the user registered for the machine, with the name and password typed as given (by
// default the registered name and the demo's password).
TSonucBilgisi login(Dispatcher& d, const QString& machine, std::optional<QString> name = std::nullopt,
                    const QString& password = kDemoDealerPassword)
{
    // With no name given, the name registered for the machine is looked up in the store; for an
    // unknown machine the name becomes empty text, which is then sent as typed.
    if (!name) {
        const std::optional<store::MachineUser> user = d.store().machineUser(machine);
        name = user ? user->name : QString();
    }
    // The three texts are the machine, the name and the password, in that order; the login record
    // comes back at ordinal 3.
    const std::vector<wire::OrdinalValue> values =
        call(d, QStringLiteral("GirisYap"), {wire::text(machine), wire::text(*name), wire::text(password)});
    // The result is unwrapped as a record and read into the generated TSonucBilgisi type, so field
    // accessors such as Sirano() and Varmi() can be compared directly.
    return records::fromJson<TSonucBilgisi>(wire::toRecord(resultOf(values, 3)));
}

// What a machine identifier alone is told.
TSonucBilgisi machineRecord(Dispatcher& d, const QString& machine)
{
    // BuyukGetir takes only the machine identifier, and its record sits at ordinal 1.
    const std::vector<wire::OrdinalValue> values = call(d, QStringLiteral("BuyukGetir"), {wire::text(machine)});
    return records::fromJson<TSonucBilgisi>(wire::toRecord(resultOf(values, 1)));
}

// Asks for the customer numbered sirano as seen by the machine; sirano 0 asks for the machine's
// own customer, as customerDetailsOfAMachine_data shows.
std::optional<TMobilCariBilgisi> customerOf(Dispatcher& d, qint32 sirano, const QString& machine)
{
    const std::vector<wire::OrdinalValue> values =
        call(d, QStringLiteral("MobilCariBilgisiGetir"), {wire::int32(sirano), wire::text(machine)});
    // The record sits at ordinal 2, after the two parameters.
    const json::Value& rec = wire::toRecord(resultOf(values, 2));
    // A null record is the server's "no customer" answer, for a stranger's number, an unknown
    // machine or a representative asking with 0; it maps to nullopt, which the data rows write as
    // 0.
    if (rec.isNull())
        return std::nullopt;
    return records::fromJson<TMobilCariBilgisi>(rec);
}

// The texts are in the parameter order of the mail methods and in the column order of
// kMailColumns: 16 for a request sent with MailGonserCari, 17 with a message for
// MailGonserCariNormal; index 0 is always the machine.
QStringList mailTexts(const QString& machine, int count)
{
    // The QString() entries are null strings, which mailsKeepEveryField expects to be stored as
    // empty text rather than NULL; the Turkish capitals check that non-ASCII text is kept
    // unchanged.
    QStringList t = {machine,
                     QStringLiteral("B2B Yeni Kullanıcı İstek"),
                     QStringLiteral("IŞIK OTO ÇAĞDAŞ YEDEK PARÇA"),
                     QStringLiteral("Gül Sok. No: 5"),
                     QString(), // adres2 may stay empty
                     QStringLiteral("Şişli"),
                     QStringLiteral("İstanbul"),
                     QStringLiteral("0212 444 55 66"),
                     QString(),
                     QStringLiteral("Şişli VD"),
                     QStringLiteral("1234567890"),
                     QStringLiteral("Ömer Günay"),
                     QStringLiteral("YENİKULLANICI"),
                     QStringLiteral("ŞİFRE1"),
                     QStringLiteral("omer@isikoto.example"),
                     QStringLiteral("  Güney Ambarı  ")}; // sent as typed, blanks kept
    // Only a count of 17 gets the message; any other count leaves the 16 request texts. The
    // message holds quotes, a comma and a line break, so storing it verbatim shows no CSV-like
    // splitting happens on the way.
    if (count == 17)
        t.append(QStringLiteral("\"Merhaba, fren diski\",stokta var mı?\nİyi çalışmalar"));
    // Returned by value; oversizedMailFieldsAreRefused overwrites one entry of its copy.
    return t;
}

// Every text becomes one wire text parameter, and the list order is the parameter order.
json::Array textParams(const QStringList& texts)
{
    json::Array a;
    for (const QString& t : texts)
        a.push_back(wire::text(t));
    return a;
}

// The giden_mailler columns in the same order as mailTexts, so mailsKeepEveryField compares the
// column at 5 + i with sent[i]; KONU holds the 17th text and is NULL for a 16-text request.
const QStringList kMailColumns = {QStringLiteral("BILGISAYARID"), QStringLiteral("BASLIK"),     QStringLiteral("FIRMAADI"),
                                  QStringLiteral("ADRES1"),       QStringLiteral("ADRES2"),     QStringLiteral("ILCE"),
                                  QStringLiteral("SEHIR"),        QStringLiteral("TELEFON"),    QStringLiteral("FAX"),
                                  QStringLiteral("VD"),           QStringLiteral("VN"),         QStringLiteral("YETKILI"),
                                  QStringLiteral("KULLANICIADI"), QStringLiteral("SIFRE"),      QStringLiteral("MAIL"),
                                  QStringLiteral("KARGOAMBAR"),   QStringLiteral("KONU")};

} // namespace

// The shared TestServer from initTestCase serves the login, customer and mail tests; a test that
// changes its data restores it, while tests that change passwords, limits or migrations build a
// server or a ScratchStore of their own.
class TestStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    // The dispatcher and the store of the shared server; valid only between initTestCase and
    // cleanupTestCase.
    Dispatcher& dispatcher() { return m_server->dispatcher(); }
    // A connection to the shared server's store for the calling thread, used to read or change
    // rows behind the dispatcher's back.
    QSqlDatabase serverDb() { return m_server->database().connection(); }

private slots:
    // Cells of every kind the store holds, read as every column type: the table written from the
    // store's rows has the cells (and the bytes) the Qt driver's values converted as TableData cells
    // give, on either store.
    void tableCellsAsTheDriverGivesThem()
    {
        // The store kind comes from the test setup, so the same test runs on SQLite or the other
        // dialect; the dialect string picks the table definition and the extra rows below.
        QTemporaryDir dir;
        std::unique_ptr<store::SqlStore> s = test::freshTestStore(dir.filePath(QStringLiteral("cells.db")));
        // On SQLite the declared types only suggest an affinity, so a column may hold cells of any
        // kind; the other dialect enforces its types, which is why rows 11 to 15 are SQLite only.
        const bool sqlite = s->dialect() == u"sqlite";
        QSqlDatabase db = s->connection();
        QSqlQuery create(db);
        // Nine columns named n plus one per stored kind; on the other dialect the date column is
        // TEXT there, so the same text dates can be inserted in both.
        QVERIFY(create.exec(
            sqlite
                ? QStringLiteral("CREATE TABLE odd_cells (n INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, "
                                 "d NUMERIC, b BLOB, f BOOLEAN, dt DATE, ts TIMESTAMP)")
                : QStringLiteral(
                      "CREATE TABLE odd_cells (n INTEGER PRIMARY KEY, i BIGINT, r DOUBLE PRECISION, "
                      "t TEXT, d NUMERIC, b BYTEA, f BOOLEAN, dt TEXT, ts TIMESTAMP)")));
        // A default QVariant binds as SQL NULL.
        const QVariant null;
        // The 64-bit extremes, which overflow every smaller target type and a double's exact
        // range.
        const qlonglong big = std::numeric_limits<qlonglong>::max();
        const qlonglong small = std::numeric_limits<qlonglong>::min();
        // A text of characters that JSON writers handle specially: a control character below 0x20,
        // a line separator, a quote and a backslash.
        QString controls = QStringLiteral("a");
        controls += QChar(0x1f);
        controls += QStringLiteral("\u2028\"\\b");
        // A timestamp with half a second, to see that fractions of a second survive the
        // conversions.
        const QDateTime when(QDate(2025, 1, 2), QTime(3, 4, 5, 500));
        // n, i, r, t, d, b, f, dt, ts
        std::vector<QVariantList> rows = {
            {1, null, null, null, null, null, null, null, null},
            {2, 0, 0.0, QStringLiteral(""), 0, QByteArray(""), false, QStringLiteral(""), when},
            {3, big, -0.0, QStringLiteral("İĞÜŞÖÇ ığüşöç"), 1.5, QByteArray("\x00\x01\xff", 3), true,
             QStringLiteral("2025-01-02T03:04:05"), QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
            {4, small, 1e300, controls, 2147483648LL, QByteArray("abc"), false,
             QStringLiteral("2025-01-02 03:04:05"), null},
            {5, 2147483648LL, 0.1, QStringLiteral("12"), -7, null, true,
             QStringLiteral("2025-01-02T03:04:05.5"), null},
            {6, -1, 88.0, QStringLiteral("2025-02-30"), 0.5, null, null,
             QStringLiteral("2025-01-02T03:04:05.123Z"), null},
            {7, 1, -2.5, QStringLiteral("1,5"), 3, null, null, QStringLiteral("2025-01-02T03:04:05+03:00"),
             null},
            {8, 2, 5e-324, QStringLiteral(" 7 "), 1e15, null, null, QStringLiteral("2025-02-30"), null},
            {9, 3, 46000.5, QStringLiteral("true"), 46000.25, null, null,
             QStringLiteral("2025-01-02T24:00:00"), null},
            {10, 4, -1.25, QStringLiteral("x"), null, null, null, QStringLiteral("1899-12-29"), null},
        };
        // Only SQLite accepts these rows: a text in the integer column, a boolean 2, a number in
        // the date column and a zero character inside a text would be refused by a store that
        // enforces column types.
        if (sqlite) {
            // What only SQLite keeps: text in a number column, a number in a text column, 2 as a boolean,
            // a number as a date, U+0000 inside a text.
            rows.push_back({11, QStringLiteral("abc"), QStringLiteral("1,5"), 42, QStringLiteral("x"),
                            QStringLiteral("y"), 2, 46000.5, QStringLiteral("2025-01-02T03:04:05")});
            rows.push_back({12, 1.5, 7, 2.5, QStringLiteral("12abc"), 7, -1, 46000, 1.5});
            rows.push_back({13, null, null, QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
                            null, null, QStringLiteral("1"), QStringLiteral("2025-01-02"), 0});
        }
        // The rows cover NULLs, zeros and empty values, the 64-bit extremes, 2147483648 (one past
        // the largest 32-bit integer), -0.0, 1e300 and the smallest subnormal, 0.1, numbers
        // written as text with a comma or blanks, an impossible day of the month and a 24:00 time.
        for (const QVariantList& r : rows)
            exec(db, QStringLiteral("INSERT INTO odd_cells VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"), r);
        if (sqlite) {
            // Bytes that are no UTF-8 in text columns (an overlong form, a lone byte, a surrogate), and
            // a text beginning with a byte order mark.
            QSqlQuery odd(db);
            // Values bound from a QString always reach the driver as valid UTF-8, so bytes that
            // are not valid UTF-8 can only be written as SQL literals cast to TEXT.
            QVERIFY(odd.exec(QStringLiteral(
                "INSERT INTO odd_cells (n, i, r, t, d, dt) VALUES (14, CAST(X'41FF42' AS TEXT), "
                "CAST(X'C0AF' AS TEXT), CAST(X'41EDA08042' AS TEXT), CAST(X'F4908080' AS TEXT), "
                "CAST(X'EFBBBF32303235' AS TEXT))")));
            QVERIFY(odd.exec(
                QStringLiteral("INSERT INTO odd_cells (n, t) VALUES (15, CAST(X'EFBBBF41' AS TEXT))")));
            // Two empty entries stand for rows 14 and 15, which went in as literals, so the size
            // checks against rows hold; their contents are never read.
            rows.resize(rows.size() + 2);
        }

        // Eight source columns read as each of seven field types give 56 result columns; a column
        // named after its source and its type, such as "i_" plus the type's name, shows in a
        // failure message which conversion differed.
        const QStringList sources = {u"i"_qs, u"r"_qs, u"t"_qs,  u"d"_qs,
                                     u"b"_qs, u"f"_qs, u"dt"_qs, u"ts"_qs};
        const FieldType types[] = {FieldType::Text,   FieldType::Int32,   FieldType::Int64,
                                   FieldType::Double, FieldType::Boolean, FieldType::DateTime,
                                   FieldType::Blob};
        QList<ColumnDef> columns;
        QStringList selected;
        for (const QString& source : sources)
            for (FieldType type : types) {
                // ColumnDef holds the result name and the type the cell is converted to; the same
                // list is handed to the reference loop and to selectTable.
                columns.push_back({source + u"_" + fieldTypeName(type), type});
                selected << source + u" AS " + columns.back().name;
            }
        // ORDER BY n gives both reads the same row order, so they can be compared row by row.
        const QString sql = u"SELECT "_qs + selected.join(u", ") + u" FROM odd_cells ORDER BY n"_qs;

        // The cells as the Qt driver gives them, converted one by one.
        TableData reference;
        reference.columns = columns;
        QSqlQuery q(db);
        // Forward-only, since rows are read once in order.
        q.setForwardOnly(true);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        while (q.next()) {
            Row row;
            for (int c = 0; c < columns.size(); ++c)
                row.push_back(store::convertedCell(q.value(c), columns[c].type));
            reference.rows.push_back(std::move(row));
        }
        // Finishing the query releases its statement on this connection before the store runs the
        // same SELECT on it.
        q.finish();
        // On SQLite, 10 common rows plus three bound rows plus two literal rows make 15, matching
        // rows after the resize.
        QCOMPARE(reference.rows.size(), rows.size());

        // collect reads the whole cursor from selectTable into a TableData; every cell must equal
        // the reference, and a failure names its row and column.
        const TableData read = store::collect(s->selectTable(sql, {}, columns));
        QCOMPARE(read.rows.size(), reference.rows.size());
        for (size_t r = 0; r < read.rows.size(); ++r)
            for (int c = 0; c < columns.size(); ++c)
                QVERIFY2(read.rows[r][static_cast<size_t>(c)] == reference.rows[r][static_cast<size_t>(c)],
                         qPrintable(u"row %1, %2"_qs.arg(r).arg(columns[c].name)));

        std::vector<wire::OrdinalValue> values;
        // The reference table is put at ordinal 1 of a reply and written by the JSON tree writer;
        // this is the expected byte form.
        values.push_back({1, wire::table(reference)});
        const QByteArray tree = json::write(wire::makeReply(std::move(values)));
        // writeStoreTable streams the same SELECT straight to bytes without building a tree;
        // wrapped in the reply's object by hand, its output must match the tree writer's byte for
        // byte.
        const QByteArray written =
            QByteArray("{\"values\":[") +
            store::writeStoreTable(1, wire::Kind::Table, s->selectTable(sql, {}, columns)).joined() +
            QByteArray("]}");
        QCOMPARE(written, tree);
    }

    // One server for the whole class, built once before the first test slot.
    void initTestCase() { m_server = std::make_unique<test::TestServer>(); }
    // Released after the last test slot, so the server's store and connections close before the
    // program ends.
    void cleanupTestCase() { m_server.reset(); }

    // ---- schema and connections -------------------------------------------------------------

    void migratesAnEmptyFileAndReRunsHarmlessly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        {
            // A new file has schema version 0 until it is migrated.
            Database database(path);
            QCOMPARE(database.schemaVersion(), 0);
            database.migrate();
            QCOMPARE(database.schemaVersion(), latestSchemaVersion());
            QSqlDatabase db = database.connection();
            // Each table is checked by name in sqlite_master; the check suits this test because
            // Database is always the SQLite store.
            const QStringList tables = {
                QStringLiteral("settings"), QStringLiteral("saticilar"), QStringLiteral("cariler"),
                QStringLiteral("kullanicilar"), QStringLiteral("makineler"), QStringLiteral("depolar"),
                QStringLiteral("stoklar"), QStringLiteral("stok_oem"), QStringLiteral("stok_depo"),
                QStringLiteral("stok_resim"), QStringLiteral("teslim_secenekleri"), QStringLiteral("kargo_turleri"),
                QStringLiteral("kargo_firmalari"), QStringLiteral("sepet"), QStringLiteral("sepet_silinenler"),
                QStringLiteral("siparis_durumlari"), QStringLiteral("siparisler"), QStringLiteral("siparis_satirlari"),
                QStringLiteral("bakiye_hareketleri"), QStringLiteral("cari_hareketler"), QStringLiteral("faturalar"),
                QStringLiteral("fatura_satirlari"), QStringLiteral("tahsilat_satirlari"), QStringLiteral("sanalpos_odemeler"),
                QStringLiteral("dosyalar"), QStringLiteral("acilis_ekranlari"), QStringLiteral("bannerlar"),
                QStringLiteral("kayan_yazilar"), QStringLiteral("kurlar"), QStringLiteral("giden_mailler")};
            // Tables that schema versions after the first add; they must also exist on a migrated
            // empty file.
            const QStringList laterTables = {QStringLiteral("siparis_hareketleri"),
                                             QStringLiteral("cari_arama")};
            for (const QString& t : tables + laterTables)
                QVERIFY2(scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {t})
                                 .toInt() == 1,
                         qPrintable(t));
            // The migration seeds the client version that login records report as Version.
            QCOMPARE(database.setting(QStringLiteral("client_version")), QStringLiteral("13"));
            // Six order states are seeded, the same six demoDataCoversTheDomain finds among the
            // dealer's orders.
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM siparis_durumlari")).toInt(), 6);
            // A setting written between two migrations must survive the second run, so a second
            // migrate changes nothing already there.
            database.setSetting(QStringLiteral("kept"), QStringLiteral("evet"));
            database.migrate();
            QCOMPARE(database.setting(QStringLiteral("kept")), QStringLiteral("evet"));
        }
        // The first Database is out of scope here, so its connections are closed and the file is
        // opened fresh.
        Database again(path); // a second process opening the same file
        again.migrate();
        QCOMPARE(again.schemaVersion(), latestSchemaVersion());
        QCOMPARE(again.setting(QStringLiteral("kept")), QStringLiteral("evet"));
        // The two seeded warehouses, numbered 1 and 2 in the demo checks, are not inserted a
        // second time by the second migration.
        QCOMPARE(scalar(again.connection(), QStringLiteral("SELECT COUNT(*) FROM depolar")).toInt(), 2);
    }

    // A store indexed by the views of schema version 2 kept "&", "%" and other punctuation in its index;
    // the migration to version 3 folds the whole index again.
    void migrationReindexesPunctuatedCodes()
    {
        ScratchStore store;
        QSqlDatabase db = store.db();
        // Only stoklar is written; the store fills stok_kod and its search tables from the row, as
        // the next check shows.
        exec(db, QStringLiteral("INSERT INTO stoklar(STOKNO, BARKOD, FINISHKOD, ADI) VALUES(7, 'TST7', 'QZ&77%81', 'Ön Conta')"));
        // The finish code with "&" and "%" is indexed folded to letters and digits only.
        QCOMPARE(scalar(db, QStringLiteral("SELECT STOKNO FROM stok_kod WHERE KOD = 'QZ7781'")).toInt(), 7);
        // The index as version 2 wrote it.
        exec(db, QStringLiteral("UPDATE stok_kod SET KOD = 'QZ&77%81' WHERE KOD = 'QZ7781'"));
        exec(db, QStringLiteral("DELETE FROM stok_arama WHERE rowid = 7"));
        exec(db, QStringLiteral("INSERT INTO stok_arama(rowid, METIN) VALUES(7, 'TST7|QZ&77%81|||||ONCONTA||||')"));
        // Setting user_version to 2 makes the next migrate run every step from version 3 on,
        // including the re-indexing.
        exec(db, QStringLiteral("PRAGMA user_version = 2"));

        // The migration must fold the existing index without the item being written again.
        store.database->migrate();
        QCOMPARE(store.database->schemaVersion(), latestSchemaVersion());
        QCOMPARE(scalar(db, QStringLiteral("SELECT STOKNO FROM stok_kod WHERE KOD = 'QZ7781'")).toInt(), 7);
        // No code with "&" may be left anywhere in the index.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok_kod WHERE KOD LIKE '%&%'")).toInt(), 0);
        // The full-text table's rowid is the item number, and the quoted phrase finds it under the
        // folded code.
        QCOMPARE(scalar(db, QStringLiteral("SELECT rowid FROM stok_arama WHERE stok_arama MATCH '\"QZ7781\"'")).toInt(), 7);
        // The short-code prefixes of its codes, the item itself and its name stay.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT group_concat(ONEK, ',') FROM (SELECT ONEK FROM stok_kod_onek "
                                      "WHERE STOKNO = 7 ORDER BY ONEK)"))
                .toString(),
            QStringLiteral("Q,QZ,T,TS"));
        // The re-indexing must not touch the item row itself.
        QCOMPARE(scalar(db, QStringLiteral("SELECT ADI FROM stoklar WHERE STOKNO = 7")).toString(),
                 QStringLiteral("Ön Conta"));
    }

    void refusesASchemaNewerThanItKnows()
    {
        ScratchStore store;
        QSqlDatabase db = store.db();
        // A version one past the newest known stands for a store written by a newer program.
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion() + 1));
        // migrate throws instead of working on a schema it does not know.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, store.database->migrate());
    }

    void refusesAnInMemoryStore()
    {
        // SQLite gives every connection to ":memory:" or to an empty file name a database of its
        // own, which per-thread connections could not share; both are refused when the store is
        // built.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database{QStringLiteral(":memory:")});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database{QString()});
    }

    void everyConnectionHasTheStoresPragmas()
    {
        ScratchStore store;
        QString otherName;
        QVariantList otherPragmas;
        // A thread of Qt's own; its connection is made inside the thread, so it is that thread's
        // connection.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            QSqlDatabase db = store.database->connection();
            otherName = db.connectionName();
            otherPragmas = {scalar(db, QStringLiteral("PRAGMA journal_mode")), scalar(db, QStringLiteral("PRAGMA foreign_keys")),
                            scalar(db, QStringLiteral("PRAGMA busy_timeout"))};
        }));
        worker->start();
        // Ten seconds' wait; a worker that hangs fails the test instead of blocking it.
        QVERIFY(worker->wait(10000));
        // WAL journalling, foreign keys on and a 5000 ms busy timeout are what every connection
        // must report.
        const QVariantList expected = {QStringLiteral("wal"), 1, 5000};
        QCOMPARE(otherPragmas, expected);
        QSqlDatabase mine = store.db();
        QCOMPARE((QVariantList{scalar(mine, QStringLiteral("PRAGMA journal_mode")), scalar(mine, QStringLiteral("PRAGMA foreign_keys")),
                               scalar(mine, QStringLiteral("PRAGMA busy_timeout"))}),
                 expected);
        // Two threads get two named connections; had they shared one, the names would be equal.
        QVERIFY(mine.connectionName() != otherName);
        // The worker's connection was closed when its thread ended.
        QVERIFY(!QSqlDatabase::connectionNames().contains(otherName));
    }

    // A plain std::thread (as the mail deliverer runs on) may use the store too: Qt adopts it and, when it
    // ends, reports it finished from its own clean-up, after the thread's C++ thread_local objects are
    // gone. Its connection is closed all the same, and nothing is touched twice (the heap stays whole: the
    // store goes on serving threads that come and go).
    void aPlainThreadsConnectionClosesWhenItEnds()
    {
        ScratchStore store;
        // Twenty rounds, each with a new thread, so a connection left open or cleaned up twice
        // would pile up or corrupt the heap.
        for (int round = 0; round < 20; ++round) {
            QString name;
            int userVersion = -1;
            std::thread worker([&] {
                QSqlDatabase db = store.database->connection();
                name = db.connectionName();
                // The schema version read from the worker's connection shows it opened the same,
                // migrated file.
                userVersion = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
                // A write from the worker thread; it must be visible to the main thread's
                // connection after the join.
                store.database->setSetting(QStringLiteral("round"), QString::number(round));
            });
            worker.join();
            QCOMPARE(userVersion, latestSchemaVersion());
            QVERIFY(!name.isEmpty());
            // The worker's connection must be gone from Qt's global list once its thread has been
            // joined.
            QVERIFY2(!QSqlDatabase::connectionNames().contains(name), qPrintable(name));
        }
        // Every round wrote the key, so only the last round's value, 19, remains.
        QCOMPARE(store.database->setting(QStringLiteral("round")), QStringLiteral("19"));
    }

    void destroyingTheDatabaseClosesItsConnections()
    {
        QTemporaryDir dir;
        auto database = std::make_unique<Database>(dir.filePath(QStringLiteral("c.db")));
        // Asking for a connection registers a named connection in Qt's global list.
        const QString name = database->connection().connectionName();
        QVERIFY(QSqlDatabase::connectionNames().contains(name));
        // Destroying the store alone must remove that name; no explicit close is called.
        database.reset();
        QVERIFY(!QSqlDatabase::connectionNames().contains(name));
    }

    // A transaction that lost a race (as a PostgreSQL serialisation failure says) runs again from the
    // start, its first attempt undone; a race lost every time ends in the error.
    void aTransactionThatLostARaceRunsAgain()
    {
        // A store whose "lost race" is the error a trigger raises for the key "race".
        struct RacingStore : Database
        {
            using Database::Database;
            // SQLite does not report this kind of conflict by itself, so the subclass counts the
            // trigger's error message as one, which lets the retry loop be driven from SQL.
            bool isConflict(const QSqlError& error) const override
            {
                return error.text().contains(u"velun-race");
            }
        };
        QTemporaryDir dir;
        RacingStore store(dir.filePath(QStringLiteral("race.db")));
        store.migrate();
        QSqlDatabase db = store.connection();
        // The trigger aborts any insert of the key "race" with the message isConflict looks for.
        exec(db, QStringLiteral("CREATE TRIGGER race BEFORE INSERT ON settings WHEN NEW.key = 'race' "
                                "BEGIN SELECT RAISE(ABORT, 'velun-race'); END"));
        int attempts = 0;
        // Attempts 1 and 2 write their own key and then hit the race, so each is rolled back and
        // run again; attempt 3 skips the race and commits.
        store.transaction([&] {
            ++attempts;
            store.setSetting(QStringLiteral("attempt %1").arg(attempts), QStringLiteral("x"));
            if (attempts < 3)
                store.setSetting(QStringLiteral("race"), QStringLiteral("x"));
        });
        // Three runs: two lost races and one success.
        QCOMPARE(attempts, 3);
        // The keys of the rolled-back attempts must be gone, so a retry starts from a clean state.
        QVERIFY(store.setting(QStringLiteral("attempt 1")).isNull());
        QVERIFY(store.setting(QStringLiteral("attempt 2")).isNull());
        QCOMPARE(store.setting(QStringLiteral("attempt 3")), QStringLiteral("x"));

        attempts = 0;
        // A body that loses every time ends in TransactionConflict instead of retrying forever;
        // the number of tries is left to the store and checked only to be more than one.
        QVERIFY_THROWS_EXCEPTION(store::TransactionConflict, store.transaction([&] {
            ++attempts;
            store.setSetting(QStringLiteral("race"), QStringLiteral("x"));
        }));
        QVERIFY(attempts > 1);
        // No attempt left the key behind, since the trigger aborts every insert of it.
        QVERIFY(store.setting(QStringLiteral("race")).isNull());
    }

    void aFailedTransactionLeavesNothing()
    {
        ScratchStore store;
        QSqlDatabase db = store.db();
        // Raw inserts on this thread's connection take part in the store's current transaction, so
        // they are rolled back with it.
        const auto insert = [&](const QString& key) {
            exec(db, QStringLiteral("INSERT INTO settings(key, value) VALUES(?, 'x')"), {key});
        };
        // An exception of any kind from the body rolls the transaction back and reaches the caller
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.database->transaction([&] {
            insert(QStringLiteral("a"));
            throw std::runtime_error("stop");
        }));
        // setting returns a null string for a missing key.
        QVERIFY(store.database->setting(QStringLiteral("a")).isNull());

        // An inner failure undoes only the inner part; the outer transaction goes on and commits.
        store.database->transaction([&] {
            insert(QStringLiteral("outer"));
            try {
                store.database->transaction([&] {
                    insert(QStringLiteral("inner"));
                    // settings refuses a second row with the same key, so the store throws a
                    // DatabaseError carrying the driver's UNIQUE message.
                    insert(QStringLiteral("inner")); // a duplicate key: DatabaseError
                });
                QFAIL("the duplicate key was accepted");
            } catch (const DatabaseError& e) {
                QVERIFY(e.message().contains(QStringLiteral("UNIQUE")));
            }
        });
        // The outer insert committed even though the inner part failed.
        QCOMPARE(store.database->setting(QStringLiteral("outer")), QStringLiteral("x"));
        QVERIFY(store.database->setting(QStringLiteral("inner")).isNull());
        // A missing key with a default given returns the default.
        QCOMPARE(store.database->setting(QStringLiteral("yok"), QStringLiteral("öntanım")), QStringLiteral("öntanım"));
    }

    // ---- demo data --------------------------------------------------------------------------

    void demoDataIsTheSameOnEveryLoad()
    {
        // Two independent loads with the same options; the same items and the same today must give
        // the same rows.
        ScratchStore first(demoOptions(2000));
        ScratchStore second(demoOptions(2000));
        const QStringList tables = {
            QStringLiteral("stoklar"),          QStringLiteral("stok_oem"),         QStringLiteral("stok_depo"),
            QStringLiteral("stok_resim"),       QStringLiteral("cariler"),          QStringLiteral("kullanicilar"),
            QStringLiteral("makineler"),        QStringLiteral("siparisler"),       QStringLiteral("siparis_satirlari"),
            QStringLiteral("cari_hareketler"),  QStringLiteral("faturalar"),        QStringLiteral("fatura_satirlari"),
            QStringLiteral("tahsilat_satirlari"), QStringLiteral("sanalpos_odemeler"), QStringLiteral("sepet"),
            QStringLiteral("acilis_ekranlari"), QStringLiteral("dosyalar"),         QStringLiteral("kargo_firmalari")};
        // Tables the load fills as a side effect of the orders, movements and customers it writes;
        // they are compared like the rest.
        const QStringList traces = {QStringLiteral("siparis_hareketleri"),
                                    QStringLiteral("bakiye_hareketleri"), QStringLiteral("cari_arama")};
        // Checksums compare whole tables without holding two copies of the rows in memory; a
        // failure names the table.
        for (const QString& t : tables + traces)
            QVERIFY2(tableChecksum(first.db(), t) == tableChecksum(second.db(), t), qPrintable(t));
        // The item count is the one asked for, so the larger load did not stop early.
        QCOMPARE(scalar(first.db(), QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt(), 2000);
    }

    // The GUI tests give every case a fresh store copied from the demo store the program loaded
    // once: the copy holds what a load gives, table by table, and each copy is a store of its own.
    void copyOfTheDemoStoreIsALoadedOne()
    {
        // One server from a copy of the demo store and one that loads the demo data itself.
        test::TestServerOptions copied;
        copied.copyOfDemoStore = true;
        test::TestServer copy(copied);
        test::TestServer loaded;
        QSqlDatabase a = loaded.database().connection();
        QSqlDatabase b = copy.database().connection();
        const bool sqlite = loaded.database().dialect() == u"sqlite";
        // Table names in sorted order, read from each dialect's own catalogue, so the comparison
        // works on either store kind.
        const auto tablesOf = [sqlite](QSqlDatabase db) {
            QStringList names;
            QSqlQuery q = exec(
                db, sqlite
                        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
                        : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                         "WHERE table_schema = current_schema() "
                                         "AND table_type = 'BASE TABLE' ORDER BY table_name"));
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        // Rows in the order the store keeps them.
        const auto contents = [](QSqlDatabase db, const QString& table) {
            QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    hash.addData(v.isNull() ? QByteArrayLiteral("<null>")
                                            : v.toString().toUtf8() + v.toByteArray().toHex());
                    hash.addData(QByteArrayLiteral("|"));
                }
                hash.addData(QByteArrayLiteral("\n"));
            }
            return hash.result().toHex();
        };
        const QStringList tables = tablesOf(a);
        // An empty list on both sides would pass the comparisons, so one known table must be
        // there.
        QVERIFY(tables.contains(QStringLiteral("stoklar")));
        QCOMPARE(tablesOf(b), tables);
        for (const QString& t : tables)
            QVERIFY2(contents(a, t) == contents(b, t), qPrintable(t));
        // The copy carries the loaded store's schema version.
        QCOMPARE(copy.database().schemaVersion(), loaded.database().schemaVersion());

        // Emptying the basket in one copy must not reach the next copy made from the same demo
        // store.
        exec(b, QStringLiteral("DELETE FROM sepet"));
        test::TestServer next(copied);
        // The next copy still has basket rows, so each copy is a separate store.
        QVERIFY(scalar(next.database().connection(), QStringLiteral("SELECT COUNT(*) FROM sepet")).toInt() >
                0);
    }

    void demoDataCoversTheDomain()
    {
        // Stock states are checked overall and per warehouse in the derived stok_durum and
        // stok_depo_durum tables; 1000 items give every state enough chances to occur.
        ScratchStore store(demoOptions(1000));
        QSqlDatabase db = store.db();
        // Every stock state, overall and in each warehouse.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(DURUM) FROM (SELECT DISTINCT DURUM FROM stok_durum ORDER BY 1)")).toString(),
                 QStringLiteral("0,1,2,3,4,5"));
        for (int warehouse : {1, 2})
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT DURUM) FROM stok_depo_durum WHERE DEPONO = ?"), {warehouse}).toInt(), 6);
        // Campaign items need a campaign price above zero as well as the flag.
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE KAMPANYALI = 1 AND KAMPFIYAT > 0")).toInt() > 0);
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE YENI = 1")).toInt() > 0);
        // The item with the most OEM numbers has more than one, so multi-number items exist.
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok_oem GROUP BY STOKNO ORDER BY 1 DESC LIMIT 1")).toInt() > 1);

        // Pictures are JPEG files; most items have none.
        const int pictures = scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok_resim")).toInt();
        // Pictures are counted against the 1000 items: at least one and fewer than the items.
        QVERIFY(pictures > 0 && pictures < 1000);
        QSqlQuery pics = exec(db, QStringLiteral("SELECT RESIM FROM stok_resim"));
        while (pics.next()) {
            const QByteArray jpeg = pics.value(0).toByteArray();
            // Each picture must begin and end with the JPEG markers, so a truncated or foreign
            // file fails.
            QVERIFY(jpeg.startsWith("\xFF\xD8") && jpeg.endsWith("\xFF\xD9"));
        }
        // The banner is a GIF, checked by its header.
        QVERIFY(scalar(db, QStringLiteral("SELECT RESIM FROM bannerlar")).toByteArray().startsWith("GIF89a"));
        // An approved card payment of a collection: the server renders its receipt.
        QVERIFY(!scalar(db, QStringLiteral("SELECT ONAYKODU FROM sanalpos_odemeler WHERE IDNO IS NOT NULL"))
                     .toString()
                     .isEmpty());
        // Three downloadable files.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM dosyalar")).toInt(), 3);

        // The demo logins, each password 1234 kept as its hash.
        QSqlQuery users = exec(db, QStringLiteral("SELECT ADI, SIFRE, MUSTERITIPI, AKTIF FROM kullanicilar ORDER BY SIRANO"));
        QStringList seen;
        while (users.next()) {
            // The hash is checked against the demo password; a user whose hash does not match
            // shows "?" in the joined string, so the failure message names the user.
            const QString password = store::passwordMatches(users.value(1).toString(), QStringLiteral("1234"))
                                         ? u"1234"_qs
                                         : u"?"_qs;
            seen << QStringLiteral("%1/%2/%3/%4")
                        .arg(users.value(0).toString(), password, users.value(2).toString(),
                             users.value(3).toString());
        }
        // Name, password check, customer type and active flag, in SIRANO order; the inactive user
        // still has a valid password.
        QCOMPARE(seen, (QStringList{QStringLiteral("DEMO/1234/3/1"), QStringLiteral("TEMSILCI/1234/1/1"),
                                    QStringLiteral("PASIF/1234/3/0"), QStringLiteral("YONETICI/1234/2/1"),
                                    QStringLiteral("BAYI/1234/4/1")}));
        // The dealer machine belongs to the dealer user.
        QCOMPARE(scalar(db, QStringLiteral("SELECT k.ADI FROM makineler m JOIN kullanicilar k ON k.SIRANO = m.KULLANICI "
                                           "WHERE m.BILGISAYARID = ?"),
                        {kDealerMachine})
                     .toString(),
                 kDemoDealerUser);

        // Orders in every state, open backorders, every kind of account movement.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT DURUM) FROM siparisler WHERE CARINO = ?"), {kDemoDealerCustomer}).toInt(), 6);
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari WHERE KALAN > 0")).toInt() > 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(TURADI) FROM (SELECT DISTINCT TURADI FROM cari_hareketler ORDER BY 1)")).toString(),
                 QStringLiteral("Devir Bakiyesi,Satış Faturası,Tahsilat,Tediye,İade Faturası"));

        // Only the overdue customer owes money that has fallen due.
        QSqlQuery due = exec(db, QStringLiteral(
                                     "SELECT CARINO, SUM(CASE WHEN VADETARIHI < ? THEN BORC ELSE 0 END) - SUM(ALACAK) "
                                     "FROM cari_hareketler GROUP BY CARINO"),
                             {kToday.toString(Qt::ISODate)});
        // Per customer, debits due before today minus all credits; only a positive remainder above
        // half a cent counts as overdue, so rounding noise in sums of doubles is not mistaken for
        // debt.
        while (due.next()) {
            const bool overdue = due.value(1).toDouble() > 0.005;
            // Exactly one customer, kDemoOverdueCustomer, owes money that has fallen due; every
            // other customer has paid what is due.
            QVERIFY2(overdue == (due.value(0).toInt() == kDemoOverdueCustomer), qPrintable(due.value(0).toString()));
        }

        // Notices: search keys that open the campaign and new-item tabs, every one with its picture.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM acilis_ekranlari WHERE TUR = 1 AND ARAMA = '#YENİ#'")).toInt(), 1);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM acilis_ekranlari WHERE TUR = 2 AND ARAMA = '#KAMPANYA#'")).toInt(), 1);
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM acilis_ekranlari WHERE RESIM IS NULL")).toInt(),
            0);
        // Five carriers show a warning text.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM kargo_firmalari WHERE UYARI <> ''")).toInt(), 5);
        // Two exchange rates, in table order.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(KUR) FROM kurlar")).toString(), QStringLiteral("EUR,USD"));
        QVERIFY(scalar(db, QStringLiteral("SELECT METIN FROM kayan_yazilar WHERE SIRA = 1")).toString().contains(QStringLiteral("hoş geldiniz")));
    }

    void demoDataSizes_data()
    {
        // The item count runs from a single item to thousands, to check that counts scale and
        // small loads still write orders.
        QTest::addColumn<int>("items");
        QTest::newRow("one item") << 1;
        QTest::newRow("a few hundred") << 300;
        QTest::newRow("thousands") << 5000;
    }
    void demoDataSizes()
    {
        QFETCH(int, items);
        // One load per data row, each in its own scratch folder.
        ScratchStore store(demoOptions(items));
        QCOMPARE(scalar(store.db(), QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt(), items);
        // Two stock rows per item, one for each of the two warehouses.
        QCOMPARE(scalar(store.db(), QStringLiteral("SELECT COUNT(*) FROM stok_depo")).toInt(), items * 2);
        QVERIFY(scalar(store.db(), QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari")).toInt() > 0);
    }

    void demoDataRefusesAFilledStoreOrABadSize()
    {
        ScratchStore store(demoOptions(50));
        // Taken before the second load, to prove the refused load changed nothing.
        const QByteArray before = tableChecksum(store.db(), QStringLiteral("stoklar"));
        // Loading into a store that already holds demo data throws instead of adding duplicates.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, loadDemoData(*store.database, demoOptions(50)));
        QCOMPARE(tableChecksum(store.db(), QStringLiteral("stoklar")), before);
        ScratchStore empty;
        // 0 and 1000001 are refused even on an empty store, while 1 is accepted in demoDataSizes,
        // so the accepted range lies inside 1 to 1000000.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, loadDemoData(*empty.database, demoOptions(0)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, loadDemoData(*empty.database, demoOptions(1000001)));
    }

    // ---- BuyukGetir and the login -----------------------------------------------------------------

    // A machine identifier is no secret: alone it learns whether a user is registered and the version.
    void aMachineAloneLearnsNoUser()
    {
        // A registered dealer machine, a registered representative machine and an unknown one.
        for (const QString& machine :
             {kDealerMachine, kDemoRepMachine, QStringLiteral("HİÇ-KAYITLI-DEĞİL")}) {
            const TSonucBilgisi r = machineRecord(dispatcher(), machine);
            // Varmi is true only for the two registered machines.
            QCOMPARE(r.Varmi(), machine != u"HİÇ-KAYITLI-DEĞİL");
            // The version comes from the client_version setting, 13 as the migration seeds it.
            QCOMPARE(r.Version(), 13);
            // The identifier is echoed back as sent.
            QCOMPARE(r.BILGISAYARID(), machine);
            // Without a successful login, no user name, password or user mail is sent, and Sirano
            // and CARINO stay 0.
            QVERIFY(r.ADI().isEmpty() && r.SIFRE().isEmpty() && r.Kullanicimail().isEmpty());
            QCOMPARE(r.Sirano(), 0);
            QCOMPARE(r.CARINO(), 0);
            QVERIFY(r.CariAdi().isEmpty() && r.SaticiAdi().isEmpty() && r.SaticiMail().isEmpty());
        }
    }

    // A wrong password, a wrong name, another user's name and password, or a wrong machine: one
    // answer, the machine's record with no user in it.
    void everyRefusedLoginLooksTheSame_data()
    {
        // Each row is one kind of wrong login; all of them must give the same answer.
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // One character more than the right password.
        QTest::newRow("wrong password") << kDealerMachine << kDemoDealerUser << QStringLiteral("12345");
        QTest::newRow("empty password") << kDealerMachine << kDemoDealerUser << QString();
        QTest::newRow("wrong name") << kDealerMachine << QStringLiteral("DEMOX") << kDemoDealerPassword;
        // Name matching is case sensitive, so the lower-case name fails.
        QTest::newRow("name in other case")
            << kDealerMachine << kDemoDealerUser.toLower() << kDemoDealerPassword;
        // A real user and the demo password, but that user belongs to another machine.
        QTest::newRow("another user of another machine")
            << kDealerMachine << kDemoRepUser << kDemoDealerPassword;
        // The text of a stored hash, sent as the password, must not log in.
        QTest::newRow("the stored hash typed as the password")
            << kDealerMachine << kDemoDealerUser << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$x$y");
        // The right name and password on an unregistered machine.
        QTest::newRow("unknown machine")
            << QStringLiteral("HİÇ-KAYITLI-DEĞİL") << kDemoDealerUser << kDemoDealerPassword;
    }
    void everyRefusedLoginLooksTheSame()
    {
        QFETCH(QString, machine);
        QFETCH(QString, name);
        QFETCH(QString, password);
        // The refused login goes through GirisYap with the row's values.
        const TSonucBilgisi r = login(dispatcher(), machine, name, password);
        // The expected answer is what BuyukGetir tells the same machine alone.
        TSonucBilgisi expected = machineRecord(dispatcher(), machine);
        // Both records are written to JSON and compared byte for byte, so no field, not even an
        // empty one, tells the refusal cases apart.
        QCOMPARE(json::write(records::toJson(r)), json::write(records::toJson(expected)));
        QCOMPARE(r.Sirano(), 0);
    }

    // The store keeps a hash (Argon2id), and a changed password is hashed the same way.
    void passwordsAreKeptAsHashes()
    {
        // A copy of the demo store, so the changed password does not reach the shared server.
        test::TestServer server(test::demoCopy()); // its passwords change
        QSqlDatabase db = server.database().connection();
        QSqlQuery q = exec(db, QStringLiteral("SELECT ADI, SIFRE FROM kullanicilar"));
        int users = 0;
        while (q.next()) {
            ++users;
            // Every stored password starts with the Argon2id prefix; the failure message names the
            // user.
            QVERIFY2(q.value(1).toString().startsWith(u"$argon2id$"), qPrintable(q.value(0).toString()));
        }
        // At least the five demo users.
        QVERIFY(users >= 5);
        store::UserChanges change;
        change.password = QStringLiteral("YENİ-ŞİFRE");
        // changeUser returns true when the user was found and changed.
        QVERIFY(server.database().changeUser(kDemoDealerUser, change));
        const QString stored =
            scalar(db, QStringLiteral("SELECT SIFRE FROM kullanicilar WHERE ADI = ?"), {kDemoDealerUser})
                .toString();
        QVERIFY(stored.startsWith(u"$argon2id$"));
        // The new password's text must not appear in what is stored.
        QVERIFY(!stored.contains(u"YENİ"));
        // The new password logs in to the dealer's customer.
        QCOMPARE(login(server.dispatcher(), kDealerMachine, kDemoDealerUser, QStringLiteral("YENİ-ŞİFRE"))
                     .CARINO(),
                 kDemoDealerCustomer);
        QCOMPARE(login(server.dispatcher(), kDealerMachine).Sirano(), 0); // the old password no longer
    }

    // Guessing is held back: after five failures in fifteen minutes a user name, and a source address, get
    // one try a minute; the right password then logs in again. Times come from a clock the test moves.
    void failedLoginsAreHeldBack()
    {
        test::TestServer server(test::demoCopy());
        // now starts an hour past the clock's zero and the lambda reads it by reference, so every
        // line that moves now moves the dispatcher's clock.
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        LoginLimits limits;
        limits.clock = [&now] { return now; };
        // Failures from this address are not counted against it, as the last part of the test
        // shows.
        limits.proxies = {QStringLiteral("192.0.2.1")};
        server.dispatcher().setLoginLimits(limits);
        Dispatcher& d = server.dispatcher();
        // Returns whether the login succeeded, judged by a non-zero Sirano.
        const auto tryLogin = [&](const QString& name, const QString& password, const QString& peer) {
            const std::vector<wire::OrdinalValue> values =
                call(d, QStringLiteral("GirisYap"),
                     {wire::text(kDealerMachine), wire::text(name), wire::text(password)}, peer);
            return records::fromJson<TSonucBilgisi>(wire::toRecord(resultOf(values, 3))).Sirano() > 0;
        };
        const QString attacker = QStringLiteral("203.0.113.7");
        const QString dealer = QStringLiteral("198.51.100.20");

        // Per user name: five wrong passwords from anywhere, then even the right one waits.
        for (int i = 0; i < 5; ++i)
            QVERIFY(
                !tryLogin(kDemoDealerUser, QStringLiteral("YANLIŞ%1").arg(i), i % 2 ? attacker : QString()));
        // Now the right password from a third address fails too, because the name is held back.
        QVERIFY(!tryLogin(kDemoDealerUser, kDemoDealerPassword, dealer));
        // 59 seconds after the fifth failure, still inside the one-minute wait.
        now += std::chrono::seconds(59);
        QVERIFY(!tryLogin(kDemoDealerUser, kDemoDealerPassword, dealer));
        now += std::chrono::seconds(2); // a minute after the last failure counted
        QVERIFY(tryLogin(kDemoDealerUser, kDemoDealerPassword, dealer));
        QVERIFY(tryLogin(kDemoDealerUser, kDemoDealerPassword, dealer)); // the success cleared the name

        // Per address: five failures with other names from one address hold that address back.
        now += std::chrono::hours(1);
        // Five names tried once each from one address: no name reaches five failures, only the
        // address does.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!tryLogin(QStringLiteral("AD%1").arg(i), kDemoDealerPassword, attacker));
        // The right name and password from the held-back address are refused.
        QVERIFY(!tryLogin(kDemoDealerUser, kDemoDealerPassword, attacker));
        QVERIFY(tryLogin(kDemoDealerUser, kDemoDealerPassword, dealer)); // another address is not held back

        // Failures older than the window no longer count.
        now += std::chrono::minutes(16);
        QVERIFY(tryLogin(kDemoDealerUser, kDemoDealerPassword, attacker));

        // Look-ups of unregistered machines count against the address; held back, it is told nothing.
        now += std::chrono::hours(1);
        // Returns what BuyukGetir tells the peer about a machine: whether a user is registered for
        // it.
        const auto registered = [&](const QString& machine, const QString& peer) {
            const std::vector<wire::OrdinalValue> values =
                call(d, QStringLiteral("BuyukGetir"), {wire::text(machine)}, peer);
            return records::fromJson<TSonucBilgisi>(wire::toRecord(resultOf(values, 1))).Varmi();
        };
        // Five look-ups of unknown machines from one address.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!registered(QStringLiteral("TAHMİN-%1").arg(i), attacker));
        // Held back, the address is told false even for a registered machine.
        QVERIFY(!registered(kDealerMachine, attacker));
        QVERIFY(registered(kDealerMachine, dealer));
        // 61 seconds later the address may ask again.
        now += std::chrono::seconds(61);
        QVERIFY(registered(kDealerMachine, attacker));

        // A proxy's address stands for every client behind it: it is not counted, the user names are.
        now += std::chrono::hours(1);
        const QString proxy = QStringLiteral("192.0.2.1");
        // Eight failures from the proxy, one per name, so no name reaches five and the proxy's
        // address is not counted at all.
        for (int i = 0; i < 8; ++i)
            QVERIFY(!tryLogin(QStringLiteral("BAŞKA%1").arg(i), kDemoDealerPassword, proxy));
        // The right login through the proxy still passes.
        QVERIFY(tryLogin(kDemoDealerUser, kDemoDealerPassword, proxy));
    }

    // A store from before keeps clear passwords: its migration hashes each, and the same passwords log in.
    void clearPasswordsAreHashedByTheMigration()
    {
        // A copy of the demo store, since this test rewrites every password.
        test::TestServer server(test::demoCopy());
        QSqlDatabase db = server.database().connection();
        // Every user gets the clear password 1234, and the representative a different clear
        // password, so the two hashes must come out of their own clear texts.
        exec(db, QStringLiteral("UPDATE kullanicilar SET SIFRE = '1234'"));
        exec(db, QStringLiteral("UPDATE kullanicilar SET SIFRE = 'ÖZEL' WHERE ADI = ?"), {kDemoRepUser});
        // An empty store URL means the SQLite store, which keeps its version in user_version; the
        // other store kind keeps it in the velun_schema table.
        exec(db, test::testStoreUrl().isEmpty() ? QStringLiteral("PRAGMA user_version = 9")
                                                : QStringLiteral("UPDATE velun_schema SET version = 9"));
        server.database().migrate();
        // From version 9 the migration is expected to end at version 10.
        QCOMPARE(server.database().schemaVersion(), 10);
        QSqlQuery q = exec(db, QStringLiteral("SELECT SIFRE FROM kullanicilar"));
        while (q.next())
            QVERIFY(q.value(0).toString().startsWith(u"$argon2id$"));
        // The clear 1234, now hashed, still logs the dealer in.
        QVERIFY(login(server.dispatcher(), kDealerMachine).Sirano() > 0);
        QVERIFY(login(server.dispatcher(), kDemoRepMachine, kDemoRepUser, QStringLiteral("ÖZEL")).Sirano() >
                0);
        // The representative's old shared password no longer works; only its own does.
        QCOMPARE(login(server.dispatcher(), kDemoRepMachine, kDemoRepUser, QStringLiteral("1234")).Sirano(),
                 0);
    }

    void loginRecordOfAMachine_data()
    {
        // One row per machine: whether a user is registered, the user name, active flag, customer
        // type, customer number, customer name and the representative's name.
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("varmi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<QString>("rep");

        // The dealer is customer type 3 with a customer of its own.
        QTest::newRow("dealer") << kDealerMachine << true << kDemoDealerUser << 1 << 3 << kDemoDealerCustomer
                                << QStringLiteral("ÖZ KARDEŞLER OTO YEDEK PARÇA LTD. ŞTİ.") << QStringLiteral("AHMET YILMAZ");
        // A representative has type 1 and no customer of its own.
        QTest::newRow("representative") << kDemoRepMachine << true << kDemoRepUser << 1 << 1 << 0 << QString()
                                        << QStringLiteral("AHMET YILMAZ");
        QTest::newRow("manager") << kDemoManagerMachine << true << kDemoManagerUser << 1 << 2 << 0 << QString()
                                 << QStringLiteral("AYŞE ÇELİK");
        // An inactive user still gets a full record with Varmi true; only AKTIF is 0.
        QTest::newRow("inactive user") << kDemoInactiveMachine << true << kDemoInactiveUser << 0 << 3 << 1002
                                       << QStringLiteral("GÜNEŞ OTOMOTİV TİC. A.Ş.") << QStringLiteral("AHMET YILMAZ");
        // For type 4, the representative comes from the customer's record, not the user's.
        QTest::newRow("type 4 takes the customer's representative")
            << kDemoType4Machine << true << kDemoType4User << 1 << 4 << 1004 << QStringLiteral("DOĞAN YEDEK PARÇA")
            << QStringLiteral("AYŞE ÇELİK");
        // An unknown machine answers Varmi false with type 1 and every other field empty or zero.
        QTest::newRow("unknown machine") << QStringLiteral("HİÇ-KAYITLI-DEĞİL") << false << QString() << 0 << 1 << 0
                                         << QString() << QString();
        QTest::newRow("empty machine id") << QString() << false << QString() << 0 << 1 << 0 << QString() << QString();
        // The lower-case identifier is not found.
        QTest::newRow("case matters") << kDealerMachine.toLower() << false << QString() << 0 << 1 << 0 << QString()
                                      << QString();
    }
    void loginRecordOfAMachine()
    {
        QFETCH(QString, machine);
        QFETCH(bool, varmi);
        QFETCH(QString, name);
        QFETCH(int, active);
        QFETCH(int, type);
        QFETCH(int, customer);
        QFETCH(QString, customerName);
        QFETCH(QString, rep);

        // login() with no name sends the registered name and the demo password, so every
        // registered row logs in successfully.
        const TSonucBilgisi r = login(dispatcher(), machine);
        QCOMPARE(r.Varmi(), varmi);
        QCOMPARE(r.Version(), 13);
        QCOMPARE(r.BILGISAYARID(), machine);
        QCOMPARE(r.ADI(), name);
        QCOMPARE(r.SIFRE(), QString()); // never sent
        QCOMPARE(r.AKTIF(), active);
        QCOMPARE(r.MusteriTipi(), type);
        QCOMPARE(r.CARINO(), customer);
        QCOMPARE(r.CariAdi(), customerName);
        QCOMPARE(r.SaticiAdi(), rep);
        // Only a registered machine gets a user number.
        QCOMPARE(r.Sirano() > 0, varmi);
        // With a representative in the record, the phone, mail and number are checked by their
        // form only.
        if (!rep.isEmpty()) {
            QVERIFY(r.SaticiTelefon().startsWith(QStringLiteral("053")));
            QVERIFY(r.SaticiMail().endsWith(QStringLiteral("@velun.example")));
            QVERIFY(r.SaticiNo() > 0);
        }
        // A customer's code starts with the prefix 120., checked only where there is a customer.
        if (customer > 0)
            QVERIFY(r.carikod().startsWith(QStringLiteral("120.")));
        // These three fields are always sent empty.
        QVERIFY(r.BilgiSayarAdi().isEmpty() && r.Disip().isEmpty() && r.Icip().isEmpty());
    }

    void loginRecordIsTheReflectedJsonForm()
    {
        const std::vector<wire::OrdinalValue> values =
            call(dispatcher(), QStringLiteral("GirisYap"),
                 {wire::text(kDealerMachine), wire::text(kDemoDealerUser), wire::text(kDemoDealerPassword)});
        // GirisYap answers with exactly one value: the record at ordinal 3.
        QCOMPARE(values.size(), size_t(1));
        QCOMPARE(values[0].ordinal, 3);
        QCOMPARE(wire::kindOf(values[0].value), wire::Kind::Record);
        const json::Value& rec = wire::toRecord(values[0].value);
        // The record names its type in the form unit.type.
        QCOMPARE(rec.find(u"type")->toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
        // The JSON keys come in the order and with the names of the type's field table, one per
        // field.
        const json::Object& fields = rec.find(u"fields")->toObject();
        QCOMPARE(fields.size(), TSonucBilgisi::fieldTable().size());
        for (size_t i = 0; i < fields.size(); ++i)
            QCOMPARE(fields[i].key, QString::fromUtf16(TSonucBilgisi::fieldTable()[i].jsonName));
        // The dealer user's number in the demo data is 1.
        QCOMPARE(rec.find(u"fields")->find(u"FSirano")->toInt(), 1);
    }

    void versionFollowsTheSetting()
    {
        // The shared server's setting is changed; both a registered and an unknown machine report
        // it.
        m_server->database().setSetting(QStringLiteral("client_version"), QStringLiteral("14"));
        const int registered = login(dispatcher(), kDealerMachine).Version();
        const int unknown = login(dispatcher(), QStringLiteral("YOK")).Version();
        m_server->database().setSetting(QStringLiteral("client_version"), QStringLiteral("bozuk"));
        const int broken = login(dispatcher(), kDealerMachine).Version();
        // The setting is restored before any QCOMPARE, because a failed compare returns from the
        // slot and would leave the shared server at the changed version.
        m_server->database().setSetting(QStringLiteral("client_version"), QStringLiteral("13"));
        QCOMPARE(registered, 14);
        QCOMPARE(unknown, 14);
        QCOMPARE(broken, 13); // a setting that is not a version falls back to the current one
    }

    void aClosedCustomerAccountCannotLogIn()
    {
        QSqlDatabase db = serverDb();
        // The dealer's customer is closed and, just below, reopened before any check, so a failure
        // cannot leave the shared store changed.
        exec(db, QStringLiteral("UPDATE cariler SET AKTIF = 0 WHERE CARINO = ?"), {kDemoDealerCustomer});
        const TSonucBilgisi r = login(dispatcher(), kDealerMachine);
        exec(db, QStringLiteral("UPDATE cariler SET AKTIF = 1 WHERE CARINO = ?"), {kDemoDealerCustomer});
        // The machine is still registered, so Varmi stays true.
        QVERIFY(r.Varmi());
        // A closed customer turns the login's active flag to 0, which stops the login.
        QCOMPARE(r.AKTIF(), 0);
        // With the customer reopened the same login is active again.
        QCOMPARE(login(dispatcher(), kDealerMachine).AKTIF(), 1);
    }

    // ---- MobilCariBilgisiGetir ----------------------------------------------------------------

    void customerDetailsOfAMachine_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("sirano");
        QTest::addColumn<int>("expected"); // 0: no record

        // The dealer's own customer, asked by 0 or by its number.
        QTest::newRow("dealer, own customer") << kDealerMachine << 0 << kDemoDealerCustomer;
        QTest::newRow("dealer, own number") << kDealerMachine << kDemoDealerCustomer << kDemoDealerCustomer;
        // Customer 1002 belongs to someone else, so the dealer gets no record.
        QTest::newRow("dealer, someone else's") << kDealerMachine << 1002 << 0;
        QTest::newRow("representative has no own customer") << kDemoRepMachine << 0 << 0;
        // A representative reaches the customers they serve but not another representative's.
        QTest::newRow("representative, a customer of theirs") << kDemoRepMachine << 1002 << 1002;
        QTest::newRow("representative, another representative's") << kDemoRepMachine << 1003 << 0;
        // A manager reaches any customer that exists.
        QTest::newRow("manager, any customer") << kDemoManagerMachine << 1003 << 1003;
        QTest::newRow("manager, no such customer") << kDemoManagerMachine << 99999 << 0;
        // Negative numbers, unknown numbers and unknown machines all get no record.
        QTest::newRow("negative number") << kDemoManagerMachine << -1 << 0;
        QTest::newRow("unknown machine") << QStringLiteral("YOK") << 0 << 0;
        QTest::newRow("unknown machine asking a number") << QStringLiteral("YOK") << kDemoDealerCustomer << 0;
    }
    void customerDetailsOfAMachine()
    {
        QFETCH(QString, machine);
        QFETCH(int, sirano);
        QFETCH(int, expected);
        // A row's expected value of 0 means no record is sent.
        const std::optional<TMobilCariBilgisi> c = customerOf(dispatcher(), sirano, machine);
        QCOMPARE(c.has_value(), expected != 0);
        if (c) {
            QCOMPARE(c->CARINO(), expected);
            // The record echoes the machine identifier it was asked with.
            QCOMPARE(c->BILGISAYARID(), machine);
        }
    }

    void customerDetailsCarryEveryField()
    {
        // The dealer's own customer, asked with 0.
        const std::optional<TMobilCariBilgisi> c = customerOf(dispatcher(), 0, kDealerMachine);
        QVERIFY(c);
        QCOMPARE(c->CARIADI(), QStringLiteral("ÖZ KARDEŞLER OTO YEDEK PARÇA LTD. ŞTİ."));
        QCOMPARE(c->CARIKOD(), QStringLiteral("120.01.001"));
        QCOMPARE(c->ADRES1(), QStringLiteral("Sanayi Mah. Çınar Sok. No: 12"));
        QCOMPARE(c->ADRES2(), QStringLiteral("Oto Sanayi Sitesi 3. Blok"));
        QCOMPARE(c->ILCE(), QStringLiteral("Bağcılar"));
        QCOMPARE(c->SEHIR(), QStringLiteral("İstanbul"));
        QCOMPARE(c->ULKE(), QStringLiteral("TÜRKİYE"));
        QCOMPARE(c->TEL1(), QStringLiteral("0212 555 01 01"));
        QCOMPARE(c->FAX1(), QStringLiteral("0212 555 01 02"));
        QCOMPARE(c->GSM(), QStringLiteral("0532 555 01 03"));
        QCOMPARE(c->VERGIDAIRESI(), QStringLiteral("Bağcılar"));
        QCOMPARE(c->VERGINO(), QStringLiteral("6480012345"));
        QCOMPARE(c->YETKILI(), QStringLiteral("Hüseyin Öz"));
        QCOMPARE(c->EMAIL(), QStringLiteral("bilgi@ozkardesler.example"));
        QCOMPARE(c->OzelKod(), QStringLiteral("BAYİ"));
        QCOMPARE(c->AnaGrup(), QStringLiteral("MARMARA"));
        QCOMPARE(c->AltGrup(), QStringLiteral("A GRUBU"));
        QCOMPARE(c->SATICIADI(), QStringLiteral("AHMET YILMAZ"));
        QCOMPARE(c->SATICITELEFON(), QStringLiteral("0532 410 12 34"));
        QCOMPARE(c->SATICIMAIL(), QStringLiteral("ahmet.yilmaz@velun.example"));
        // What the mail forms send back as the sender's login data.
        QCOMPARE(c->KULLANICIADI(), kDemoDealerUser);
        // The record has a password field, but it is always empty.
        QCOMPARE(c->SIFRE(), QString()); // the password never leaves the server
        QCOMPARE(c->MAIL(), QStringLiteral("siparis@ozkardesler.example"));
        // Debits and credits are summed from the customer's account movements, the same sources
        // the record's totals must come from.
        const double debit = scalar(serverDb(), QStringLiteral("SELECT SUM(BORC) FROM cari_hareketler WHERE CARINO = ?"), {kDemoDealerCustomer}).toDouble();
        const double credit = scalar(serverDb(), QStringLiteral("SELECT SUM(ALACAK) FROM cari_hareketler WHERE CARINO = ?"), {kDemoDealerCustomer}).toDouble();
        // Both sums are positive, so the checks below compare real totals and not two zeros.
        QVERIFY(debit > 0 && credit > 0);
        QCOMPARE(c->TLBORC(), debit);
        QCOMPARE(c->TLALACAK(), credit);
        // The balance is debit minus credit.
        QCOMPARE(c->TLBAKIYE(), debit - credit);
    }

    // ---- MailGonserCari, MailGonserCariNormal -------------------------------------------------

    void mailsKeepEveryField_data()
    {
        // The method, the number of texts, the machine, the expected user number (null when none)
        // and the recipient.
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("texts");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QString>("recipient");

        // A request from an unknown machine is stored with no user.
        QTest::newRow("new-user request from an unknown machine")
            << QStringLiteral("MailGonserCari") << 16 << QStringLiteral("YENİ-MAKİNE-42") << QVariant() << QStringLiteral("b2b@velun.example");
        QTest::newRow("password-change request") << QStringLiteral("MailGonserCari") << 16 << kDealerMachine << QVariant(1)
                                                 << QStringLiteral("b2b@velun.example");
        // The message goes to the dealer's representative.
        QTest::newRow("mail to the representative") << QStringLiteral("MailGonserCariNormal") << 17 << kDealerMachine
                                                     << QVariant(1) << QStringLiteral("ahmet.yilmaz@velun.example");
    }
    void mailsKeepEveryField()
    {
        QFETCH(QString, method);
        QFETCH(int, texts);
        QFETCH(QString, machine);
        QFETCH(QVariant, user);
        QFETCH(QString, recipient);
        // MailGonserCari requests go to the distributor mail setting, set here on the shared
        // server.
        m_server->database().setSetting(QStringLiteral("distributor_mail"), QStringLiteral("b2b@velun.example"));

        // before is the largest mail number so far, so only the rows this run adds are read back.
        const QStringList sent = mailTexts(machine, texts);
        const int before = scalar(serverDb(), QStringLiteral("SELECT COALESCE(MAX(SIRANO), 0) FROM giden_mailler")).toInt();
        // Sending the same texts twice stores two rows; nothing is merged.
        for (int round = 0; round < 2; ++round) { // sending twice sends two requests
            const std::vector<wire::OrdinalValue> values = call(dispatcher(), method, textParams(sent));
            // Each call answers 1 at the ordinal equal to the number of texts sent.
            QCOMPARE(wire::toInt32(resultOf(values, texts)), 1);
        }
        QSqlDatabase db = serverDb();
        // Five fixed columns (method, user, recipient, state, time) and then the mail columns in
        // text order, so sent[i] is checked against column 5 + i.
        QSqlQuery q = exec(db, QStringLiteral("SELECT YONTEM, KULLANICI, ALICI, DURUM, TARIH, %1 FROM giden_mailler "
                                                      "WHERE SIRANO > ? ORDER BY SIRANO")
                                           .arg(kMailColumns.join(QStringLiteral(", "))),
                           {before});
        int rows = 0;
        while (q.next()) {
            ++rows;
            QCOMPARE(q.value(0).toString(), method);
            // The user column is NULL exactly when the machine has no registered user.
            QCOMPARE(q.value(1).isNull(), user.isNull());
            if (!user.isNull())
                QCOMPARE(q.value(1).toInt(), user.toInt());
            QCOMPARE(q.value(2).toString(), recipient);
            // A new mail waits in state 0 for delivery.
            QCOMPARE(q.value(3).toInt(), 0); // waiting for delivery
            // Every stored mail has a time.
            QVERIFY(!q.value(4).toString().isEmpty());
            for (int i = 0; i < texts; ++i) {
                // A mail to the representative does not keep the sender's password (after the machine).
                const bool dropped = texts == 17 && i == 1 + store::kMailPasswordText;
                // No stored text is NULL; a null or dropped text is stored as empty text.
                QCOMPARE(q.value(5 + i).isNull(), false);
                QCOMPARE(q.value(5 + i).toString(),
                         sent[i].isNull() || dropped ? QStringLiteral("") : sent[i]);
            }
            if (texts == 16)
                QVERIFY(q.value(5 + 16).isNull()); // a request has no message
        }
        // Exactly the two rows of the two calls.
        QCOMPARE(rows, 2);
    }

    void oversizedMailFieldsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("field");
        // Each "ş" takes two bytes in UTF-8, so 32768 characters make exactly 65536 bytes, 64 KiB,
        // and 32769 make 65538.
        QTest::addColumn<int>("characters"); // of "ş", two bytes each in UTF-8
        QTest::addColumn<bool>("accepted");
        // Field 2 is the firm name.
        QTest::newRow("64 KiB exactly") << QStringLiteral("MailGonserCari") << 2 << 32768 << true;
        QTest::newRow("one byte more") << QStringLiteral("MailGonserCari") << 2 << 32769 << false;
        // Field 16 is the message, which exists only among the 17 texts; 40000 characters make
        // 80000 bytes.
        QTest::newRow("long message") << QStringLiteral("MailGonserCariNormal") << 16 << 40000 << false;
        // Even the machine identifier is held to the limit.
        QTest::newRow("long machine id") << QStringLiteral("MailGonserCariNormal") << 0 << 40000 << false;
    }
    void oversizedMailFieldsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(int, field);
        QFETCH(int, characters);
        QFETCH(bool, accepted);
        // The text count follows the method, so field 16 exists for the representative mail.
        QStringList texts = mailTexts(kDealerMachine, method == u"MailGonserCari" ? 16 : 17);
        // The chosen field is replaced by a text of the data row's length.
        texts[field] = QString(characters, QChar(u'ş'));
        const int before = scalar(serverDb(), QStringLiteral("SELECT COUNT(*) FROM giden_mailler")).toInt();
        try {
            call(dispatcher(), method, textParams(texts));
            // A call that returns must have been an accepted row.
            QVERIFY(accepted);
        } catch (const ServerError& e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            // A refusal arrives as a server error of class EVelunError whose message names the
            // limit.
            QCOMPARE(e.className(), QStringLiteral("EVelunError"));
            QVERIFY(e.message().contains(QStringLiteral("64 KiB")));
        }
        // A refused mail adds no row; an accepted one adds exactly one.
        QCOMPARE(scalar(serverDb(), QStringLiteral("SELECT COUNT(*) FROM giden_mailler")).toInt(), before + (accepted ? 1 : 0));
    }

    // ---- catalogue import ---------------------------------------------------------------------

    void importsAGoodCatalogue()
    {
        // A 20-item demo store; item 3's barcode is read so the file can update that item.
        ScratchStore store(demoOptions(20));
        QSqlDatabase db = store.db();
        const QString existing = scalar(db, QStringLiteral("SELECT BARKOD FROM stoklar WHERE STOKNO = 3")).toString();
        // A semicolon-separated file with CRLF ends and three leading bytes before the header; the
        // header's lower-case "barkod" matches BARKOD.
        const QByteArray csv = QByteArrayLiteral("\xEF\xBB\xBF") +
                               QStringLiteral(
                                   "barkod;ADI;Fiyat;MARKA;OEM1;OEM2;ISTANBUL;ANTEP_YOLDA;KDV;KAMPANYALI;DIGERADI\r\n"
                                   "8690000999991;\"ŞANZIMAN YAĞI 75W-90; 1 LT\";249,90;ÖZGÜÇ;1A2 345 678;9Z8 765 432;12;4;20;0;\"Dişli \"\"yağı\"\"\"\r\n"
                                   "8690000999992;\"FAR AMPULÜ\nH4 12V\";45.5;ÇINAR;;;0;10;;1;\r\n"
                                   "\r\n"
                                   "%1;;1234.5;;7K7 777 777;;;;;;\r\n")
                                   .arg(existing)
                                   .toUtf8();
        // Two new items and one update: the blank line is not a row.
        const CatalogueImportResult r = importCatalogue(*store.database, csv);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.updated, 1);

        QSqlQuery first = exec(db, QStringLiteral("SELECT STOKNO, ADI, FIYAT, MARKA, DIGERADI, BIRIM, KDV FROM stoklar WHERE BARKOD = '8690000999991'"));
        QVERIFY(first.next());
        const int stockNo = first.value(0).toInt();
        // A quoted name keeps its semicolon.
        QCOMPARE(first.value(1).toString(), QStringLiteral("ŞANZIMAN YAĞI 75W-90; 1 LT"));
        // The decimal comma in 249,90 is read as a decimal point.
        QCOMPARE(first.value(2).toDouble(), 249.90);
        QCOMPARE(first.value(3).toString(), QStringLiteral("ÖZGÜÇ"));
        // Doubled quotes inside a quoted field stand for one quote each.
        QCOMPARE(first.value(4).toString(), QStringLiteral("Dişli \"yağı\""));
        // A new item with no unit gets ADET.
        QCOMPARE(first.value(5).toString(), QStringLiteral("ADET"));
        // The OEM columns become OEM rows in column order, read back here by SIRA.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(OEMNO, '|') FROM (SELECT OEMNO FROM stok_oem WHERE STOKNO = ? ORDER BY SIRA)"), {stockNo}).toString(),
                 QStringLiteral("1A2 345 678|9Z8 765 432"));
        // The ISTANBUL column fills warehouse 1's quantity and ANTEP_YOLDA warehouse 2's
        // on-the-way quantity.
        QCOMPARE(scalar(db, QStringLiteral("SELECT MIKTAR FROM stok_depo WHERE STOKNO = ? AND DEPONO = 1"), {stockNo}).toDouble(), 12.0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT YOLDA FROM stok_depo WHERE STOKNO = ? AND DEPONO = 2"), {stockNo}).toDouble(), 4.0);
        // A quoted line break stays inside the name.
        QCOMPARE(scalar(db, QStringLiteral("SELECT ADI FROM stoklar WHERE BARKOD = '8690000999992'")).toString(),
                 QStringLiteral("FAR AMPULÜ\nH4 12V"));
        // The stock state of the second new item, which has 0 in warehouse 1 and 10 on the way to
        // warehouse 2, is read from the derived state table.
        QCOMPARE(scalar(db, QStringLiteral("SELECT DURUM FROM stok_durum s JOIN stoklar t ON t.STOKNO = s.STOKNO WHERE t.BARKOD = '8690000999992'")).toInt(), 3);

        // The update changed only what the row gave.
        QSqlQuery updated = exec(db, QStringLiteral("SELECT FIYAT, ADI FROM stoklar WHERE STOKNO = 3"));
        QVERIFY(updated.next());
        // The update sets the price the row gave.
        QCOMPARE(updated.value(0).toDouble(), 1234.5);
        // The empty name cell leaves the item's name as it was instead of clearing it.
        QVERIFY(!updated.value(1).toString().isEmpty());
        // The item's earlier OEM numbers are replaced by the one the row gave.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(OEMNO) FROM stok_oem WHERE STOKNO = 3")).toString(), QStringLiteral("7K7 777 777"));
    }

    void refusesABadCatalogueWhole_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");

        const QByteArray good = QByteArrayLiteral("BARKOD,ADI,FIYAT\n8690000888881,YAĞ FİLTRESİ,99.9\n");
        QTest::newRow("not a number") << good + "8690000888882,HAVA FİLTRESİ,on iki\n" << QStringLiteral("Satır 3: FIYAT sayı olmalı");
        // A decimal comma is accepted, but the same number with a thousands point is refused.
        QTest::newRow("thousands separator") << good + "8690000888882,HAVA FİLTRESİ,\"1.234,50\"\n" << QStringLiteral("Satır 3: FIYAT sayı olmalı");
        QTest::newRow("too few fields") << good + "8690000888882,HAVA FİLTRESİ\n" << QStringLiteral("Satır 3: 3 alan bekleniyordu, 2 alan var");
        // KDV must lie between 0 and 100.
        QTest::newRow("out of range") << QByteArrayLiteral("BARKOD,ADI,FIYAT,KDV\n8690000888881,A,1,20\n8690000888882,B,1,150\n")
                                      << QStringLiteral("Satır 3: KDV 0 ile 100 arasında olmalı");
        QTest::newRow("flag not 0 or 1") << QByteArrayLiteral("BARKOD,ADI,FIYAT,YENI\n8690000888881,A,1,2\n") << QStringLiteral("Satır 2: YENI");
        QTest::newRow("unknown column") << QByteArrayLiteral("BARKOD,ADI,FIYAT,RENGI\n1,A,1,KIRMIZI\n") << QStringLiteral("Satır 1: bilinmeyen sütun: \"RENGI\"");
        // Column names are compared without case, so ADI and adi are the same column.
        QTest::newRow("repeated column") << QByteArrayLiteral("BARKOD,ADI,adi\n1,A,B\n") << QStringLiteral("Satır 1: sütun iki kez var: ADI");
        QTest::newRow("no key column") << QByteArrayLiteral("ADI,FIYAT\nA,1\n") << QStringLiteral("Satır 1: BARKOD sütunu zorunlu");
        QTest::newRow("empty key") << good + ",HAVA FİLTRESİ,5\n" << QStringLiteral("Satır 3: BARKOD boş olamaz");
        // The message names the earlier line where the barcode first appeared.
        QTest::newRow("key twice") << good + "8690000888881,AYNI,5\n" << QStringLiteral("Satır 3: BARKOD 8690000888881 2. satırda da var");
        // An update may leave the price empty, but a new item may not.
        QTest::newRow("new item without price") << good + "8690000888882,HAVA FİLTRESİ,\n" << QStringLiteral("Satır 3: yeni stok için FIYAT boş olamaz");
        QTest::newRow("unterminated quote") << good + "\n8690000888882,\"HAVA FİLTRESİ,5\n" << QStringLiteral("Satır 4: kapanmamış tırnak");
        QTest::newRow("text after a quote") << good + "8690000888882,\"HAVA\" FİLTRESİ,5\n" << QStringLiteral("Satır 3: kapanan tırnaktan sonra");
        QTest::newRow("invalid UTF-8") << good + "8690000888882,HAVA F\xDDLTRES\xDD,5\n" << QStringLiteral("Satır 3: geçersiz UTF-8");
        QTest::newRow("quoted line break counts lines") << QByteArrayLiteral("BARKOD,ADI,FIYAT\n1,\"İKİ\nSATIR\",5\n2,B,x\n")
                                                        << QStringLiteral("Satır 4: FIYAT sayı olmalı");
        // An empty file has no header.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Satır 1: başlık satırı yok");
    }
    void refusesABadCatalogueWhole()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        ScratchStore store(demoOptions(20));
        // Checksums of both tables are taken before the import so they can be compared after the
        // refusal.
        const QByteArray items = tableChecksum(store.db(), QStringLiteral("stoklar"));
        const QByteArray oems = tableChecksum(store.db(), QStringLiteral("stok_oem"));
        try {
            importCatalogue(*store.database, csv);
            QFAIL("the file was accepted");
        } catch (const CatalogueImportError& e) {
            // The message only has to begin with the expected text, which leaves room for details
            // after it.
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        // Nothing of the file is applied, not even the good rows before the bad one.
        QCOMPARE(tableChecksum(store.db(), QStringLiteral("stoklar")), items);
        QCOMPARE(tableChecksum(store.db(), QStringLiteral("stok_oem")), oems);
    }
};

// QTEST_GUILESS_MAIN runs the test slots on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
