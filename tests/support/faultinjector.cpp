/*
 * Wraps the dispatcher so that a test can distort the server's replies, with every fault switch
 * kept in the shared atomic FaultPlan. For each request, answer either closes the connection,
 * sends an error reply in place of running the call, or takes the dispatcher's answer and passes
 * it through alterResult and the stream hook. Every path except the close then goes through
 * alterFrame. Each "next" switch is cleared by exchange(false) when it fires, so only one request
 * consumes it even when requests arrive at the same time.
 */
#include "faultinjector.h"

#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/requestcheck.h"
#include "protocol/wire.h"

#include <QThread>
#include <algorithm>

namespace velun::test {
namespace {

appserver::ReplyFrame frameOf(const json::Value& reply)
{
    return appserver::ReplyFrame(wire::encodeFrame(json::write(reply)));
}

bool isRecord(ParamKind kind)
{
    return kind == ParamKind::Record || kind == ParamKind::LoginRecord;
}

bool valueFaultArmed(const FaultPlan& plan)
{
    return plan.nullNextRecord.load() || plan.shortNextStream.load() || plan.wrongKindNextReply.load();
}

} // namespace

appserver::WireAnswer FaultInjector::answer(const QByteArray& payload, const QString& peer)
{
    appserver::WireAnswer answer;
    // Returns before alterFrame, so a dropped request gets no delay and no frame fault.
    if (m_plan.dropNextRequest.exchange(false)) {
        answer.closeNow = true;
        return answer;
    }
    // Only a call that would run fails this way: a refused request is answered as it is.
    if (m_plan.errorNextCall.load() && wire::checkRequest(payload).accepted() &&
        m_plan.errorNextCall.exchange(false)) {
        answer.frame = frameOf(wire::makeErrorReply(QStringLiteral("EVelunError"),
                                                    QStringLiteral("Sınama için üretilmiş sunucu hatası")));
    } else {
        answer = m_dispatcher.answer(payload, peer);
        // alterResult checks the request again to find its signature and result ordinal.
        if (valueFaultArmed(m_plan))
            alterResult(payload, answer.frame);
        if (m_plan.beforeStreamBlock && answer.frame.streamed())
            answer.frame.setBeforeBlock(m_plan.beforeStreamBlock);
    }
    alterFrame(answer);
    return answer;
}

bool FaultInjector::alterResult(const QByteArray& payload, appserver::ReplyFrame& frame)
{
    const wire::CheckedRequest request = wire::checkRequest(payload);
    if (!request.accepted())
        return false;
    const MethodSignature& signature = *request.signature;
    const bool nullRecord = isRecord(signature.result) && m_plan.nullNextRecord.load();
    const bool shortStream = signature.result == ParamKind::Stream && m_plan.shortNextStream.load();
    if (!nullRecord && !shortStream && !m_plan.wrongKindNextReply.load())
        return false; // the frame goes out as the dispatcher made it (a stream still read as it is written)
    QByteArray bytes;
    QString problem;
    // Collecting a streamed frame into bytes reads its whole source, so a failing source leaves
    // only the partial bytes.
    if (!frame.whole(bytes, problem)) {
        frame = appserver::ReplyFrame(bytes); // cut where the source failed, as the server would
        return false;
    }
    std::vector<wire::OrdinalValue> values;
    try {
        // Skips the length prefix so that only the JSON payload is parsed.
        values = wire::parseReply(json::parse(bytes.mid(wire::kPrefixSize)));
    } catch (const std::exception&) {
        frame = appserver::ReplyFrame(bytes); // an error reply: no result to alter
        return false;
    }
    bool altered = false;
    for (wire::OrdinalValue& ov : values) {
        if (ov.ordinal != signature.resultOrdinal())
            continue;
        if (nullRecord && m_plan.nullNextRecord.exchange(false)) {
            ov.value = wire::record(json::Value());
            altered = true;
        } else if (shortStream && m_plan.shortNextStream.exchange(false)) {
            QByteArray stream = wire::toStream(ov.value);
            // The announced size was taken from the full stream, so dropping its last byte makes
            // the payload one byte short.
            stream.chop(1);
            ov.value = wire::stream(stream);
            altered = true;
        }
        // Checked after the null and short faults, so it can overwrite a value one of them has
        // just replaced: a Text result becomes the integer 1, and any other kind becomes text.
        if (m_plan.wrongKindNextReply.exchange(false)) {
            ov.value = signature.result == ParamKind::Text ? wire::int32(1)
                                                           : wire::text(QStringLiteral("yanlış tür"));
            altered = true;
        }
    }
    // An untouched reply is still sent from the collected bytes, no longer as a stream.
    frame = altered ? frameOf(wire::makeReply(std::move(values))) : appserver::ReplyFrame(bytes);
    return altered;
}

void FaultInjector::alterFrame(appserver::WireAnswer& answer)
{
    if (const int delay = m_plan.delayReplyMs.load(); delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));
    if (m_plan.truncateNextReply.exchange(false)) {
        answer.closeAfter = true;
        QByteArray bytes;
        QString problem;
        answer.frame.whole(bytes, problem); // what could be read of a stream, when it fails
        // Keeps half of the frame and at least one byte: a 10-byte frame sends 5 bytes, and a
        // 1-byte frame sends 1.
        answer.frame = appserver::ReplyFrame(bytes.left(std::max<qsizetype>(1, answer.frame.size() / 2)));
    } else if (m_plan.garbageNextReply.exchange(false)) {
        answer.frame = appserver::ReplyFrame(wire::encodeFrame(QByteArrayLiteral("{\"values\": [ bozuk")));
    } else if (m_plan.oversizeNextReply.exchange(false)) {
        answer.closeAfter = true;
        // Sends only a length prefix with no payload behind it, then closes.
        answer.frame = appserver::ReplyFrame(QByteArray("\xFF\xFF\xFF\xF0", 4));
    }
}

} // namespace velun::test
