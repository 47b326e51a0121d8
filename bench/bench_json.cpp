// Which JSON library carries the frames: parse and write speed of each codec on a
// 10,000-row × 40-column table reply, the cost of turning the tree into a table, and the client's
// one-pass reader (text straight into columns) beside the tree.
//   bench_json [ROWS]          one table of ROWS rows (10,000 by default)
//   bench_json --decode ROWS…  the client's decoding alone, for each size
#include "bench/benchutil.h"
#include "client/connection.h"
#include "client/dbxcommand.h"
#include "protocol/json.h"
#include "protocol/replydecoder.h"
#include "protocol/tabletext.h"
#include "protocol/wire.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace velun;

namespace {

// Adds up each column array's capacity rather than its size, so the figure counts what the arrays
// took from the heap, including any reserve not yet filled.
size_t heldBytes(const ColumnTable& t)
{
    size_t n = 0;
    for (const ColumnData& d : t.data)
        n += d.nulls.capacity() * 8 + d.i32.capacity() * 4 + d.i64.capacity() * 8 + d.f64.capacity() * 8 +
             d.b.capacity() + d.bytes.capacity() + d.spans.capacity() * sizeof(ColumnData::Span);
    return n;
}

// A table reply read by the client: through the JSON tree into a TableData (the path before the
// one-pass reader), straight into columns, and through a whole command either way.
void decodeRows(QTextStream& out, const QByteArray& text, const TableData& table, int runs)
{
    // Each run of each path checks its row count against this and aborts on a mismatch, so a
    // decode that loses rows cannot pass as a fast one.
    const size_t rows = table.rows.size();
    const double treeMs = bench::medianMs(runs, [&] {
        auto decoded = wire::parseReply(json::parse(text));
        TableData t = wire::toTable(decoded.front().value);
        if (t.rows.size() != rows)
            std::abort();
    });
    // Declared outside the timed lambda so the last run's columns are still there for heldBytes
    // after timing; each move assignment frees the previous run's columns.
    ColumnTable kept;
    const double fastMs = bench::medianMs(runs, [&] {
        std::vector<wire::FastEntry> entries;
        if (!wire::decodeReplyFast(text, entries) || entries.front().table.rows != static_cast<int>(rows))
            std::abort();
        kept = std::move(entries.front().table);
    });
    // The command is set up and prepared once, outside the timing, so the two command figures
    // cover only readReplyPayload on the same text.
    DBXConnection link(LinkOptions{});
    DBXCommand command(link);
    command.setCommandType(kServerMethodCommandType);
    command.setCommandText(wire::kCommandPrefix + u"TeslimVer"_qs);
    command.prepare();
    const double commandTreeMs = bench::medianMs(runs, [&] {
        // TreeOnly forces the JSON tree path; the abort makes sure the forced mode really skipped
        // the fast reader.
        command.readReplyPayload(text, DBXCommand::ReplyReading::TreeOnly);
        if (command.lastReplyReadFast())
            std::abort();
    });
    const double commandFastMs = bench::medianMs(runs, [&] {
        // The default reading tries the fast reader first; if it fell back to the tree, this
        // figure would measure the wrong path, so the run aborts.
        command.readReplyPayload(text);
        if (!command.lastReplyReadFast())
            std::abort();
    });
    const double mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    out << "client decode, " << rows << " rows x " << table.columns.size() << " columns ("
        << QString::number(mb, 'f', 2) << " MiB of text)\n";
    out << "  text -> tree -> table (json::parse + toTable):   "
        << QString::number(treeMs, 'f', 1).rightJustified(8) << " ms\n";
    // Throughput is the text's MiB over the seconds taken: 20 MiB in 50 ms gives 400 MiB/s, and a
    // 200 ms tree time gives "4.0x faster".
    out << "  text -> columns (decodeReplyFast):               "
        << QString::number(fastMs, 'f', 1).rightJustified(8) << " ms  "
        << QString::number(mb / (fastMs / 1000.0), 'f', 0) << " MiB/s, "
        << QString::number(treeMs / fastMs, 'f', 1) << "x faster\n";
    out << "  DBXCommand reply, tree only:                     "
        << QString::number(commandTreeMs, 'f', 1).rightJustified(8) << " ms\n";
    out << "  DBXCommand reply, fast first:                    "
        << QString::number(commandFastMs, 'f', 1).rightJustified(8) << " ms\n";
    out << "  the columns hold "
        << QString::number(static_cast<double>(heldBytes(kept)) / (1024.0 * 1024.0), 'f', 1) << " MiB\n";
    out.flush();
}

// Builds the same single-result reply, at ordinal 0, that main builds for the codec figures.
QByteArray replyText(const TableData& table)
{
    std::vector<wire::OrdinalValue> values;
    values.push_back({0, wire::table(table)});
    return json::write(wire::makeReply(std::move(values)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // In --decode mode each later argument is a row count, and every count gets its own table and
    // reply text.
    if (argc > 1 && QByteArray(argv[1]) == "--decode") {
        QTextStream out(stdout);
        for (int i = 2; i < argc; ++i) {
            const int n = QByteArray(argv[i]).toInt();
            const TableData table = bench::makeStockLikeTable(n);
            // Tables of 100,000 rows or more get 5 runs instead of 7, which bounds the total time
            // on the largest inputs.
            decodeRows(out, replyText(table), table, n >= 100000 ? 5 : 7);
        }
        return 0;
    }
    // toInt gives 0 for text that is not a number, so such an argument yields an empty table.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int runs = 7;
    QTextStream out(stdout);

    const TableData table = bench::makeStockLikeTable(rows);
    std::vector<wire::OrdinalValue> values;
    values.push_back({0, wire::table(table)});
    // The reply is kept as a tree so that each codec's write time measures only the serialisation.
    const json::Value reply = wire::makeReply(std::move(values));
    const QByteArray text = json::write(reply);
    const double mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    out << "payload: " << rows << " rows x 40 columns, " << QString::number(mb, 'f', 2) << " MiB\n";

    std::vector<const json::Codec*> codecs{&json::rapidJsonCodec(), &json::qtJsonCodec()};
    // The SIMD codec is added only when its getter returns a non-null codec.
    if (json::simdJsonCodec())
        codecs.push_back(json::simdJsonCodec());

    out << "codec            parse ms   MiB/s   write ms  order kept\n";
    for (const json::Codec* c : codecs) {
        json::Value parsed;
        // Each parse is assigned to a variable outside the lambda, so the result is built and held
        // instead of being discarded.
        const double parseMs = bench::medianMs(runs, [&] { parsed = c->parse(text); });
        const double writeMs = bench::medianMs(runs, [&] { (void)c->write(reply); });
        out << QString::fromLatin1(c->name()).leftJustified(16) << QString::number(parseMs, 'f', 1).rightJustified(9)
            << QString::number(mb / (parseMs / 1000.0), 'f', 0).rightJustified(8)
            << QString::number(writeMs, 'f', 1).rightJustified(11) << (c->preservesMemberOrder() ? "  yes" : "  no")
            << '\n';
    }

    // Parsed once, outside the timing, so toTableMs covers only parseReply and toTable.
    json::Value parsed = json::parse(text);
    const double toTableMs = bench::medianMs(runs, [&] {
        auto decoded = wire::parseReply(parsed);
        TableData t = wire::toTable(decoded.front().value);
        if (t.rows.size() != table.rows.size())
            std::abort();
    });
    const double encodeMs = bench::medianMs(runs, [&] { (void)wire::table(table); });
    out << "tree -> table (decode cells): " << QString::number(toTableMs, 'f', 1) << " ms\n";
    out << "table -> tree (encode cells): " << QString::number(encodeMs, 'f', 1) << " ms\n";
    const double treeTextMs = bench::medianMs(runs, [&] {
        std::vector<wire::OrdinalValue> v;
        v.push_back({0, wire::table(table)});
        (void)json::write(wire::makeReply(std::move(v)));
    });
    // encodeTable writes the text straight from the table, to set beside the table → tree → text
    // figure above.
    const double tableTextMs = bench::medianMs(runs, [&] { (void)wire::encodeTable(0, table); });
    out << "table -> tree -> text:        " << QString::number(treeTextMs, 'f', 1) << " ms\n";
    out << "table -> text, no tree (wire::encodeTable): " << QString::number(tableTextMs, 'f', 1) << " ms\n";
    decodeRows(out, text, table, runs);
    return 0;
}
