#include "server/network/ioloop.h"

#include "protocol/errors.h"
#include "protocol/frame.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velun::appserver {
namespace {

// A client's address as text; an IPv4 address mapped into IPv6 as IPv4.
QString peerText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

constexpr std::uint64_t kWakeId = 0;
constexpr std::uint64_t kListenId = 1;
constexpr int kMaxEvents = 256;
constexpr std::size_t kReadChunk = 64 * 1024;
// Per wake-up and connection, so one fast sender does not starve the others.
constexpr qint64 kReadBudget = 1024 * 1024;
constexpr int kAcceptBudget = 256;
// Read-ahead of one connection: beyond this many complete requests waiting, or this many reply bytes
// not yet taken by the client, the loop stops reading from it until it catches up.
constexpr std::size_t kMaxQueuedRequests = 16;
constexpr qint64 kMaxPendingOutput = 4 * 1024 * 1024;
// Bytes of streamed replies made per wake-up and connection, for the same reason as the read budget.
constexpr qint64 kStreamBudget = 1024 * 1024;

} // namespace

struct IoLoop::Connection
{
    std::uint64_t id = 0;
    int fd = -1;
    GoneFlag gone = std::make_shared<std::atomic<bool>>(false);
    QString peer; // the client's address

    QByteArray in; // bytes read, from inPos on not yet framed
    qsizetype inPos = 0;
    WireTime firstByte;              // when the first byte of the request being received came
    std::deque<QByteArray> requests; // whole requests waiting, in order
    bool inWork = false;             // one of its requests is with the workers

    std::deque<ReplyFrame> out; // framed replies to write, in order; the first one being written
    QByteArray outChunk;        // the bytes of out.front() being written
    qsizetype outPos = 0;       // written of outChunk
    qint64 outBytes = 0;        // of the replies in out, not yet written
    WireTime writeBlocked; // when the socket last refused more of the reply, or took some

    WireTime lastActivity;
    bool reading = true;          // reading paused while the read-ahead is full
    bool noMoreInput = false;     // a bad frame: nothing more is read; what came before is answered
    bool closeAfterWrite = false; // a reply fault: close once the output is written
    std::uint32_t interest = 0;

    Deadline inputKind = Deadline::None;
    std::multimap<WireTime, TimerKey>::iterator inputTimer;
    bool outputTimerSet = false;
    std::multimap<WireTime, TimerKey>::iterator outputTimer;

    qsizetype unread() const { return in.size() - inPos; }
    bool quiet() const { return !inWork && requests.empty() && out.empty() && unread() == 0; }
};

IoLoop::IoLoop(int index, int listenFd, const WireLimits& limits, WireClock clock, WireCounters& counters,
               Submit submit)
    : m_index(index), m_listenFd(listenFd), m_limits(limits), m_clock(std::move(clock)), m_counters(counters),
      m_submit(std::move(submit)), m_nextId(kListenId + 1), m_scratch(kReadChunk)
{
}

IoLoop::~IoLoop()
{
    stop();
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_spareFd >= 0)
        ::close(m_spareFd);
}

bool IoLoop::start(QString* error)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_epoll < 0 || m_wakeFd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u64 = kWakeId;
    epoll_event listenEvent{};
    // EPOLLEXCLUSIVE: with several loops on one listening socket, one of them wakes per connection.
    listenEvent.events = EPOLLIN | EPOLLEXCLUSIVE;
    listenEvent.data.u64 = kListenId;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &wakeEvent) != 0 ||
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listenFd, &listenEvent) != 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("velun-io-%1").arg(m_index));
    m_thread->start();
    return true;
}

void IoLoop::stop()
{
    if (!m_thread)
        return;
    m_stopping = true;
    wake();
    m_thread->wait();
    m_thread.reset();
}

void IoLoop::post(Reply reply)
{
    bool signal = false;
    {
        std::lock_guard lock(m_postMutex);
        m_posted.push_back(std::move(reply));
        signal = !m_wakePending;
        m_wakePending = true;
    }
    if (signal)
        wake();
}

void IoLoop::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void IoLoop::run()
{
    epoll_event events[kMaxEvents];
    std::vector<Reply> posted;
    while (!m_stopping.load()) {
        int timeoutMs = -1;
        if (!m_deadlines.empty()) {
            const auto left = m_deadlines.begin()->first - now();
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeoutMs = static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
        }
        const int n = epoll_wait(m_epoll, events, kMaxEvents, timeoutMs);
        const auto busyFrom = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kWakeId) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &count, sizeof count);
                {
                    std::lock_guard lock(m_postMutex);
                    posted.swap(m_posted);
                    m_wakePending = false;
                }
                for (Reply& reply : posted)
                    onReply(reply);
                posted.clear();
            } else if (id == kListenId) {
                acceptAll();
            } else if (const auto it = m_connections.find(id); it != m_connections.end()) {
                onEvent(*it->second, events[i].events);
            }
        }
        fireDeadlines();
        m_busyNs.fetch_add(static_cast<std::uint64_t>((std::chrono::steady_clock::now() - busyFrom).count()),
                           std::memory_order_relaxed);
    }
    while (!m_connections.empty())
        close(*m_connections.begin()->second, nullptr);
}

