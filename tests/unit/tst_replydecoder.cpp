// The client's one-pass reply reader against the JSON tree reader it stands in for: for every reply
// (well formed, odd or broken) a command reading it the fast way ends with the same values, or the
// same error class and message, as one reading it through the tree alone.
#include "client/connection.h"
#include "client/dbxcommand.h"
#include "protocol/errors.h"
#include "protocol/json.h"
#include "protocol/replydecoder.h"
#include "protocol/wire.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <typeinfo>

using namespace velun;

// Registers TableData with the meta-type system so that serverRepliesAreReadFast_data can use it
// as a QTest data column.
Q_DECLARE_METATYPE(velun::TableData)

// Declared before any reply text: moc misreads some raw string literals, and reads no further.
class TestReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    // The slots are only declared here; their bodies come after the helpers and the reply texts
    // further down.
    void fastDecodeAgreesWithTheTree_data();
    void fastDecodeAgreesWithTheTree();
    void fastDecodeSurvivesMutations_data();
    void fastDecodeSurvivesMutations();
    void serverRepliesAreReadFast_data();
    void serverRepliesAreReadFast();
    void tablesArriveAsColumns();
};

namespace {

// Lower-case hex of the bytes, used for blobs and streams so that any byte difference shows in the
// compared text.
QString hexOf(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}

// A cell written so that any difference shows: its type, and its value to the last bit.
QString cellText(const QVariant& v)
{
    if (!v.isValid())
        return u"invalid"_qs;
    const QString type = QString::fromLatin1(v.metaType().name());
    // Every branch starts with the Qt type name, so the same value held as int and as qlonglong,
    // or as a string and as a byte array, still compares unequal.
    switch (v.typeId()) {
    case QMetaType::QString: {
        // Strings are written as their UTF-16 code units in hex, so a NUL, a lone surrogate or a
        // look-alike character is never hidden.
        QString units;
        for (QChar c : v.toString())
            units += QString::number(c.unicode(), 16) + u' ';
        return type + u':' + units;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        // 17 significant digits identify any double exactly. The (neg) mark keeps -0.0 apart from
        // 0.0, whatever the number text shows for it.
        return type + u':' + QString::number(d, 'g', 17) + (std::signbit(d) ? u"(neg)"_qs : u""_qs);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The time spec number is appended so that the same instant held as UTC and as local time
        // still differs.
        return type + u':' + (dt.isValid() ? dt.toString(Qt::ISODateWithMs) : u"invalid date"_qs) + u'/' +
               QString::number(int(dt.timeSpec()));
    }
    case QMetaType::QByteArray:
        return type + u':' + hexOf(v.toByteArray());
    default:
        return type + u':' + v.toString();
    }
}

// Writes a header line of name:type pairs, then one line per row with every cell passed through
// cellText. Column types take part, so a column read as the wrong type fails even when the values
// agree.
QString tableText(const TableData& t)
{
    QString out;
    for (const ColumnDef& c : t.columns)
        out += c.name + u':' + fieldTypeName(c.type) + u' ';
    out += u'\n';
    for (const Row& r : t.rows) {
        for (const QVariant& v : r)
            out += cellText(v) + u" | ";
        out += u'\n';
    }
    return out;
}

QString errorText(const std::exception& e)
{
    // A library error shows its class name, its dynamic C++ type and its message. Two readings
    // therefore agree only if they throw the same kind with the same text.
    if (const auto* v = dynamic_cast<const VelunError*>(&e))
        return u"error "_qs + v->className() + u" [" + QString::fromLatin1(typeid(e).name()) + u"]: " +
               v->message();
    // Any other exception, such as a standard library one, is shown by its type name and what().
    return u"error "_qs + QString::fromLatin1(typeid(e).name()) + u": " + QString::fromUtf8(e.what());
}

// Every out parameter and the result a command holds after reading a reply, or the error it threw.
QString outcome(const QString& method, const QByteArray& payload, DBXCommand::ReplyReading how,
                bool* fast = nullptr)
{
    // A fresh connection and command for each call, so nothing from one reading can carry over
    // into the next.
    DBXConnection link(LinkOptions{});
    DBXCommand c(link);
    c.setCommandType(kServerMethodCommandType);
    c.setCommandText(wire::kCommandPrefix + method);
    // The command is prepared for kCommandPrefix plus the method name before the reply is read.
    // Its signature then says which ordinals to read back.
    c.prepare();
    try {
        c.readReplyPayload(payload, how);
    } catch (const std::exception& e) {
        // An error leaves the flag at false, so a failed reading never counts as taken by the
        // one-pass reader.
        if (fast)
            *fast = false;
        return errorText(e);
    }
    if (fast)
        *fast = c.lastReplyReadFast();
    const MethodSignature& s = c.signature();
    QString out;
    // Prints one value as "ordinal: text" plus a newline, using the getter for the parameter's
    // kind. Doubles go through cellText to show every bit, and records are rewritten as JSON text.
    auto one = [&](int ordinal, ParamKind kind) {
        out += QString::number(ordinal) + u": ";
        switch (kind) {
        case ParamKind::Text:
            out += c.getText(ordinal);
            break;
        case ParamKind::Int32:
            out += QString::number(c.getInt32(ordinal));
            break;
        case ParamKind::Int64:
            out += QString::number(c.getInt64(ordinal));
            break;
        case ParamKind::Double:
            out += cellText(c.getDouble(ordinal));
            break;
        case ParamKind::Boolean:
            out += c.getBoolean(ordinal) ? u"true"_qs : u"false"_qs;
            break;
        case ParamKind::LoginRecord:
        case ParamKind::Record:
            out += QString::fromUtf8(json::write(c.getRecord(ordinal)));
            break;
        case ParamKind::Table:
        case ParamKind::DataPacket:
            out += tableText(c.getTable(ordinal));
            break;
        case ParamKind::Stream:
            out += hexOf(c.getStream(ordinal));
            break;
        case ParamKind::Nothing:
            break;
        }
        out += u'\n';
    };
    // Prints out parameters in declaration order, then the result at its own ordinal. The string
    // therefore does not depend on the order of entries in the reply, and in parameters never
    // appear.
    for (size_t i = 0; i < s.params.size(); ++i)
        if (s.params[i].out)
            one(int(i), s.params[i].kind);
    if (s.result != ParamKind::Nothing)
        one(s.resultOrdinal(), s.result);
    return out;
}

// The table of a one-table reply as the tree decoder gives it, before any column store is involved.
QString treeTable(const QByteArray& payload, wire::Kind kind)
{
    // Goes straight from parsed JSON through parseReply and toTable on the first entry, with no
    // command involved. It is only called once the tree reading has succeeded.
    return tableText(wire::toTable(wire::parseReply(json::parse(payload)).at(0).value, kind));
}

QByteArray tableReply(const QByteArray& columns, const QByteArray& rows, const QByteArray& kind = "table",
                      int ordinal = 0)
{
    // Builds {"values":[{"ordinal":N,"kind":K,"columns":C,"rows":R}]} with the members in exactly
    // this order; other orders are covered by rows of their own.
    return R"({"values":[{"ordinal":)" + QByteArray::number(ordinal) + R"(,"kind":")" + kind +
           R"(","columns":)" + columns + R"(,"rows":)" + rows + "}]}";
}

