// JSON codecs, frames and value kinds: round trips and a table of malformed inputs.
#include "protocol/errors.h"
#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/tabletext.h"
#include "protocol/wire.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace velun;

// Registering TableData as a metatype lets it serve as a QTest data column (addColumn<TableData>)
// and be read back with QFETCH.
Q_DECLARE_METATYPE(velun::TableData)

namespace {
// The rapidJson and Qt codecs are always included, and the simdJson codec only when its accessor
// returns non-null, so every codec test runs against whatever codecs the build provides.
std::vector<const json::Codec*> codecs()
{
    std::vector<const json::Codec*> v{&json::rapidJsonCodec(), &json::qtJsonCodec()};
    if (json::simdJsonCodec())
        v.push_back(json::simdJsonCodec());
    return v;
}
// The reply text of one table result as the tree path writes it.
QByteArray treeReply(int ordinal, const TableData& t, wire::Kind kind)
{
    std::vector<wire::OrdinalValue> values;
    // The reply carries a single value, so its text should hold exactly one element in its values
    // array.
    values.push_back({ordinal, wire::table(t, kind)});
    return json::write(wire::makeReply(std::move(values)));
}

// This builds the same reply without a tree. The pieces from encodeTable are joined and wrapped in
// a literal envelope, so the byte-for-byte test only passes if this literal matches what makeReply
// and json::write produce for one value.
QByteArray streamedReply(int ordinal, const TableData& t, wire::Kind kind)
{
    return QByteArray("{\"values\":[") + wire::encodeTable(ordinal, t, kind).joined() + QByteArray("]}");
}

// Seven columns, one for each field type used here. The cell lists passed to the helper in the
// byte-for-byte data function are given in this column order.
QList<ColumnDef> everyType()
{
    return {{QStringLiteral("METIN"), FieldType::Text},  {QStringLiteral("KUCUK"), FieldType::Int32},
            {QStringLiteral("BUYUK"), FieldType::Int64}, {QStringLiteral("FIYAT"), FieldType::Double},
            {QStringLiteral("VAR"), FieldType::Boolean}, {QStringLiteral("TARIH"), FieldType::DateTime},
            {QStringLiteral("RESIM"), FieldType::Blob}};
}
} // namespace

