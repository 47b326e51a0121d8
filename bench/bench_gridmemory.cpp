// The client's resident memory for a large table shown in a grid: the reply text of a rows × 40
// stock-like table (100,000 rows unless given), decoded as the client decodes a reply, loaded into a
// dataset as a window loads it, shown in a grid (offscreen, 1600×900, a footer sum), painted,
// scrolled to the end and painted again. Prints the reply's size (the table as UTF-8 text) and the
// peak resident memory (VmHWM) at the start, with the reply text built, and at the end.
// Run it under `/usr/bin/time -v` for the process's maximum resident set as the kernel counts it;
// `--rows 0` gives the same process without a table, for the baseline.
// `--without-decode` (where the dataset keeps columns) puts the table into columns straight from its
// generator while the reply text is held, instead of decoding the text: what the dataset and the
// grid cost once a decoder writes nothing but the columns.

#include "app/kit/velungrid.h"
#include "app/kit/velunstyle.h"
#include "bench/benchutil.h"
#include "client/dataset.h"
#include "client/resultvalues.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#if __has_include("protocol/columntable.h")
#include "protocol/columntable.h"
#define VELUN_BENCH_COLUMNS 1
#endif
#if __has_include("protocol/replydecoder.h")
#include "protocol/replydecoder.h"
#define VELUN_BENCH_FAST_DECODE 1
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>

using namespace velun;

namespace {

// A field of this process's /proc status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(const QByteArray& field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + QByteArray(":");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) {
            const QByteArray number = line.mid(field.size() + 1).trimmed().split(' ').value(0);
            bool ok = false;
            const qint64 kb = number.toLongLong(&ok);
            return ok ? kb : -1;
        }
    return -1;
}

QByteArray replyOf(const TableData& table)
{
    return json::write(wire::makeReply({{0, wire::table(table)}}));
}

// The reply text of the table, written a slice of rows at a time: a whole table of QVariants would
// itself push the peak memory far above what the client needs, and the peak is what is measured.
// The slices are joined at their "rows" arrays; main() checks the join against the whole text.
QByteArray stockReplyText(int rows, int slice = 2000)
{
    static const QByteArray rowsKey = QByteArrayLiteral("\"rows\":[");
    static const QByteArray tail = QByteArrayLiteral("]}]}");
    QByteArray out;
    for (int first = 0; first < rows || first == 0; first += slice) {
        const int n = std::min(slice, rows - first);
        const QByteArray text = replyOf(bench::makeStockLikeTable(n, 40, first));
        const qsizetype open = text.indexOf(rowsKey);
        if (open < 0 || !text.endsWith(tail)) {
            std::fprintf(stderr, "unexpected reply shape\n");
            std::exit(1);
        }
        const qsizetype body = open + rowsKey.size();
        if (first == 0) {
            // Generously: pages reserved but never written are not resident.
            out.reserve(text.size() / std::max(1, n) * rows * 3 / 2 + text.size());
            out += text.left(body);
        } else if (n > 0) {
            out += ',';
        }
        out += text.mid(body, text.size() - body - tail.size());
        if (rows == 0)
            break;
    }
    out += tail;
    return out;
}

std::vector<GridColumn> columnsOf(const MemDataset& data)
{
    std::vector<GridColumn> columns;
    for (int c = 0; c < data.columnCount(); ++c) {
        GridColumn col;
        col.field = data.column(c).name;
        col.width = 90;
        if (c % 10 == 5) {
            col.kind = CellKind::Icon;
            col.icon = StockStateIcons();
        }
        columns.push_back(col);
    }
    return columns;
}

double mb(qint64 kb)
{
    return static_cast<double>(kb) / 1024.0;
}