// One column of each cell type, in the order T, I, L, D, B, Z, X, which tablesArriveAsColumns
// indexes as 0 to 6.
const QByteArray kEveryColumn =
    R"([{"name":"T","type":"text"},{"name":"I","type":"int32"},{"name":"L","type":"int64"},)"
    R"({"name":"D","type":"double"},{"name":"B","type":"boolean"},{"name":"Z","type":"datetime"},)"
    R"({"name":"X","type":"blob"}])";

QByteArray oneColumn(const char* type)
{
    return R"([{"name":"C","type":")" + QByteArray(type) + R"("}])";
}

// {"x":{"x":...{}}} nested `levels` deep.
QByteArray nestedObject(int levels)
{
    // levels = 2 gives {"x":{"x":null}}, and levels = 0 gives just null, which recordReply(0) uses
    // for a record whose fields are null.
    QByteArray s;
    for (int i = 0; i < levels; ++i)
        s += R"({"x":)";
    s += "null";
    for (int i = 0; i < levels; ++i)
        s += '}';
    return s;
}

QByteArray recordReply(int fieldLevels)
{
    // The nested object becomes the record's fields member, so the reply's total depth is
    // fieldLevels + 5.
    return R"({"values":[{"ordinal":0,"kind":"record","value":{"type":"mobilstokunit.TAcilisEkranlar","id":1,"fields":)" +
           nestedObject(fieldLevels) + "}}]}";
}

} // namespace