// Each private slot is a test. A slot ending in _data fills the row table for the slot of the same
// name, which then runs once per row.
class TestWire : public QObject
{
    Q_OBJECT

private slots:
    // Each row is parsed by every codec, and the rapidJson result is the reference.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so agreement shows the
    // codecs read it the same way.
    void parseAgreesAcrossCodecs_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("scalars") << QByteArray(R"([null,true,false,0,-1,9007199254740993,1.5,-2.25e-3,"x"])");
        QTest::newRow("turkish") << QByteArray("{\"ad\":\"İĞÜŞÖÇ ığüşöç\",\"k\":\"\\u0130\\n\\t\\\"\\\\\"}");
        QTest::newRow("nested") << QByteArray(R"({"a":{"b":[1,[2,[3,{"c":null}]]]}})");
        // The largest and smallest 64-bit signed integers.
        QTest::newRow("int64 edges") << QByteArray(R"([9223372036854775807,-9223372036854775808])");
        QTest::newRow("empty containers") << QByteArray(R"({"a":[],"b":{}})");
    }
    void parseAgreesAcrossCodecs()
    {
        QFETCH(QByteArray, text);
        // rapidJson is also in codecs(), so the loop compares it against its own result as well.
        const json::Value reference = json::rapidJsonCodec().parse(text);
        for (const json::Codec* c : codecs()) {
            // Every codec parses before the order check, so a throw from any codec still fails the
            // test even when the comparison is skipped.
            json::Value v = c->parse(text);
            if (!c->preservesMemberOrder())
                continue; // member order differs; the values were still parsed
            // The codec's name is the failure message, which identifies the codec that disagreed.
            QVERIFY2(v == reference, c->name());
            // Writing and reading back gives the same tree.
            QVERIFY2(c->parse(c->write(v)) == reference, c->name());
        }
    }

    // The writer keeps insertion order rather than sorting ("z" stays before "a"). It writes 0.1
    // in its shortest form and 1e300 in exponent form.
    void writerKeepsMemberOrderAndDoublePrecision()
    {
        json::Value v(json::Object{{QStringLiteral("type"), QStringLiteral("t")},
                                   {QStringLiteral("id"), json::Value(1)},
                                   {QStringLiteral("fields"), json::Object{{QStringLiteral("z"), json::Value(0.1)},
                                                                           {QStringLiteral("a"), json::Value(1e300)}}}});
        const QByteArray out = json::write(v);
        QCOMPARE(out, QByteArray(R"({"type":"t","id":1,"fields":{"z":0.1,"a":1e300}})"));
        // Parsing the written text gives back an equal tree.
        QCOMPARE(json::parse(out), v);
    }

    // Each row must make every order-preserving codec throw json::ParseError.
    void malformedJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("truncated object") << QByteArray(R"({"a":1)");
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)");
        QTest::newRow("bare word") << QByteArray("nul");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("invalid utf8") << QByteArray("[\"\xC3\x28\"]");
        // 65 levels of nesting is one more than the 64 that depthBoundIsInclusive accepts, so
        // together the two tests pin the limit at exactly 64.
        QTest::newRow("too deep") << QByteArray(65, '[') + QByteArray(65, ']');
        // NaN is not a JSON literal, so it is rejected even though a double can hold it.
        QTest::newRow("nan") << QByteArray("[NaN]");
    }
    void malformedJson()
    {
        QFETCH(QByteArray, text);
        // Only order-preserving codecs are held to these rejections.
        for (const json::Codec* c : codecs())
            if (c->preservesMemberOrder())
                QVERIFY_THROWS_EXCEPTION(json::ParseError, c->parse(text));
    }

    void depthBoundIsInclusive()
    {
        // Unlike malformedJson, this check covers every codec, including those that reorder
        // members.
        const QByteArray ok = QByteArray(64, '[') + QByteArray(64, ']');
        for (const json::Codec* c : codecs())
            QCOMPARE(c->parse(ok).type(), json::Value::Type::Array);
    }

    void frames()
    {
        // A frame is a 4-byte big-endian length prefix followed by the payload. For "{}" that
        // gives 2 + 4 = 6 bytes with prefix 00 00 00 02.
        const QByteArray frame = wire::encodeFrame(QByteArrayLiteral("{}"));
        QCOMPARE(frame.size(), 6);
        QCOMPARE(frame.left(4), QByteArray("\0\0\0\2", 4));

        // Both payloads fed below are well under 16 bytes.
        wire::FrameReader reader(16);
        // Three bytes do not complete the prefix, so next() yields nothing yet.
        reader.feed(frame.left(3));
        QVERIFY(!reader.next());
        // The rest of the first frame and a whole second frame arrive in one feed. The reader
        // returns both in order and then nothing.
        reader.feed(frame.mid(3) + wire::encodeFrame(QByteArrayLiteral("[1]")));
        QCOMPARE(*reader.next(), QByteArrayLiteral("{}"));
        QCOMPARE(*reader.next(), QByteArrayLiteral("[1]"));
        QVERIFY(!reader.next());
        // After both frames are consumed, the reader reports that it is not partway through a
        // frame.
        QVERIFY(!reader.midFrame());

        // Over the bound or zero: refused from the prefix alone.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::decodeLength("\0\0\0\x11", 16));
        QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::decodeLength("\0\0\0\0", 16));
        // Called without a bound, decodeLength still refuses the all-ones prefix.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::decodeLength("\xFF\xFF\xFF\xFF"));
        // A length equal to the bound is accepted, so the bound is inclusive.
        QCOMPARE(wire::decodeLength("\0\0\0\x10", 16), 16u);
    }

    void scalarKinds()
    {
        // Every check passes its value through written text and back, so it tests the tag and
        // value as they travel.
        auto roundTrip = [](const json::Value& v) { return json::parse(json::write(v)); };
        QCOMPARE(wire::toText(roundTrip(wire::text(QStringLiteral("Şişli Oto")))), QStringLiteral("Şişli Oto"));
        // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // an int.
        QCOMPARE(wire::toInt32(roundTrip(wire::int32(-2147483647 - 1))), -2147483647 - 1);
        // 5368709120 is 5 × 2^30, which is above 2^32 and needs the 64-bit kind.
        QCOMPARE(wire::toInt64(roundTrip(wire::int64(5368709120LL))), 5368709120LL);
        QCOMPARE(wire::toDouble(roundTrip(wire::dbl(1234.5678))), 1234.5678);
        // A tagged double whose value is the integer 3 is still read as 3.0.
        QCOMPARE(wire::toDouble(json::parse(R"({"kind":"double","value":3})")), 3.0); // integers are numbers too
        QCOMPARE(wire::toBoolean(roundTrip(wire::boolean(true))), true);
        // The explicit length keeps the embedded zero byte. The 0xFF and NUL bytes check that the
        // stream kind carries arbitrary binary.
        const QByteArray bytes("\xFF\xD8\x00\x01", 4);
        QCOMPARE(wire::toStream(roundTrip(wire::stream(bytes))), bytes);
    }

    void kindMismatches_data()
    {
        // The reader is chosen by the asKind column. It is stored as an int so it fits a QTest
        // column.
        QTest::addColumn<QByteArray>("tagged");
        QTest::addColumn<int>("asKind");
        const int i32 = int(wire::Kind::Int32);
        QTest::newRow("text as int32") << QByteArray(R"({"kind":"text","value":"1"})") << i32;
        // 2147483648 is one past the int32 maximum.
        QTest::newRow("int32 over range") << QByteArray(R"({"kind":"int32","value":2147483648})") << i32;
        // A fractional value is refused, not truncated.
        QTest::newRow("int32 fraction") << QByteArray(R"({"kind":"int32","value":1.5})") << i32;
        QTest::newRow("unknown kind") << QByteArray(R"({"kind":"money","value":1})") << i32;
        QTest::newRow("missing value") << QByteArray(R"({"kind":"int32"})") << i32;
        // "@@@" contains no base64 characters.
        QTest::newRow("bad base64") << QByteArray(R"({"kind":"stream","value":"@@@"})") << int(wire::Kind::Stream);
        QTest::newRow("record not object") << QByteArray(R"({"kind":"record","value":5})") << int(wire::Kind::Record);
    }
    void kindMismatches()
    {
        QFETCH(QByteArray, tagged);
        QFETCH(int, asKind);
        const json::Value v = json::parse(tagged);
        // The default case fails the test, so a row naming an unhandled kind cannot pass silently.
        switch (wire::Kind(asKind)) {
        case wire::Kind::Int32: QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::toInt32(v)); break;
        case wire::Kind::Stream: QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::toStream(v)); break;
        case wire::Kind::Record: QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::toRecord(v)); break;
        default: QFAIL("unexpected");
        }
    }

    void tableRoundTrip()
    {
        TableData t;
        t.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},   {QStringLiteral("STOKADI"), FieldType::Text},
                     {QStringLiteral("FIYAT"), FieldType::Double},   {QStringLiteral("TARIH"), FieldType::DateTime},
                     {QStringLiteral("VAR"), FieldType::Boolean},    {QStringLiteral("BUYUK"), FieldType::Int64},
                     {QStringLiteral("RESIM"), FieldType::Blob}};
        // Noon UTC on 2025-12-09. oleDates maps this instant to 46000.5.
        const QDateTime when(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
        // The cells are given in column order. 1 << 40 is beyond int32 range, so it exercises the
        // Int64 column.
        t.rows.push_back({1, QStringLiteral("FREN BALATASI ÖN"), 1234.5, when, true, qlonglong(1) << 40,
                          QByteArray("\x01\x02", 2)});
        // In a row of all nulls, each cell must come back null (checked below).
        t.rows.push_back({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        // No kind is passed to wire::table or toTable here, so their default kinds must agree for
        // this round trip to work.
        const TableData back = wire::toTable(json::parse(json::write(wire::table(t))));
        QCOMPARE(back.columns, t.columns);
        QCOMPARE(back.rows.size(), size_t(2));
        QCOMPARE(back.rows[0][0].toInt(), 1);
        QCOMPARE(back.rows[0][1].toString(), QStringLiteral("FREN BALATASI ÖN"));
        QCOMPARE(back.rows[0][2].toDouble(), 1234.5);
        QCOMPARE(back.rows[0][3].toDateTime(), when);
        QCOMPARE(back.rows[0][4].toBool(), true);
        QCOMPARE(back.rows[0][5].toLongLong(), qlonglong(1) << 40);
        QCOMPARE(back.rows[0][6].toByteArray(), QByteArray("\x01\x02", 2));
        for (const QVariant& cell : back.rows[1])
            QVERIFY(cell.isNull());

        // A table without rows keeps its columns; a data packet is its own kind.
        TableData empty;
        empty.columns = t.columns;
        // The same table encoded with the DataPacket tag.
        const json::Value packet = wire::table(empty, wire::Kind::DataPacket);
        QCOMPARE(wire::toTable(packet, wire::Kind::DataPacket).columns, t.columns);
        // Reading it as a Table throws, so toTable checks the tag against the kind it is asked
        // for.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::toTable(packet, wire::Kind::Table));
    }

    // The table written cell by cell (no tree) is the tree's text byte for byte.
    void tableTextMatchesTheTreeByteForByte_data()
    {
        QTest::addColumn<TableData>("table");
        QTest::addColumn<int>("kind");
        // Whether the text reads back as the tree (a lone surrogate has no UTF-8: it is written as "?").
        QTest::addColumn<bool>("readsBack");
        const QList<ColumnDef> cols = everyType();
        // Builds a table with everyType's columns and a single row made from the given cells.
        auto one = [&](QVariantList cells) {
            TableData t;
            t.columns = cols;
            t.rows.push_back(Row(cells.begin(), cells.end()));
            return t;
        };
        const QDateTime noon(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
        const int table = int(wire::Kind::Table);
        QTest::newRow("every type") << one({QStringLiteral("FREN BALATASI"), 7, qlonglong(1) << 40, 1234.5,
                                            true, noon, QByteArray("\x01\x02\x03", 3)})
                                    << table << true;
        QTest::newRow("nulls") << one({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                       QVariant()})
                               << table << true;
        TableData empty;
        empty.columns = cols;
        QTest::newRow("no rows") << empty << table << true;
        QTest::newRow("no columns") << TableData() << table << true;
        QTest::newRow("data packet") << one({QStringLiteral("x"), 1, qlonglong(2), 3.0, false, noon,
                                             QByteArray()})
                                     << int(wire::Kind::DataPacket) << true;
        // A negative zero in the Double column, and plain numbers where the DateTime column
        // expects a date.
        QTest::newRow("doubles") << one({QString(), 0, qlonglong(0), -0.0, false, 0.0, QByteArray("")})
                                 << table << true;
        QTest::newRow("1e300") << one({QStringLiteral(""), -1, qlonglong(-1), 1e300, true, 1e-5,
                                       QByteArray("a")})
                               << table << true;
        // 46000.0 in the date column is midnight of the day whose noon is 46000.5 in oleDates.
        QTest::newRow("0.1 and integer-valued")
            << one({QStringLiteral("a"), 1, qlonglong(1), 0.1, true, 46000.0, QVariant()}) << table << true;
        QTest::newRow("integer-valued double")
            << one({QVariant(), 88, qlonglong(88), 88.0, 1, 88.0, QVariant()}) << table << true;
        // The smallest subnormal double and the largest finite double.
        QTest::newRow("small and large doubles")
            << one({QVariant(), 0, qlonglong(0), 5e-324, 0, 1.7976931348623157e308, QVariant()}) << table
            << true;
        // 2^53 as a double sits in the Double column next to the int and int64 minimums.
        QTest::newRow("int edges") << one({QVariant(), std::numeric_limits<int>::min(),
                                           std::numeric_limits<qlonglong>::min(), double(1LL << 53), true,
                                           QVariant(), QVariant()})
                                   << table << true;
        // -(2^53) - 2 is -9007199254740994.
        QTest::newRow("int edges high")
            << one({QVariant(), std::numeric_limits<int>::max(), std::numeric_limits<qlonglong>::max(),
                    -double(1LL << 53) - 2, true, QVariant(), QVariant()})
            << table << true;
        QTest::newRow("turkish text") << one({QStringLiteral("İĞÜŞÖÇ ığüşöç ı İ"), QVariant(), QVariant(),
                                              QVariant(), QVariant(), QVariant(), QVariant()})
                                      << table << true;
        QString controls;
        // All 32 control characters 0x00 through 0x1F, each of which needs escaping in JSON text.
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        // Also the quote, backslash, slash, DEL, U+2028, U+2029 and a character outside the BMP,
        // which QString holds as a surrogate pair.
        controls += QStringLiteral("\"\\/\u007f\u2028\u2029\U0001F600");
        QTest::newRow("escapes") << one({controls, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                         QVariant()})
                                 << table << true;
        // A high surrogate with no low surrogate after it.
        QTest::newRow("lone surrogate") << one({QString(QChar(0xD800)), QVariant(), QVariant(), QVariant(),
                                                QVariant(), QVariant(), QVariant()})
                                        << table << false;
        // This instant is -1.25 in oleDates, the same value that the "date as number" row stores
        // directly.
        QTest::newRow("dates") << one({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                       QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC), QVariant()})
                               << table << true;
        QTest::newRow("date long ago")
            << one({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                    QDateTime(QDate(1601, 3, 1), QTime(23, 59, 59, 999), Qt::UTC), QVariant()})
            << table << true;
        QTest::newRow("date as number")
            << one({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), -1.25, QVariant()}) << table
            << true;
        // A default QDateTime is invalid and must still be written identically by both paths.
        QTest::newRow("invalid date")
            << one({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QDateTime(), QVariant()})
            << table << true;
        // Each cell's type differs from its column's type, so both writers must convert the same
        // way.
        QTest::newRow("cells of other types")
            << one({42, QStringLiteral("17"), QStringLiteral("x"), QStringLiteral("2,5"),
                    QStringLiteral("true"), QStringLiteral("2025-01-02T03:04:05"), QStringLiteral("ab")})
            << table << true;
        TableData ragged;
        ragged.columns = cols;
        // The first row holds one cell against seven columns.
        ragged.rows.push_back({QStringLiteral("kısa")});
        // The second row holds nine cells, two more than the columns.
        ragged.rows.push_back(Row(9, QVariant(3)));
        QTest::newRow("rows shorter and longer") << ragged << table << true;
        TableData big; // several chunks of text
        big.columns = cols;
        // Every column changes with i, and the text carries quotes, so each row also exercises
        // escaping.
        for (int i = 0; i < 40000; ++i)
            big.rows.push_back({QStringLiteral("SATIR %1 ÖĞE \"%2\"").arg(i).arg(i * 7), i,
                                qlonglong(i) * 1000003, i / 7.0, i % 2 == 0, noon.addSecs(i),
                                QByteArray::number(i)});
        QTest::newRow("many rows") << big << table << true;
    }
    void tableTextMatchesTheTreeByteForByte()
    {
        QFETCH(TableData, table);
        QFETCH(int, kind);
        QFETCH(bool, readsBack);
        // Ordinal 2 is used for both paths so only the table encoding can differ.
        const QByteArray tree = treeReply(2, table, wire::Kind(kind));
        QCOMPARE(streamedReply(2, table, wire::Kind(kind)), tree);
        // The tree writer's own text reads back as the tree it wrote, however many chunks it took.
        std::vector<wire::OrdinalValue> values;
        values.push_back({2, wire::table(table, wire::Kind(kind))});
        // Rows flagged false (the lone surrogate) skip the read-back comparison, but they still
        // have to match byte for byte.
        if (readsBack)
            QCOMPARE(json::parse(tree), wire::makeReply(std::move(values)));
        const wire::EncodedValue encoded = wire::encodeTable(2, table, wire::Kind(kind));
        qint64 total = 0;
        // Every piece must be non-empty, and the piece sizes must add up to the encoded size that
        // encodeTable reports.
        for (const QByteArray& piece : encoded.pieces) {
            QVERIFY(!piece.isEmpty());
            total += piece.size();
        }
        QCOMPARE(total, encoded.size);
    }

    // A number JSON has no text for is refused by both writers, in the same words.
    void tableTextRefusesWhatTheTreeRefuses_data()
    {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<int>("type");
        // Neither NaN nor infinity has a JSON number form.
        QTest::newRow("NaN") << QVariant(std::nan("")) << int(FieldType::Double);
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity())
                                  << int(FieldType::Double);
        // In a DateTime column, minus infinity is still a number the writers refuse.
        QTest::newRow("date infinity")
            << QVariant(-std::numeric_limits<double>::infinity()) << int(FieldType::DateTime);
    }
    void tableTextRefusesWhatTheTreeRefuses()
    {
        QFETCH(QVariant, cell);
        QFETCH(int, type);
        TableData t;
        t.columns = {{QStringLiteral("A"), FieldType(type)}};
        t.rows.push_back({cell});
        QString treeMessage;
        // The tree writer's message is recorded first. The table writer must then throw with
        // identical text.
        try {
            treeReply(1, t, wire::Kind::Table);
            QFAIL("the tree writer wrote it");
        } catch (const std::exception& e) {
            treeMessage = QString::fromUtf8(e.what());
        }
        try {
            // No kind is passed here, so the default kind applies, while the tree path is given
            // Kind::Table explicitly.
            wire::encodeTable(1, t);
            QFAIL("the table writer wrote it");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), treeMessage);
        }
    }

    void malformedTables_data()
    {
        QTest::addColumn<QByteArray>("tagged");
        // A row with fewer cells than there are columns.
        QTest::newRow("row too short") << QByteArray(R"({"kind":"table","columns":[{"name":"A","type":"int32"}],"rows":[[]]})");
        // A row with more cells than there are columns.
        QTest::newRow("row too long") << QByteArray(R"({"kind":"table","columns":[{"name":"A","type":"int32"}],"rows":[[1,2]]})");
        QTest::newRow("cell of wrong type") << QByteArray(R"({"kind":"table","columns":[{"name":"A","type":"int32"}],"rows":[["x"]]})");
        QTest::newRow("unknown column type") << QByteArray(R"({"kind":"table","columns":[{"name":"A","type":"money"}],"rows":[]})");
        // The rows member must be present even when there are no columns.
        QTest::newRow("no rows member") << QByteArray(R"({"kind":"table","columns":[]})");
        // A row given as an object keyed by column name instead of an array.
        QTest::newRow("row not array") << QByteArray(R"({"kind":"table","columns":[{"name":"A","type":"text"}],"rows":[{"A":"x"}]})");
    }
    void malformedTables()
    {
        QFETCH(QByteArray, tagged);
        QVERIFY_THROWS_EXCEPTION(ProtocolError, wire::toTable(json::parse(tagged)));
    }

    // An OLE date counts days from 1899-12-30, and the fraction is the time of day.
    void oleDates_data()
    {
        QTest::addColumn<double>("ole");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        // 46000.5 is 46000 days after 1899-12-30 plus half a day, which is 12:00.
        QTest::newRow("noon") << 46000.5 << QDateTime(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
        // The whole part -1 steps back to 12-29, and the 0.25 fraction still adds forward as 6
        // hours, giving 06:00.
        QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
        // Day 2 is 1900-01-01, and 1/96 of a day is 15 minutes.
        QTest::newRow("quarter past") << 2.0 + 1.0 / 96 << QDateTime(QDate(1900, 1, 1), QTime(0, 15), Qt::UTC);
    }
    void oleDates()
    {
        QFETCH(double, ole);
        QFETCH(QDateTime, when);
        QCOMPARE(oleToDateTime(ole), when);
        // The reverse conversion is compared within a tolerance, since 1/96 has no exact double.
        QVERIFY(qAbs(dateTimeToOle(when) - ole) < 1e-9);
    }

    // A store may hold any number in a date column: far past the dates there are, the milliseconds are
    // held at the bound instead of overflowing (the sanitizer run catches an overflow).
    void oleDatesFarOutAreHeldAtTheBound_data()
    {
        QTest::addColumn<double>("ole");
        // heldAt is the in-range value whose result a far-out input must equal.
        QTest::addColumn<double>("heldAt");
        const double inf = std::numeric_limits<double>::infinity();
        // Anything past the bound gives the same result as 1e11 days, and anything below -1e11
        // gives the same as -1e11.
        QTest::newRow("int64 max") << 9223372036854775807.0 << 1e11;
        QTest::newRow("int64 min") << -9223372036854775808.0 << -1e11;
        QTest::newRow("1e300") << 1e300 << 1e11;
        QTest::newRow("infinity") << inf << 1e11;
        QTest::newRow("minus infinity") << -inf << -1e11;
        // NaN is treated as 0, the 1899-12-30 epoch.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        // 2958465.5 is inside the bound, so it maps to itself.
        QTest::newRow("inside the bound") << 2958465.5 << 2958465.5;
    }
    void oleDatesFarOutAreHeldAtTheBound()
    {
        QFETCH(double, ole);
        QFETCH(double, heldAt);
        // Both the millisecond count and the QDateTime must equal those of the held value.
        QCOMPARE(oleToMsecs(ole), oleToMsecs(heldAt));
        QCOMPARE(oleToDateTime(ole), oleToDateTime(heldAt));
    }

    void envelopes()
    {
        // A request carries a method name and a list of tagged parameters.
        const json::Value req = wire::makeRequest(QStringLiteral("BuyukGetir"), {wire::text(QStringLiteral("ID"))});
        // parseRequest reads back the method name and parameters from the written and re-parsed
        // request.
        const wire::Request parsed = wire::parseRequest(json::parse(json::write(req)));
        QCOMPARE(parsed.method, QStringLiteral("BuyukGetir"));
        QCOMPARE(parsed.params.size(), size_t(1));
        // An object that names a command instead of a method is refused with ProtocolError.
        QVERIFY_THROWS_EXCEPTION(ProtocolError,
                                 wire::parseRequest(json::parse(R"({"command":"Other.X","params":[]})")));

        // makeReply takes ordinal-value pairs, and parseReply returns them in order.
        const auto values = wire::parseReply(json::parse(json::write(wire::makeReply({{1, wire::int64(7)}}))));
        QCOMPARE(values.size(), size_t(1));
        QCOMPARE(values[0].ordinal, 1);
        QCOMPARE(wire::toInt64(values[0].value), 7);

        try {
            // An error reply is passed straight to parseReply without a text round trip. It raises
            // ServerError carrying the class name and message.
            wire::parseReply(wire::makeErrorReply(QStringLiteral("EVelunError"), QStringLiteral("Sepet boş")));
            QFAIL("no error raised");
        } catch (const ServerError& e) {
            QCOMPARE(e.className(), QStringLiteral("EVelunError"));
            QCOMPARE(e.message(), QStringLiteral("Sepet boş"));
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// this Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
