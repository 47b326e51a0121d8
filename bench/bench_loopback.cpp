// A 10,000-row × 40-column table read from SQLite, encoded by the server, sent over loopback and
// copied into a client dataset — beside the time SQLite alone takes to read those rows. The server
// side twice, in one run: as the table methods answer (the rows written into the reply's text as the
// store gives them: SqlStore::selectTable + Reply::table), and the way they answered before (the rows
// read into a TableData, made a JSON tree, then text).
#include "bench/benchutil.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#include "server/dispatch/dispatcher.h"
#include "server/network/serverthread.h"
#include "server/store/rowcursor.h"
#include "server/store/sqlite/sqlitestore.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace velun;

namespace {

// Text columns get TEXT and every other type gets NUMERIC; the column names are inserted unquoted.
QString createSql(const TableData& t)
{
    QStringList cols;
    for (const ColumnDef& c : t.columns)
        cols << c.name + (c.type == FieldType::Text ? QStringLiteral(" TEXT") : QStringLiteral(" NUMERIC"));
    return QStringLiteral("CREATE TABLE bench_rows (%1)").arg(cols.join(QStringLiteral(", ")));
}

// The statement is prepared once and rebound for each row. All inserts run inside one store
// transaction, so the whole table is committed at once.
void fill(appserver::store::SqlStore& store, const TableData& t)
{
    QSqlDatabase db = store.connection();
    appserver::exec(db, createSql(t));
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i)
        marks << QStringLiteral("?");
    store.transaction([&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO bench_rows VALUES (%1)").arg(marks.join(QLatin1Char(','))));
        for (const Row& r : t.rows) {
            for (int i = 0; i < t.columns.size(); ++i) {
                const QVariant& v = r[static_cast<size_t>(i)];
                // DateTime values are stored as OLE numbers and booleans as 0 or 1; readAll
                // reverses both conversions.
                q.bindValue(i, t.columns[i].type == FieldType::DateTime ? QVariant(dateTimeToOle(v.toDateTime()))
                               : t.columns[i].type == FieldType::Boolean ? QVariant(v.toBool() ? 1 : 0)
                                                                          : v);
            }
            appserver::exec(q);
        }
    });
}

