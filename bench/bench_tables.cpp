// A table of 40 columns at several sizes, from the store to a client dataset (the real server thread,
// dispatcher, connection, proxy and dataset copy), beside a libpq client that fetches the same rows
// from PostgreSQL on loopback, and the stages of the path one by one.
//
//   bench_tables [--pg URL] [ROWS...]        ROWS default to 1000 10000 100000
//
// Without --pg the database named by VELUN_TEST_STORE is used (scripts/pg-test-cluster.sh run ...);
// bench/tables.sh starts a throwaway cluster and stops it afterwards. Without PostgreSQL the SQLite
// figures are printed and the program ends with exit code 2: the baseline is missing.
#include "bench/benchutil.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "protocol/json.h"
#include "protocol/replydecoder.h"
#include "protocol/tabletext.h"
#include "protocol/wire.h"
#include "server/dispatch/dispatcher.h"
#include "server/network/serverthread.h"
#include "server/store/openstore.h"
#include "server/store/rowcursor.h"
#include "server/store/sqlite/sqlitestore.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

using namespace velun;
using appserver::store::SqlStore;

namespace {

QString createSql(const TableData& t, bool postgres)
{
    QStringList cols;
    for (const ColumnDef& c : t.columns) {
        switch (c.type) {
        case FieldType::Text:
            cols << c.name + QStringLiteral(" TEXT");
            break;
        case FieldType::Int32:
        case FieldType::Boolean:
            cols << c.name + QStringLiteral(" INTEGER");
            break;
        default:
            cols << c.name + (postgres ? QStringLiteral(" DOUBLE PRECISION") : QStringLiteral(" REAL"));
            break;
        }
    }
    return QStringLiteral("CREATE TABLE bench_rows (%1)").arg(cols.join(QStringLiteral(", ")));
}

// A statement run once as it is (PostgreSQL prepares no DDL).
void direct(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw appserver::DatabaseError(q.lastError().text());
}

// bench_rows made anew with the rows of t: dates as OLE numbers, flags as 0/1.
void fill(SqlStore& store, const TableData& t)
{
    QSqlDatabase db = store.connection();
    direct(db, QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
    direct(db, createSql(t, store.dialect() == u"postgresql"));
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i)
        marks << QStringLiteral("?");
    store.transaction([&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO bench_rows VALUES (%1)").arg(marks.join(QLatin1Char(','))));
        for (const Row& r : t.rows) {
            for (int i = 0; i < t.columns.size(); ++i) {
                const QVariant& v = r[static_cast<size_t>(i)];
                q.bindValue(i, t.columns[i].type == FieldType::DateTime
                                   ? QVariant(dateTimeToOle(v.toDateTime()))
                               : t.columns[i].type == FieldType::Boolean ? QVariant(v.toBool() ? 1 : 0)
                                                                         : v);
            }
            appserver::exec(q);
        }
    });
    if (store.dialect() == u"postgresql")
        direct(db, QStringLiteral("ANALYZE bench_rows"));
}

// The rows read through Qt SQL into a table, each cell converted to its column's type.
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

// The stand-in table method's answer: the bench rows, read from the store and put in the reply the way
// the table methods do it. Everything the server does to produce the table is here, in one place.
void answerWithBenchRows(SqlStore& store, const QList<ColumnDef>& columns, appserver::Reply& reply)
{
    reply.table(store.selectTable(QStringLiteral("SELECT * FROM bench_rows"), {}, columns));
}

// Every cell of bench_rows read through the SQLite C API (no Qt); returns the bytes and numbers seen.
qint64 readWithSqliteApi(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM bench_rows", -1, &st, nullptr) != SQLITE_OK)
        return -1;
    qint64 seen = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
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
    return seen;
}

// The libpq baseline: the whole result of one query on a kept connection, every cell looked at.
qint64 fetchWithLibpq(PGconn* conn)
{
    PGresult* res = PQexec(conn, "SELECT * FROM bench_rows");
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        PQclear(res);
        return -1;
    }
    qint64 seen = 0;
    const int rows = PQntuples(res);
    const int cols = PQnfields(res);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            seen += PQgetlength(res, r, c) + (PQgetvalue(res, r, c)[0] != 0 ? 1 : 0);
    PQclear(res);
    return seen;
}

