// The server method table (protocol/servermethods.txt), read here on its own, against what the
// build generates from it: the catalogue both ends check calls with, the server's dispatching and
// input checks, the proxy's parameter order and reply reading, and the handlers' reading of their
// inputs by name.
#include "client/connection.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"
#include "protocol/json.h"
#include "protocol/methodcatalogue.h"
#include "protocol/mobilstokunit.h"
#include "protocol/wire.h"
#include "server/dispatch/dispatcher.h"
#include "tests/support/testserver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace velun;

namespace {

struct TableParam
{
    QString name;
    // The kind word exactly as the table writes it ("text", "int32", "login", ...); the helpers
    // below compare against these literal strings.
    QString kind;
    bool out = false;
};

struct TableMethod
{
    QString name;
    QList<TableParam> params;
    QString result; // a kind, or "record" with recordType
    // Empty unless the result is "record"; then it holds the second word of the result.
    QString recordType;

    // Name(p: kind, out q: kind) -> result
    QString text() const
    {
        // text() writes the same notation as catalogueText, so whole lists of methods can be
        // compared in one QCOMPARE; for example, params {a: text, out b: int64} with result stream
        // give "F(a: text, out b: int64) -> stream".
        QStringList ps;
        for (const TableParam& p : params)
            ps << (p.out ? QStringLiteral("out ") : QString()) + p.name + QStringLiteral(": ") + p.kind;
        return name + u'(' + ps.join(QStringLiteral(", ")) + QStringLiteral(") -> ") + result +
               (recordType.isEmpty() ? QString() : u' ' + recordType);
    }
    // The result sits right after every parameter, in and out alike, so a method with three
    // parameters has its result at ordinal 3; catalogueFollowsTheTable checks the catalogue's
    // ordinal against the same rule.
    int resultOrdinal() const { return static_cast<int>(params.size()); }
};

// The table as a person reads it: comments from '#', a method runs to the ')' that closes its list.
QList<TableMethod> readTable(QString& error)
{
    QFile file(QStringLiteral(VELUN_METHOD_TABLE));
    if (!file.open(QIODevice::ReadOnly)) {
        // On failure the error is set and an empty list returned; the caller checks the error
        // before the list.
        error = QStringLiteral("cannot open ") + file.fileName();
        return {};
    }
    // The greedy ".*" takes everything up to the last ')' before "->", so the parameter text is
    // the whole outermost list.
    static const QRegularExpression methodRe(QStringLiteral(R"(^(\w+)\s*\((.*)\)\s*->\s*(.+)$)"));
    // A parameter is an optional "out", a name, a colon and a single-word kind; anything else is
    // reported as "not a parameter".
    static const QRegularExpression paramRe(QStringLiteral(R"(^(out\s+)?(\w+)\s*:\s*(\w+)$)"));
    QList<TableMethod> methods;
    // Collects the code of a method written over several lines until its parentheses balance.
    QString pending;
    qsizetype depth = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Drops everything from the first '#' on, then blank lines are skipped.
        const QString code = line.section(u'#', 0, 0).trimmed();
        if (code.isEmpty())
            continue;
        pending += u' ' + code;
        // Net count of open parentheses: "F(a: text," leaves depth 1 and waits; the next line "b:
        // int32) -> text" brings it to 0 and the joined text is parsed.
        depth += code.count(u'(') - code.count(u')');
        if (depth != 0)
            continue;
        const QRegularExpressionMatch m = methodRe.match(pending.trimmed());
        if (!m.hasMatch()) {
            error = QStringLiteral("not a method: ") + pending;
            return {};
        }
        // Cleared before the parameters are read, so the next method starts from an empty buffer.
        pending.clear();
        TableMethod method;
        method.name = m.captured(1);
        // SkipEmptyParts makes "()" yield no parameters instead of one empty piece that paramRe
        // would reject.
        for (const QString& piece : m.captured(2).split(u',', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch p = paramRe.match(piece.trimmed());
            if (!p.hasMatch()) {
                error = method.name + QStringLiteral(": not a parameter: ") + piece;
                return {};
            }
            // A non-empty first capture means the "out " prefix was present.
            method.params.push_back({p.captured(2), p.captured(3), p.capturedLength(1) > 0});
        }
        // "record X" splits into result "record" and recordType "X"; value(1) gives an empty
        // string when there is only one word.
        const QStringList result = m.captured(3).split(u' ', Qt::SkipEmptyParts);
        method.result = result.value(0);
        method.recordType = result.value(1);
        methods.push_back(method);
    }
    return methods;
}

// Maps the catalogue's kinds to the table's words; LoginRecord is written "login" in the table.
QString kindWord(ParamKind k)
{
    switch (k) {
    case ParamKind::Text:
        return QStringLiteral("text");
    case ParamKind::Int32:
        return QStringLiteral("int32");
    case ParamKind::Int64:
        return QStringLiteral("int64");
    case ParamKind::Double:
        return QStringLiteral("double");
    case ParamKind::Boolean:
        return QStringLiteral("boolean");
    case ParamKind::LoginRecord:
        return QStringLiteral("login");
    case ParamKind::Record:
        return QStringLiteral("record");
    case ParamKind::Table:
        return QStringLiteral("table");
    case ParamKind::DataPacket:
        return QStringLiteral("datapacket");
    case ParamKind::Stream:
        return QStringLiteral("stream");
    case ParamKind::Nothing:
        return QStringLiteral("nothing");
    }
    // Reached only by a value outside the listed enumerators; the "?" then fails the comparison
    // with the table.
    return QStringLiteral("?");
}

// A catalogue entry in the table's notation; a record type the table does not imply shows in brackets.
QString catalogueText(const MethodSignature& s)
{
    // The record type a "login" kind implies; the table never spells it out, so only a different
    // type is printed.
    const QString login = QStringLiteral("baglantiu.TSonucBilgisi");
    // A Record shows its type after a space, as text() writes it; a login with the implied type,
    // or any other kind without a type, prints the bare word; any other pairing shows the type in
    // brackets, which no table line produces, so the comparison fails.
    const auto kind = [&](ParamKind k, const QString& recordType) -> QString {
        QString word = kindWord(k);
        if (k == ParamKind::Record)
            return word + u' ' + recordType;
        if (k == ParamKind::LoginRecord ? recordType != login : !recordType.isEmpty())
            word += u'[' + recordType + u']';
        return word;
    };
    QStringList ps;
    for (const ParamSignature& p : s.params)
        ps << (p.out ? QStringLiteral("out ") : QString()) + p.name + QStringLiteral(": ") +
                  kind(p.kind, p.recordType);
    // The result goes through the same lambda, so a record result reads "record X", matching
    // text()'s trailing recordType.
    return s.name + u'(' + ps.join(QStringLiteral(", ")) + QStringLiteral(") -> ") +
           kind(s.result, s.resultRecordType);
}

// Converts a table kind to the wire's kind; "login" travels on the wire as a record.
wire::Kind wireKind(const QString& tableKind)
{
    wire::Kind k = wire::Kind::Text;
    const QString name = tableKind == u"login" ? QStringLiteral("record") : tableKind;
    // An unknown kind stops the whole run through qFatal instead of falling back to the Text
    // default above.
    if (!wire::kindFromName(name, k))
        qFatal("no wire kind for %s", qUtf8Printable(tableKind));
    return k;
}

// Every value here says where it belongs: the parameter at position p carries p + 1 (a login record
// as its customer number, a Boolean as whether p + 1 is odd), and the result (at the ordinal after
// the parameters) carries that ordinal + 1. A value read under another name shows at once.
QString positionText(const QString& kind, int position)
{
    // Position 0 gives "true" and position 1 gives "false", so neighbouring Booleans differ and a
    // swapped pair shows.
    if (kind == u"boolean")
        return (position + 1) % 2 == 1 ? QStringLiteral("true") : QStringLiteral("false");
    // For a login this number is the customer number, which is what str(optional<TSonucBilgisi>)
    // prints.
    return QString::number(position + 1);
}

// The customer number carries the position value; the machine id is fixed.
TSonucBilgisi loginAt(int position)
{
    TSonucBilgisi b;
    b.setBILGISAYARID(QStringLiteral("TEST-MACHINE-0001"));
    b.setCARINO(position + 1);
    return b;
}

// QString::number(2.0) prints "2", so a double read back as text matches positionText's "2".
json::Value positionValue(const QString& kind, int position)
{
    const int v = position + 1;
    if (kind == u"text")
        return wire::text(QString::number(v));
    if (kind == u"int32")
        return wire::int32(v);
    if (kind == u"int64")
        return wire::int64(v);
    if (kind == u"double")
        return wire::dbl(v);
    if (kind == u"boolean")
        return wire::boolean(v % 2 == 1);
    if (kind == u"login")
        return wire::record(records::toJson(loginAt(position)));
    // Kinds such as record, table or stream get no position value here; when they are the result,
    // resultValue builds their value.
    qFatal("no value for %s", qUtf8Printable(kind));
    return {};
}

json::Value resultValue(const TableMethod& m)
{
    const int ordinal = m.resultOrdinal();
    // An empty record of the table's type; the caller side only checks that a record came back,
    // and str prints "record".
    if (m.result == u"record")
        return wire::record(json::Value(json::Object{{QStringLiteral("type"), m.recordType},
                                                     {QStringLiteral("id"), 1},
                                                     {QStringLiteral("fields"), json::Object{}}}));
    // One Int32 column SIRA and one row holding ordinal + 1, which str(TableReader) and
    // str(DataPacket) read back as that number.
    if (m.result == u"table" || m.result == u"datapacket") {
        TableData t;
        t.columns = {{QStringLiteral("SIRA"), FieldType::Int32}};
        t.rows = {{QVariant(ordinal + 1)}};
        return wire::table(t, wireKind(m.result));
    }
    // A stream of ordinal + 1 bytes, which str(ByteStream) reports as its size; a result at
    // ordinal 2 is 3 bytes, read back as "3".
    if (m.result == u"stream")
        return wire::stream(QByteArray(ordinal + 1, 'x'));
    return positionValue(m.result, ordinal);
}

// What the caller sees of a result in the notation above.
QString expectedResult(const TableMethod& m)
{
    // Records are compared by presence only; every other result by its position text.
    return m.result == u"record" ? QStringLiteral("record") : positionText(m.result, m.resultOrdinal());
}

// Out parameters are skipped, but each input keeps its table position: for (a, out b, c) the array
// holds two values, made for positions 0 and 2.
QByteArray requestFor(const TableMethod& m, const std::function<json::Value(const TableParam&, int)>& value)
{
    json::Array params;
    for (qsizetype i = 0; i < m.params.size(); ++i)
        if (!m.params[i].out)
            params.push_back(value(m.params[i], static_cast<int>(i)));
    return json::write(wire::makeRequest(m.name, std::move(params)));
}

// Either errorClass and message are set, or values holds the reply's out parameters and result.
struct Answer
{
    QString errorClass;
    QString message;
    QStringList values; // "ordinal:kind" in reply order
};

Answer answerOf(const QByteArray& payload)
{
    const json::Value v = json::parse(payload);
    Answer a;
    // An error answer is returned at once; its values are not read.
    if (const json::Value* err = v.find(u"error")) {
        a.errorClass = err->find(u"class")->toString();
        a.message = err->find(u"message")->toString();
        return a;
    }
    for (const json::Value& ov : v.find(u"values")->toArray())
        a.values << QString::number(ov.find(u"ordinal")->toInt()) + u':' + ov.find(u"kind")->toString();
    return a;
}

// These overloads render what the proxy returns in positionText's notation, so calls can be
// compared as strings.
QString str(qint32 v)
{
    return QString::number(v);
}
QString str(qint64 v)
{
    return QString::number(v);
}
QString str(double v)
{
    return QString::number(v);
}
QString str(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString str(const QString& v)
{
    return v;
}
QString str(const ByteStream& s)
{
    return QString::number(s.size());
}
// This overload is more specific than the template below, so a login record is compared by its
// customer number.
QString str(const std::optional<TSonucBilgisi>& r)
{
    return r ? QString::number(r->CARINO()) : QStringLiteral("null");
}
// Any other record type is compared only by presence.
template <class R> QString str(const std::optional<R>& r)
{
    return r ? QStringLiteral("record") : QStringLiteral("null");
}
// Taken by value because next() advances the reader; the first column of the first row is the
// position value.
QString str(TableReader t)
{
    return t.next() ? t.value(0).toString() : QStringLiteral("no rows");
}
// Exactly one row is expected; any other count prints "no rows" and fails.
QString str(const DataPacket& p)
{
    return p.rowCount() == 1 ? p.data().rows[0][0].toString() : QStringLiteral("no rows");
}

// A stand-in handler: reads every input by its table name and kind, refuses the call when one does
// not carry its position value, and answers the table's out parameters and result by position.
void answerByPosition(const TableMethod& m, const appserver::Args& args, appserver::Reply& reply)
{
    for (qsizetype i = 0; i < m.params.size(); ++i) {
        const TableParam& p = m.params[i];
        // Out parameters are not read from the inputs; they are answered below.
        if (p.out)
            continue;
        QString got;
        // A kind not in this chain leaves got empty, so the comparison below fails for it.
        if (p.kind == u"text")
            got = args.text(p.name);
        else if (p.kind == u"int32")
            got = QString::number(args.int32(p.name));
        else if (p.kind == u"int64")
            got = QString::number(args.int64(p.name));
        else if (p.kind == u"double")
            got = QString::number(args.dbl(p.name));
        else if (p.kind == u"boolean")
            got = str(args.boolean(p.name));
        else if (p.kind == u"login")
            got = str(args.login(p.name));
        const QString want = positionText(p.kind, static_cast<int>(i));
        // The refusal names the parameter, what arrived and what was expected;
        // proxyFollowsTheTable then reports it through QFAIL.
        if (got != want)
            throw appserver::BusinessError(p.name + QStringLiteral(" = ") + got +
                                           QStringLiteral(", beklenen ") + want);
    }
    // Out parameters get their position values, and the result goes at its ordinal unless the
    // method returns nothing.
    for (qsizetype i = 0; i < m.params.size(); ++i)
        if (m.params[i].out)
            reply.out(m.params[i].name, positionValue(m.params[i].kind, static_cast<int>(i)));
    if (m.result != u"nothing")
        reply.result(resultValue(m));
}

// The connection is opened at once, on the given server's host and port.
std::unique_ptr<ServerConnection> openConnection(const test::TestServer& server)
{
    auto c = std::make_unique<ServerConnection>();
    c->Params.setValue(connparam::HostName, server.host());
    c->Params.setValue(connparam::Port, QString::number(server.port()));
    c->open();
    return c;
}

// A handler reading one input its own way; the cases of handlerAskingForAnotherInputFailsLoudly.
struct ReadCase
{
    const char* row;
    const char16_t* method;
    // The handler's read; its double becomes the call's int32 result.
    std::function<double(const appserver::Args&)> read;
    const char16_t* errorClass; // empty: the read succeeds and its value is the result
    const char16_t* named;      // what the error message must name
};

// Static, so the _data function's row names and the test's index refer to the same vector.
const std::vector<ReadCase>& readCases()
{
    using appserver::Args;
    // Only the first case reads a declared input by its declared kind; each other case changes one
    // thing: the spelling, the case, the kind, an out parameter, another method's input, or a
    // method with no inputs.
    static const std::vector<ReadCase> cases = {
        {"declared name and kind", u"SepetEkle", [](const Args& a) { return a.dbl(u"fiyat"); }, u"", u""},
        {"misspelt name", u"SepetEkle", [](const Args& a) { return a.dbl(u"fiyatt"); }, u"EHandlerFault",
         u"fiyatt"},
        {"name of another case", u"SepetEkle", [](const Args& a) { return a.dbl(u"Fiyat"); },
         u"EHandlerFault", u"Fiyat"},
        {"declared name, other kind", u"SepetEkle", [](const Args& a) { return a.int32(u"fiyat"); },
         u"EHandlerFault", u"fiyat"},
        {"login record as a number", u"SepetEkle", [](const Args& a) { return a.int32(u"bilgim"); },
         u"EHandlerFault", u"bilgim"},
        {"out parameter", u"ResimVer5", [](const Args& a) { return static_cast<double>(a.int64(u"boy")); },
         u"EHandlerFault", u"boy"},
        {"input of another method", u"VelunStokAra", [](const Args& a) { return a.int32(u"carino"); },
         u"EHandlerFault", u"carino"},
        {"method without inputs", u"TeslimVer", [](const Args& a) { return a.text(u"idsi").toDouble(); },
         u"EHandlerFault", u"idsi"},
    };
    return cases;
}

} // namespace

class TstMethodTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void catalogueFollowsTheTable();
    void serverAnswersEveryTableMethod_data();
    void serverAnswersEveryTableMethod();
    void serverChecksInputsAsTheTableSays_data();
    void serverChecksInputsAsTheTableSays();
    void proxyFollowsTheTable();
    void handlerAskingForAnotherInputFailsLoudly_data();
    void handlerAskingForAnotherInputFailsLoudly();
    void handlerForAMethodOutsideTheCatalogueIsRefused();

private:
    // Finds a table method by name; a name missing from the table aborts the run.
    const TableMethod& method(const QString& name) const;