// Reads the table forward-only and converts each cell by its declared column type; a NULL cell
// stays an invalid QVariant in every branch.
TableData readAll(QSqlDatabase db, const QList<ColumnDef>& columns)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT * FROM bench_rows"));
    TableData t;
    t.columns = columns;
    const int n = static_cast<int>(columns.size());
    while (q.next()) {
        Row row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            switch (columns[i].type) {
            case FieldType::Int32:
                row.push_back(v.isNull() ? QVariant() : QVariant(v.toInt()));
                break;
            case FieldType::Double:
                row.push_back(v.isNull() ? QVariant() : QVariant(v.toDouble()));
                break;
            case FieldType::Boolean:
                // Any non-zero stored value reads back as true, which matches the 0/1 written by
                // fill.
                row.push_back(v.isNull() ? QVariant() : QVariant(v.toLongLong() != 0));
                break;
            case FieldType::DateTime:
                row.push_back(v.isNull() ? QVariant() : QVariant(oleToDateTime(v.toDouble())));
                break;
            default:
                row.push_back(v.isNull() ? QVariant() : QVariant(v.toString()));
                break;
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int runs = 7;
    QTextStream out(stdout);
    // The temporary directory, and the database file inside it, is removed when dir goes out of
    // scope at exit.
    QTemporaryDir dir;
    appserver::store::SqliteStore database(dir.filePath(QStringLiteral("bench.db")));
    // The store is migrated first; fill then creates bench_rows itself.
    database.migrate();
    const TableData source = bench::makeStockLikeTable(rows);
    fill(database, source);

    const QString select = QStringLiteral("SELECT * FROM bench_rows");
    const double sqliteMs = bench::medianMs(runs, [&] { (void)readAll(database.connection(), source.columns); });
    // Read once, outside the timing, so encodeMs measures only the tree and the text.
    const TableData once = readAll(database.connection(), source.columns);
    const double encodeMs = bench::medianMs(runs, [&] {
        std::vector<wire::OrdinalValue> values;
        values.push_back({2, wire::table(once)}); // moved, as the dispatcher does
        (void)json::write(wire::makeReply(std::move(values)));
    });
    // The earlier path in full for each run: Qt SQL read, JSON tree, then text.
    const double storeToTextBeforeMs = bench::medianMs(runs, [&] {
        std::vector<wire::OrdinalValue> values;
        values.push_back({2, wire::table(readAll(database.connection(), source.columns))});
        (void)json::write(wire::makeReply(std::move(values)));
    });
    // Set by each run, so the printed reply size is the last run's text length.
    qint64 payloadBytes = 0;
    const double storeToTextMs = bench::medianMs(runs, [&] {
        // The current path writes the selected rows straight into reply text, with no TableData
        // and no tree.
        payloadBytes = appserver::store::writeStoreTable(2, wire::Kind::Table,
                                                         database.selectTable(select, {}, source.columns))
                           .size;
    });

    // The stock search method stands in for any table method: it answers with the bench rows, through
    // the path the table methods use (now), or read into a table and sent as a tree (before).
    appserver::Dispatcher dispatcher(database);
    // This dispatcher answers the way table methods do now, through reply.table.
    dispatcher.add(QStringLiteral("VelunStokAra"),
                   [&](appserver::CallContext&, const appserver::Args&, appserver::Reply& reply) {
                       reply.table(database.selectTable(select, {}, source.columns));
                   });
    // A second dispatcher answers the earlier way, so both paths run over the same store within
    // one process.
    appserver::Dispatcher treeDispatcher(database);
    treeDispatcher.add(QStringLiteral("VelunStokAra"),
                       [&](appserver::CallContext&, const appserver::Args&, appserver::Reply& reply) {
                           reply.result(wire::table(readAll(database.connection(), source.columns)));
                       });
    appserver::ServerOptions options;
    // Port 0 leaves the choice of a free port to the system; each server reports its port through
    // port().
    options.port = 0;
    appserver::ServerThread server(dispatcher, options);
    appserver::ServerThread treeServer(treeDispatcher, options);

    // Every run opens a connection, calls the method, loads the reader into the dataset and
    // closes, so connection setup is part of each timing.
    const auto endToEnd = [&](quint16 port) {
        ServerConnection connection;
        connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
        connection.Params.setValue(connparam::Port, QString::number(port));
        MemDataset stok;
        const double ms = bench::medianMs(runs, [&] {
            connection.open();
            TServerMethods1Client proxy(connection.dbxConnection());
            TableReader reader = proxy.VelunStokAra(QStringLiteral("FREN"), TSonucBilgisi());
            LoadReaderIntoDataset(reader, stok);
            connection.close();
        });
        // Only the dataset from the last run is checked. Returning -1 on a row mismatch makes main
        // exit with 1 instead of printing the timings.
        return stok.RecordCount() == rows ? ms : -1.0;
    };
    const double treeEndToEndMs = endToEnd(treeServer.port());
    const double endToEndMs = endToEnd(server.port());
    if (endToEndMs < 0 || treeEndToEndMs < 0)
        return 1;

    // Formats one decimal, right-aligned to 7 characters: 12.345 becomes "   12.3 ms".
    const auto ms = [](double v) -> QString {
        return QString::number(v, 'f', 1).rightJustified(7) + QStringLiteral(" ms");
    };
    // The reply size comes from the current path's written text, in MiB.
    out << rows << " rows x 40 columns, reply " << QString::number(payloadBytes / (1024.0 * 1024.0), 'f', 2)
        << " MiB (median of " << runs << " runs)\n";
    out << "  SQLite read into a table (Qt SQL):            " << ms(sqliteMs) << "\n";
    out << "  table -> tree -> text (before):               " << ms(encodeMs) << "\n";
    out << "  store -> reply text, before (table, tree):    " << ms(storeToTextBeforeMs) << "\n";
    out << "  store -> reply text, now (rows written):      " << ms(storeToTextMs) << "\n";
    out << "  end to end (query, encode, loopback, decode,\n"
           "  copy into the dataset), before:               "
        << ms(treeEndToEndMs) << "\n";
    out << "  end to end, now:                              " << ms(endToEndMs) << "\n";

    return 0;
}
