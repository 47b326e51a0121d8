/*
 * Runs one request from payload to reply. handleValue checks the payload against the catalogue,
 * counts the call, runs the registered handler with Args and Reply, and puts what the handler gave
 * in order. handle and handleFrame wrap it and write the JSON text: an encoded table is spliced in
 * as ready pieces, and a stream is either read whole (handle) or left in the frame to be read as
 * it goes out (handleFrame). Args reads inputs by name, Reply places outputs at their ordinals,
 * and each exception caught becomes an error reply.
 */
#include "server/dispatch/dispatcher.h"

#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/requestcheck.h"

#include <algorithm>

namespace velun::appserver {
const json::Value& Args::input(QStringView name, ParamKind kind) const
{
    // Only non-out parameters are counted, so m_params is indexed as if it held the inputs alone;
    // for params (in A, out B, in C), C has ordinal 1.
    int ordinal = 0;
    for (const ParamSignature& p : m_signature.params) {
        if (p.out)
            continue;
        if (p.name == name) {
            // The kind is checked before the bounds, so a handler asking for the wrong kind gets
            // HandlerFault even when the value is missing.
            if (p.kind != kind)
                throw HandlerFault(
                    QStringLiteral("%1: işleyici %2 girdisini %3 olarak istedi, yöntemde %4")
                        .arg(m_signature.name, name, wire::describeKind(kind), wire::describeKind(p.kind)));
            // Too few values for the declared inputs is the request's fault, so it throws
            // ParameterError, not HandlerFault.
            if (ordinal >= static_cast<int>(m_params.size()))
                throw ParameterError(
                    QStringLiteral("%1: %2. parametre yok").arg(m_signature.name).arg(ordinal));
            return m_params[static_cast<size_t>(ordinal)];
        }
        ++ordinal;
    }
    throw HandlerFault(
        QStringLiteral("%1: işleyici olmayan bir girdiyi istedi: %2").arg(m_signature.name, name));
}

QString Args::text(QStringView name) const { return wire::toText(input(name, ParamKind::Text)); }
qint32 Args::int32(QStringView name) const { return wire::toInt32(input(name, ParamKind::Int32)); }
qint64 Args::int64(QStringView name) const { return wire::toInt64(input(name, ParamKind::Int64)); }
double Args::dbl(QStringView name) const { return wire::toDouble(input(name, ParamKind::Double)); }
bool Args::boolean(QStringView name) const { return wire::toBoolean(input(name, ParamKind::Boolean)); }

std::optional<TSonucBilgisi> Args::login(QStringView name) const
{
    const json::Value& r = wire::toRecord(input(name, ParamKind::LoginRecord));
    // A login record sent as null gives nullopt instead of being parsed.
    if (r.isNull())
        return std::nullopt;
    return records::fromJson<TSonucBilgisi>(r);
}

void Reply::out(const QString& name, json::Value tagged)
{
    // Unlike Args::input, the ordinal here is the index over all parameters, out ones included.
    for (size_t i = 0; i < m_signature.params.size(); ++i)
        if (m_signature.params[i].out && m_signature.params[i].name == name) {
            m_values.push_back(wire::OrdinalValue{static_cast<int>(i), std::move(tagged)});
            return;
        }
    throw VelunError(QStringLiteral("%1 için çıkış parametresi %2 yok").arg(m_signature.name, name));
}

void Reply::result(json::Value tagged)
{
    m_values.push_back(wire::OrdinalValue{m_signature.resultOrdinal(), std::move(tagged)});
}

void Reply::result(wire::EncodedValue encoded)
{
    // Only table and data packet results may come pre-encoded. The encoded kind and ordinal must
    // match the signature, and a second encoded result is refused because m_encoded is already
    // set.
    const bool table = m_signature.result == ParamKind::Table || m_signature.result == ParamKind::DataPacket;
    if (!table || wireKindOf(m_signature.result) != encoded.kind ||
        encoded.ordinal != m_signature.resultOrdinal() || m_encoded)
        throw HandlerFault(
            QStringLiteral("%1: işleyicinin yazdığı tablo yöntemin sonucuna uymuyor").arg(m_signature.name));
    m_encoded = std::move(encoded);
}

void Reply::table(store::StoreTable rows, wire::Kind kind)
{
    result(store::writeStoreTable(resultOrdinal(), kind, std::move(rows)));
}

void Reply::result(std::unique_ptr<StreamSource> stream)
{
    if (m_signature.result != ParamKind::Stream || !stream)
        throw HandlerFault(
            QStringLiteral("%1: işleyici akış olmayan bir sonucu akış olarak verdi").arg(m_signature.name));
    // The empty stream value keeps the result's ordinal in the tree; handleValue later replaces it
    // or handleFrame fills it from the source.
    result(wire::stream(QByteArray())); // its bytes go in when the reply is written
    m_stream = std::move(stream);
}

void Dispatcher::add(const QString& method, Handler handler)
{
    // Only catalogue methods take a handler; a second add for the same method replaces the first,
    // since QHash::insert overwrites.
    if (!findMethod(method))
        throw HandlerFault(QStringLiteral("Katalogda olmayan bir yönteme işleyici: %1").arg(method));
    m_handlers.insert(method, std::move(handler));
}

int Dispatcher::calls(const QString& method) const
{
    // Locked like the increment in handleValue; a method never counted gives 0.
    QMutexLocker lock(&m_callsMutex);
    return m_calls.value(method);
}

Dispatcher::Answer Dispatcher::handleValue(const QByteArray& payload, const QString& peer, bool keepStream)
{
    try {
        wire::CheckedRequest request = wire::checkRequest(payload);
        // The call is counted once the method has a signature, before acceptance, so refused calls
        // of a known method count too.
        if (request.signature) {
            QMutexLocker lock(&m_callsMutex);
            ++m_calls[request.method];
        }
        if (!request.accepted())
            return Answer{std::move(*request.errorReply), nullptr};
        const MethodSignature& signature = *request.signature;
        const auto it = m_handlers.constFind(request.method);
        // A catalogue method with no registered handler is answered with ENotImplemented, not
        // treated as a fault.
        if (it == m_handlers.constEnd())
            return Answer{
                wire::makeErrorReply(QStringLiteral("ENotImplemented"),
                                     QStringLiteral("%1 bu sunucuda henüz yok").arg(request.method)),
                nullptr};
        CallContext ctx{m_store, m_logins, peer};
        Args args(signature, request.params);
        Reply reply(signature);
        (*it)(ctx, args, reply);
        std::vector<wire::OrdinalValue> values = reply.take();
        std::unique_ptr<StreamSource> stream = reply.takeStream();
        std::optional<wire::EncodedValue> encoded = reply.takeEncoded();
        const int resultOrdinal = signature.resultOrdinal();
        // The result after the out parameters (docs/protocol.md, "Reply"): a stream's text ends the reply.
        if (stream)
            std::stable_partition(values.begin(), values.end(),
                                  [&](const wire::OrdinalValue& ov) { return ov.ordinal != resultOrdinal; });
        // For handle(), the source is read whole here and its bytes replace the placeholder value.
        if (stream && !keepStream) {
            const QByteArray bytes = readWhole(*stream);
            stream.reset();
            for (wire::OrdinalValue& ov : values)
                if (ov.ordinal == resultOrdinal)
                    ov.value = wire::stream(bytes);
        }
        return {wire::makeReply(std::move(values)), std::move(stream), std::move(encoded)};
    } catch (const json::ParseError& e) {
        return Answer{wire::makeErrorReply(QStringLiteral("EProtocolError"), QString::fromUtf8(e.what())),
                      nullptr};
    } catch (const HandlerFault& e) {
        // A fault of this server's code, not of the request: said on the console as well.
        qCritical("velun-server: %s", qUtf8Printable(e.message()));
        return Answer{wire::makeErrorReply(e.className(), e.message()), nullptr};
    } catch (const VelunError& e) {
        return Answer{wire::makeErrorReply(e.className(), e.message()), nullptr};
    } catch (const std::exception& e) {
        return Answer{wire::makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what())),
                      nullptr};
    }
}

