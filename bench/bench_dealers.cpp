// Many dealers at once: each client loops over the calls a dealer's session makes most (a search of a
// common word, a basket read, a login lookup), on a connection it keeps or on a new connection per
// call, for 16, 64 and 256 clients at once; p50/p99 latency and calls per second of each run, and
// how many clients had no call answered in it ("no call": a server that serves some connections and
// leaves others waiting can show fine latencies for the calls it did answer). With --idle N each run
// is repeated at once while N more connections are open and silent.
//
//   bench_dealers [--host HOST --port PORT] [--machine ID] [--word WORD] [--clients 16,64,256]
//                 [--calls search,basket,login] [--seconds 5] [--idle N]
//                 [--items N] [--db FILE] [--threads N] [--io-threads N]
//
// With --host the calls go to a server already running there (any store, or a proxy in front of
// several servers); the machine given must be registered there to a dealer. Without it a server is
// started in this process, on a copy of a demo store of ITEMS items (20,000 by default) built with
// that machine; with --db FILE the store is built in FILE once and copied for every run of the program.
// The clients speak frames directly and do not decode the replies beyond telling an error from an
// answer, so that the figures are the server's, not the client library's.
#include "client/connection.h"
#include "client/servermethods1client.h"
#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/recordcodec.h"
#include "protocol/wire.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/methods/methods.h"
#include "server/network/serverthread.h"
#include "server/store/openstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velun;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKinds = 3;
const std::array<const char*, kKinds> kKindNames = {"search", "basket", "login"};
constexpr int kCallTimeoutSeconds = 30; // as the client's call deadline

struct Endpoint
{
    sockaddr_storage address{};
    socklen_t size = 0;
};

bool resolve(const QString& host, quint16 port, Endpoint& out)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found)
        return false;
    std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
    out.size = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

// A connected blocking socket with the call deadline on reads and writes, or -1.
int connectTo(const Endpoint& endpoint)
{
    const int fd = ::socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{};
    limit.tv_sec = kCallTimeoutSeconds;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool receiveExact(int fd, char* out, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, static_cast<size_t>(size - done), 0);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// One call on an open connection: true when a reply came that is not an error.
bool call(int fd, const QByteArray& frame, QByteArray& reply)
{
    if (!sendAll(fd, frame))
        return false;
    char prefix[wire::kPrefixSize];
    if (!receiveExact(fd, prefix, wire::kPrefixSize))
        return false;
    quint32 length = 0;
    try {
        length = wire::decodeLength(prefix);
    } catch (const VelunError&) {
        return false;
    }
    reply.resize(static_cast<qsizetype>(length));
    if (!receiveExact(fd, reply.data(), reply.size()))
        return false;
    // An error reply is {"error": ...}; an answer has only "values".
    return !reply.left(16).contains("\"error\"");
}

struct Calls
{
    std::array<QByteArray, kKinds> frames;
    std::vector<int> mix; // the kinds each client goes through in turn
};

struct RunResult
{
    std::array<std::vector<double>, kKinds> ms; // latencies of the calls made within the measured time
    std::uint64_t failed = 0;
    int starved = 0; // clients none of whose calls ended within the measured time
};

double percentile(std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// Every client a thread of its own, calling in a loop until the end of the measured time; the calls
// that end within [measureFrom, measureTo] count (with calls of seconds, those begun within would
// leave out the calls under way at either end, and the rate with them).
RunResult run(const Endpoint& endpoint, const Calls& calls, int clients, bool keep,
              std::chrono::seconds warmUp, std::chrono::seconds duration)
{
    const Clock::time_point measureFrom = Clock::now() + warmUp;
    const Clock::time_point measureTo = measureFrom + duration;
    std::vector<RunResult> results(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(clients));
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            RunResult& mine = results[static_cast<size_t>(i)];
            QByteArray reply;
            int fd = -1;
            for (int n = i;; ++n) {
                const Clock::time_point start = Clock::now();
                if (start >= measureTo)
                    break;
                const int kind = calls.mix[static_cast<size_t>(n) % calls.mix.size()];
                if (fd < 0)
                    fd = connectTo(endpoint);
                const bool ok = fd >= 0 && call(fd, calls.frames[static_cast<size_t>(kind)], reply);
                const Clock::time_point end = Clock::now();
                if (!ok || !keep) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                }
                if (end < measureFrom || end > measureTo)
                    continue;
                if (ok)
                    mine.ms[static_cast<size_t>(kind)].push_back(
                        std::chrono::duration<double, std::milli>(end - start).count());
                else
                    ++mine.failed;
                if (!ok) // a refused or dropped call: no busy loop against a server that is not there
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (fd >= 0)
                ::close(fd);
        });
    for (std::thread& t : threads)
        t.join();
    RunResult all;
    for (RunResult& r : results) {
        for (int k = 0; k < kKinds; ++k) {
            auto& into = all.ms[static_cast<size_t>(k)];
            into.insert(into.end(), r.ms[static_cast<size_t>(k)].begin(), r.ms[static_cast<size_t>(k)].end());
        }
        all.failed += r.failed;
        const bool none = std::all_of(r.ms.begin(), r.ms.end(), [](const auto& v) { return v.empty(); });
        all.starved += none ? 1 : 0;
    }
    return all;
}