void TestReplyDecoder::fastDecodeAgreesWithTheTree_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("payload");
    // Whether the one-pass reader is expected to take the reply itself (only for replies read
    // without an error; a reply it declines goes through the tree and must agree all the same).
    QTest::addColumn<bool>("fast");

    // TeslimVer's result is a table at ordinal 0, the ordinal tableReply uses by default.
    const QString table = u"TeslimVer"_qs;
    // Covers the limits in one reply: Turkish letters, int32 max and min, int64 min and max, -0.0,
    // a row of nulls, 1E5 with a capital E, and base64 blobs.
    QTest::newRow("every type")
        << table
        << tableReply(kEveryColumn,
                      R"([["İĞÜŞÖÇ ığüşöç",2147483647,-9223372036854775808,0.1,true,45730.25,"AAEC/w=="],)"
                      R"([null,null,null,null,null,null,null],)"
                      R"(["",-2147483648,9223372036854775807,-0.0,false,-1.25,""],)"
                      R"(["x",0,0,1E5,true,0,"QUJD"],)"
                      R"(["y",-1,-1,88,false,-2.75,"AA=="]])")
        << true;
    // SepetVerVelun's result is a data packet at ordinal 1, so this reply uses kind datapacket and
    // ordinal 1.
    QTest::newRow("datapacket") << u"SepetVerVelun"_qs
                                << tableReply(kEveryColumn, R"([["a",1,2,3.5,true,1.5,"AA=="]])",
                                              "datapacket", 1)
                                << true;
    QTest::newRow("no rows") << table << tableReply(kEveryColumn, "[]") << true;
    // With no columns every row must be empty, and two empty rows still count as two rows.
    QTest::newRow("no columns, empty rows") << table << tableReply("[]", "[[],[]]") << true;
    QTest::newRow("white space everywhere")
        << table
        << QByteArray(
               " {\n \"values\" : [ { \"ordinal\" : 0 , \"kind\" : \"table\" , \"columns\" : [ { \"name\" "
               ": \"C\" , \"type\" : \"int32\" } ] , \"rows\" : [ [ 1 ] , [ null ] ] } ] }\r\n\t")
        << true;
    QTest::newRow("escapes")
        << table
        << tableReply(oneColumn("text"),
                      R"([["a\"b\\c\/d\b\f\n\r\t\u0041\u00e7\u0130\u20ac\u0000\u001f\u007f"],["\u2028"]])")
        << true;
    // Member names, the kind and a type name written with escapes must be recognised after
    // unescaping, by both readers alike.
    QTest::newRow("escaped member names and kind")
        << table
        << QByteArray(R"({"v\u0061lues":[{"ordinal":0,"kind":"t\u0061ble","columns":[{"n\u0061me":"\u0130D",)"
                      R"("type":"int\u00332"}],"rows":[[1]]}]})")
        << true;
    // A false row is either an error or a reply the one-pass reader hands to the tree; the test
    // tells them apart only by the tree's outcome. A raw control character inside a string is one
    // such case.
    QTest::newRow("raw control character in text")
        << table << tableReply(oneColumn("text"), "[[\"a\tb\"]]") << false;
    QTest::newRow("bad escape") << table << tableReply(oneColumn("text"), R"([["a\qb"]])") << false;
    QTest::newRow("short unicode escape") << table << tableReply(oneColumn("text"), R"([["\u12"]])") << false;
    QTest::newRow("lone high surrogate")
        << table << tableReply(oneColumn("text"), R"([["a\ud800b"]])") << false;
    QTest::newRow("lone low surrogate") << table << tableReply(oneColumn("text"), R"([["\udc00"]])") << false;
    // An escaped surrogate pair is left to the tree, while the same character written as raw UTF-8
    // in the next row is read fast.
    QTest::newRow("surrogate pair") << table << tableReply(oneColumn("text"), R"([["\ud83d\ude00"]])")
                                    << false;
    QTest::newRow("raw emoji") << table << tableReply(oneColumn("text"), "[[\"\xf0\x9f\x98\x80\"]]") << true;
    // Malformed UTF-8 (an invalid byte, an overlong form or an encoded surrogate) must give the
    // same outcome through both readers, even inside a member that is otherwise skipped.
    QTest::newRow("invalid UTF-8 in a cell")
        << table << tableReply(oneColumn("text"), "[[\"a\xff\"]]") << false;
    QTest::newRow("overlong UTF-8 in a cell")
        << table << tableReply(oneColumn("text"), "[[\"\xc0\xaf\"]]") << false;
    QTest::newRow("UTF-8 surrogate in a cell")
        << table << tableReply(oneColumn("text"), "[[\"\xed\xa0\x80\"]]") << false;
    QTest::newRow("invalid UTF-8 in an unknown member")
        << table
        << QByteArray(
               "{\"values\":[{\"ordinal\":0,\"kind\":\"table\",\"columns\":[],\"rows\":[],\"zz\":\"\xfe\"}]}")
        << false;

    // Both int32 limits are taken. One past either end, a fraction, an exponent form or -0 in an
    // integer column is not taken fast.
    QTest::newRow("int32 limits") << table << tableReply(oneColumn("int32"), "[[2147483647],[-2147483648]]")
                                  << true;
    QTest::newRow("int32 max + 1") << table << tableReply(oneColumn("int32"), "[[2147483648]]") << false;
    QTest::newRow("int32 min - 1") << table << tableReply(oneColumn("int32"), "[[-2147483649]]") << false;
    QTest::newRow("1.0 in an int32 column") << table << tableReply(oneColumn("int32"), "[[1.0]]") << false;
    QTest::newRow("1e2 in an int64 column") << table << tableReply(oneColumn("int64"), "[[1e2]]") << false;
    QTest::newRow("-0 in an int32 column") << table << tableReply(oneColumn("int32"), "[[-0]]") << false;
    // In a double column the integer spelling -0 is not taken fast, while -0.0 and 0e0 are;
    // cellText keeps their signs apart.
    QTest::newRow("-0 in a double column") << table << tableReply(oneColumn("double"), "[[-0]]") << false;
    QTest::newRow("-0.0 and 0e0 in a double column")
        << table << tableReply(oneColumn("double"), "[[-0.0],[0e0]]") << true;
    // Integer literals at or beyond 2^63 (9223372036854775808) are not taken fast, even in a
    // double column, and neither is -2^63 − 1.
    QTest::newRow("2^63 in an int64 column")
        << table << tableReply(oneColumn("int64"), "[[9223372036854775808]]") << false;
    QTest::newRow("2^63 in a double column")
        << table << tableReply(oneColumn("double"), "[[9223372036854775808]]") << false;
    QTest::newRow("2^64 in a double column")
        << table << tableReply(oneColumn("double"), "[[18446744073709551616]]") << false;
    QTest::newRow("-2^63 - 1 in a double column")
        << table << tableReply(oneColumn("double"), "[[-9223372036854775809]]") << false;
    // Values that overflow to infinity, or fall below the smallest subnormal as 1e-400 does, are
    // not taken fast.
    QTest::newRow("1e400") << table << tableReply(oneColumn("double"), "[[1e400]]") << false;
    QTest::newRow("-1e400") << table << tableReply(oneColumn("double"), "[[-1e400]]") << false;
    QTest::newRow("1e-400") << table << tableReply(oneColumn("double"), "[[1e-400]]") << false;
    // The smallest subnormal, the smallest normal, the largest double and a value needing 17
    // digits are all taken fast and must match the tree's bits.
    QTest::newRow("subnormals and edges")
        << table
        << tableReply(oneColumn("double"), "[[4.9e-324],[2.2250738585072014e-308],[1.7976931348623157e308],"
                                           "[0.30000000000000004],[1e+2],[1E-2]]")
        << true;
    // A mantissa longer than any double holds is still taken fast, and it must round to the same
    // double as the tree gives.
    QTest::newRow("long mantissa")
        << table
        << tableReply(oneColumn("double"),
                      "[[0.1000000000000000055511151231257827021181583404541015625000001]]")
        << true;
    // These are forms JSON forbids: a leading zero, a plus sign, a dot with no digits after it,
    // and NaN.
    QTest::newRow("leading zero") << table << tableReply(oneColumn("int32"), "[[01]]") << false;
    QTest::newRow("plus sign") << table << tableReply(oneColumn("int32"), "[[+1]]") << false;
    QTest::newRow("bare dot") << table << tableReply(oneColumn("double"), "[[1.]]") << false;
    QTest::newRow("NaN") << table << tableReply(oneColumn("double"), "[[NaN]]") << false;
    QTest::newRow("dates before and after the epoch")
        << table << tableReply(oneColumn("datetime"), "[[-693593],[2958465.99999999],[-0.5],[1e10],[36526]]")
        << true;
    // A value of the wrong JSON type for its column is never taken fast; there is no coercion
    // between booleans, numbers and strings.
    QTest::newRow("true in an int32 column") << table << tableReply(oneColumn("int32"), "[[true]]") << false;
    QTest::newRow("1 in a boolean column") << table << tableReply(oneColumn("boolean"), "[[1]]") << false;
    QTest::newRow("number in a text column") << table << tableReply(oneColumn("text"), "[[1]]") << false;
    QTest::newRow("text in a double column")
        << table << tableReply(oneColumn("double"), R"([["1"]])") << false;
    QTest::newRow("invalid base64") << table << tableReply(oneColumn("blob"), R"([["@@"]])") << false;
    // Unpadded base64 is taken fast and must decode exactly as the tree decodes it.
    QTest::newRow("base64 without padding")
        << table << tableReply(oneColumn("blob"), R"([["QUJD"],["QQ"]])") << true;
    // A blob cell holding a non-ASCII character, whether Latin-1 or not, is not taken fast.
    QTest::newRow("non-Latin-1 in a blob") << table << tableReply(oneColumn("blob"), R"([["İ"]])") << false;
    QTest::newRow("Latin-1 letter in a blob")
        << table << tableReply(oneColumn("blob"), R"([["é"]])") << false;
    QTest::newRow("escaped base64") << table << tableReply(oneColumn("blob"), R"([["\u0051UJD"]])") << true;
    QTest::newRow("nested array in a cell") << table << tableReply(oneColumn("int32"), "[[[1]]]") << false;
    QTest::newRow("object in a cell") << table << tableReply(oneColumn("text"), R"([[{"a":1}]])") << false;
    // A row's length must match the column count exactly; short rows, long rows and rows that are
    // not arrays are not taken fast.
    QTest::newRow("row too short") << table << tableReply(kEveryColumn, R"([["a",1,2,3.5,true,1.5]])")
                                   << false;
    QTest::newRow("row too long") << table << tableReply(oneColumn("int32"), "[[1,2]]") << false;
    QTest::newRow("row not an array") << table << tableReply(oneColumn("int32"), "[1]") << false;
    // A column definition must be exactly name then type, with a known type. A missing type, an
    // extra member or a repeated name is not taken fast.
    QTest::newRow("unknown column type") << table << tableReply(oneColumn("money"), "[[1]]") << false;
    QTest::newRow("column without a type") << table << tableReply(R"([{"name":"C"}])", "[[1]]") << false;
    QTest::newRow("column with an extra member")
        << table << tableReply(R"([{"name":"C","type":"int32","size":4}])", "[[1]]") << false;
    QTest::newRow("column named twice")
        << table << tableReply(R"([{"name":"C","name":"D","type":"int32"}])", "[[1]]") << false;
    // The one-pass reader expects an entry's members in the order ordinal, kind, columns, rows.
    // Other orders, duplicate members and unknown members are left to the tree.
    QTest::newRow("rows before columns")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"table","rows":[[1]],"columns":[{"name":"C","type":"int32"}]}]})")
        << false;
    QTest::newRow("kind last")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"columns":[{"name":"C","type":"int32"}],"rows":[[1]],"kind":"table"}]})")
        << false;
    QTest::newRow("rows twice")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"table","columns":[{"name":"C","type":"int32"}],"rows":[[1]],"rows":[[2]]}]})")
        << false;
    QTest::newRow("an unknown member in the entry")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"table","columns":[],"rows":[],"extra":{"a":[1,2]}}]})")
        << false;
    QTest::newRow("an unknown member at the root")
        << table
        << QByteArray(R"({"values":[{"ordinal":0,"kind":"table","columns":[],"rows":[]}],"extra":1})")
        << false;
    QTest::newRow("table without rows")
        << table << QByteArray(R"({"values":[{"ordinal":0,"kind":"table","columns":[]}]})") << false;
    // Error replies are never taken fast; both readings must report the tree's error class and
    // message.
    QTest::newRow("error reply") << table
                                 << QByteArray(
                                        R"({"error":{"class":"EDatabaseError","message":"Tablo yok: ş"}})")
                                 << false;
    QTest::newRow("error reply beside values")
        << table << QByteArray(R"({"values":[],"error":{"class":"EAccessViolation","message":"x"}})")
        << false;
    QTest::newRow("error reply without a class")
        << table << QByteArray(R"({"error":{"message":1}})") << false;
    // A repeated values member, a non-array one, a missing one and a root that is an array are not
    // taken fast.
    QTest::newRow("values twice")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"table","columns":[],"rows":[]}],"values":[{"ordinal":0,"kind":"table","columns":[{"name":"A","type":"text"}],"rows":[["b"]]}]})")
        << false;
    QTest::newRow("values not an array") << table << QByteArray(R"({"values":{}})") << false;
    QTest::newRow("no values") << table << QByteArray(R"({})") << false;
    QTest::newRow("root an array") << table << QByteArray(R"([{"values":[]}])") << false;
    // An empty payload, trailing bytes, a second document and a payload cut 3 bytes short are not
    // taken fast.
    QTest::newRow("empty payload") << table << QByteArray() << false;
    QTest::newRow("trailing garbage") << table << tableReply(oneColumn("int32"), "[[1]]") + "x" << false;
    QTest::newRow("a second document") << table << tableReply(oneColumn("int32"), "[[1]]") + "{}" << false;
    QTest::newRow("cut short") << table << tableReply(oneColumn("int32"), "[[1]]").chopped(3) << false;
    // The method's result ordinal must appear exactly once, no other ordinal may appear, and
    // ordinals must be plain non-negative integers in range.
    QTest::newRow("result missing") << table << QByteArray(R"({"values":[]})") << false;
    QTest::newRow("ordinal twice")
        << table
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"table","columns":[],"rows":[]},{"ordinal":0,"kind":"table","columns":[],"rows":[]}]})")
        << false;
    QTest::newRow("unexpected ordinal")
        << table << QByteArray(R"({"values":[{"ordinal":3,"kind":"table","columns":[],"rows":[]}]})")
        << false;
    QTest::newRow("ordinal as text")
        << table << QByteArray(R"({"values":[{"ordinal":"0","kind":"table","columns":[],"rows":[]}]})")
        << false;
    // 4294967296 is 2^32.
    QTest::newRow("ordinal 2^32")
        << table << QByteArray(R"({"values":[{"ordinal":4294967296,"kind":"table","columns":[],"rows":[]}]})")
        << false;
    QTest::newRow("ordinal -1") << table
                                << QByteArray(
                                       R"({"values":[{"ordinal":-1,"kind":"table","columns":[],"rows":[]}]})")
                                << false;
    QTest::newRow("ordinal 0.0")
        << table << QByteArray(R"({"values":[{"ordinal":0.0,"kind":"table","columns":[],"rows":[]}]})")
        << false;
    // An entry's kind must match what the signature expects at that ordinal, so a table is not
    // accepted where a data packet is due.
    QTest::newRow("text where a table is due")
        << table << QByteArray(R"({"values":[{"ordinal":0,"kind":"text","value":"x"}]})") << false;
    QTest::newRow("table where a data packet is due")
        << u"SepetVerVelun"_qs << tableReply("[]", "[]", "table", 1) << false;
    QTest::newRow("unknown kind") << table
                                  << QByteArray(R"({"values":[{"ordinal":0,"kind":"money","value":1}]})")
                                  << false;
    QTest::newRow("an entry that is no object") << table << QByteArray(R"({"values":[0]})") << false;

    const QString rates = u"KurlariAl"_qs; // out double, out double, int32 result
    // Scalar out parameters and an int32 result are taken fast. The integer 41 is read into a
    // double out parameter.
    QTest::newRow("out parameters and result")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"double","value":38.5},{"ordinal":1,"kind":"double","value":41},{"ordinal":2,"kind":"int32","value":0}]})")
        << true;
    // Entries may arrive in any ordinal order; outcome prints in signature order, so only the
    // values matter.
    QTest::newRow("out parameters in another order")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":2,"kind":"int32","value":7},{"ordinal":1,"kind":"double","value":-0.0},{"ordinal":0,"kind":"double","value":1e-300}]})")
        << true;
    // A missing out parameter, an int32 result of 2^31, a value written before its kind, or a
    // missing value is not taken fast.
    QTest::newRow("out parameter missing")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"double","value":1},{"ordinal":2,"kind":"int32","value":0}]})")
        << false;
    QTest::newRow("int32 result out of range")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"double","value":1},{"ordinal":1,"kind":"double","value":1},{"ordinal":2,"kind":"int32","value":2147483648}]})")
        << false;
    QTest::newRow("value before kind")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":0,"value":1,"kind":"double"},{"ordinal":1,"kind":"double","value":1},{"ordinal":2,"kind":"int32","value":0}]})")
        << false;
    QTest::newRow("value missing")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"double"},{"ordinal":1,"kind":"double","value":1},{"ordinal":2,"kind":"int32","value":0}]})")
        << false;
    // When a reply has two faults, both readings must still end with the same error, so the order
    // in which faults are reported is under test too.
    QTest::newRow("value of the wrong kind after a bad ordinal")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":9,"kind":"double","value":1},{"ordinal":1,"kind":"double","value":"x"}]})")
        << false;
    QTest::newRow("a bad ordinal before a malformed value")
        << rates
        << QByteArray(
               R"({"values":[{"ordinal":9,"kind":"double","value":1},{"ordinal":1,"kind":"double","value":01}]})")
        << false;

    const QString document = u"BelgeIndir"_qs; // in int32, out int64, out text, stream result
    // A stream result together with an int64 and a text out parameter. Ordinal 0 is the in
    // parameter and does not appear in the reply.
    QTest::newRow("stream with its out parameters")
        << document
        << QByteArray(
               R"({"values":[{"ordinal":1,"kind":"int64","value":3},{"ordinal":2,"kind":"text","value":"Fiyat listesi ş.pdf"},{"ordinal":3,"kind":"stream","value":"JVBE"}]})")
        << true;
    // A broken base64 stream and a lone surrogate in an out text are not taken fast.
    QTest::newRow("broken stream")
        << document
        << QByteArray(
               R"({"values":[{"ordinal":1,"kind":"int64","value":3},{"ordinal":2,"kind":"text","value":"a"},{"ordinal":3,"kind":"stream","value":"J@"}]})")
        << false;
    QTest::newRow("lone surrogate in an out text")
        << document
        << QByteArray(
               R"({"values":[{"ordinal":1,"kind":"int64","value":3},{"ordinal":2,"kind":"text","value":"\udfff"},{"ordinal":3,"kind":"stream","value":""}]})")
        << false;

    // The reply's root object, its array and the entry take three levels; the record's value and
    // its "fields" two more.
    const QString screens = u"AcilisEkranlarVer"_qs;
    QTest::newRow("record whose fields are null") << screens << recordReply(0) << true;
    QTest::newRow("record with empty fields")
        << screens
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"record","value":{"type":"mobilstokunit.TAcilisEkranlar","id":7,"fields":{}}}]})")
        << true;
    // Depth is fieldLevels + 5. So 58 levels give depth 63 and 59 give 64, both taken fast, while
    // 60 and 61 give 65 and 66, which are not.
    QTest::newRow("record nested to depth 63") << screens << recordReply(63 - 5) << true;
    QTest::newRow("record nested to depth 64") << screens << recordReply(64 - 5) << true;
    QTest::newRow("record nested to depth 65") << screens << recordReply(65 - 5) << false;
    QTest::newRow("record nested to depth 66") << screens << recordReply(66 - 5) << false;
    // A record whose type name differs from the one the signature expects is not taken fast.
    QTest::newRow("record of another type")
        << screens
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"record","value":{"type":"x.Y","id":1,"fields":{}}}]})")
        << false;
    // A null record value is taken fast.
    QTest::newRow("no record") << screens
                               << QByteArray(R"({"values":[{"ordinal":0,"kind":"record","value":null}]})")
                               << true;
}