    // Read once in initTestCase; the _data functions build their rows from it.
    QList<TableMethod> m_table;
    std::unique_ptr<test::TestServer> m_server;
};

void TstMethodTable::initTestCase()
{
    QString error;
    m_table = readTable(error);
    // If the table fails to read, QVERIFY returns here and no server is started.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_table.isEmpty());
    m_server = std::make_unique<test::TestServer>();
}

void TstMethodTable::cleanupTestCase()
{
    // Stops the shared server before the test object itself is destroyed.
    m_server.reset();
}

const TableMethod& TstMethodTable::method(const QString& name) const
{
    for (const TableMethod& m : m_table)
        if (m.name == name)
            return m;
    // qFatal ends the run, so the function never returns without a reference.
    qFatal("%s is not in the table", qUtf8Printable(name));
}

void TstMethodTable::catalogueFollowsTheTable()
{
    QStringList table;
    for (const TableMethod& m : m_table)
        table << m.text();
    QStringList catalogue;
    for (const MethodSignature& s : methodCatalogue())
        catalogue << catalogueText(s);
    QCOMPARE(catalogue, table); // names, order, parameters, kinds, directions, record types

    for (const MethodSignature& s : methodCatalogue()) {
        // findMethod must return the catalogue's own entry, compared by address, not an equal
        // copy.
        QCOMPARE(findMethod(s.name), &s);
        QCOMPARE(s.resultOrdinal(), static_cast<int>(s.params.size()));
        // inputCount counts only the parameters that are not out.
        QCOMPARE(s.inputCount(),
                 static_cast<int>(std::count_if(s.params.begin(), s.params.end(),
                                                [](const ParamSignature& p) { return !p.out; })));
    }
    // Names stay the server's, misspellings included.
    for (const char16_t* name :
         {u"MailGonserCari", u"SiparisAytintisiDip", u"SAnalPosPdfVer", u"AcilisREklamVer"})
        QVERIFY2(findMethod(name), qPrintable(QString::fromUtf16(name)));
}

