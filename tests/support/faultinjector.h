#pragma once
// Faults a test asks of the server, injected between the wire server and the dispatcher: the fixture
// serves through a FaultInjector, which answers each request as the dispatcher does unless a fault is
// armed. Each "next" fault fires once. The server's own path has none of this.

#include "server/dispatch/dispatcher.h"
#include "server/network/requesthandler.h"

#include <atomic>
#include <functional>

namespace velun::test {

struct FaultPlan
{
    std::atomic<int> delayReplyMs{0};            // every reply waits this long
    std::atomic<bool> dropNextRequest{false};    // close the connection instead of answering
    std::atomic<bool> truncateNextReply{false};  // send half of the reply frame, then close
    std::atomic<bool> garbageNextReply{false};   // a frame whose payload is not JSON
    std::atomic<bool> oversizeNextReply{false};  // a length prefix over the frame bound, then close
    std::atomic<bool> errorNextCall{false};      // an EVelunError reply instead of running the method
    std::atomic<bool> nullNextRecord{false};     // a record result replaced by null
    std::atomic<bool> shortNextStream{false};    // a stream result one byte shorter than announced
    std::atomic<bool> wrongKindNextReply{false}; // the result sent as a kind the method does not declare
    // Set before the call it is for: called on the I/O thread with the bytes read so far, before each
    // block of a stream result read while its reply is written (a test changes the file meanwhile).
    std::function<void(qint64 offset)> beforeStreamBlock;
};

class FaultInjector : public appserver::RequestHandler
{
public:
    explicit FaultInjector(appserver::Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    FaultPlan& plan() { return m_plan; }
    appserver::WireAnswer answer(const QByteArray& payload, const QString& peer) override;

private:
    // The reply of an accepted call with its result altered as an armed fault says; false: untouched.
    bool alterResult(const QByteArray& payload, appserver::ReplyFrame& frame);
    // Delay, truncation, garbage, an oversized prefix: what happens to the frame on its way out.
    void alterFrame(appserver::WireAnswer& answer);

    appserver::Dispatcher& m_dispatcher;
    FaultPlan m_plan;
};

} // namespace velun::test