void TestReplyDecoder::fastDecodeAgreesWithTheTree()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, payload);
    QFETCH(bool, fast);
    // The tree-only reading is the reference, and the fast-first reading must produce the
    // identical string, errors included.
    const QString tree = outcome(method, payload, DBXCommand::ReplyReading::TreeOnly);
    bool wentFast = false;
    const QString first = outcome(method, payload, DBXCommand::ReplyReading::FastFirst, &wentFast);
    QCOMPARE(first, tree);
    // The flag is only checked when the tree succeeds, because a failed reading always reports
    // false.
    if (!tree.startsWith(u"error "))
        QCOMPARE(wentFast, fast);
    // The tables read through the column store are the tree decoder's own, cell for cell.
    const MethodSignature* s = findMethod(method);
    // For table and data-packet results, the outcome is also compared with the table the tree
    // functions decode directly, outside any command, so the two command paths cannot drift
    // together.
    if (!tree.startsWith(u"error ") && (s->result == ParamKind::Table || s->result == ParamKind::DataPacket))
        QCOMPARE(first, QString::number(s->resultOrdinal()) + u": " +
                            treeTable(payload, wireKindOf(s->result)) + u'\n');
}

// Mutations of well-formed replies (each byte deleted, doubled, changed, or one of the JSON
// punctuation characters put before it): the fast reader never takes a reply the tree refuses,
// and never reads one differently.
void TestReplyDecoder::fastDecodeSurvivesMutations_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("payload");
    // Starts from well-formed replies that hold escapes, nulls, limits and non-ASCII text, so the
    // mutations hit every part of the grammar.
    QTest::newRow("table") << u"TeslimVer"_qs
                           << tableReply(kEveryColumn, R"([["Ağ\"ı",-7,12,0.5,true,45730.5,"AAE="],)"
                                                       R"([null,2147483647,null,1e3,false,-1.25,null]])");
    QTest::newRow("out parameters")
        << u"KurlariAl"_qs
        << QByteArray(
               R"({"values":[{"ordinal":0,"kind":"double","value":38.5},{"ordinal":1,"kind":"double","value":41},{"ordinal":2,"kind":"int32","value":0}]})");
    QTest::newRow("stream and record-like text")
        << u"BelgeIndir"_qs
        << QByteArray(
               R"({"values":[{"ordinal":1,"kind":"int64","value":3},{"ordinal":2,"kind":"text","value":"ş\n"},{"ordinal":3,"kind":"stream","value":"JVBE"}]})");
}
void TestReplyDecoder::fastDecodeSurvivesMutations()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, payload);
    // The unmutated reply must read without error. Its first printed line is ordinal 0, or 1 for
    // BelgeIndir, whose ordinal 0 is an in parameter.
    QVERIFY(outcome(method, payload, DBXCommand::ReplyReading::TreeOnly).startsWith(u"0: ") ||
            outcome(method, payload, DBXCommand::ReplyReading::TreeOnly).startsWith(u"1: "));
    // Twelve JSON punctuation and number characters, each inserted at every position, including
    // after the last byte.
    const QByteArray inserts = "\",]}\\[{:0-e.";
    // The replacements include NUL, a lone UTF-8 continuation byte 0x80, the UTF-8 lead byte 0xC3,
    // a quote and a space.
    const char replacements[] = {'\0', 'x', '9', '"', ' ', char(0x80), char(0xc3)};
    std::vector<QByteArray> mutants;
    // i runs up to payload.size() so that insertions at the very end are covered. Per byte there
    // are 1 deletion, 1 doubling, 2 bit flips, 7 replacements and 12 insertions, so an n-byte
    // payload yields 23 n + 12 mutants.
    for (qsizetype i = 0; i <= payload.size(); ++i) {
        if (i < payload.size()) {
            mutants.push_back(QByteArray(payload).remove(i, 1));
            mutants.push_back(QByteArray(payload).insert(i, payload[i]));
            // XOR 0x20 swaps a letter's case, as 'e' to 'E', and turns a quote into a control
            // byte. XOR 0x01 moves a digit to its neighbour, as '0' to '1'.
            mutants.push_back(QByteArray(payload).replace(i, 1, QByteArray(1, char(payload[i] ^ 0x20))));
            mutants.push_back(QByteArray(payload).replace(i, 1, QByteArray(1, char(payload[i] ^ 0x01))));
            for (char r : replacements)
                mutants.push_back(QByteArray(payload).replace(i, 1, QByteArray(1, r)));
        }
        for (char c : inserts)
            mutants.push_back(QByteArray(payload).insert(i, c));
    }
    for (const QByteArray& m : mutants) {
        const QString tree = outcome(method, m, DBXCommand::ReplyReading::TreeOnly);
        const QString first = outcome(method, m, DBXCommand::ReplyReading::FastFirst);
        // Only a disagreement fails; mutants that both readers reject in the same way pass.
        if (first != tree)
            QFAIL(qPrintable(u"reply "_qs + QString::fromLatin1(m.toPercentEncoding("{}[]\":,")) +
                             u"\nfast: "_qs + first + u"\ntree: "_qs + tree));
    }
}

