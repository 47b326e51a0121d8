#pragma once
// One I/O thread of the wire server: an epoll loop over the listening socket and the connections it
// accepted. Each connection is a small state machine that assembles request frames, hands one complete
// request at a time to the worker pool (the next ones wait, already read, in order), writes the reply
// the worker posts back, and keeps the connection's deadlines. An idle connection is a file descriptor
// in the epoll set and a few hundred bytes here: it costs no thread and no work until a byte arrives.
//
// A reply with a stream result read from a file (server/network/replyframe.h) is read and base64-encoded
// here, on the I/O thread, a block (192 KiB) at a time as the socket takes it: the connection holds
// that block, never the whole reply. The read is of a file that was read whole moments before (in the
// page cache, as a rule); a slow disk or a shared mount slows every connection of the loop meanwhile.
//
// epoll rather than Qt's event loop: Qt's dispatcher walks every socket notifier on every wake-up, so
// a thousand idle connections cut a loop's round trips per second tenfold (measured: 36,500 → 3,500);
// epoll reports only the ready ones (44,900 → 43,500).

#include "server/network/replyframe.h"

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velun::appserver {

using WireTime = std::chrono::steady_clock::time_point;
// Where the loops read the time; an empty clock is std::chrono::steady_clock. Tests move time on
// with a clock of their own and WireServer::recheckDeadlines().
using WireClock = std::function<WireTime()>;

// What every loop of one server counts; read by WireServer::stats().
struct WireCounters
{
    std::atomic<int> open{0};                 // connections being served
    std::atomic<std::uint64_t> accepted{0};   // connections taken on
    std::atomic<std::uint64_t> refused{0};    // connections closed at once, over the cap
    std::atomic<std::uint64_t> peerClosed{0}; // connections the client closed (or reset)
    std::atomic<std::uint64_t> idleClosed{0}; // closed after the idle time-out
    std::atomic<std::uint64_t> requestCut{0}; // closed: a request not whole within its deadline
    std::atomic<std::uint64_t> replyCut{0};   // closed: a reply not taken by the client within the deadline
    std::atomic<std::uint64_t> replyFailed{0}; // closed: a reply's stream could not be read whole as promised
    std::atomic<std::uint64_t> badFrames{0};  // closed: a length prefix of 0 or over the bound
    std::atomic<std::uint64_t> requests{0};   // complete request frames read
    std::atomic<std::uint64_t> replies{0};    // replies handed to a connection for writing
    std::atomic<std::uint64_t> skipped{0};    // requests dropped untouched: their client had gone
};

struct WireLimits
{
    std::chrono::milliseconds idleTimeout{60000};
    std::chrono::milliseconds requestTimeout{30000};
    int maxConnections = 10000;
    std::uint32_t maxFrame = 64u * 1024u * 1024u;
};

class IoLoop
{
public:
    // A connection's flag, shared with the jobs of its requests: set once the connection is closed.
    using GoneFlag = std::shared_ptr<std::atomic<bool>>;
    // Called on the loop's thread with one complete request; must not block. The reply comes back
    // through post().
    // peer: the client's address as text ("203.0.113.7"), for the rules that count per address.
    using Submit = std::function<void(IoLoop& loop, std::uint64_t connection, GoneFlag gone, QString peer,
                                      QByteArray payload)>;

    struct Reply
    {
        std::uint64_t connection = 0;
        ReplyFrame frame;        // written as it is (already framed), a stream read as it goes
        bool closeAfter = false; // close once it is written; requests still queued are dropped
        bool drop = false;       // no reply: close the connection now
    };

    IoLoop(int index, int listenFd, const WireLimits& limits, WireClock clock, WireCounters& counters,
           Submit submit);
    ~IoLoop(); // stops
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    bool start(QString* error);
    void stop(); // closes every connection and joins the thread
    // From any thread: the reply to the request in work on a connection (dropped if it is gone).
    void post(Reply reply);
    // From any thread: read the clock again and apply the deadlines now due.
    void wake();
    // Time spent handling events (not waiting), in nanoseconds.
    std::uint64_t busyNs() const { return m_busyNs.load(std::memory_order_relaxed); }

private:
    struct Connection;
    enum class Deadline : std::uint8_t
    {
        None,
        Idle,
        Request
    };

    void run();
    WireTime now() const { return m_clock ? m_clock() : std::chrono::steady_clock::now(); }
    void acceptAll();
    void refuse(int fd);
    void onEvent(Connection& c, std::uint32_t events);
    bool readSome(Connection& c);
    bool takeFrames(Connection& c);
    bool flush(Connection& c);
    void dispatchNext(Connection& c);
    void onReply(Reply& reply);
    void settle(Connection& c); // epoll interest and deadlines after any change
    void fireDeadlines();
    void close(Connection& c, std::atomic<std::uint64_t>* reason);
    void setDeadline(Connection& c, bool output, Deadline kind, WireTime at);

    const int m_index;
    const int m_listenFd;
    const WireLimits m_limits;
    const WireClock m_clock;
    WireCounters& m_counters;
    const Submit m_submit;

    int m_epoll = -1;
    int m_wakeFd = -1;
    int m_spareFd = -1; // held open, given up to accept and refuse a connection when out of descriptors
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_busyNs{0};

    std::mutex m_postMutex;
    std::vector<Reply> m_posted;
    bool m_wakePending = false;

    std::uint64_t m_nextId;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    struct TimerKey
    {
        std::uint64_t connection;
        bool output;
    };
    std::multimap<WireTime, TimerKey> m_deadlines;
    std::vector<char> m_scratch;
};

} // namespace velun::appserver
