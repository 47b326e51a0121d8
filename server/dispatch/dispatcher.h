#pragma once
// Turns one request payload into one reply payload: the protocol checks the request against the
// method catalogue (wire::checkRequest), the handler runs, every failure becomes an error reply.

#include "protocol/baglantiu.h"
#include "protocol/methodcatalogue.h"
#include "protocol/tabletext.h"
#include "protocol/wire.h"
#include "server/dispatch/loginthrottle.h"
#include "server/network/replyframe.h"
#include "server/network/requesthandler.h"
#include "server/store/store.h"

#include <QHash>
#include <QMutex>
#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace velun::appserver {

// A business rule refused the call; nothing was changed. Travels as class "EVelunError".
class BusinessError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EVelunError"); }
};

// The inputs of one call, already checked against the method's kinds, read by their names in the
// catalogue. Handlers get them through the generated struct of their method (server/dispatch/methodargs.h),
// which reads every field here. Asking for a name the method has no input of, or for a kind other than
// the one it declares, is a fault of the handler: it throws HandlerFault, never a default value.
class Args
{
public:
    Args(const MethodSignature& signature, const json::Array& params) : m_signature(signature), m_params(params) {}
    QString text(QStringView name) const;
    qint32 int32(QStringView name) const;
    qint64 int64(QStringView name) const;
    double dbl(QStringView name) const;
    bool boolean(QStringView name) const;
    // The login record argument; nullopt when it was sent as null.
    std::optional<TSonucBilgisi> login(QStringView name) const;
    const MethodSignature& signature() const { return m_signature; }

private:
    const json::Value& input(QStringView name, ParamKind kind) const;
    const MethodSignature& m_signature;
    const json::Array& m_params;
};

// A handler asked for an input its method does not have, or registered for a method the catalogue
// does not have: the server's own fault. Travels as class "EHandlerFault".
class HandlerFault : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EHandlerFault"); }
};

// Collects the out parameters and the result at their ordinals.
class Reply
{
public:
    explicit Reply(const MethodSignature& signature) : m_signature(signature) {}
    // Out parameter by its name in the catalogue.
    void out(const QString& name, json::Value tagged);
    void result(json::Value tagged);
    // A table result already written as text (wire::TableTextWriter at resultOrdinal()): it goes into
    // the reply as it is, with no tree. The method's result must be that kind of table.
    void result(wire::EncodedValue encoded);
    int resultOrdinal() const { return m_signature.resultOrdinal(); }
    // A table of the store as the result, written from its rows as they are read.
    void table(store::StoreTable rows, wire::Kind kind = wire::Kind::Table);
    // A stream result whose bytes are read from the source while the reply is written
    // (server/network/replyframe.h): the method's result must be a stream.
    void result(std::unique_ptr<StreamSource> stream);
    std::vector<wire::OrdinalValue> take() { return std::move(m_values); }
    std::unique_ptr<StreamSource> takeStream() { return std::move(m_stream); }
    std::optional<wire::EncodedValue> takeEncoded() { return std::exchange(m_encoded, std::nullopt); }

private:
    const MethodSignature& m_signature;
    std::vector<wire::OrdinalValue> m_values;
    std::unique_ptr<StreamSource> m_stream;
    std::optional<wire::EncodedValue> m_encoded;
};

struct CallContext
{
    store::Store& store;
    LoginThrottle& logins;
    QString peer; // the client's address as text; empty when not called over the wire
};

using Handler = std::function<void(CallContext&, const Args&, Reply&)>;

class Dispatcher : public RequestHandler
{
public:
    explicit Dispatcher(store::Store& store) : m_store(store) {}
    // Registers the handler of a method by its generated input struct, which names the method:
    //     void sepetEkle(CallContext&, const SepetEkleArgs& args, Reply&);   dispatcher.add(sepetEkle);
    //     dispatcher.add<TeslimVerArgs>([](CallContext&, const TeslimVerArgs&, Reply&) { ... });
    template <class MethodArgs, class F>
        requires std::is_invocable_v<const F&, CallContext&, const MethodArgs&, Reply&>
    void add(F handler)
    {
        add(MethodArgs::method(),
            Handler([h = std::move(handler)](CallContext& ctx, const Args& args, Reply& reply) {
                h(ctx, MethodArgs(args), reply);
            }));
    }
    template <class MethodArgs>
    void add(void (*handler)(CallContext&, const MethodArgs&, Reply&))
    {
        add<MethodArgs, decltype(handler)>(handler);
    }
    // Registers a handler on the raw inputs. Throws HandlerFault for a method not in the catalogue.
    void add(const QString& method, Handler handler);
    bool has(const QString& method) const { return m_handlers.contains(method); }
    store::Store& store() { return m_store; }
    // How many well-formed requests for the method came in (answered or refused alike).
    int calls(const QString& method) const;
    // The reply frame as the wire server writes it: a stream result of a source (Reply::result) is
    // read from it as the frame goes out. Never throws: every failure becomes an error reply.
    ReplyFrame handleFrame(const QByteArray& payload, const QString& peer = {});
    // The reply payload whole in memory, a stream result read into it. Never throws.
    QByteArray handle(const QByteArray& payload, const QString& peer = {});
    // For the wire server: the frame of handleFrame().
    WireAnswer answer(const QByteArray& payload, const QString& peer) override
    {
        return WireAnswer{handleFrame(payload, peer)};
    }
    // Failed logins held back per user name and source address (server/dispatch/loginthrottle.h).
    void setLoginLimits(LoginLimits limits) { m_logins.setLimits(std::move(limits)); }

private:
    struct Answer
    {
        json::Value value;
        std::unique_ptr<StreamSource> stream; // the result's bytes, not yet in value
        std::optional<wire::EncodedValue> encoded; // the result written as text, the last of "values"
    };
    // The reply text around an encoded result: the pieces of {"values":[..., <encoded>]}.
    static std::vector<QByteArray> spliced(const QByteArray& text, wire::EncodedValue encoded);
    // keepStream: a stream result of a source stays there; otherwise it is read into the value.
    Answer handleValue(const QByteArray& payload, const QString& peer, bool keepStream);
    store::Store& m_store;
    QHash<QString, Handler> m_handlers;
    LoginThrottle m_logins;
    mutable QMutex m_callsMutex;
    QHash<QString, int> m_calls;
};

} // namespace velun::appserver