std::vector<QByteArray> Dispatcher::spliced(const QByteArray& text, wire::EncodedValue encoded)
{
    // The tree's text is {"values":[...]}: the encoded entry goes last, after a comma if others are
    // there (the bytes the tree would give with the entry in it).
    static const QByteArray kHead = QByteArrayLiteral("{\"values\":[");
    static const QByteArray kTail = QByteArrayLiteral("]}");
    if (!text.startsWith(kHead) || !text.endsWith(kTail))
        throw HandlerFault(QStringLiteral("Yanıtın metni beklenen biçimde değil"));
    std::vector<QByteArray> pieces;
    pieces.reserve(encoded.pieces.size() + 2);
    // head drops the closing "]}". A comma is added only when the array already has entries:
    // "{"values":[" alone gets none, while "{"values":[{...}" gets one.
    QByteArray head = text.left(text.size() - kTail.size());
    if (head.size() > kHead.size())
        head += ',';
    pieces.push_back(std::move(head));
    for (QByteArray& p : encoded.pieces)
        pieces.push_back(std::move(p));
    pieces.push_back(kTail);
    return pieces;
}

QByteArray Dispatcher::handle(const QByteArray& payload, const QString& peer)
{
    try {
        Answer answer = handleValue(payload, peer, false);
        // Without an encoded table the tree's text is the whole payload; otherwise the pieces are
        // joined into one buffer reserved at their summed size.
        if (!answer.encoded)
            return json::write(answer.value);
        const std::vector<QByteArray> pieces = spliced(json::write(answer.value), std::move(*answer.encoded));
        qsizetype total = 0;
        for (const QByteArray& p : pieces)
            total += p.size();
        QByteArray out;
        out.reserve(total);
        for (const QByteArray& p : pieces)
            out += p;
        return out;
    } catch (const std::exception& e) {
        return json::write(wire::makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what())));
    }
}

