/*
 * Turns a request payload into a CheckedRequest in one pass. The text is parsed, parseRequest
 * reads the request's shape, the method is looked up in the catalogue, and each input is tried
 * with the wire converter for its declared kind. checkRequest catches every failure along the way
 * and turns it into an error reply, so callers only need to test accepted(). The signature stays
 * set when only the inputs were wrong.
 */
#include "protocol/requestcheck.h"

#include "protocol/baglantiu.h"
#include "protocol/wire.h"

namespace velun::wire {
namespace {

// Checks count and kinds of the inputs; throws ParameterError with the text the clients show.
void checkParams(const MethodSignature& signature, const json::Array& params)
{
    // Only inputs count, not out parameters. The count is compared before any params[i] is read
    // below, which keeps every index in range.
    const int expected = signature.inputCount();
    if (static_cast<int>(params.size()) != expected)
        throw ParameterError(QStringLiteral("%1 %2 parametre bekliyor, %3 geldi")
                                 .arg(signature.name)
                                 .arg(expected)
                                 .arg(params.size()));
    int i = 0;
    for (const ParamSignature& p : signature.params) {
        // Out parameters take no slot in params, so they are skipped without advancing i. i is
        // therefore the position among inputs only, counting from zero.
        if (p.out)
            continue;
        const json::Value& v = params[static_cast<size_t>(i)];
        try {
            switch (p.kind) {
            case ParamKind::Text:
                toText(v);
                break;
            case ParamKind::Int32:
                toInt32(v);
                break;
            case ParamKind::Int64:
                toInt64(v);
                break;
            case ParamKind::Double:
                toDouble(v);
                break;
            case ParamKind::Boolean:
                toBoolean(v);
                break;
            case ParamKind::LoginRecord: {
                // A login record is also decoded as TSonucBilgisi, so a record whose fields do not
                // fit that type is refused here rather than in the handler. A null record passes.
                const json::Value& r = toRecord(v);
                if (!r.isNull())
                    records::fromJson<TSonucBilgisi>(r);
                break;
            }
            case ParamKind::Record:
                toRecord(v);
                break;
            default:
                throw ProtocolError(QStringLiteral("desteklenmeyen parametre türü"));
            }
        } catch (const VelunError& e) {
            // Any VelunError from a conversion is rethrown with the method, input position,
            // parameter name and kind added, so the client sees which input failed.
            throw ParameterError(QStringLiteral("%1: %2. parametre (%3, %4): %5")
                                     .arg(signature.name)
                                     .arg(i)
                                     .arg(p.name, describeKind(p.kind), e.message()));
        }
        ++i;
    }
}

} // namespace

QString describeKind(ParamKind kind)
{
    if (kind == ParamKind::LoginRecord)
        return QStringLiteral("record baglantiu.TSonucBilgisi");
    return kindName(wireKindOf(kind));
}

CheckedRequest checkRequest(const QByteArray& payload)
{
    CheckedRequest checked;
    try {
        Request request = parseRequest(json::parse(payload));
        checked.method = std::move(request.method);
        checked.signature = findMethod(checked.method);
        // A null signature means the name is not in the catalogue, so there is nothing to check
        // the inputs against and the reply is built at once.
        if (!checked.signature) {
            checked.errorReply =
                makeErrorReply(QStringLiteral("EUnknownMethod"),
                               QStringLiteral("Bilinmeyen sunucu yöntemi: %1").arg(checked.method));
            return checked;
        }
        checkParams(*checked.signature, request.params);
        // params is moved only after every input has passed, so a refused request leaves it empty.
        checked.params = std::move(request.params);
    } catch (const json::ParseError& e) {
        checked.errorReply = makeErrorReply(QStringLiteral("EProtocolError"), QString::fromUtf8(e.what()));
    } catch (const VelunError& e) {
        checked.errorReply = makeErrorReply(e.className(), e.message());
    } catch (const std::exception& e) {
        checked.errorReply = makeErrorReply(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    return checked;
}

} // namespace velun::wire