void IoLoop::refuse(int fd)
{
    ++m_counters.refused; // counted before the client can see it
    ::close(fd);
}

void IoLoop::acceptAll()
{
    for (int budget = kAcceptBudget; budget > 0; --budget) {
        sockaddr_storage address{};
        socklen_t addressSize = sizeof(address);
        const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&address), &addressSize,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && m_spareFd >= 0) {
                // Out of descriptors: take the connection on the spare one and close it, so the client
                // hears at once instead of waiting in the backlog.
                ::close(m_spareFd);
                const int refused = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (refused >= 0)
                    refuse(refused);
                m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            return; // EAGAIN: nothing more waits
        }
        if (m_counters.open.fetch_add(1) >= m_limits.maxConnections) {
            --m_counters.open;
            refuse(fd);
            continue;
        }
        ++m_counters.accepted;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->fd = fd;
        c->peer = peerText(address);
        c->lastActivity = now();
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = c->id;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            --m_counters.open;
            continue;
        }
        c->interest = ev.events;
        Connection& ref = *c;
        m_connections.emplace(c->id, std::move(c));
        settle(ref);
    }
}

void IoLoop::onEvent(Connection& c, std::uint32_t events)
{
    // The client closed its side or reset the connection: it has gone, whatever it sent last. Its
    // requests not yet with a worker are dropped, and one in work is answered to no one.
    if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
        close(c, &m_counters.peerClosed);
        return;
    }
    if ((events & EPOLLIN) && !readSome(c))
        return;
    if ((events & EPOLLOUT) && !flush(c))
        return;
    settle(c);
}