// Silent connections, reopened before each run where the server (or a proxy) has closed them.
class IdleConnections
{
public:
    IdleConnections(const Endpoint& endpoint, int count)
        : m_endpoint(endpoint), m_fds(static_cast<size_t>(count), -1)
    {
    }
    ~IdleConnections()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Reopens the closed ones; how many are open.
    int topUp()
    {
        int open = 0;
        for (int& fd : m_fds) {
            if (fd >= 0 && closed(fd)) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0)
                fd = connectTo(m_endpoint);
            open += fd >= 0 ? 1 : 0;
        }
        return open;
    }
    void closeAll()
    {
        for (int& fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    // How many are still open, as far as this end can tell.
    int stillOpen() const
    {
        int open = 0;
        for (int fd : m_fds)
            open += fd >= 0 && !closed(fd) ? 1 : 0;
        return open;
    }

private:
    static bool closed(int fd)
    {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0; // nothing is ever sent to a silent connection: readable means closed
    }
    Endpoint m_endpoint;
    std::vector<int> m_fds;
};

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

struct Options
{
    QString host;
    quint16 port = 0;
    QString machine = QStringLiteral("BENCH-DEALERS-PC");
    QString word = QStringLiteral("FREN");
    QList<int> clients = {16, 64, 256};
    QStringList calls = {QStringLiteral("search"), QStringLiteral("basket"), QStringLiteral("login")};
    int seconds = 5;
    int idle = 0;
    int items = 20000;
    QString db;
    int threads = 0;
    int ioThreads = 1;
};

bool parse(const QStringList& args, Options& o, QTextStream& err)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const QString value = hasValue ? args[i + 1] : QString();
        bool ok = hasValue;
        if (a == u"--host")
            o.host = value;
        else if (a == u"--port")
            o.port = static_cast<quint16>(value.toUShort(&ok));
        else if (a == u"--machine")
            o.machine = value;
        else if (a == u"--word")
            o.word = value;
        else if (a == u"--clients") {
            o.clients.clear();
            for (const QString& part : value.split(u',')) {
                const int n = part.toInt(&ok);
                if (!ok || n < 1)
                    break;
                o.clients << n;
            }
        } else if (a == u"--calls") {
            o.calls = value.split(u',');
            for (const QString& c : o.calls)
                ok = ok && std::any_of(kKindNames.begin(), kKindNames.end(),
                                       [&](const char* k) { return c == QLatin1String(k); });
        } else if (a == u"--seconds")
            o.seconds = value.toInt(&ok);
        else if (a == u"--idle")
            o.idle = value.toInt(&ok);
        else if (a == u"--items")
            o.items = value.toInt(&ok);
        else if (a == u"--db")
            o.db = value;
        else if (a == u"--threads")
            o.threads = value.toInt(&ok);
        else if (a == u"--io-threads")
            o.ioThreads = value.toInt(&ok);
        else
            ok = false;
        if (!ok) {
            err << "bad option " << a << "\n";
            return false;
        }
        ++i;
    }
    if (!o.host.isEmpty() && o.port == 0) {
        err << "--host needs --port\n";
        return false;
    }
    return o.seconds > 0 && o.idle >= 0 && o.items > 0 && !o.clients.isEmpty();
}

