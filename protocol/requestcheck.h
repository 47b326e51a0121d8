#pragma once
// The server's one look at a request before its handler runs: the payload parsed, its method found
// in the catalogue and its inputs checked against the method's kinds, in one call. What fails becomes
// the error reply to send, with the class and text the clients know (docs/protocol.md, "Errors").

#include "protocol/errors.h"
#include "protocol/json.h"
#include "protocol/methodcatalogue.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velun {

// A request's inputs do not fit its method (count or kinds). Travels as class "EParameterError".
class ParameterError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EParameterError"); }
};

namespace wire {

struct CheckedRequest
{
    QString method;                             // as the request names it; empty when unreadable
    const MethodSignature* signature = nullptr; // the catalogue's entry; null for an unknown method
    json::Array params;                         // the inputs, each of the kind its method declares
    std::optional<json::Value> errorReply;      // set when the request is refused: the reply to send

    bool accepted() const { return !errorReply.has_value(); }
};

// Never throws: a payload that is no request, names no method of the catalogue or does not fit the
// method's inputs comes back with its error reply (and, for a known method, its signature).
CheckedRequest checkRequest(const QByteArray& payload);

// A parameter kind as the messages name it ("text", "record baglantiu.TSonucBilgisi").
QString describeKind(ParamKind kind);

} // namespace wire
} // namespace velun