void TstMethodTable::serverAnswersEveryTableMethod_data()
{
    // One row per table method, named after it.
    QTest::addColumn<QString>("name");
    for (const TableMethod& m : std::as_const(m_table))
        QTest::newRow(qPrintable(m.name)) << m.name;
}

// Every method of the table reaches the server's dispatcher; a method the server offers answers
// with the table's out parameters and result at their ordinals and kinds (or refuses on a business
// rule), and one it does not offer says so.
void TstMethodTable::serverAnswersEveryTableMethod()
{
    QFETCH(QString, name);
    const TableMethod& m = method(name);
    // A real login record from the server, so handlers that need a login get past it; the other
    // inputs are position values, which a handler may refuse on a business rule.
    const TSonucBilgisi login = test::loginRecord(*m_server);
    auto c = openConnection(*m_server);
    CloseOnExit closer(*c);
    const Answer a = answerOf(c->call(requestFor(m, [&](const TableParam& p, int position) {
        return p.kind == u"login" ? wire::record(records::toJson(login)) : positionValue(p.kind, position);
    })));

    // A name with no handler must be refused with ENotImplemented.
    if (!m_server->dispatcher().has(name)) {
        QCOMPARE(a.errorClass, QStringLiteral("ENotImplemented"));
        return;
    }
    if (!a.errorClass.isEmpty()) {
        // Only a business refusal is accepted as an error; any other class fails with its message.
        QVERIFY2(a.errorClass == u"EVelunError", qPrintable(a.errorClass + QStringLiteral(": ") + a.message));
        return;
    }
    // The out parameters in order, then the result, each as "ordinal:kind name".
    QStringList expected;
    for (qsizetype i = 0; i < m.params.size(); ++i)
        if (m.params[i].out)
            expected << QString::number(i) + u':' + wire::kindName(wireKind(m.params[i].kind));
    if (m.result != u"nothing")
        expected << QString::number(m.resultOrdinal()) + u':' + wire::kindName(wireKind(m.result));
    QCOMPARE(a.values, expected);
}

