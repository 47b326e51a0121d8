/*
 * Carries one request payload to one reply payload: handleValue parses it, finds the method's
 * catalogue signature, counts the call, checks the inputs with checkParams and runs the registered
 * handler with an Args view of the inputs and a Reply collecting values by ordinal. FaultPlan test
 * faults act just before and just after the handler. Every failure becomes an error reply with a
 * class name and a message, and handle adds a last catch around writing the JSON.
 */
#include "appserver/dispatcher.h"

#include "server/protocol/json.h"

#include <QThread>

namespace velun::appserver {
namespace {

class ParameterError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EParameterError"); }
};

QString describeKind(ParamKind k)
{
    // The login record is named by its record type in messages instead of by the generic wire kind
    // name.
    if (k == ParamKind::LoginRecord)
        return QStringLiteral("record baglantiu.TSonucBilgisi");
    return wire::kindName(wireKindOf(k));
}

} // namespace

void checkParams(const MethodSignature& signature, const json::Array& params)
{
    const int expected = signature.inputCount();
    // Only inputs are counted and sent: out parameters take slots in the signature but not in
    // params, so a method with inputs a and c and out parameter b expects exactly two values.
    if (static_cast<int>(params.size()) != expected)
        throw ParameterError(QStringLiteral("%1 %2 parametre bekliyor, %3 geldi")
                                 .arg(signature.name)
                                 .arg(expected)
                                 .arg(params.size()));
    int i = 0;
    for (const ParamSignature& p : signature.params) {
        if (p.out)
            continue;
        // i counts inputs only, so it indexes params directly; each value is converted and the
        // result dropped, so a converter that throws marks the input as wrong.
        const json::Value& v = params[static_cast<size_t>(i)];
        try {
            switch (p.kind) {
            case ParamKind::Text: wire::toText(v); break;
            case ParamKind::Int32: wire::toInt32(v); break;
            case ParamKind::Int64: wire::toInt64(v); break;
            case ParamKind::Double: wire::toDouble(v); break;
            case ParamKind::Boolean: wire::toBoolean(v); break;
            case ParamKind::LoginRecord: {
                const json::Value& r = wire::toRecord(v);
                // A null login record passes here; Args::login turns it into nullopt.
                if (!r.isNull())
                    records::fromJson<TSonucBilgisi>(r);
                break;
            }
            case ParamKind::Record: wire::toRecord(v); break;
            default: throw ProtocolError(QStringLiteral("desteklenmeyen parametre türü"));
            }
        } catch (const VelunError& e) {
            // The message gives the zero-based input position, the parameter's name and expected
            // kind, then the converter's own message.
            throw ParameterError(QStringLiteral("%1: %2. parametre (%3, %4): %5")
                                     .arg(signature.name)
                                     .arg(i)
                                     .arg(p.name, describeKind(p.kind), e.message()));
        }
        ++i;
    }
}