ReplyFrame Dispatcher::handleFrame(const QByteArray& payload, const QString& peer)
{
    try {
        Answer answer = handleValue(payload, peer, true);
        QByteArray text = json::write(answer.value);
        if (answer.encoded)
            return ReplyFrame(spliced(text, std::move(*answer.encoded)));
        if (!answer.stream)
            return ReplyFrame(wire::encodeFrame(text));
        // The stream's value was written empty and last: the text ends with its two quotes and the
        // closing brackets, and the base64 goes between the quotes.
        static const QByteArray kEnd = QByteArrayLiteral("\"kind\":\"stream\",\"value\":\"\"}]}");
        if (!text.endsWith(kEnd))
            throw HandlerFault(QStringLiteral("Akış sonucu yanıtın sonunda değil"));
        // The last four bytes are the closing quote and "}]}", so the left part ends with the
        // opening quote, the right part begins with the closing quote, and the base64 goes between
        // them.
        const qsizetype split = text.size() - 4; // after the opening quote
        ReplyFrame frame(text.left(split), std::move(answer.stream), text.mid(split));
        // A frame above kDefaultMaxFrame, not counting the prefix, becomes a HandlerFault that the
        // catch below turns into an error frame.
        if (frame.size() - wire::kPrefixSize > wire::kDefaultMaxFrame)
            throw HandlerFault(QStringLiteral("Yanıt çerçeve sınırını aşıyor: %1 bayt").arg(frame.size()));
        return frame;
    } catch (const HandlerFault& e) {
        qCritical("velun-server: %s", qUtf8Printable(e.message()));
        return ReplyFrame(wire::encodeFrame(json::write(wire::makeErrorReply(e.className(), e.message()))));
    } catch (const std::exception& e) {
        return ReplyFrame(wire::encodeFrame(
            json::write(wire::makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what())))));
    }
}

} // namespace velun::appserver