void TstMethodTable::serverChecksInputsAsTheTableSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position"); // the input changed; -1: one input too few, -2: one too many
    // Each method gets a row per input, a "one too few" row if it has any input, and always a "one
    // too many" row.
    for (const TableMethod& m : std::as_const(m_table)) {
        for (qsizetype i = 0; i < m.params.size(); ++i)
            if (!m.params[i].out)
                QTest::addRow("%s %s", qPrintable(m.name), qPrintable(m.params[i].name))
                    << m.name << static_cast<int>(i);
        // Dropping an input needs at least one input to drop.
        if (std::any_of(m.params.begin(), m.params.end(), [](const TableParam& p) { return !p.out; }))
            QTest::addRow("%s one too few", qPrintable(m.name)) << m.name << -1;
        QTest::addRow("%s one too many", qPrintable(m.name)) << m.name << -2;
    }
}

// An input of another kind than the table's, or a wrong count, is refused before any handler runs.
void TstMethodTable::serverChecksInputsAsTheTableSays()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    const TableMethod& m = method(name);
    json::Array params;
    for (qsizetype i = 0; i < m.params.size(); ++i) {
        const TableParam& p = m.params[i];
        if (p.out)
            continue;
        // Swaps the kind: a text input gets an int32 and every other kind gets the text "1".
        if (i == position)
            params.push_back(p.kind == u"text" ? wire::int32(1) : wire::text(QStringLiteral("1")));
        else
            params.push_back(positionValue(p.kind, static_cast<int>(i)));
    }
    // Drops the last input.
    if (position == -1)
        params.pop_back();
    if (position == -2)
        params.push_back(wire::int32(1));

    auto c = openConnection(*m_server);
    CloseOnExit closer(*c);
    const Answer a = answerOf(c->call(json::write(wire::makeRequest(name, std::move(params)))));
    QCOMPARE(a.errorClass, QStringLiteral("EParameterError"));
    // Only the rows that change an input can expect its name in the message.
    if (position >= 0)
        QVERIFY2(a.message.contains(m.params[position].name), qPrintable(a.message));
}

