// The wire server's connections against the real server on a loopback port: idle connections hold
// no worker, the limits (idle time-out, request deadline, connection cap) cut only the connection
// they are about, pipelined requests come back in order, and a request whose client has gone is not
// worked on. Replies whose stream is read from a source as they are written are the frames built whole
// in memory would be, come in order, and are cut like any reply the client stops taking. Each case
// starts a server of its own with the limits it is about.

#include "client/connection.h"
#include "client/servermethods1client.h"
#include "protocol/frame.h"
#include "protocol/json.h"
#include "protocol/wire.h"
#include "tests/support/testserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace velun;
using namespace std::chrono_literals;

namespace {

const QString kMachine = QStringLiteral("TEST-MACHINE-0001");

// A client that speaks frames by hand, so that it can stay silent, send half a request, or send
// several requests before reading a reply.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_ok = m_socket.waitForConnected(5000);
    }
    bool connected() const { return m_ok; }
    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(5000);
    }
    void send(const QByteArray& payload) { sendRaw(wire::encodeFrame(payload)); }
    // The next reply payload, or an empty array when the connection closed (or nothing came in time).
    QByteArray receive(int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        const auto waitFor = [&](qint64 bytes) {
            while (m_socket.bytesAvailable() < bytes)
                if (!m_socket.waitForReadyRead(
                        static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
                    m_socket.bytesAvailable() < bytes)
                    return false;
            return true;
        };
        if (!waitFor(wire::kPrefixSize))
            return {};
        char prefix[wire::kPrefixSize];
        m_socket.peek(prefix, wire::kPrefixSize);
        const quint32 length = wire::decodeLength(prefix);
        if (!waitFor(wire::kPrefixSize + length))
            return {};
        m_socket.read(wire::kPrefixSize);
        return m_socket.read(length);
    }
    // True once the server has closed the connection (waits up to the time given for it).
    bool closedByPeer(int timeoutMs = 10000)
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.waitForDisconnected(timeoutMs);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    // Still connected as far as this end can tell, without waiting.
    bool open()
    {
        m_socket.waitForReadyRead(0); // takes in a pending close, if any
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    void close() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    bool m_ok = false;
};

QByteArray request(const QString& method, json::Array params)
{
    return json::write(wire::makeRequest(method, std::move(params)));
}

// The bytes a stream of `size` bytes holds in the tests below.
QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + size) & 0xFF);
    return bytes;
}

// BelgeIndir answers the stream of `sirano` pattern bytes read from a source as the reply is written;
// its out parameter `adi` is set after the result, which still goes last.
void streamPatterns(appserver::Dispatcher& dispatcher)
{
    dispatcher.add(QStringLiteral("BelgeIndir"),
                   [](appserver::CallContext&, const appserver::Args& args, appserver::Reply& reply) {
                       const qint32 size = args.int32(u"sirano");
                       reply.out(QStringLiteral("size"), wire::int64(size));
                       reply.result(appserver::bytesSource(patternBytes(size)));
                       reply.out(QStringLiteral("adi"), wire::text(QStringLiteral("parça-%1.bin").arg(size)));
                   });
}

QByteArray loginLookup(const QString& machine = kMachine)
{
    return request(QStringLiteral("BuyukGetir"), {wire::text(machine)});
}

// What a reply says, in one word: the error class, or the kind of its result.
QString replyWord(const QByteArray& reply)
{
    if (reply.isEmpty())
        return QStringLiteral("(closed)");
    const json::Value v = json::parse(reply);
    if (const json::Value* error = v.find(u"error"))
        return error->find(u"class")->toString();
    const json::Value* values = v.find(u"values");
    if (!values || values->toArray().empty())
        return QStringLiteral("(no values)");
    const json::Value& last = values->toArray().back();
    QString word = last.find(u"kind")->toString();
    if (word == u"record") {
        const json::Value* record = last.find(u"value");
        const bool found = !record->isNull() && record->find(u"fields")->find(u"FVarmi")->toBool();
        word += found ? u":found"_qs : u":not found"_qs;
    }
    return word;
}