const json::Value& Args::input(QStringView name, ParamKind kind) const
{
    // ordinal is the position among inputs only, as the client sent them: with inputs x and y
    // around an out parameter, y is at ordinal 1.
    int ordinal = 0;
    for (const ParamSignature& p : m_signature.params) {
        if (p.out)
            continue;
        if (p.name == name) {
            // A kind mismatch means the handler asked wrongly, not that the client sent wrongly,
            // so it is a HandlerFault.
            if (p.kind != kind)
                throw HandlerFault(
                    QStringLiteral("%1: işleyici %2 girdisini %3 olarak istedi, yöntemde %4")
                        .arg(m_signature.name, name, describeKind(kind), describeKind(p.kind)));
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
    if (r.isNull())
        return std::nullopt;
    return records::fromJson<TSonucBilgisi>(r);
}

void Reply::out(const QString& name, json::Value tagged)
{
    // Unlike Args, this ordinal counts every parameter, inputs included: for a (input) then b
    // (out), the value of b goes out at ordinal 1.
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

void Dispatcher::add(const QString& method, Handler handler)
{
    // Only catalogue methods can get a handler; adding one again for the same name replaces the
    // earlier handler.
    if (!findMethod(method))
        throw HandlerFault(QStringLiteral("Katalogda olmayan bir yönteme işleyici: %1").arg(method));
    m_handlers.insert(method, std::move(handler));
}

namespace {

// Test faults that alter a successful reply before it is framed.
void applyValueFaults(FaultPlan& faults, const MethodSignature& signature, std::vector<wire::OrdinalValue>& values)
{
    for (wire::OrdinalValue& ov : values) {
        if (ov.ordinal != signature.resultOrdinal())
            continue;
        if (signature.result == ParamKind::Record || signature.result == ParamKind::LoginRecord) {
            // exchange(false) reads and clears the flag in one step, so each fault is used up by
            // the first reply that takes it, even across threads.
            if (faults.nullNextRecord.exchange(false))
                ov.value = wire::record(json::Value());
        } else if (signature.result == ParamKind::Stream) {
            if (faults.shortNextStream.exchange(false)) {
                QByteArray bytes = wire::toStream(ov.value);
                bytes.chop(1);
                ov.value = wire::stream(bytes);
            }
        }
        // Checked after the others, so it can also fire on a value a record or stream fault just
        // changed; a Text result becomes an Int32, any other becomes Text.
        if (faults.wrongKindNextReply.exchange(false))
            ov.value = signature.result == ParamKind::Text ? wire::int32(1) : wire::text(QStringLiteral("yanlış tür"));
    }
}

} // namespace

int Dispatcher::calls(const QString& method) const
{
    // Read under the same mutex as the increment in handleValue; a method never called gives 0.
    QMutexLocker lock(&m_callsMutex);
    return m_calls.value(method);
}

json::Value Dispatcher::handleValue(const QByteArray& payload)
{
    try {
        wire::Request request = wire::parseRequest(json::parse(payload));
        const MethodSignature* signature = findMethod(request.method);
        if (!signature)
            return wire::makeErrorReply(QStringLiteral("EUnknownMethod"),
                                        QStringLiteral("Bilinmeyen sunucu yöntemi: %1").arg(request.method));
        {
            // Counted before the parameter check, so refused calls are counted too.
            QMutexLocker lock(&m_callsMutex);
            ++m_calls[request.method];
        }
        checkParams(*signature, request.params);
        // The injected error comes after the parameter check, so a malformed request does not use
        // it up.
        if (m_faults.errorNextCall.exchange(false))
            throw BusinessError(QStringLiteral("Sınama için üretilmiş sunucu hatası"));
        const auto it = m_handlers.constFind(request.method);
        // A catalogue method with no registered handler is answered ENotImplemented rather than
        // run.
        if (it == m_handlers.constEnd())
            return wire::makeErrorReply(QStringLiteral("ENotImplemented"),
                                        QStringLiteral("%1 bu sunucuda henüz yok").arg(request.method));
        CallContext ctx{m_store};
        Args args(*signature, request.params);
        Reply reply(*signature);
        (*it)(ctx, args, reply);
        std::vector<wire::OrdinalValue> values = reply.take();
        applyValueFaults(m_faults, *signature, values);
        return wire::makeReply(std::move(values));
    } catch (const json::ParseError& e) {
        return wire::makeErrorReply(QStringLiteral("EProtocolError"), QString::fromUtf8(e.what()));
    } catch (const HandlerFault& e) {
        // A fault of this server's code, not of the request: said on the console as well.
        qCritical("velun-server: %s", qUtf8Printable(e.message()));
        return wire::makeErrorReply(e.className(), e.message());
    } catch (const VelunError& e) {
        return wire::makeErrorReply(e.className(), e.message());
    } catch (const std::exception& e) {
        return wire::makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
}

QByteArray Dispatcher::handle(const QByteArray& payload)
{
    try {
        // The outer catch covers failures while writing the reply JSON, which handleValue's
        // catches do not reach.
        return json::write(handleValue(payload));
    } catch (const std::exception& e) {
        return json::write(wire::makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what())));
    }
}

} // namespace velun::appserver