// Every operation of the generated proxy sends each argument under the name the table gives its
// position, and reads the out parameters and the result the table declares. A stand-in handler for
// every method (answerByPosition) checks what arrives.
void TstMethodTable::proxyFollowsTheTable()
{
    test::TestServer server;
    for (const TableMethod& m : std::as_const(m_table))
        server.dispatcher().add(m.name, [m](appserver::CallContext&, const appserver::Args& args,
                                            appserver::Reply& reply) { answerByPosition(m, args, reply); });

    auto c = openConnection(server);
    CloseOnExit closer(*c);
    TServerMethods1Client proxy(c->dbxConnection());
    // t turns a position value into text and L builds a login record for a position.
    const auto t = [](int v) { return QString::number(v); };
    const auto L = loginAt;
    // Out variables shared by the calls; each call writes them before they are read.
    qint64 i64a = 0;
    double d1 = 0;
    double d2 = 0;
    QString s1;

    // Each call passes position + 1 at every position and lists its result, then its out parameters.
    const std::vector<std::pair<QString, std::function<QStringList()>>> calls = {
        {QStringLiteral("BuyukGetir"), [&] { return QStringList{str(proxy.BuyukGetir(t(1)))}; }},
        {QStringLiteral("GirisYap"), [&] { return QStringList{str(proxy.GirisYap(t(1), t(2), t(3)))}; }},
        {QStringLiteral("MailGonserCari"),
         [&] {
             return QStringList{str(proxy.MailGonserCari(t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9),
                                                         t(10), t(11), t(12), t(13), t(14), t(15), t(16)))};
         }},
        {QStringLiteral("MobilCariBilgisiGetir"),
         [&] { return QStringList{str(proxy.MobilCariBilgisiGetir(1, t(2)))}; }},
        {QStringLiteral("VelunStokAra"), [&] { return QStringList{str(proxy.VelunStokAra(t(1), L(1)))}; }},
        {QStringLiteral("ResimVer5"),
         [&] {
             // A braced list evaluates left to right, so str(i64a) sees what the call wrote; here
             // the stream result at ordinal 2 gives "3" and the out value at position 1 gives "2".
             return QStringList{str(proxy.ResimVer5(1, i64a)), str(i64a)};
         }},
        {QStringLiteral("SepetEkle"),
         [&] { return QStringList{str(proxy.SepetEkle(L(0), 2, 3, t(4), t(5), 6, 7, 8, 9, 10, 11))}; }},
        {QStringLiteral("SepetVerVelun"), [&] { return QStringList{str(proxy.SepetVerVelun(1))}; }},
        {QStringLiteral("SepetGuncelle"),
         [&] { return QStringList{str(proxy.SepetGuncelle(L(0), 2, 3, t(4), t(5), 6, 7, 8, 9, 10, 11))}; }},
        {QStringLiteral("SepetSatirSil"),
         [&] { return QStringList{str(proxy.SepetSatirSil(L(0), 2, t(3)))}; }},
        {QStringLiteral("SepetHepsiniSil"), [&] { return QStringList{str(proxy.SepetHepsiniSil(L(0)))}; }},
        {QStringLiteral("SepetSecimGuncelle"),
         [&] {
             // A method with no result and no out parameters yields an empty list.
             proxy.SepetSecimGuncelle(1, 2);
             return QStringList{};
         }},
        {QStringLiteral("TeslimVer"), [&] { return QStringList{str(proxy.TeslimVer())}; }},
        {QStringLiteral("KargoVer"), [&] { return QStringList{str(proxy.KargoVer())}; }},
        {QStringLiteral("KargolarVer"), [&] { return QStringList{str(proxy.KargolarVer(1))}; }},
        {QStringLiteral("SiparisKaydet"),
         [&] { return QStringList{str(proxy.SiparisKaydet(L(0), 2, 3, 4, t(5), 6, 7))}; }},
        {QStringLiteral("YenilerVer"), [&] { return QStringList{str(proxy.YenilerVer(1))}; }},
        {QStringLiteral("KampanyaliVer"), [&] { return QStringList{str(proxy.KampanyaliVer(1, 2))}; }},
        {QStringLiteral("OncekiSiparisler2"), [&] { return QStringList{str(proxy.OncekiSiparisler2(1))}; }},
        {QStringLiteral("SiparisAyrintisi"), [&] { return QStringList{str(proxy.SiparisAyrintisi(1, 2))}; }},
        {QStringLiteral("SiparisAytintisiDip"),
         [&] { return QStringList{str(proxy.SiparisAytintisiDip(1, 2))}; }},
        {QStringLiteral("TumSiparislerVer"), [&] { return QStringList{str(proxy.TumSiparislerVer(1, 2))}; }},
        {QStringLiteral("CariEkstreVer"), [&] { return QStringList{str(proxy.CariEkstreVer(1))}; }},
        {QStringLiteral("FaturaGetir"), [&] { return QStringList{str(proxy.FaturaGetir(1, 2))}; }},
        {QStringLiteral("FaturaAltGetir"), [&] { return QStringList{str(proxy.FaturaAltGetir(1))}; }},
        {QStringLiteral("Tahsilat"), [&] { return QStringList{str(proxy.Tahsilat(1))}; }},
        {QStringLiteral("SanalposSiranoVer"), [&] { return QStringList{str(proxy.SanalposSiranoVer(1))}; }},
        {QStringLiteral("SAnalPosPdfVer"),
         [&] {
             return QStringList{str(proxy.SAnalPosPdfVer(1, i64a)), str(i64a)};
         }},
        {QStringLiteral("BakiyelerVer"), [&] { return QStringList{str(proxy.BakiyelerVer(1))}; }},
        {QStringLiteral("BakiyeDuzenle"),
         [&] { return QStringList{str(proxy.BakiyeDuzenle(L(0), 2, 3, 4, 5, 6, t(7)))}; }},
        {QStringLiteral("BakiyeDegistir"),
         [&] { return QStringList{str(proxy.BakiyeDegistir(L(0), 2, 3, 4, 5, 6, t(7)))}; }},
        {QStringLiteral("BakiyeFiyatDegistir"),
         [&] { return QStringList{str(proxy.BakiyeFiyatDegistir(L(0), 2, 3, 4, 5, 6, t(7), 8, 9))}; }},
        {QStringLiteral("CariAra"), [&] { return QStringList{str(proxy.CariAra(L(0), t(2)))}; }},
        {QStringLiteral("CariSepetVer"), [&] { return QStringList{str(proxy.CariSepetVer(L(0), 2))}; }},
        {QStringLiteral("SepetSayisi"), [&] { return QStringList{str(proxy.SepetSayisi(L(0)))}; }},
        {QStringLiteral("TusSonuclariVer"), [&] { return QStringList{str(proxy.TusSonuclariVer(L(0)))}; }},
        {QStringLiteral("RaporGetir"),
         [&] {
             return QStringList{str(proxy.RaporGetir(1, 2, 3, 4, t(5), 6, 7, i64a)), str(i64a)};
         }},
        {QStringLiteral("CariVadeGunGecmismiBul"),
         [&] { return QStringList{str(proxy.CariVadeGunGecmismiBul(1))}; }},
        {QStringLiteral("DosyaListesi"), [&] { return QStringList{str(proxy.DosyaListesi())}; }},
        {QStringLiteral("BelgeIndir"),
         [&] {
             return QStringList{str(proxy.BelgeIndir(1, i64a, s1)), str(i64a), s1};
         }},
        {QStringLiteral("MailGonserCariNormal"),
         [&] {
             return QStringList{
                 str(proxy.MailGonserCariNormal(t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10),
                                                t(11), t(12), t(13), t(14), t(15), t(16), t(17)))};
         }},
        {QStringLiteral("KayanYaziGetir"), [&] { return QStringList{str(proxy.KayanYaziGetir())}; }},
        {QStringLiteral("KurlariAl"),
         [&] {
             // Both out doubles, at positions 0 and 1, come back as "1" and "2".
             return QStringList{str(proxy.KurlariAl(d1, d2)), str(d1), str(d2)};
         }},
        {QStringLiteral("BalonGetir"), [&] { return QStringList{str(proxy.BalonGetir(L(0)))}; }},
        {QStringLiteral("AcilisEkranlarVer"), [&] { return QStringList{str(proxy.AcilisEkranlarVer())}; }},
        {QStringLiteral("AcilisReklamAdet"), [&] { return QStringList{str(proxy.AcilisReklamAdet())}; }},
        {QStringLiteral("AcilisREklamVer"), [&] { return QStringList{str(proxy.AcilisREklamVer(1))}; }},
        {QStringLiteral("BannerResimVer"),
         [&] {
             return QStringList{str(proxy.BannerResimVer(i64a)), str(i64a)};
         }},
    };

    QStringList called;
    for (const auto& [name, call] : calls) {
        called << name;
        const TableMethod& m = method(name);
        QStringList expected;
        // The result first, then the out parameters, the same order each call lists them in.
        if (m.result != u"nothing")
            expected << expectedResult(m);
        for (qsizetype i = 0; i < m.params.size(); ++i)
            if (m.params[i].out)
                expected << positionText(m.params[i].kind, static_cast<int>(i));
        QStringList got;
        try {
            got = call();
        } catch (const VelunError& e) {
            QFAIL(
                qPrintable(name + QStringLiteral(": ") + e.className() + QStringLiteral(": ") + e.message()));
        }
        QVERIFY2(got == expected, qPrintable(name + QStringLiteral(": ") + got.join(u',') +
                                             QStringLiteral(" / ") + expected.join(u',')));
    }
    QStringList table;
    for (const TableMethod& m : std::as_const(m_table))
        table << m.name;
    // Every table method must have exactly one call above, in table order; a missing or extra
    // entry fails here.
    QCOMPARE(called, table);
}

