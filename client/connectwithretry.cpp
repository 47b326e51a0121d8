/*
 * Opens a connection with up to kConnectAttempts tries, ignoring each VelunError, and reports only
 * a final failure, through a replaceable reporter or else to stderr.
 */
#include "client/connectwithretry.h"

#include "client/connection.h"
#include "platform/hook.h"
#include "platform/pause.h"
#include "protocol/errors.h"

#include <chrono>
#include <cstdio>

namespace velun {
namespace {

platform::Hook<ConnectionFailureReporter> g_reporter;

void reportFailure(const QString& message)
{
    // The reporter is copied out of the hook before it is called.
    if (const ConnectionFailureReporter reporter = g_reporter.get())
        reporter(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

ConnectionFailureReporter setConnectionFailureReporter(ConnectionFailureReporter reporter)
{
    return g_reporter.exchange(std::move(reporter));
}

bool ConnectWithRetry(ServerConnection& connection, int showMessage)
{
    using namespace std::chrono_literals;
    // Starting from a closed connection makes every call reconnect afresh.
    connection.close();
    for (int failures = 0; failures < kConnectAttempts; ++failures) {
        try {
            connection.open();
            return true;
        } catch (const VelunError&) {
            // Only the final outcome is reported; each failed attempt just waits for the next.
        }
        connection.close();
        // The pause follows every failure, the last one too: eleven failures spend 5.5 s in pauses
        // alone, on top of each attempt's connect timeout.
        platform::Pause(500ms);
    }
    if (showMessage == 1)
        reportFailure(kConnectionFailedMessage);
    return false;
}

} // namespace velun
