// The catalogue search on a large demo catalogue: a few typical queries end to end (server search,
// encode, loopback, decode, copy into the client dataset) and at the server, beside the store's own time
// to produce the same rows (the index statements, then the item rows read through the SQLite C API)
// and each statement's slowest run, plus the index's size and the time to build it.
//
//   bench_search [ITEMS] [--db FILE]
// ITEMS defaults to 1,000,000. With --db an existing demo store is reused (it is created and filled
// when the file does not exist yet), so the catalogue is built once for many runs.
#include "bench/benchutil.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/methods.h"
#include "server/network/serverthread.h"
#include "server/store/searchtext.h"
#include "server/store/sqlite/sqlitestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <set>
#include <sqlite3.h>

using namespace velun;

namespace {

const QString kMachine = QStringLiteral("BENCH-SEARCH-PC");

QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = appserver::exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// The raw index query the search runs for a text of long words, without prices or columns.
int rawIndexRows(QSqlDatabase db, const QString& text)
{
    QStringList phrases;
    for (const QString& w : appserver::search::searchWords(text))
        phrases << u'"' + w + u'"';
    QSqlQuery q = appserver::exec(db,
                                  QStringLiteral("SELECT rowid FROM stok_arama WHERE stok_arama MATCH ? "
                                                 "ORDER BY rowid LIMIT 500"),
                                  {phrases.join(QStringLiteral(" AND "))});
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// The search's own statements, each timed: the exact code, then the words (or the code prefix), merged
// as the server merges them; then items.rows over the stock numbers, stepped through the SQLite C API
// reading every column (no Qt, no conversion, no JSON).
struct StoreTimes
{
    double exactCode = 0, words = 0, rowsApi = 0, rowsQt = 0;
    QString wordsStatement;
    size_t rows = 0;
    double total() const { return exactCode + words + rowsApi; }
};

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

sqlite3* handleOf(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Every column of every row of one statement, bound with the same text at each parameter.
size_t stepEveryColumn(sqlite3* db, const QByteArray& sql, const QByteArray& bind)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
        return 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
        sqlite3_bind_text(st, i, bind.constData(), static_cast<int>(bind.size()), SQLITE_STATIC);
    size_t rows = 0;
    qint64 seen = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                seen += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                seen += static_cast<qint64>(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                (void)sqlite3_column_text(st, c);
                seen += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return seen >= 0 ? rows : 0;
}

StoreTimes storeSearch(appserver::store::SqliteStore& store, const QString& text)
{
    constexpr int kMaxRows = 500;
    StoreTimes times;
    const QStringList words = appserver::search::searchWords(text);
    QStringList longWords, shortWords;
    for (const QString& w : words)
        (w.size() >= 3 ? longWords : shortWords).append(w);
    QElapsedTimer t;
    t.start();
    std::vector<qint64> result = store.itemsWithCode(words.join(QString()), kMaxRows);
    times.exactCode = msSince(t);
    const int wanted = kMaxRows + static_cast<int>(result.size());
    t.start();
    std::vector<qint64> matches;
    if (longWords.isEmpty()) {
        QString prefix;
        for (const QString& w : shortWords)
            if (w.size() > prefix.size())
                prefix = w;
        matches = store.itemsWithCodePrefix(prefix, shortWords, wanted);
        times.wordsStatement = QStringLiteral("search.code_prefix");
    } else {
        matches = store.itemsWithWords(longWords, shortWords, wanted);
        times.wordsStatement = QStringLiteral("search.words");
    }
    times.words = msSince(t);
    const std::set<qint64> exact(result.begin(), result.end());
    for (qint64 id : matches) {
        if (result.size() >= static_cast<size_t>(kMaxRows))
            break;
        if (!exact.count(id))
            result.push_back(id);
    }
    if (result.empty())
        return times;
    QStringList numbers;
    for (qint64 id : result)
        numbers << QString::number(id);
    const QByteArray array = (u'[' + numbers.join(u',') + u']').toUtf8();
    t.start();
    times.rows = stepEveryColumn(handleOf(store.connection()),
                                 store.statementText(QStringLiteral("items.rows")).toUtf8(), array);
    times.rowsApi = msSince(t);
    // The same statement as the server runs it (Qt SQL, the items' fields filled).
    t.start();
    (void)store.catalogueItems(result);
    times.rowsQt = msSince(t);
    return times;
}

double megabytes(QSqlDatabase db, const QString& namePattern)
{
    return scalar(db, QStringLiteral("SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name LIKE ?"), {namePattern})
               .toDouble() /
           (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int items = 1000000;
    QString path;
    bool measureBuild = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--db" && i + 1 < args.size())
            path = args[++i];
        else if (args[i] == u"--no-build")
            measureBuild = false;
        else
            items = args[i].toInt();
    }
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("bench.db"));
    const bool fresh = !QFileInfo::exists(path);
    appserver::store::SqliteStore database(path);
    // A store of an older schema is brought up to date first (for the last version: the index rebuilt).
    const int foundVersion = database.schemaVersion();
    QElapsedTimer migration;
    migration.start();
    database.migrate();
    const double migrationSeconds = static_cast<double>(migration.elapsed()) / 1000.0;

    double loadSeconds = 0;
    if (fresh) {
        appserver::DemoOptions demo;
        demo.items = items;
        demo.machineId = kMachine;
        QElapsedTimer t;
        t.start();
        appserver::loadDemoData(database, demo);
        loadSeconds = static_cast<double>(t.elapsed()) / 1000.0;
    }
    QSqlDatabase db = database.connection();
    const int catalogue = scalar(db, QStringLiteral("SELECT COUNT(*) FROM stoklar")).toInt();

    // The index built once more from the catalogue, inside a transaction that is then undone.
    double buildSeconds = 0;
    if (measureBuild) {
        struct Undo
        {
        };
        QElapsedTimer build;
        build.start();
        try {
            database.transaction([&] {
                database.rebuildSearchIndex();
                buildSeconds = static_cast<double>(build.elapsed()) / 1000.0;
                throw Undo{};
            });
        } catch (const Undo&) {
        }
    }

    // Typical texts, taken from the catalogue itself so they match whatever its size.
    const QString oem = scalar(db, QStringLiteral("SELECT OEMNO FROM stok_oem WHERE STOKNO = ? AND SIRA = 1"), {catalogue / 3}).toString();
    const QString fragment = appserver::search::foldWord(oem).mid(1, 6);
    QSqlQuery item = appserver::exec(db, QStringLiteral("SELECT MARKA, ADI FROM stoklar WHERE STOKNO = ?"), {catalogue / 2});
    item.next();
    const QString brandAndName = item.value(0).toString() + u' ' + item.value(1).toString().section(u' ', 0, 0);
    const QString dashedOem = QString(oem).trimmed().replace(u' ', u'-');
    // The first word of a name that most items share.
    const QString commonWord =
        scalar(db, QStringLiteral(
                       "SELECT w FROM (SELECT substr(ADI, 1, instr(ADI || ' ', ' ') - 1) AS w, COUNT(*) AS n "
                       "FROM stoklar WHERE AKTIF = 1 GROUP BY w) WHERE length(w) >= 3 "
                       "ORDER BY n DESC, w LIMIT 1"))
            .toString();
    const QList<std::pair<QString, QString>> queries = {
        {QStringLiteral("code fragment"), fragment},
        {QStringLiteral("common word"), commonWord},
        {QStringLiteral("brand + name word"), brandAndName},
        {QStringLiteral("full OEM number"), oem},
        {QStringLiteral("full OEM number with dashes"), dashedOem},
        {QStringLiteral("short code prefix"), QStringLiteral("MR")},
        {QStringLiteral("short code prefix"), QStringLiteral("1F")},
        {QStringLiteral("long word + short word"), QStringLiteral("FREN QZ")},
    };

    appserver::Dispatcher dispatcher(database);
    appserver::registerAllMethods(dispatcher);
    appserver::ServerOptions options;
    options.port = 0;
    appserver::ServerThread server(dispatcher, options);
    const quint16 port = server.port();

    ServerConnection connection;
    connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    connection.Params.setValue(connparam::Port, QString::number(port));
    connection.open();
    TServerMethods1Client proxy(connection.dbxConnection());
    // The demo dealer's machine, whichever name the store was built with.
    const QString machine = scalar(db, QStringLiteral("SELECT m.BILGISAYARID FROM makineler m JOIN kullanicilar k "
                                                      "ON k.SIRANO = m.KULLANICI WHERE k.ADI = ? LIMIT 1"),
                                   {appserver::kDemoDealerUser})
                                .toString();
    const std::optional<TSonucBilgisi> login =
        proxy.GirisYap(machine, appserver::kDemoDealerUser, appserver::kDemoDealerPassword);
    if (!login || login->Sirano() == 0) {
        out << "the store has no machine of the demo dealer\n";
        return 1;
    }

    const int runs = 7;
    out << catalogue << " items" << (fresh ? QStringLiteral(", demo load with index %1 s").arg(loadSeconds, 0, 'f', 1) : QString())
        << "\n";
    if (!fresh && foundVersion < database.latestSchemaVersion())
        out << "  store of schema version " << foundVersion << " migrated to "
            << database.latestSchemaVersion() << " in " << QString::number(migrationSeconds, 'f', 1)
            << " s\n";
    out << "  index build alone:  " << QString::number(buildSeconds, 'f', 1) << " s\n";
    out << "  index size:         trigram " << QString::number(megabytes(db, QStringLiteral("stok_arama%")), 'f', 1)
        << " MB, codes " << QString::number(megabytes(db, QStringLiteral("stok_kod%")), 'f', 1) << " MB\n";
    out << "queries (median of " << runs << " runs)\n";
    MemDataset stok;
    for (const auto& [label, text] : queries) {
        qsizetype rows = 0;
        const double endToEnd = bench::medianMs(runs, [&] {
            TableReader reader = proxy.VelunStokAra(text, *login);
            LoadReaderIntoDataset(reader, stok);
            rows = stok.RecordCount();
        });
        // At the server: the dispatcher alone (search, rows, prices, the reply's JSON), no socket.
        const QByteArray request = json::write(wire::makeRequest(
            QStringLiteral("VelunStokAra"), {wire::text(text), wire::record(records::toJson(*login))}));
        const double atServer = bench::medianMs(runs, [&] { (void)dispatcher.handle(request); });
        out << "  " << label.leftJustified(28) << " \"" << text << "\": " << rows << " rows, end to end "
            << QString::number(endToEnd, 'f', 1) << " ms, at the server " << QString::number(atServer, 'f', 1)
            << " ms";
        const QStringList words = appserver::search::searchWords(text);
        if (words.first().size() < 3 &&
            std::all_of(words.begin(), words.end(), [](const QString& w) { return w.size() < 3; })) {
            // The store's code-prefix lookup alone: the longest word as the prefix, every word checked.
            QString prefix;
            for (const QString& w : words)
                if (w.size() > prefix.size())
                    prefix = w;
            size_t found = 0;
            const double raw = bench::medianMs(
                runs, [&] { found = database.itemsWithCodePrefix(prefix, words, 500).size(); });
            out << "; prefix index " << found << " rows " << QString::number(raw, 'f', 2) << " ms";
        }
        if (words.first().size() >= 3) {
            int rawRows = 0;
            const double raw =
                bench::medianMs(runs, [&] { rawRows = rawIndexRows(database.connection(), text); });
            out << "; raw index " << rawRows << " rows " << QString::number(raw, 'f', 2) << " ms";
        }
        out << "\n";
        // The store alone: each statement's slowest run, and the median of the whole.
        StoreTimes slowest;
        std::vector<double> totals;
        for (int i = 0; i < runs; ++i) {
            const StoreTimes s = storeSearch(database, text);
            totals.push_back(s.total());
            slowest.exactCode = std::max(slowest.exactCode, s.exactCode);
            slowest.words = std::max(slowest.words, s.words);
            slowest.rowsApi = std::max(slowest.rowsApi, s.rowsApi);
            slowest.rowsQt = std::max(slowest.rowsQt, s.rowsQt);
            slowest.wordsStatement = s.wordsStatement;
            slowest.rows = s.rows;
        }
        std::sort(totals.begin(), totals.end());
        const double own = totals[totals.size() / 2];
        out << "      the store's own " << QString::number(own, 'f', 2) << " ms for " << slowest.rows
            << " rows (index statements + items.rows via the C API); end to end / store "
            << QString::number(own > 0 ? endToEnd / own : 0, 'f', 1) << "x\n";
        out << "      slowest run: search.exact_code " << QString::number(slowest.exactCode, 'f', 2)
            << " ms, " << slowest.wordsStatement << " " << QString::number(slowest.words, 'f', 2)
            << " ms, items.rows C API " << QString::number(slowest.rowsApi, 'f', 2) << " ms, Qt SQL "
            << QString::number(slowest.rowsQt, 'f', 2) << " ms\n";
    }

    // The demo dealer's basket (a few lines) read from the whole catalogue's store.
    const QByteArray basketRequest =
        json::write(wire::makeRequest(QStringLiteral("SepetVerVelun"), {wire::int32(login->CARINO())}));
    qsizetype basketRows = 0;
    const double basketEndToEnd =
        bench::medianMs(runs, [&] { basketRows = proxy.SepetVerVelun(login->CARINO()).rowCount(); });
    const double basketAtServer = bench::medianMs(runs, [&] { (void)dispatcher.handle(basketRequest); });
    out << "  basket (SepetVerVelun)       " << basketRows << " lines, end to end "
        << QString::number(basketEndToEnd, 'f', 1) << " ms, at the server "
        << QString::number(basketAtServer, 'f', 1) << " ms\n";
    connection.close();

    return 0;
}