double msSince(QElapsedTimer& t)
{
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyVelunStyle(app);
    int rows = 100000;
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--rows"));
    if (at >= 0 && at + 1 < args.size())
        rows = args.at(at + 1).toInt();

    // The joined text is the text of the whole table.
    if (stockReplyText(2500, 1000) != replyOf(bench::makeStockLikeTable(2500, 40)) ||
        stockReplyText(0) != replyOf(bench::makeStockLikeTable(0, 40))) {
        std::fprintf(stderr, "the sliced reply text differs from the whole one\n");
        return 1;
    }

    const qint64 hwmStart = statusKb("VmHWM");
    QByteArray payload = stockReplyText(rows);
    const qint64 payloadBytes = payload.size();
    const qint64 hwmPayload = statusKb("VmHWM");

    QElapsedTimer timer;
    timer.start();
    MemDataset data;
    double decodeMs = 0;
    double loadMs = 0;
#ifdef VELUN_BENCH_COLUMNS
    if (args.contains(QStringLiteral("--without-decode"))) {
        ColumnTable table(bench::makeStockLikeTable(0, 40).columns);
        for (int first = 0; first < rows; first += 2000)
            for (const Row& row : bench::makeStockLikeTable(std::min(2000, rows - first), 40, first).rows)
                table.appendRow(row);
        payload = QByteArray();
        decodeMs = msSince(timer);
        LoadColumnsIntoDataset(std::move(table), data);
        loadMs = msSince(timer);
        std::printf("(the table put into columns without decoding the text)\n");
    } else
#endif
#ifdef VELUN_BENCH_FAST_DECODE
        // As DBXCommand reads a reply: the fast reader first, the tree when it declines.
        if (std::vector<wire::FastEntry> entries; wire::decodeReplyFast(payload, entries)) {
            TableReader reader(std::move(entries.at(0).table));
            entries.clear();
            payload = QByteArray();
            decodeMs = msSince(timer);
            // As a window's load does: the worker's read (ReadColumnsOnClone), then the completion's load.
            LoadColumnsIntoDataset(reader.takeColumns(), data);
            loadMs = msSince(timer);
            std::printf("(read by wire::decodeReplyFast)\n");
        } else
#endif
        {
            // As DBXCommand reads a reply: the payload stays alive until the result is decoded.
            std::vector<wire::OrdinalValue> values = wire::parseReply(json::parse(payload));
            TableData table = wire::toTable(values.at(0).value, wire::Kind::Table);
            values.clear();
            payload = QByteArray();
            decodeMs = msSince(timer);
            // As a window's load does: the worker's read, then the completion's load.
            TableReader reader(std::move(table));
#ifdef VELUN_BENCH_COLUMNS
            LoadColumnsIntoDataset(TakeColumns(reader), data);
#else
        LoadReaderIntoDataset(reader, data);
#endif
            loadMs = msSince(timer);
        }
    const qint64 hwmLoaded = statusKb("VmHWM");

    VelunGrid grid;
    grid.setColumns(columnsOf(data));
    grid.setFooter({{QStringLiteral("KOLON1"), FooterSummary::Kind::Count},
                    {QStringLiteral("KOLON3"), FooterSummary::Kind::Sum}});
    grid.setRowHeight(40);
    grid.resize(1600, 900);
    grid.show();
    QApplication::processEvents();
    timer.restart();
    grid.setDataset(&data);
    grid.repaint();
    QApplication::processEvents();
    const double firstPaintMs = msSince(timer);
    grid.view()->scrollToBottom();
    grid.repaint();
    QApplication::processEvents();
    const double lastPaintMs = msSince(timer);
    const QString footer = grid.footerText(u"KOLON3");
    const qint64 hwmEnd = statusKb("VmHWM");
    const qint64 rssEnd = statusKb("VmRSS");

    std::printf(
        "table: %d rows x 40 columns, reply text %.1f MB (%lld bytes), dataset rows %d, footer sum %s\n",
        rows, static_cast<double>(payloadBytes) / (1024.0 * 1024.0), static_cast<long long>(payloadBytes),
        data.rowCount(), footer.toUtf8().constData());
    std::printf(
        "times: decode %.0f ms, dataset load %.0f ms, first paint %.0f ms, paint at the end %.0f ms\n",
        decodeMs, loadMs, firstPaintMs, lastPaintMs);
    std::printf("VmHWM: start %.1f MB, reply text built %.1f MB, dataset loaded %.1f MB, end %.1f MB (VmRSS "
                "%.1f MB)\n",
                mb(hwmStart), mb(hwmPayload), mb(hwmLoaded), mb(hwmEnd), mb(rssEnd));
#ifdef VELUN_BENCH_COLUMNS
    // What the dataset's arrays hold (capacity, so what they took from the heap).
    qint64 arrays = 0;
    for (int c = 0; c < data.columnCount(); ++c) {
        const ColumnData& d = data.columnData(c);
        arrays += static_cast<qint64>(d.nulls.capacity() * 8 + d.i32.capacity() * 4 + d.i64.capacity() * 8 +
                                      d.f64.capacity() * 8 + d.b.capacity() + d.bytes.capacity() +
                                      d.spans.capacity() * sizeof(ColumnData::Span));
    }
    std::printf("dataset arrays: %.1f MB\n", static_cast<double>(arrays) / (1024.0 * 1024.0));
#endif
    if (rows > 0) {
        const double growth = static_cast<double>(hwmEnd - hwmStart) * 1024.0;
        std::printf("peak growth from the start: %.1f MB = %.2f x the reply text (goal: 3 or less)\n",
                    growth / (1024.0 * 1024.0), growth / static_cast<double>(payloadBytes));
    }
    return 0;
}
