#pragma once
// The TCP side of velun-server. I/O threads (one by default) run an event loop over every connection
// (server/network/ioloop.h); a complete request goes to a pool of worker threads, each with its own store
// connection, and the reply comes back to the connection's I/O thread, which writes it. A connection
// holds no worker while it is idle, so idle connections cost nothing but a descriptor.
//
// Limits (docs/protocol.md, "Limits"): the idle time-out, the deadline for one whole request, the cap
// on open connections, and one request in work per connection, the next ones read ahead and answered
// in order.

#include "server/network/ioloop.h"
#include "server/network/requesthandler.h"
#include "server/network/workerpool.h"

#include <QHostAddress>
#include <cstdint>
#include <memory>
#include <vector>

namespace velun::appserver {

struct ServerOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 9090; // 0 picks a free port
    int threads = 0;     // workers (and store connections); 0: defaultWorkerThreads()
    int ioThreads = 1;
    int idleTimeoutMs = 60000;
    int requestTimeoutMs = 30000; // from a request's first byte to its last
    int maxConnections = 10000;
    std::uint32_t maxFrame = 64u * 1024u * 1024u;
    WireClock clock; // empty: the steady clock
};

// What the server has done so far, for tests and benchmarks.
struct WireStats
{
    int open = 0;
    std::uint64_t accepted = 0;
    std::uint64_t refused = 0;
    std::uint64_t peerClosed = 0;
    std::uint64_t idleClosed = 0;
    std::uint64_t requestCut = 0;
    std::uint64_t replyCut = 0;
    std::uint64_t replyFailed = 0;
    std::uint64_t badFrames = 0;
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
    std::uint64_t skipped = 0;
    int waiting = 0;                     // requests waiting for a worker
    int working = 0;                     // requests a worker is on
    std::vector<std::uint64_t> ioBusyNs; // per I/O thread: time spent handling events
};

class WireServer
{
public:
    WireServer(RequestHandler& handler, ServerOptions options);
    ~WireServer(); // closes every connection; requests in work finish first
    WireServer(const WireServer&) = delete;
    WireServer& operator=(const WireServer&) = delete;

    bool start(); // listen and serve; false with errorString() on failure
    QString errorString() const { return m_error; }
    QHostAddress serverAddress() const { return m_options.address; }
    quint16 serverPort() const { return m_port; }
    const ServerOptions& options() const { return m_options; }

    int activeConnections() const { return m_counters.open.load(); }
    WireStats stats() const;

    // Held: requests wait for a worker until released (connections go on being read and closed).
    void holdWork(bool held) { m_pool.hold(held); }
    // After the clock of the options moved: apply the deadlines now due.
    void recheckDeadlines();

    // Twice the cores, at least 4: handlers wait on the store part of the time.
    static int defaultWorkerThreads();
    // Raises this process's limit of open descriptors as far as allowed; the limit now in force.
    static int raiseDescriptorLimit();

private:
    void work(IoLoop& loop, std::uint64_t connection, const IoLoop::GoneFlag& gone, const QString& peer,
              const QByteArray& payload);

    RequestHandler& m_handler;
    ServerOptions m_options;
    WireCounters m_counters;
    WorkerPool m_pool;
    std::vector<std::unique_ptr<IoLoop>> m_loops;
    int m_listenFd = -1;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace velun::appserver