// Reads what the socket holds, up to the budget; false when the connection was closed.
bool IoLoop::readSome(Connection& c)
{
    qint64 budget = kReadBudget;
    while (c.reading && budget > 0) {
        const ssize_t n = ::recv(c.fd, m_scratch.data(), m_scratch.size(), 0);
        if (n > 0) {
            const bool startsRequest = c.unread() == 0;
            c.in.append(m_scratch.data(), static_cast<qsizetype>(n));
            budget -= n;
            c.lastActivity = now();
            if (startsRequest)
                c.firstByte = c.lastActivity;
            if (!takeFrames(c))
                return false;
            continue;
        }
        if (n == 0) {
            close(c, &m_counters.peerClosed);
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        close(c, &m_counters.peerClosed);
        return false;
    }
    dispatchNext(c);
    return true;
}

// Moves every whole frame of the input to the connection's requests; false when it was closed.
bool IoLoop::takeFrames(Connection& c)
{
    bool took = false;
    while (c.unread() >= wire::kPrefixSize) {
        std::uint32_t length = 0;
        try {
            length = wire::decodeLength(c.in.constData() + c.inPos, m_limits.maxFrame);
        } catch (const ProtocolError&) {
            // A stream no reply can be framed for: read nothing more, answer what came before, close.
            ++m_counters.badFrames;
            c.in.clear();
            c.inPos = 0;
            c.reading = false;
            c.noMoreInput = true;
            if (c.quiet()) {
                close(c, nullptr);
                return false;
            }
            return true;
        }
        const qsizetype whole = wire::kPrefixSize + static_cast<qsizetype>(length);
        if (c.unread() < whole)
            break;
        c.requests.push_back(c.in.mid(c.inPos + wire::kPrefixSize, length));
        c.inPos += whole;
        took = true;
        ++m_counters.requests;
    }
    if (c.unread() == 0) {
        c.in.clear(); // gives the buffer back: an idle connection holds none
        c.inPos = 0;
    } else if (took) {
        c.in.remove(0, c.inPos);
        c.inPos = 0;
        c.firstByte = c.lastActivity; // the next request began in this read
    }
    if (c.requests.size() >= kMaxQueuedRequests || c.outBytes >= kMaxPendingOutput)
        c.reading = false;
    return true;
}

void IoLoop::dispatchNext(Connection& c)
{
    if (c.inWork || c.requests.empty() || c.closeAfterWrite)
        return;
    c.inWork = true;
    QByteArray payload = std::move(c.requests.front());
    c.requests.pop_front();
    m_submit(*this, c.id, c.gone, c.peer, std::move(payload));
}

// Writes what the socket takes; false when the connection was closed.
bool IoLoop::flush(Connection& c)
{
    qint64 budget = kStreamBudget;
    while (!c.out.empty()) {
        if (c.outPos == c.outChunk.size()) {
            ReplyFrame& front = c.out.front();
            if (front.streamed() && budget <= 0)
                return true; // the rest on the next wake-up: the socket still wants more
            QString problem;
            c.outPos = 0;
            if (!front.next(c.outChunk, problem)) {
                // The stream cannot be sent as promised: the frame stays unfinished, and the client
                // sees the connection close inside it (an error of the call).
                qWarning("velun-server: yanıt tamamlanamadı, bağlantı kapatılıyor: %s",
                         qUtf8Printable(problem));
                close(c, &m_counters.replyFailed);
                return false;
            }
            if (c.outChunk.isEmpty()) {
                c.out.pop_front();
                continue;
            }
            if (front.streamed())
                budget -= c.outChunk.size();
        }
        const ssize_t n = ::send(c.fd, c.outChunk.constData() + c.outPos,
                                 static_cast<size_t>(c.outChunk.size() - c.outPos), MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += n;
            c.outBytes -= n;
            c.lastActivity = now();
            c.writeBlocked = c.lastActivity;
            if (c.outPos == c.outChunk.size()) {
                c.outChunk = QByteArray(); // an idle connection holds no buffer
                c.outPos = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        close(c, &m_counters.peerClosed);
        return false;
    }
    if (c.closeAfterWrite || (c.noMoreInput && c.quiet())) {
        close(c, nullptr);
        return false;
    }
    return true;
}

void IoLoop::onReply(Reply& reply)
{
    const auto it = m_connections.find(reply.connection);
    if (it == m_connections.end())
        return; // closed while its request was in work
    Connection& c = *it->second;
    c.inWork = false;
    if (reply.drop) {
        close(c, nullptr);
        return;
    }
    ++m_counters.replies;
    if (reply.closeAfter) {
        c.closeAfterWrite = true;
        c.reading = false;
        c.requests.clear();
    }
    c.outBytes += reply.frame.size();
    if (c.out.empty())
        c.writeBlocked = now();
    c.out.push_back(std::move(reply.frame));
    if (!flush(c))
        return;
    dispatchNext(c);
    settle(c);
}

void IoLoop::settle(Connection& c)
{
    // Reading again once the read-ahead has room; what arrived meanwhile is reported by epoll.
    if (!c.reading && !c.noMoreInput && !c.closeAfterWrite && c.requests.size() < kMaxQueuedRequests &&
        c.outBytes < kMaxPendingOutput) {
        c.reading = true;
        c.firstByte = now(); // the deadline of a request held back by the read-ahead starts again
    }
    std::uint32_t interest = EPOLLRDHUP;
    if (c.reading)
        interest |= EPOLLIN;
    if (!c.out.empty())
        interest |= EPOLLOUT;
    if (interest != c.interest) {
        epoll_event ev{};
        ev.events = interest;
        ev.data.u64 = c.id;
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
        c.interest = interest;
    }
    // A request being received has its deadline from its first byte; a connection with nothing
    // received, in work or to write has the idle time-out; a reply waiting for the client to take it
    // has the request deadline from the last byte the client took.
    if (c.reading && c.unread() > 0)
        setDeadline(c, false, Deadline::Request, c.firstByte + m_limits.requestTimeout);
    else if (c.quiet())
        setDeadline(c, false, Deadline::Idle, c.lastActivity + m_limits.idleTimeout);
    else
        setDeadline(c, false, Deadline::None, {});
    if (!c.out.empty())
        setDeadline(c, true, Deadline::Request, c.writeBlocked + m_limits.requestTimeout);
    else
        setDeadline(c, true, Deadline::None, {});
}

void IoLoop::setDeadline(Connection& c, bool output, Deadline kind, WireTime at)
{
    auto& timer = output ? c.outputTimer : c.inputTimer;
    const bool set = output ? c.outputTimerSet : c.inputKind != Deadline::None;
    if (set && kind != Deadline::None && timer->first == at && (output || c.inputKind == kind))
        return;
    if (set)
        m_deadlines.erase(timer);
    if (kind != Deadline::None)
        timer = m_deadlines.emplace(at, TimerKey{c.id, output});
    if (output)
        c.outputTimerSet = kind != Deadline::None;
    else
        c.inputKind = kind;
}

void IoLoop::fireDeadlines()
{
    if (m_deadlines.empty())
        return;
    const WireTime t = now();
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= t) {
        const TimerKey key = m_deadlines.begin()->second;
        const auto it = m_connections.find(key.connection);
        if (it == m_connections.end()) { // cannot happen: close() removes a connection's timers
            m_deadlines.erase(m_deadlines.begin());
            continue;
        }
        Connection& c = *it->second;
        if (key.output)
            close(c, &m_counters.replyCut);
        else
            close(c, c.inputKind == Deadline::Idle ? &m_counters.idleClosed : &m_counters.requestCut);
    }
}

void IoLoop::close(Connection& c, std::atomic<std::uint64_t>* reason)
{
    c.gone->store(true);
    if (reason)
        ++*reason;
    setDeadline(c, false, Deadline::None, {});
    setDeadline(c, true, Deadline::None, {});
    ::close(c.fd); // leaves the epoll set with it
    --m_counters.open;
    m_connections.erase(c.id);
}

} // namespace velun::appserver