// The in-process server: a demo store (built once into the template file), a copy of it to serve.
struct LocalServer
{
    QTemporaryDir dir;
    std::unique_ptr<appserver::store::Store> database;
    std::unique_ptr<appserver::Dispatcher> dispatcher;
    std::unique_ptr<appserver::ServerThread> server;
};

std::unique_ptr<LocalServer> startLocal(const Options& o, QTextStream& out)
{
    auto local = std::make_unique<LocalServer>();
    const QString templatePath = o.db.isEmpty() ? local->dir.filePath(QStringLiteral("template.db"))
                                                : QFileInfo(o.db).absoluteFilePath();
    if (!QFileInfo::exists(templatePath)) {
        QElapsedTimer t;
        t.start();
        const std::unique_ptr<appserver::store::Store> created = appserver::store::openStore(templatePath);
        appserver::store::Store& store = *created;
        store.migrate();
        appserver::DemoOptions demo;
        demo.items = o.items;
        demo.machineId = o.machine;
        appserver::loadDemoData(store, demo);
        out << "demo store of " << o.items << " items built in "
            << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s: " << templatePath << "\n";
    }
    const QString path = local->dir.filePath(QStringLiteral("served.db"));
    if (!QFile::copy(templatePath, path))
        return nullptr;
    local->database = appserver::store::openStore(path);
    local->database->migrate();
    local->dispatcher = std::make_unique<appserver::Dispatcher>(*local->database);
    appserver::registerAllMethods(*local->dispatcher);
    appserver::ServerOptions so;
    so.port = 0;
    so.threads = o.threads;
    so.ioThreads = o.ioThreads;
    so.maxConnections = 100000;
    so.idleTimeoutMs = 3600 * 1000; // the idle connections of --idle stay for the whole program
    local->server = std::make_unique<appserver::ServerThread>(*local->dispatcher, so);
    if (!local->server->listening())
        return nullptr;
    out << "in-process server on port " << local->server->port() << ", "
        << local->server->server().options().threads << " workers, " << so.ioThreads
        << " I/O thread(s), store copied from " << templatePath << "\n";
    return local;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    Options o;
    if (!parse(app.arguments(), o, err)) {
        err << "usage: bench_dealers [--host HOST --port PORT] [--machine ID] [--word WORD]\n"
               "         [--clients 16,64,256] [--calls search,basket,login] [--seconds 5] [--idle N]\n"
               "         [--items N] [--db FILE] [--threads N] [--io-threads N]\n";
        return 2;
    }
    const int descriptors = appserver::WireServer::raiseDescriptorLimit();
    const int maxClients = *std::max_element(o.clients.begin(), o.clients.end());
    if (descriptors > 0 && 2 * (o.idle + maxClients) + 256 > descriptors)
        err << "warning: the descriptor limit (" << descriptors << ") is low for this many connections\n";

    QElapsedTimer wall;
    std::unique_ptr<LocalServer> local;
    if (o.host.isEmpty()) {
        local = startLocal(o, out);
        if (!local) {
            err << "the in-process server did not start\n";
            return 1;
        }
        o.host = QStringLiteral("127.0.0.1");
        o.port = local->server->port();
        wall.start();
    }
    Endpoint endpoint;
    if (!resolve(o.host, o.port, endpoint)) {
        err << "cannot resolve " << o.host << "\n";
        return 1;
    }

    // The dealer's login record, through the client library, for the calls that carry it.
    TSonucBilgisi login;
    try {
        ServerConnection connection;
        connection.Params.setValue(connparam::HostName, o.host);
        connection.Params.setValue(connparam::Port, QString::number(o.port));
        connection.open();
        CloseOnExit closer(connection);
        // The demo dealer's login (the machine is registered to it; its password is the demo's).
        const std::optional<TSonucBilgisi> answer =
            TServerMethods1Client(connection.dbxConnection())
                .GirisYap(o.machine, appserver::kDemoDealerUser, appserver::kDemoDealerPassword);
        if (!answer || answer->Sirano() == 0) {
            err << "machine " << o.machine << " is not registered to a dealer there\n";
            return 1;
        }
        login = *answer;
    } catch (const VelunError& e) {
        err << "login lookup failed: " << e.message() << "\n";
        return 1;
    }
    Calls calls;
    const auto frame = [](const QString& method, json::Array params) {
        return wire::encodeFrame(json::write(wire::makeRequest(method, std::move(params))));
    };
    calls.frames[0] =
        frame(QStringLiteral("VelunStokAra"), {wire::text(o.word), wire::record(records::toJson(login))});
    calls.frames[1] = frame(QStringLiteral("SepetVerVelun"), {wire::int32(login.CARINO())});
    calls.frames[2] = frame(QStringLiteral("BuyukGetir"), {wire::text(o.machine)});
    for (const QString& name : o.calls)
        for (int k = 0; k < kKinds; ++k)
            if (name == QLatin1String(kKindNames[static_cast<size_t>(k)]))
                calls.mix.push_back(k);
    {
        // Each call once, checked, and the reply sizes for the record.
        const int fd = connectTo(endpoint);
        QByteArray reply;
        out << "calls:";
        for (int k = 0; k < kKinds; ++k) {
            if (fd < 0 || !call(fd, calls.frames[static_cast<size_t>(k)], reply)) {
                err << "\nthe " << kKindNames[static_cast<size_t>(k)] << " call failed: " << reply.left(300)
                    << "\n";
                return 1;
            }
            out << ' ' << kKindNames[static_cast<size_t>(k)] << " (" << reply.size() << " bytes)";
        }
        out << "; search word \"" << o.word << "\", machine " << o.machine << "\n";
        ::close(fd);
    }

    out << o.seconds << " s per run after 1 s of warm-up; calls in turn: " << o.calls.join(u',')
        << "; latency in ms\n";
    out << "clients  connection  idle open    calls/s      p50      p99   failed  no call   "
           "p50/p99 search, basket, login\n";
    out.flush();
    // With --idle, each run twice in a row, without and with the idle connections, so that a change
    // of the machine's load between runs does not pass for their effect.
    IdleConnections idle(endpoint, o.idle);
    const QList<bool> withIdle = o.idle > 0 ? QList<bool>{false, true} : QList<bool>{false};
    for (const int clients : o.clients) {
        for (const bool keep : {true, false}) {
            for (const bool idleOn : withIdle) {
                const int idleOpen = idleOn ? idle.topUp() : 0;
                if (!idleOn)
                    idle.closeAll();
                RunResult r = run(endpoint, calls, clients, keep, std::chrono::seconds(1),
                                  std::chrono::seconds(o.seconds));
                std::vector<double> all;
                QStringList perKind;
                for (auto& samples : r.ms) {
                    all.insert(all.end(), samples.begin(), samples.end());
                    std::sort(samples.begin(), samples.end());
                    perKind << (samples.empty()
                                    ? QStringLiteral("-")
                                    : ms(percentile(samples, 0.5)) + u'/' + ms(percentile(samples, 0.99)));
                }
                std::sort(all.begin(), all.end());
                const double rate = static_cast<double>(all.size()) / o.seconds;
                const int stillOpen = idleOn ? idle.stillOpen() : 0;
                out << QString::number(clients).rightJustified(7) << "  "
                    << QString::fromLatin1(keep ? "kept" : "per call").leftJustified(10)
                    << QString::number(stillOpen).rightJustified(10)
                    << QString::number(rate, 'f', 0).rightJustified(11)
                    << ms(percentile(all, 0.5)).rightJustified(9)
                    << ms(percentile(all, 0.99)).rightJustified(9)
                    << QString::number(r.failed).rightJustified(9)
                    << QString::number(r.starved).rightJustified(9) << "   "
                    << perKind.join(QStringLiteral(", ")) << "\n";
                if (stillOpen < idleOpen)
                    out << "         (" << idleOpen - stillOpen
                        << " idle connections were closed during the run)\n";
                out.flush();
            }
        }
    }
    if (local) {
        const appserver::WireStats s = local->server->server().stats();
        std::uint64_t ioBusyNs = 0;
        for (const std::uint64_t ns : s.ioBusyNs)
            ioBusyNs += ns;
        out << "server: " << s.accepted << " connections, " << s.replies << " replies, " << s.refused
            << " refused, " << s.requestCut << " cut, " << s.idleClosed << " closed idle; I/O threads busy "
            << QString::number(
                   static_cast<double>(ioBusyNs) / 1e6 / static_cast<double>(wall.elapsed()) * 100, 'f', 1)
            << " % of the time\n";
    }
    return 0;
}
