/*
 * Implements a server-method command. prepare() finds the method's signature from the command
 * text, and each setter checks the ordinal against that signature before it stores a tagged value.
 * requestPayload() sends every non-out input in ordinal order. execute() sends the request over
 * the link and decodes the reply. Reply values go through ReplyOrdinals for placement and through
 * decodeValue or checkKind for kind, on both read paths, so the one-pass reader and the tree
 * reader raise the same errors. Decoded values sit in m_received by ordinal, with one extra slot
 * for the result. Everything past prepare() goes through signature(), so calling anything before
 * prepare() throws.
 */
#include "client/dbxcommand.h"

#include "client/connection.h"
#include "protocol/errors.h"
#include "protocol/recordcodec.h"
#include "protocol/replydecoder.h"
#include "protocol/wire.h"

namespace velun {
namespace {

// Every failure in this file becomes a ProtocolError with this message.
[[noreturn]] void fail(const QString& message)
{
    throw ProtocolError(message);
}

// Nothing has no wire kind, so it is named here; every other kind uses its wire name.
QString kindText(ParamKind k)
{
    return k == ParamKind::Nothing ? QStringLiteral("nothing") : wire::kindName(wireKindOf(k));
}

// The ordinals of a reply against the method: each must be an out parameter or the result, once, and
// every out parameter and the result must come. Both ways of reading a reply check through here.
class ReplyOrdinals
{
public:
    // m_seen is sized like m_received: one flag per parameter and one past them for the result.
    explicit ReplyOrdinals(const MethodSignature& s) : m_s(s), m_seen(s.params.size() + 1, false) {}

    // Marks `ord` as read and gives its declared kind and record type; throws ProtocolError for an
    // ordinal the method does not answer or one already read.
    std::pair<ParamKind, const QString&> take(int ord)
    {
        // Ordinals outside the parameters fail the isOut bound check, so they never index params.
        // Example: for params (in a, out b) with a result, ordinal 1 is accepted once, ordinal 0
        // is unexpected, and a second 1 is a duplicate.
        const bool isResult = ord == m_s.resultOrdinal() && m_s.result != ParamKind::Nothing;
        const bool isOut = ord >= 0 && ord < m_s.resultOrdinal() && m_s.params[static_cast<size_t>(ord)].out;
        if (!isResult && !isOut)
            fail(QStringLiteral("%1: yanıtta beklenmeyen sıra %2").arg(m_s.name).arg(ord));
        if (m_seen[static_cast<size_t>(ord)])
            fail(QStringLiteral("%1: yanıtta %2. sıra iki kez var").arg(m_s.name).arg(ord));
        m_seen[static_cast<size_t>(ord)] = true;
        // The returned reference points into the signature, so it stays valid as long as the
        // signature does.
        if (isResult)
            return {m_s.result, m_s.resultRecordType};
        const ParamSignature& p = m_s.params[static_cast<size_t>(ord)];
        return {p.kind, p.recordType};
    }