// Tables as the server writes them (the reply encoder and JSON writer it answers with) are taken by
// the one-pass reader, and read as the tree reads them.
void TestReplyDecoder::serverRepliesAreReadFast_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<TableData>("table");
    const QDateTime noon(QDate(2025, 3, 14), QTime(12, 0, 0, 250), Qt::UTC);
    TableData every;
    every.columns = {{u"T"_qs, FieldType::Text},    {u"I"_qs, FieldType::Int32},
                     {u"L"_qs, FieldType::Int64},   {u"D"_qs, FieldType::Double},
                     {u"B"_qs, FieldType::Boolean}, {u"Z"_qs, FieldType::DateTime},
                     {u"X"_qs, FieldType::Blob}};
    // The first row holds Turkish letters, int32 max and int64 min, and the second is all nulls.
    // The third holds every character JSON must escape, U+2028, an emoji, an embedded NUL, the
    // opposite limits and -0.0. Later rows bring 1e300, 2^53, the smallest subnormal and a
    // 1000-byte blob.
    every.rows = {{u"İĞÜŞÖÇ ığüşöç"_qs, std::numeric_limits<int>::max(),
                   std::numeric_limits<qlonglong>::min(), 0.1, true, noon, QByteArray("\x00\x01\xff", 3)},
                  {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                  {QString(u"\"\\/\b\f\n\r\t\x1f\x7f\u2028😀"_qs + QChar(0) + u"son"_qs),
                   std::numeric_limits<int>::min(), std::numeric_limits<qlonglong>::max(), -0.0, false,
                   QDateTime(QDate(1899, 12, 29), QTime(18, 0), Qt::UTC), QByteArray()},
                  {QString(), -1, qlonglong(-1), 1e300, true, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                   QByteArray("abc")},
                  {u"x"_qs, 0, qlonglong(0), 88.0, false,
                   QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), QByteArray(1, 'a')},
                  {u"y"_qs, 7, qlonglong(1) << 53, 4.9e-324, true,
                   QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                   QByteArray(1000, '\x5a')}};
    QTest::newRow("table of every type") << u"TeslimVer"_qs << every;
    QTest::newRow("data packet of every type") << u"SepetVerVelun"_qs << every;
    TableData empty;
    empty.columns = every.columns;
    QTest::newRow("no rows") << u"TeslimVer"_qs << empty;
    QTest::newRow("no columns") << u"TeslimVer"_qs << TableData();
    TableData many;
    many.columns = {
        {u"STOKNO"_qs, FieldType::Int32}, {u"ADI"_qs, FieldType::Text}, {u"FIYAT"_qs, FieldType::Double}};
    // 3000 rows make a long reply. Each price grows by 0.37, so most prices are written with many
    // digits.
    for (int r = 0; r < 3000; ++r)
        many.rows.push_back({r, QStringLiteral("FREN BALATASI ÖN %1").arg(r), 1234.56 + r * 0.37});
    QTest::newRow("3000 rows") << u"TeslimVer"_qs << many;
}