// Ends a whole call through the client's own call layer, with its normal deadline; true when answered.
bool clientCall(quint16 port, int which)
{
    ServerConnection c;
    c.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    c.Params.setValue(connparam::Port, QString::number(port));
    try {
        c.open();
        CloseOnExit closer(c);
        TServerMethods1Client proxy(c.dbxConnection());
        const std::optional<TSonucBilgisi> login =
            proxy.GirisYap(kMachine, appserver::kDemoDealerUser, appserver::kDemoDealerPassword);
        if (!login || !login->Varmi())
            return false;
        if (which % 2 == 0)
            return proxy.VelunStokAra(QStringLiteral("FREN"), login).rowCount() > 0;
        (void)proxy.SepetVerVelun(login->CARINO());
        return true;
    } catch (const VelunError&) {
        return false;
    }
}

// A clock the test moves on: the steady clock plus an offset.
struct MovableClock
{
    std::shared_ptr<std::atomic<std::int64_t>> offsetMs = std::make_shared<std::atomic<std::int64_t>>(0);
    appserver::WireClock clock() const
    {
        return [offset = offsetMs] {
            return std::chrono::steady_clock::now() + std::chrono::milliseconds(offset->load());
        };
    }
    void advance(std::chrono::milliseconds by) { offsetMs->fetch_add(by.count()); }
};

test::TestServerOptions serverOptions()
{
    test::TestServerOptions o;
    o.copyOfDemoStore = true;
    return o;
}

} // namespace

class TstWireServer : public QObject
{
    Q_OBJECT

    // The server has been through its loop since everything the test did before: a round trip on a
    // fresh connection (the loop reads it after what came before it).
    static void roundTrip(test::TestServer& server)
    {
        RawClient barrier(server.port());
        QVERIFY(barrier.connected());
        barrier.send(loginLookup());
        QCOMPARE(replyWord(barrier.receive()), u"record:found"_qs);
    }

private slots:
    // Hundreds of silent connections take no worker: on a server of 4 workers, other clients' calls
    // are answered through the client's call layer, with its normal deadline, while all of them stay open.
    void idleConnectionsHoldNoWorker()
    {
        test::TestServer server(serverOptions());
        QCOMPARE(server.wire().options().threads, 4);
        constexpr int idle = 250;
        std::vector<std::unique_ptr<RawClient>> silent;
        for (int i = 0; i < idle; ++i) {
            silent.push_back(std::make_unique<RawClient>(server.port()));
            QVERIFY(silent.back()->connected());
        }
        QTRY_COMPARE(server.wire().stats().open, idle);

        constexpr int clients = 8;
        constexpr int callsEach = 5;
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < clients; ++t)
            threads.emplace_back([&, t] {
                for (int k = 0; k < callsEach; ++k)
                    answered += clientCall(server.port(), t + k) ? 1 : 0;
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(answered.load(), clients * callsEach);

        for (const auto& s : silent)
            QVERIFY(s->open());
        // The last call's connection is closed a moment after its reply.
        QTRY_COMPARE(server.wire().stats().open, idle);
        QCOMPARE(server.wire().stats().idleClosed, std::uint64_t{0});
        // A connection that was silent all along is served as soon as it speaks.
        silent.front()->send(loginLookup());
        QCOMPARE(replyWord(silent.front()->receive()), u"record:found"_qs);
    }

    // A client sending one byte a second is cut once its request is not whole within the request
    // deadline (2 s here, on the real clock), while another client's calls go through meanwhile.
    void slowSenderIsCutOthersAreNot()
    {
        test::TestServerOptions options = serverOptions();
        options.requestTimeoutMs = 2000;
        test::TestServer server(options);
        const QByteArray frame = wire::encodeFrame(loginLookup());

        std::atomic<int> sent{0};
        std::atomic<bool> cut{false};
        QByteArray slowReply;
        std::thread slow([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, server.port());
            if (!s.waitForConnected(5000))
                return;
            for (qsizetype i = 0; i < frame.size(); ++i) {
                s.write(frame.constData() + i, 1);
                s.waitForBytesWritten(1000);
                ++sent;
                // One second between bytes, or less when the server closes the connection first.
                if (s.waitForReadyRead(1000) || s.state() != QAbstractSocket::ConnectedState)
                    break;
            }
            slowReply = s.readAll();
            if (s.state() != QAbstractSocket::UnconnectedState)
                s.waitForDisconnected(10000);
            cut = s.state() == QAbstractSocket::UnconnectedState;
        });

        QTRY_VERIFY(sent.load() >= 1);
        int calls = 0;
        int answered = 0;
        while (!cut.load() && calls < 1000) {
            answered += clientCall(server.port(), calls++) ? 1 : 0;
            QTest::qWait(50);
        }
        slow.join();
        QVERIFY(cut.load());
        QVERIFY2(sent.load() < frame.size(), qPrintable(QString::number(sent.load())));
        QVERIFY(slowReply.isEmpty());
        QVERIFY(calls >= 1);
        QCOMPARE(answered, calls);
        QCOMPARE(server.wire().stats().requestCut, std::uint64_t{1});
        QCOMPARE(server.dispatcher().calls(QStringLiteral("GirisYap")), calls);
    }