    // Throws ProtocolError naming the first out parameter, or the result, the reply did not bring.
    void checkComplete() const
    {
        // Out parameters are checked in ordinal order, then the result, so the error names the
        // lowest missing one.
        for (size_t i = 0; i < m_s.params.size(); ++i)
            if (m_s.params[i].out && !m_seen[i])
                fail(
                    QStringLiteral("%1: yanıtta %2 (%3. sıra) yok").arg(m_s.name, m_s.params[i].name).arg(i));
        if (m_s.result != ParamKind::Nothing && !m_seen[static_cast<size_t>(m_s.resultOrdinal())])
            fail(QStringLiteral("%1: yanıtta sonuç yok").arg(m_s.name));
    }

private:
    const MethodSignature& m_s;
    std::vector<bool> m_seen;
};

} // namespace

// Changing the text unprepares the command, and signature() throws until prepare() runs again.
void DBXCommand::setCommandText(const QString& text)
{
    m_commandText = text;
    m_signature = nullptr;
}

void DBXCommand::prepare()
{
    // m_signature is assigned only after every check passes, so a failed prepare() leaves the
    // earlier signature in place.
    if (m_commandType != kServerMethodCommandType)
        fail(QStringLiteral("Desteklenmeyen komut türü: %1").arg(m_commandType));
    if (!m_commandText.startsWith(wire::kCommandPrefix))
        fail(QStringLiteral("Komut metni \"%1\" ile başlamalı: %2").arg(wire::kCommandPrefix, m_commandText));
    const MethodSignature* signature = findMethod(QStringView(m_commandText).mid(wire::kCommandPrefix.size()));
    if (!signature)
        fail(QStringLiteral("Bilinmeyen sunucu yöntemi: %1").arg(m_commandText));
    m_signature = signature;
    // Re-preparing clears every input back to null, which requestPayload treats as "not set"; out
    // slots stay null and are never sent.
    m_inputs.assign(signature->params.size(), json::Value());
    m_received.assign(signature->params.size() + 1, Received{});
    ++m_prepareCount;
}

const MethodSignature& DBXCommand::signature() const
{
    if (!m_signature)
        fail(QStringLiteral("Komut hazırlanmadı: %1").arg(m_commandText));
    return *m_signature;
}

const ParamSignature& DBXCommand::inputParam(int ordinal, ParamKind expected) const
{
    const MethodSignature& s = signature();
    if (ordinal < 0 || ordinal >= static_cast<int>(s.params.size()) || s.params[static_cast<size_t>(ordinal)].out)
        fail(QStringLiteral("%1: %2. sırada giriş parametresi yok").arg(s.name).arg(ordinal));
    const ParamSignature& p = s.params[static_cast<size_t>(ordinal)];
    // A Record setter also serves LoginRecord parameters. Example: a LoginRecord parameter given
    // through setRecord passes, but an Int64 parameter given through setInt32 fails.
    const bool recordArg = expected == ParamKind::Record &&
                           (p.kind == ParamKind::Record || p.kind == ParamKind::LoginRecord);
    if (p.kind != expected && !recordArg)
        fail(QStringLiteral("%1: %2. parametre (%3) %4 türünde, %5 verildi")
                 .arg(s.name)
                 .arg(ordinal)
                 .arg(p.name, kindText(p.kind), kindText(expected)));
    return p;
}

void DBXCommand::setInput(int ordinal, ParamKind expected, json::Value tagged)
{
    // The check runs before the store, so a rejected call keeps the earlier value.
    inputParam(ordinal, expected);
    m_inputs[static_cast<size_t>(ordinal)] = std::move(tagged);
}

void DBXCommand::setText(int ordinal, const QString& value) { setInput(ordinal, ParamKind::Text, wire::text(value)); }
void DBXCommand::setInt32(int ordinal, qint32 value) { setInput(ordinal, ParamKind::Int32, wire::int32(value)); }
void DBXCommand::setInt64(int ordinal, qint64 value) { setInput(ordinal, ParamKind::Int64, wire::int64(value)); }
void DBXCommand::setDouble(int ordinal, double value) { setInput(ordinal, ParamKind::Double, wire::dbl(value)); }
void DBXCommand::setBoolean(int ordinal, bool value) { setInput(ordinal, ParamKind::Boolean, wire::boolean(value)); }

void DBXCommand::setRecord(int ordinal, json::Value recordOrNull)
{
    const ParamSignature& p = inputParam(ordinal, ParamKind::Record);
    // A null value skips the shape and type checks and is sent as "no record".
    if (!recordOrNull.isNull()) {
        if (!recordOrNull.isObject())
            fail(QStringLiteral("%1: kayıt parametresi bir nesne olmalı").arg(p.name));
        if (!p.recordType.isEmpty())
            records::checkedFields(recordOrNull, p.recordType);
    }
    m_inputs[static_cast<size_t>(ordinal)] = wire::record(std::move(recordOrNull));
}

QByteArray DBXCommand::requestPayload() const
{
    const MethodSignature& s = signature();
    json::Array params;
    params.reserve(s.params.size());
    for (size_t i = 0; i < s.params.size(); ++i) {
        if (s.params[i].out)
            continue;
        // An input that was never set is still null and fails here, before any request is built.
        if (m_inputs[i].isNull())
            fail(QStringLiteral("%1: %2. parametre (%3) verilmedi").arg(s.name).arg(i).arg(s.params[i].name));
        params.push_back(m_inputs[i]);
    }
    return json::write(wire::makeRequest(s.name, std::move(params)));
}

void DBXCommand::execute()
{
    // The request is built before results are cleared, so a missing input leaves the earlier
    // results readable.
    const QByteArray request = requestPayload();
    // Values of an earlier run must not survive a failed one.
    m_received.assign(signature().params.size() + 1, Received{});
    readReplyPayload(m_link.call(request));
}

void DBXCommand::readReplyPayload(const QByteArray& payload, ReplyReading how)
{
    // Clearing comes first and the results are moved in only at the end, so a throw on either path
    // leaves no values readable. If the fast reader throws after accepting the reply, the error
    // propagates with no tree fallback.
    m_received.assign(signature().params.size() + 1, Received{});
    m_lastReplyFast = false;
    std::vector<Received> decoded;
    if (how == ReplyReading::FastFirst && readReplyFast(payload, decoded))
        m_lastReplyFast = true;
    else
        decoded = readReplyTree(payload);
    m_received = std::move(decoded);
}

bool DBXCommand::readReplyFast(const QByteArray& payload, std::vector<Received>& decoded) const
{
    const MethodSignature& s = signature();
    std::vector<wire::FastEntry> entries;
    // Tables and data packets arrive already decoded in e.table; other entries carry only a byte
    // span to parse.
    if (!wire::decodeReplyFast(payload, entries))
        return false;
    // The other values are read by the tree decoders from their own bytes, all of them before any
    // check, as the tree path parses the whole reply before checking it.
    std::vector<json::Value> trees(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const wire::FastEntry& e = entries[i];
        if (e.kind == wire::Kind::Table || e.kind == wire::Kind::DataPacket)
            continue;
        try {
            // The slice is not copied, so payload must outlive the parse; a parse error declines
            // and leaves the tree reader to report it.
            trees[i] = json::parse(QByteArray::fromRawData(payload.constData() + e.begin, e.size),
                                   wire::entryDepthLimits());
        } catch (const json::ParseError&) {
            return false;
        }
    }
    // From here on the reply is well formed, and every check is the tree path's own, in its order.
    decoded.assign(s.params.size() + 1, Received{});
    ReplyOrdinals ordinals(s);
    for (size_t i = 0; i < entries.size(); ++i) {
        wire::FastEntry& e = entries[i];
        // Tables were decoded in the first pass, so only their kind is checked; other values go
        // through decodeValue.
        const auto [kind, recordType] = ordinals.take(e.ordinal);
        if (e.kind == wire::Kind::Table || e.kind == wire::Kind::DataPacket) {
            checkKind(e.kind, kind);
            decoded[static_cast<size_t>(e.ordinal)] = std::move(e.table);
        } else {
            decoded[static_cast<size_t>(e.ordinal)] = decodeValue(trees[i], kind, recordType);
        }
    }
    ordinals.checkComplete();
    return true;
}

std::vector<DBXCommand::Received> DBXCommand::readReplyTree(const QByteArray& payload) const
{
    const MethodSignature& s = signature();
    json::Value reply;
    try {
        // A parse failure is rethrown as a ProtocolError carrying the parser's message.
        reply = json::parse(payload);
    } catch (const json::ParseError& e) {
        fail(QStringLiteral("Sunucu yanıtı okunamadı: %1").arg(QString::fromUtf8(e.what())));
    }
    std::vector<wire::OrdinalValue> values = wire::parseReply(std::move(reply));

    std::vector<Received> decoded(s.params.size() + 1);
    ReplyOrdinals ordinals(s);
    for (const wire::OrdinalValue& ov : values) {
        const auto [kind, recordType] = ordinals.take(ov.ordinal);
        decoded[static_cast<size_t>(ov.ordinal)] = decodeValue(ov.value, kind, recordType);
    }
    ordinals.checkComplete();
    return decoded;
}

void DBXCommand::checkKind(wire::Kind actual, ParamKind expected) const
{
    if (actual != wireKindOf(expected))
        fail(QStringLiteral("%1: %2 bekleniyordu, %3 geldi")
                 .arg(signature().name, kindText(expected), wire::kindName(actual)));
}

DBXCommand::Received DBXCommand::decodeValue(const json::Value& tagged, ParamKind kind, const QString& recordType) const
{
    // The kind is checked before conversion, so each wire::to* call receives the tag it expects.
    checkKind(wire::kindOf(tagged), kind);
    switch (kind) {
    case ParamKind::Text: return wire::toText(tagged);
    case ParamKind::Int32: return wire::toInt32(tagged);
    case ParamKind::Int64: return wire::toInt64(tagged);
    case ParamKind::Double: return wire::toDouble(tagged);
    case ParamKind::Boolean: return wire::toBoolean(tagged);
    case ParamKind::LoginRecord:
    case ParamKind::Record: {
        const json::Value& r = wire::toRecord(tagged);
        // A null record, or a parameter with no declared type, skips the field check.
        if (!r.isNull() && !recordType.isEmpty())
            records::checkedFields(r, recordType); // an unknown "type" fails the call here
        return r;
    }
    case ParamKind::Table:
        return ColumnTable::fromTableData(wire::toTable(tagged, wire::Kind::Table));
    case ParamKind::DataPacket:
        return ColumnTable::fromTableData(wire::toTable(tagged, wire::Kind::DataPacket));
    case ParamKind::Stream: return wire::toStream(tagged);
    // Nothing, and any value outside the enum, falls through to the failure below.
    case ParamKind::Nothing: break;
    }
    fail(QStringLiteral("%1: yanıtta desteklenmeyen tür").arg(signature().name));
}

template <class T>
const T& DBXCommand::received(int ordinal) const
{
    // A slot that was never filled holds monostate and fails the type check. A getter of the wrong
    // width also fails, for example getInt32 on a value stored as qint64.
    if (ordinal < 0 || static_cast<size_t>(ordinal) >= m_received.size())
        fail(QStringLiteral("%1: %2. sırada değer yok").arg(m_commandText).arg(ordinal));
    const T* v = std::get_if<T>(&m_received[static_cast<size_t>(ordinal)]);
    if (!v)
        fail(QStringLiteral("%1: %2. sıradaki değer istenen türde değil").arg(m_commandText).arg(ordinal));
    return *v;
}

QString DBXCommand::getText(int ordinal) const { return received<QString>(ordinal); }
qint32 DBXCommand::getInt32(int ordinal) const { return received<qint32>(ordinal); }
qint64 DBXCommand::getInt64(int ordinal) const { return received<qint64>(ordinal); }
double DBXCommand::getDouble(int ordinal) const { return received<double>(ordinal); }
bool DBXCommand::getBoolean(int ordinal) const { return received<bool>(ordinal); }
const json::Value& DBXCommand::getRecord(int ordinal) const { return received<json::Value>(ordinal); }
TableData DBXCommand::getTable(int ordinal) const
{
    return received<ColumnTable>(ordinal).toTableData();
}
const QByteArray& DBXCommand::getStream(int ordinal) const { return received<QByteArray>(ordinal); }
ColumnTable DBXCommand::takeColumns(int ordinal)
{
    // This uses the non-const received, which moves from the slot; the slot still holds a
    // ColumnTable, so later calls do not fail on type.
    return std::move(received<ColumnTable>(ordinal));
}
TableData DBXCommand::takeTable(int ordinal)
{
    return takeColumns(ordinal).toTableData();
}
QByteArray DBXCommand::takeStream(int ordinal) { return std::move(received<QByteArray>(ordinal)); }

} // namespace velun
