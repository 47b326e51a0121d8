#pragma once
// What the wire server asks of the one who answers: for one complete request payload, the reply frame
// to write, or that the connection is to be closed. The dispatcher answers in the program; a test
// fixture may stand between the two (a decorator), so that nothing of the tests is on this path.

#include "server/network/replyframe.h"

#include <QByteArray>
#include <QString>

namespace velun::appserver {

struct WireAnswer
{
    ReplyFrame frame;
    bool closeAfter = false; // close the connection once the frame has gone out
    bool closeNow = false;   // close the connection without a reply (the frame is not written)
};

class RequestHandler
{
public:
    virtual ~RequestHandler() = default;
    // On a worker thread, for each request in turn; never throws. peer: the client's address as text.
    virtual WireAnswer answer(const QByteArray& payload, const QString& peer) = 0;
};

} // namespace velun::appserver
