/*
 * Opens one listening socket, starts the I/O loops that all accept on it, and passes each complete
 * request a loop reads to the worker pool; the job calls the handler and posts the answer back to
 * the loop that read it. Loops and stats() share one WireCounters. Teardown order matters: loops
 * stop first so waiting requests are skipped, the pool then finishes running jobs, and only then
 * are the loops and the socket released.
 */
#include "server/network/wireserver.h"

#include "protocol/frame.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velun::appserver {
namespace {

constexpr int kBacklog = 4096;

// A non-blocking listening socket on the address, or -1 with the reason in error.
int listenOn(const QHostAddress& address, quint16 port, QString& error)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    int family = AF_INET6;
    // Any is bound as the IPv6 unspecified address with IPV6_V6ONLY cleared below, so a single
    // socket takes both IPv4 and IPv6 clients.
    const bool any = address == QHostAddress::Any;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        family = AF_INET;
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol || any) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = any ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        in6->sin6_scope_id = address.scopeId().toUInt();
        size = sizeof(sockaddr_in6);
    } else {
        error = QStringLiteral("Desteklenmeyen adres: %1").arg(address.toString());
        return -1;
    }
    // Non-blocking because the I/O loops poll and accept on this descriptor; close-on-exec keeps
    // it out of child processes.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = qt_error_string(errno);
        return -1;
    }
    const int one = 1;
    const int zero = 0;
    // Lets a restarted server bind the port while connections of a previous run linger in
    // TIME_WAIT; its failure is not checked.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (any)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero); // IPv4 clients too
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(fd, kBacklog) != 0) {
        // errno is read before close(), which could overwrite it.
        error = qt_error_string(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The port actually bound, needed when port 0 let the system choose; 0 if it cannot be read.
quint16 boundPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

WireLimits limitsOf(const ServerOptions& o)
{
    WireLimits limits;
    // Clamped to at least 1, so 0 or a negative value means 1 ms or one connection, not unlimited.
    limits.idleTimeout = std::chrono::milliseconds(std::max(1, o.idleTimeoutMs));
    limits.requestTimeout = std::chrono::milliseconds(std::max(1, o.requestTimeoutMs));
    limits.maxConnections = std::max(1, o.maxConnections);
    limits.maxFrame = o.maxFrame;
    return limits;
}

} // namespace

int WireServer::defaultWorkerThreads()
{
    // E.g. 8 cores give 16 workers; a single core gives max(4, 2) = 4.
    return std::max(4, 2 * QThread::idealThreadCount());
}

// Returns -1 if the limit cannot be read; if raising the soft limit to the hard one fails, the
// unchanged soft limit is returned.
int WireServer::raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur > static_cast<rlim_t>(INT_MAX) ? INT_MAX : static_cast<int>(limit.rlim_cur);
}

// m_options is declared before m_pool, so it already holds the moved options when the pool size is
// read in the initializer.
WireServer::WireServer(RequestHandler& handler, ServerOptions options)
    : m_handler(handler), m_options(std::move(options)),
      m_pool(m_options.threads > 0 ? m_options.threads : defaultWorkerThreads())
{
    m_options.threads = m_pool.size();
    m_options.ioThreads = std::max(1, m_options.ioThreads);
}

WireServer::~WireServer()
{
    for (const std::unique_ptr<IoLoop>& loop : m_loops)
        loop->stop(); // every connection closed: the requests still waiting are skipped
    m_pool.stop();    // requests in work finish; their replies go nowhere
    m_loops.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool WireServer::start()
{
    if (m_listenFd >= 0)
        return true;
    m_listenFd = listenOn(m_options.address, m_options.port, m_error);
    if (m_listenFd < 0)
        return false;
    m_port = boundPort(m_listenFd);
    const WireLimits limits = limitsOf(m_options);
    for (int i = 0; i < m_options.ioThreads; ++i) {
        // The callback runs on the loop's thread and only queues a job, so the handler itself runs
        // on a worker.
        auto loop = std::make_unique<IoLoop>(
            i, m_listenFd, limits, m_options.clock, m_counters,
            [this](IoLoop& l, std::uint64_t connection, IoLoop::GoneFlag gone, QString peer,
                   QByteArray payload) {
                // The job keeps the loop by reference; the destructor stops the pool before
                // clearing m_loops, so no running job outlives its loop.
                m_pool.submit([this, &l, connection, gone = std::move(gone), peer = std::move(peer),
                               payload = std::move(payload)] { work(l, connection, gone, peer, payload); });
            });
        if (!loop->start(&m_error)) {
            // On any loop's failure the loops already started are destroyed and the socket closed,
            // so start() may be tried again.
            m_loops.clear();
            ::close(m_listenFd);
            m_listenFd = -1;
            return false;
        }
        m_loops.push_back(std::move(loop));
    }
    return true;
}

void WireServer::recheckDeadlines()
{
    for (const std::unique_ptr<IoLoop>& loop : m_loops)
        loop->wake();
}

WireStats WireServer::stats() const
{
    WireStats s;
    s.open = m_counters.open.load();
    s.accepted = m_counters.accepted.load();
    s.refused = m_counters.refused.load();
    s.peerClosed = m_counters.peerClosed.load();
    s.idleClosed = m_counters.idleClosed.load();
    s.requestCut = m_counters.requestCut.load();
    s.replyCut = m_counters.replyCut.load();
    s.replyFailed = m_counters.replyFailed.load();
    s.badFrames = m_counters.badFrames.load();
    s.requests = m_counters.requests.load();
    s.replies = m_counters.replies.load();
    s.skipped = m_counters.skipped.load();
    s.waiting = m_pool.queued();
    s.working = m_pool.running();
    for (const std::unique_ptr<IoLoop>& loop : m_loops)
        s.ioBusyNs.push_back(loop->busyNs());
    return s;
}

// On a worker thread: one request of a connection, unless its client has gone meanwhile.
void WireServer::work(IoLoop& loop, std::uint64_t connection, const IoLoop::GoneFlag& gone,
                      const QString& peer, const QByteArray& payload)
{
    // A client that left while its request waited for a worker gets no answer, and the handler is
    // not called.
    if (gone->load()) {
        ++m_counters.skipped;
        return;
    }
    WireAnswer answer = m_handler.answer(payload, peer);
    // closeNow is posted with an empty frame and the close-now flag; otherwise the handler's frame
    // goes back with its closeAfter.
    if (answer.closeNow)
        loop.post({connection, {}, false, true});
    else
        loop.post({connection, std::move(answer.frame), answer.closeAfter, false});
}

} // namespace velun::appserver