    // The limits at their defaults, on a clock the test moves on: a connection is kept until its
    // limit has passed and closed once it has; one whose request is in work is not idle however long.
    void limitsAtTheirDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // what the connection sends, then nothing more
        QTest::addColumn<int>("limitSeconds");
        QTest::addColumn<QString>("counter");
        QTest::newRow("idle connection") << QByteArray() << 60 << u"idleClosed"_qs;
        QTest::newRow("idle after a call") << wire::encodeFrame(loginLookup()) << 60 << u"idleClosed"_qs;
        QTest::newRow("half a length prefix") << QByteArray("\0\0", 2) << 30 << u"requestCut"_qs;
        QTest::newRow("half a request")
            << wire::encodeFrame(loginLookup()).left(20) << 30 << u"requestCut"_qs;
        QTest::newRow("a call, then half a request")
            << wire::encodeFrame(loginLookup()) + wire::encodeFrame(loginLookup()).left(9) << 30
            << u"requestCut"_qs;
    }
    void limitsAtTheirDefaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limitSeconds);
        QFETCH(QString, counter);
        MovableClock time;
        test::TestServerOptions options = serverOptions();
        options.clock = time.clock();
        test::TestServer server(options);
        QCOMPARE(server.wire().options().idleTimeoutMs, 60000);
        QCOMPARE(server.wire().options().requestTimeoutMs, 30000);
        const auto closedBy = [&] {
            const appserver::WireStats s = server.wire().stats();
            return counter == u"idleClosed" ? s.idleClosed : s.requestCut;
        };

        RawClient c(server.port());
        QVERIFY(c.connected());
        const int calls = bytes.startsWith(wire::encodeFrame(loginLookup())) ? 1 : 0;
        if (!bytes.isEmpty())
            c.sendRaw(bytes);
        if (calls)
            QCOMPARE(replyWord(c.receive()), u"record:found"_qs);
        roundTrip(server);

        time.advance(std::chrono::seconds(limitSeconds) - 1s);
        server.wire().recheckDeadlines();
        roundTrip(server);
        QVERIFY(c.open());
        QCOMPARE(closedBy(), std::uint64_t{0});

        time.advance(2s);
        server.wire().recheckDeadlines();
        QVERIFY(c.closedByPeer());
        QCOMPARE(closedBy(), std::uint64_t{1});
        QCOMPARE(server.wire().stats().idleClosed + server.wire().stats().requestCut, std::uint64_t{1});
        roundTrip(server); // the server goes on serving
    }

    void connectionWaitingForItsReplyIsNotIdle()
    {
        MovableClock time;
        test::TestServerOptions options = serverOptions();
        options.clock = time.clock();
        test::TestServer server(options);
        server.wire().holdWork(true);
        RawClient c(server.port());
        QVERIFY(c.connected());
        c.send(loginLookup());
        QTRY_COMPARE(server.wire().stats().waiting, 1);
        time.advance(10min);
        server.wire().recheckDeadlines();
        server.wire().holdWork(false);
        QCOMPARE(replyWord(c.receive()), u"record:found"_qs);
        QCOMPARE(server.wire().stats().idleClosed, std::uint64_t{0});
        QVERIFY(c.open());
    }

    // Over the cap, a new connection is closed at once, without a reply, while the connections
    // already open keep being served; once one of them closes, a new one is served again.
    void connectionCapRefusesTheNext()
    {
        test::TestServerOptions options = serverOptions();
        options.maxConnections = 5;
        test::TestServer server(options);
        std::vector<std::unique_ptr<RawClient>> open;
        for (int i = 0; i < 5; ++i) {
            open.push_back(std::make_unique<RawClient>(server.port()));
            QVERIFY(open.back()->connected());
            open.back()->send(loginLookup());
            QCOMPARE(replyWord(open.back()->receive()), u"record:found"_qs);
        }

        RawClient refused(server.port()); // the operating system completes the handshake
        refused.send(loginLookup());
        QVERIFY(refused.closedByPeer());
        QCOMPARE(refused.receive(1000), QByteArray());
        QCOMPARE(server.wire().stats().refused, std::uint64_t{1});

        for (const auto& c : open) {
            c->send(loginLookup());
            QCOMPARE(replyWord(c->receive()), u"record:found"_qs);
        }
        QVERIFY(!clientCall(server.port(), 0)); // the client's call layer sees the refusal as an error
        QCOMPARE(server.wire().stats().refused, std::uint64_t{2});

        open.front()->close();
        QTRY_COMPARE(server.wire().stats().open, 4);
        RawClient next(server.port());
        next.send(loginLookup());
        QCOMPARE(replyWord(next.receive()), u"record:found"_qs);
        QCOMPARE(server.wire().stats().open, 5);
    }

    // Requests sent one after another without waiting for the replies: read ahead while the first is
    // in work, and answered in the order they came, a slow search first, quick refusals after it.
    void pipelinedRequestsInOrder_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("one round") << 1;
        QTest::newRow("eight rounds") << 8;
    }
    void pipelinedRequestsInOrder()
    {
        QFETCH(int, rounds);
        test::TestServerOptions options = serverOptions();
        options.logins.failures = 1000; // each round looks up an unknown machine: no guessing held back here
        test::TestServer server(options);
        const json::Value login = records::toJson(test::loginRecord(server));
        QByteArray bytes;
        QStringList expected;
        for (int r = 0; r < rounds; ++r) {
            bytes += wire::encodeFrame(
                request(QStringLiteral("VelunStokAra"), {wire::text(u"FREN"_qs), wire::record(login)}));
            bytes += wire::encodeFrame(loginLookup(QStringLiteral("NO-SUCH-MACHINE")));
            bytes += wire::encodeFrame(request(QStringLiteral("SilBeniYok"), {}));
            bytes += wire::encodeFrame(loginLookup());
            bytes += wire::encodeFrame(request(QStringLiteral("BuyukGetir"), {wire::int32(7)}));
            expected << u"table"_qs << u"record:not found"_qs << u"EUnknownMethod"_qs << u"record:found"_qs
                     << u"EParameterError"_qs;
        }
        const std::uint64_t before = server.wire().stats().requests;
        server.wire().holdWork(true);
        RawClient c(server.port());
        QVERIFY(c.connected());
        c.sendRaw(bytes);
        // All read while the first waits for a worker, and only the first handed to the workers.
        QTRY_COMPARE(server.wire().stats().requests - before, std::uint64_t(expected.size()));
        QTRY_COMPARE(server.wire().stats().waiting, 1);
        server.wire().holdWork(false);

        QStringList answers;
        for (qsizetype i = 0; i < expected.size(); ++i)
            answers << replyWord(c.receive());
        QCOMPARE(answers, expected);
        QVERIFY(c.open());
    }

    // A bad length prefix after whole requests: those are answered, in order, then the connection closes.
    void badFrameAfterPipelinedRequests()
    {
        test::TestServer server(serverOptions());
        RawClient c(server.port());
        QVERIFY(c.connected());
        c.sendRaw(wire::encodeFrame(loginLookup()) +
                  wire::encodeFrame(request(QStringLiteral("SilBeniYok"), {})) + QByteArray("\0\0\0\0", 4));
        QCOMPARE(replyWord(c.receive()), u"record:found"_qs);
        QCOMPARE(replyWord(c.receive()), u"EUnknownMethod"_qs);
        QVERIFY(c.closedByPeer());
        QCOMPARE(server.wire().stats().badFrames, std::uint64_t{1});
    }

    // A request waiting for a worker whose client closes the connection is dropped untouched: no
    // handler runs for it, while the request of a client still there is answered.
    void requestOfAGoneClientIsSkipped()
    {
        test::TestServer server(serverOptions());
        const int callsBefore = server.dispatcher().calls(QStringLiteral("BuyukGetir"));
        server.wire().holdWork(true);

        RawClient gone(server.port());
        QVERIFY(gone.connected());
        gone.send(loginLookup());
        QTRY_COMPARE(server.wire().stats().waiting, 1);
        RawClient staying(server.port());
        QVERIFY(staying.connected());
        staying.send(loginLookup());
        QTRY_COMPARE(server.wire().stats().waiting, 2);

        const std::uint64_t closedBefore = server.wire().stats().peerClosed;
        gone.close();
        QTRY_COMPARE(server.wire().stats().peerClosed, closedBefore + 1);
        server.wire().holdWork(false);

        QCOMPARE(replyWord(staying.receive()), u"record:found"_qs);
        QTRY_COMPARE(server.wire().stats().skipped, std::uint64_t{1});
        QCOMPARE(server.dispatcher().calls(QStringLiteral("BuyukGetir")), callsBefore + 1);
    }

    // Stream results read from a source as their replies are written, sent without waiting between
    // other calls: each reply byte for byte the payload the JSON writer makes whole in memory (and the
    // one the dispatcher answers in memory), in order. The sizes meet every padding and the edges of
    // the block the writer reads at a time.
    void streamedRepliesInOrder()
    {
        test::TestServer server(serverOptions());
        streamPatterns(server.dispatcher());
        constexpr qint64 block = appserver::ReplyFrame::kSourceBlock;
        const QList<qint64> sizes = {1,
                                     2,
                                     3,
                                     4,
                                     5,
                                     block - 1,
                                     block,
                                     block + 1,
                                     block + 2,
                                     3 * block,
                                     5 * block + 1,
                                     6 * 1024 * 1024 + 5};
        QByteArray bytes;
        QList<QByteArray> expected;
        for (qint64 size : sizes) {
            const QByteArray call =
                request(QStringLiteral("BelgeIndir"), {wire::int32(static_cast<qint32>(size))});
            bytes += wire::encodeFrame(call) + wire::encodeFrame(loginLookup());
            std::vector<wire::OrdinalValue> values;
            values.push_back({1, wire::int64(size)});
            values.push_back({2, wire::text(QStringLiteral("parça-%1.bin").arg(size))});
            values.push_back({3, wire::stream(patternBytes(size))});
            expected << json::write(wire::makeReply(std::move(values)));
            QVERIFY2(server.dispatcher().handle(call) == expected.last(), qPrintable(QString::number(size)));
        }
        RawClient c(server.port());
        QVERIFY(c.connected());
        c.sendRaw(bytes);
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QByteArray reply = c.receive();
            QVERIFY2(reply == expected[i], qPrintable(QString::number(sizes[i])));
            QCOMPARE(replyWord(c.receive()), u"record:found"_qs);
        }
        QVERIFY(c.open());
        QCOMPARE(server.wire().stats().replyFailed, std::uint64_t{0});
    }

    // A client that stops taking a streamed reply (32 MiB, far more than the sockets hold) is cut
    // once it has taken nothing for the request deadline, on a clock the test moves on; the server
    // goes on serving.
    void streamedReplyNotTakenIsCut()
    {
        MovableClock time;
        test::TestServerOptions options = serverOptions();
        options.clock = time.clock();
        test::TestServer server(options);
        streamPatterns(server.dispatcher());
        QTcpSocket s;
        s.setReadBufferSize(4096); // takes no more than that
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write(wire::encodeFrame(request(QStringLiteral("BelgeIndir"), {wire::int32(32 * 1024 * 1024)})));
        QVERIFY(s.waitForBytesWritten(5000));
        QTRY_COMPARE(server.wire().stats().replies, std::uint64_t{1});
        // The server writes until the sockets are full; each step of the clock past the deadline from
        // its last write cuts the connection once it writes no more.
        for (int step = 0; step < 100 && server.wire().stats().replyCut == 0; ++step) {
            time.advance(31s);
            server.wire().recheckDeadlines();
            QTest::qWait(50);
        }
        QCOMPARE(server.wire().stats().replyCut, std::uint64_t{1});
        QCOMPARE(server.wire().stats().replyFailed, std::uint64_t{0});
        QTRY_COMPARE(server.wire().stats().open, 0);
        roundTrip(server);
    }

    // velun-server serve refuses a limit that is not a whole number in its range, naming the option,
    // before it opens the store.
    void serveRefusesBadLimits_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::newRow("no workers") << u"--threads"_qs << u"0"_qs;
        QTest::newRow("I/O threads not a number") << u"--io-threads"_qs << u"iki"_qs;
        QTest::newRow("no connections") << u"--max-connections"_qs << u"0"_qs;
        QTest::newRow("idle time-out of 0 s") << u"--idle-timeout"_qs << u"0"_qs;
        QTest::newRow("request deadline with a fraction") << u"--request-timeout"_qs << u"1,5"_qs;
        QTest::newRow("request deadline negative") << u"--request-timeout"_qs << u"-3"_qs;
        QTest::newRow("mail poll negative") << u"--mail-poll"_qs << u"-1"_qs;
    }
    void serveRefusesBadLimits()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("store.db"));
        QProcess p;
        p.start(QStringLiteral(VELUN_SERVER_BINARY),
                {QStringLiteral("serve"), QStringLiteral("--db"), db, QStringLiteral("--port"),
                 QStringLiteral("0"), option, value});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(u"Geçersiz " + option + u": " + value));
        QVERIFY(!QFile::exists(db));
    }

    // The limits given to velun-server serve are the ones it keeps, on the real clock: two workers,
    // three connections (a fourth is closed at once, unanswered, while the three are served), and an
    // idle time-out of two seconds.
    void serveAppliesItsLimits()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(VELUN_SERVER_BINARY),
                {QStringLiteral("serve"), QStringLiteral("--db"), dir.filePath(QStringLiteral("store.db")),
                 QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--threads"),
                 QStringLiteral("2"), QStringLiteral("--max-connections"), QStringLiteral("3"),
                 QStringLiteral("--idle-timeout"), QStringLiteral("2")});
        const auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished(10000);
        });
        QString banner;
        const QDeadlineTimer started(30000);
        while (!banner.contains(u'\n') && !started.hasExpired() && p.state() != QProcess::NotRunning)
            if (p.waitForReadyRead(1000))
                banner += QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(banner.contains(u"2 işçi, en çok 3 bağlantı"), qPrintable(banner));
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral(":(\\d+) ")).match(banner);
        QVERIFY(port.hasMatch());
        const quint16 listening = port.captured(1).toUShort();

        // An empty store: the machine is not known, which the reply says.
        std::vector<std::unique_ptr<RawClient>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<RawClient>(listening));
            open.back()->send(loginLookup());
            QCOMPARE(replyWord(open.back()->receive()), u"record:not found"_qs);
        }
        RawClient fourth(listening);
        fourth.send(loginLookup());
        QCOMPARE(fourth.receive(), QByteArray());
        QVERIFY(fourth.closedByPeer());
        open.back()->send(loginLookup());
        QCOMPARE(replyWord(open.back()->receive()), u"record:not found"_qs);

        // Silent from now on: closed after the idle time-out, well before the test's own limit.
        for (const auto& c : open)
            QVERIFY(c->closedByPeer(30000));
    }
};

QTEST_GUILESS_MAIN(TstWireServer)
#include "tst_wireserver.moc"