void TestReplyDecoder::serverRepliesAreReadFast()
{
    QFETCH(QString, method);
    QFETCH(TableData, table);
    const MethodSignature* s = findMethod(method);
    std::vector<wire::OrdinalValue> values;
    // The table is encoded with wire::table and makeReply at the method's result ordinal and kind,
    // then serialized by json::write.
    values.push_back({s->resultOrdinal(), wire::table(table, wireKindOf(s->result))});
    const QByteArray payload = json::write(wire::makeReply(std::move(values)));
    bool wentFast = false;
    const QString first = outcome(method, payload, DBXCommand::ReplyReading::FastFirst, &wentFast);
    // The one-pass reader must take every such reply; on failure the outcome text is printed.
    QVERIFY2(wentFast, qPrintable(first));
    QCOMPARE(first, outcome(method, payload, DBXCommand::ReplyReading::TreeOnly));
    QCOMPARE(first,
             QString::number(s->resultOrdinal()) + u": " + treeTable(payload, wireKindOf(s->result)) + u'\n');
}

// The one-pass reader hands a table over as the column store holds it: typed arrays, not variants.
void TestReplyDecoder::tablesArriveAsColumns()
{
    std::vector<wire::FastEntry> entries;
    // decodeReplyFast returns whether it took the reply and fills in one entry per value.
    QVERIFY(wire::decodeReplyFast(
        tableReply(kEveryColumn, R"([["ş",1,2,0.5,true,1.5,"AAE="],[null,null,null,null,null,null,null]])"),
        entries));
    QCOMPARE(entries.size(), size_t(1));
    const ColumnTable& t = entries[0].table;
    // There are two rows, and data holds one column per definition, in kEveryColumn order.
    QCOMPARE(t.rows, 2);
    // Text is kept as UTF-8 bytes: here the two bytes of ş.
    QCOMPARE(t.data[0].bytesAt(0), std::string_view("\xc5\x9f"));
    QCOMPARE(t.data[1].i32, std::vector<qint32>({1, 0}));
    QCOMPARE(t.data[2].i64, std::vector<qint64>({2, 0}));
    // A null cell still occupies a slot in each typed array, holding 0; whether a cell is null is
    // kept apart and queried through isNull.
    QCOMPARE(t.data[3].f64, std::vector<double>({0.5, 0}));
    QCOMPARE(t.data[4].b, std::vector<quint8>({1, 0}));
    // The datetime 1.5 is stored as milliseconds: 1.5 × 86,400,000 = 86,400,000 + 43,200,000 =
    // 129,600,000.
    QCOMPARE(t.data[5].i64, std::vector<qint64>({86400000 + 43200000, 0}));
    // The blob cell "AAE=" is kept decoded, as the two bytes 0x00 0x01.
    QCOMPARE(t.data[6].bytesAt(0), std::string_view("\x00\x01", 2));
    // Every column marks row 0 as present and row 1 as null.
    for (const ColumnData& d : t.data) {
        QVERIFY(!d.isNull(0));
        QVERIFY(d.isNull(1));
    }
}

// Runs the private slots in declaration order under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestReplyDecoder)
#include "tst_replydecoder.moc"