// End to end: the real server on store, the real client; the dataset must hold every row.
double endToEndMs(SqlStore& store, const QList<ColumnDef>& columns, int rows, int runs)
{
    appserver::Dispatcher dispatcher(store);
    // The stock search method stands in for any table method.
    dispatcher.add(QStringLiteral("VelunStokAra"),
                   [&](appserver::CallContext&, const appserver::Args&, appserver::Reply& reply) {
                       answerWithBenchRows(store, columns, reply);
                   });
    appserver::ServerOptions options;
    options.port = 0;
    appserver::ServerThread server(dispatcher, options);
    ServerConnection connection;
    connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    connection.Params.setValue(connparam::Port, QString::number(server.port()));
    connection.open();
    TServerMethods1Client proxy(connection.dbxConnection());
    MemDataset dataset;
    const double ms = bench::medianMs(runs, [&] {
        TableReader reader = proxy.VelunStokAra(QStringLiteral("FREN"), TSonucBilgisi());
        LoadReaderIntoDataset(reader, dataset);
    });
    connection.close();
    return dataset.RecordCount() == rows ? ms : -1;
}

QString ms(double v)
{
    return v < 0 ? QStringLiteral("failed") : QString::number(v, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString pgUrl = qEnvironmentVariable("VELUN_TEST_STORE");
    QList<int> sizes;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--pg" && i + 1 < args.size())
            pgUrl = args[++i];
        else
            sizes << args[i].toInt();
    }
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    if (!appserver::store::isPostgresLocation(pgUrl))
        pgUrl.clear();

    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    appserver::store::SqliteStore sqlite(file);
    sqlite.migrate();

    std::unique_ptr<appserver::store::Store> pgStore;
    SqlStore* postgres = nullptr;
    PGconn* pq = nullptr;
    if (!pgUrl.isEmpty()) {
        pgStore = appserver::store::openStore(pgUrl);
        pgStore->migrate();
        postgres = dynamic_cast<SqlStore*>(pgStore.get());
        pq = PQconnectdb(pgUrl.toUtf8().constData());
        if (PQstatus(pq) != CONNECTION_OK) {
            out << "libpq: " << QString::fromUtf8(PQerrorMessage(pq)) << "\n";
            return 1;
        }
    }

    struct Ratio
    {
        int rows;
        double endToEnd, endToEndPg, libpq;
    };
    QList<Ratio> ratios;
    for (const int rows : sizes) {
        const int runs = rows >= 100000 ? 3 : 7;
        const TableData source = bench::makeStockLikeTable(rows);
        fill(sqlite, source);
        if (postgres)
            fill(*postgres, source);

        // The stages, each alone.
        const double qtRead =
            bench::medianMs(runs, [&] { (void)readAll(sqlite.connection(), source.columns); });
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        qint64 seen = 0;
        const double apiRead = bench::medianMs(runs, [&] { seen += readWithSqliteApi(raw); });
        sqlite3_close(raw);
        const double libpq = pq ? bench::medianMs(runs, [&] { seen += fetchWithLibpq(pq); }) : -1;
        const double pgQtRead =
            postgres ? bench::medianMs(runs, [&] { (void)readAll(postgres->connection(), source.columns); })
                     : -1;

        // The stages as the program runs them: the store's rows written straight into the reply's
        // text, read by the client straight into columns, moved into the dataset whole.
        const QString select = QStringLiteral("SELECT * FROM bench_rows");
        QByteArray payload;
        const double storeToText = bench::medianMs(runs, [&] {
            wire::EncodedValue encoded = appserver::store::writeStoreTable(
                2, wire::Kind::Table, sqlite.selectTable(select, {}, source.columns));
            QByteArray text = QByteArrayLiteral("{\"values\":[");
            text.reserve(static_cast<qsizetype>(encoded.size) + 16);
            for (const QByteArray& piece : encoded.pieces)
                text += piece;
            text += QByteArrayLiteral("]}");
            payload = std::move(text);
        });
        std::vector<wire::FastEntry> entries;
        const double decode = bench::medianMs(runs, [&] {
            entries.clear();
            if (!wire::decodeReplyFast(payload, entries) || entries.front().table.rows != rows)
                std::abort();
        });
        MemDataset filled;
        const double fillMs = bench::medianMs(
            runs, [&] { LoadColumnsIntoDataset(ColumnTable(entries.front().table), filled); });
        const double copyMs = bench::medianMs(runs, [&] { (void)ColumnTable(entries.front().table); });

        // The same stages as they ran before: a table of QVariants, a JSON tree each side.
        const TableData once = readAll(sqlite.connection(), source.columns);
        const double encodeTree = bench::medianMs(runs, [&] {
            std::vector<wire::OrdinalValue> values;
            values.push_back({2, wire::table(once)});
            (void)json::write(wire::makeReply(std::move(values)));
        });
        const double decodeTree = bench::medianMs(runs, [&] {
            std::vector<wire::OrdinalValue> values = wire::parseReply(json::parse(payload));
            (void)wire::toTable(values.front().value, wire::Kind::Table);
        });
        const double endToEnd = endToEndMs(sqlite, source.columns, rows, runs);
        const double endToEndPg = postgres ? endToEndMs(*postgres, source.columns, rows, runs) : -1;

        out << rows << " rows x " << source.columns.size() << " columns (median of " << runs << " runs)\n";
        out << "  store read, Qt SQL into a table (SQLite):     " << ms(qtRead) << "\n";
        out << "  store read, SQLite C API:                     " << ms(apiRead) << "\n";
        if (postgres) {
            out << "  store read, Qt SQL into a table (PostgreSQL): " << ms(pgQtRead) << "\n";
            out << "  libpq fetch (PQexec, every cell):             " << ms(libpq) << "\n";
        }
        out << "  server, store rows -> reply text (SQLite):    " << ms(storeToText) << "\n";
        out << "  client decode (reply text -> columns):        " << ms(decode) << "\n";
        out << "  dataset fill (columns moved in):              " << ms(std::max(0.0, fillMs - copyMs))
            << "\n";
        out << "  before: table -> JSON tree -> text:           " << ms(encodeTree) << "\n";
        out << "  before: text -> JSON tree -> table:           " << ms(decodeTree) << "\n";
        out << "  payload:                                      "
            << QString::number(static_cast<double>(payload.size()) / (1024.0 * 1024.0), 'f', 2) << " MB\n";
        out << "  end to end, server on SQLite:                 " << ms(endToEnd) << "\n";
        if (postgres)
            out << "  end to end, server on PostgreSQL:             " << ms(endToEndPg) << "\n";
        out.flush();
        ratios.append({rows, endToEnd, endToEndPg, libpq});
        if (seen == 0)
            out << "  (no cell seen)\n";
    }

    if (!pq) {
        out << "no PostgreSQL (--pg URL or VELUN_TEST_STORE): the libpq baseline is missing\n";
        return 2;
    }
    out << "end to end / libpq\n";
    for (const Ratio& r : ratios) {
        out << "  " << QString::number(r.rows).rightJustified(7) << " rows: SQLite store "
            << QString::number(r.endToEnd / r.libpq, 'f', 1) << "x, PostgreSQL store "
            << QString::number(r.endToEndPg / r.libpq, 'f', 1) << "x (libpq " << ms(r.libpq) << ")\n";
    }
    PQfinish(pq);
    return 0;
}