void TstMethodTable::handlerAskingForAnotherInputFailsLoudly_data()
{
    // The row name comes from the case, and the index selects it again in the test.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < readCases().size(); ++i)
        QTest::newRow(readCases()[i].row) << static_cast<int>(i);
}

// A handler that asks for an input its method does not have (a misspelt name, an out parameter, an
// input of another kind) gets no default value: the call fails with EHandlerFault, naming it.
void TstMethodTable::handlerAskingForAnotherInputFailsLoudly()
{
    QFETCH(int, index);
    const ReadCase& rc = readCases()[static_cast<size_t>(index)];
    const TableMethod& m = method(QString::fromUtf16(rc.method));
    // A server of its own, so the misreading handler never sits on the shared server.
    test::TestServer server;
    // The read is copied into the handler's capture, so the handler holds its own function.
    const auto read = rc.read;
    server.dispatcher().add(
        m.name, [read](appserver::CallContext&, const appserver::Args& args, appserver::Reply& reply) {
            reply.result(wire::int32(static_cast<qint32>(read(args))));
        });

    const QString named = QString::fromUtf16(rc.named);
    if (!named.isEmpty()) // said on the server's console as well
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(
                QStringLiteral("^velun-server: %1: .*%2").arg(m.name, QRegularExpression::escape(named))));

    auto c = openConnection(server);
    CloseOnExit closer(*c);
    const Answer a = answerOf(c->call(
        requestFor(m, [](const TableParam& p, int position) { return positionValue(p.kind, position); })));
    QCOMPARE(a.errorClass, QString::fromUtf16(rc.errorClass));
    if (a.errorClass.isEmpty()) {
        // The successful read must produce one int32 at the result ordinal.
        QCOMPARE(a.values, QStringList{QString::number(m.resultOrdinal()) + QStringLiteral(":int32")});
        return;
    }
    QVERIFY2(a.message.contains(m.name) && a.message.contains(named), qPrintable(a.message));
    QVERIFY(test::loginRecord(server).Varmi()); // the server goes on serving
}

// Registering a handler under a name the catalogue does not have fails when the server starts, not
// when a client first calls the name.
void TstMethodTable::handlerForAMethodOutsideTheCatalogueIsRefused()
{
    // A handler that does nothing; only its registration is tested.
    const appserver::Handler nothing = [](appserver::CallContext&, const appserver::Args&,
                                          appserver::Reply&) {};
    // One character too many, another case, and the empty name.
    for (const QString& name : {QStringLiteral("SepetEklee"), QStringLiteral("sepetekle"), QString()}) {
        try {
            m_server->dispatcher().add(name, nothing);
            // Reached only if add accepted the name.
            QFAIL(qPrintable(QStringLiteral("registered: ") + name));
        } catch (const appserver::HandlerFault& e) {
            // For the empty name, contains() is true for any message.
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
        // A refused registration must leave nothing behind under that name.
        QVERIFY(!m_server->dispatcher().has(name));
    }
}

QTEST_GUILESS_MAIN(TstMethodTable)
#include "tst_methodtable.moc"
