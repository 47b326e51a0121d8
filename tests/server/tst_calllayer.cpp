// The client call layer against the real reference server: connecting with retries, the proxy and
// its commands, reply checking, transport faults, the stream rule and the background tasks.

#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/dbxcommand.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "platform/pause.h"
#include "protocol/frame.h"
#include "tests/support/testserver.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <thread>

using namespace velun;
using namespace std::chrono_literals;

namespace {

const QString kMachine = QStringLiteral("TEST-MACHINE-0001");

// Builds an unopened connection to the loopback address. Only host and port are set, so every
// other parameter keeps the ServerConnection defaults checked in connectionParameters. The caller
// opens it, usually through ConnectWithRetry.
std::unique_ptr<ServerConnection> connectionTo(quint16 port)
{
    auto c = std::make_unique<ServerConnection>();
    c->Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    c->Params.setValue(connparam::Port, QString::number(port));
    return c;
}

// Records the pauses instead of sleeping.
struct PauseRecorder
{
    // Guards pauses, because the installed pause function may run on whatever thread pauses, while
    // the test reads the list from its own thread.
    QMutex mutex;
    QList<std::chrono::milliseconds> pauses;
    // Called after the mutex is released, so the hook can do slow work, such as starting a
    // listener, without holding the recorder's lock.
    std::function<void(int)> onPause; // called with the number of pauses so far

    // Replaces the platform pause with a recorder, so retry loops run at once instead of sleeping.
    // The lambda captures this, so the recorder must outlive its installation; cleanupTestCase
    // clears the function before the test object goes away.
    void install()
    {
        platform::setPauseFunction([this](std::chrono::milliseconds d) {
            int n = 0;
            {
                QMutexLocker lock(&mutex);
                pauses.push_back(d);
                // n includes the pause just recorded: the first pause calls onPause(1), the third
                // calls onPause(3).
                n = static_cast<int>(pauses.size());
            }
            if (onPause)
                onPause(n);
        });
    }
    // Run by init before each test. Counts start from zero, and a hook left by one test, which
    // captures that test's locals by reference, cannot fire in the next.
    void clear()
    {
        QMutexLocker lock(&mutex);
        pauses.clear();
        onPause = {};
    }
};

// Collects the texts handed to the connection failure reporter, so tests count user-visible
// messages instead of showing them. Writes are locked because the reporter may be called off the
// test thread.
struct MessageRecorder
{
    QMutex mutex;
    QStringList messages;
    void install()
    {
        // The lambda keeps a pointer to this recorder; cleanupTestCase removes the reporter before
        // the recorder is destroyed.
        setConnectionFailureReporter([this](const QString& m) {
            QMutexLocker lock(&mutex);
            messages.push_back(m);
        });
    }
};

// Answers the requests of one connection with canned reply payloads, one per request.
class CannedServer
{
public:
    // Starts a thread that listens on a loopback port and serves one client, answering each
    // incoming frame with the next canned reply in order. The thread stops when the replies run
    // out, a request read times out, or no client connects within 10 s.
    explicit CannedServer(QList<QByteArray> replies)
    {
        // The promise hands the chosen port from the server thread to the constructor; port.get()
        // below blocks until set_value, so port() is valid as soon as construction returns.
        std::promise<quint16> listening;
        auto port = listening.get_future();
        m_thread = std::thread([this, replies = std::move(replies), listening = std::move(listening)]() mutable {
            QTcpServer server;
            // Port 0 lets the system pick a free port, which serverPort() then reports.
            server.listen(QHostAddress::LocalHost, 0);
            listening.set_value(server.serverPort());
            // With no client after 10 s the thread ends early, so the destructor's join still
            // returns.
            if (!server.waitForNewConnection(10000))
                return;
            // The socket is a child of the local QTcpServer and goes away with it when the lambda
            // returns.
            QTcpSocket* socket = server.nextPendingConnection();
            for (const QByteArray& reply : replies) {
                // Only the arrival of a whole frame is checked, not its content, so whatever
                // method the client calls receives the canned payload.
                if (!readFrame(*socket))
                    return;
                // encodeFrame adds the length prefix the client reads. The payload itself goes out
                // as given, even when it is not JSON, as in the "not JSON" row.
                socket->write(wire::encodeFrame(reply));
                socket->waitForBytesWritten(5000);
            }
            // Keeps the socket until the client closes it or 5 s pass. Closing the client early,
            // as replyChecking does, keeps the join in the destructor short.
            socket->waitForDisconnected(5000);
        });
        m_port = port.get();
    }
    // Joining ties the thread's life to the object: destruction waits until the serving loop has
    // ended, bounded by the timeouts above.
    ~CannedServer() { m_thread.join(); }
    quint16 port() const { return m_port; }

private:
    // Gathers bytes until the prefix and the payload length it announces are both in, or 10 s
    // pass. For an announced length of 40 it returns true once the buffer holds kPrefixSize + 40
    // bytes. Bytes past the frame are dropped with the local buffer.
    static bool readFrame(QTcpSocket& s)
    {
        QByteArray buffer;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            buffer += s.readAll();
            // The length is decoded only after the whole prefix has arrived; the first test
            // guarantees decodeLength never reads past the buffer.
            if (buffer.size() >= wire::kPrefixSize &&
                buffer.size() >= wire::kPrefixSize + static_cast<qsizetype>(wire::decodeLength(buffer.constData())))
                return true;
            // Waits in 100 ms steps, so the 10 s deadline is checked at least that often even when
            // no data comes.
            s.waitForReadyRead(100);
        }
        return false;
    }

    std::thread m_thread;
    quint16 m_port = 0;
};

// What a call ended in, as one comparable word.
template <class F>
QString outcomeOf(F&& call)
{
    // Turns a call's result or exception into one string that rows compare. ServerError and
    // ProtocolError are also caught as VelunError elsewhere in this test, so the specific handlers
    // must stay ahead of the VelunError one. Server errors keep only their class name; any
    // exception outside these types reaches the test framework.
    try {
        return call();
    } catch (const ServerError& e) {
        return QStringLiteral("ServerError:") + e.className();
    } catch (const ConnectionError&) {
        return QStringLiteral("ConnectionError");
    } catch (const ProtocolError&) {
        return QStringLiteral("ProtocolError");
    } catch (const VelunError& e) {
        return QStringLiteral("VelunError:") + e.message();
    }
}

// Resets every fault switch of the shared server; init calls it, so a fault armed by a test that
// failed before the server consumed it cannot hit the next test. A delay of 0 means replies are
// not held back.
void clearFaults(test::FaultPlan& f)
{
    f.delayReplyMs = 0;
    f.dropNextRequest = false;
    f.truncateNextReply = false;
    f.garbageNextReply = false;
    f.oversizeNextReply = false;
    f.errorNextCall = false;
    f.nullNextRecord = false;
    f.shortNextStream = false;
    f.wrongKindNextReply = false;
}

} // namespace

class TstCallLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void connectionParameters();
    void connectWithRetryGivesUpAfterElevenAttempts_data();
    void connectWithRetryGivesUpAfterElevenAttempts();
    void connectWithRetryWithRealPause();
    void connectWithRetryReachesAServerThatComesUp();
    void callOnClosedConnectionFails();

    void buyukGetirOfRegisteredMachine();
    void loginRecordArgumentIsACopy();
    void sameMethodTwicePreparesOnce();
    void unimplementedMethodGivesServerError();
    void everyProxyOperationMatchesTheServer();
    void commandChecksItsInputs();
    void streamResultAndLengthOut();

    void replyChecking_data();
    void replyChecking();
    void errorTextsReachTheCallerOnce_data();
    void errorTextsReachTheCallerOnce();
    void serverErrorClassesSeenByTheClient_data();
    void serverErrorClassesSeenByTheClient();
    void faults_data();
    void faults();

    void streamRule_data();
    void streamRule();

    void twoWorkersOnTwoClones();
    void taskErrorFlagAndUiHandOver();
    void completionSkippedWhenOwnerDestroyed();
    void loadFrameReadsOnWorkerAndFillsDatasetOnOwnerThread();
    void loadFrameFailuresLeaveDatasetAlone();

private:
    // One reference server shared by most tests, created in initTestCase; tests that change the
    // store start their own.
    std::unique_ptr<test::TestServer> m_server;
    PauseRecorder m_pauses;
    MessageRecorder m_messages;
};

void TstCallLayer::initTestCase()
{
    // A table method is registered only when the dispatcher lacks one. Tests later rely on
    // TeslimVer answering with a non-empty table: here 3 columns and 2 rows, the second row
    // carrying a Double cost.
    m_server = std::make_unique<test::TestServer>();
    // Until the reference server offers it, a table method stands in, so the client's side of a table
    // reply is exercised on the real listener either way. The demo store answers the stream methods.
    appserver::Dispatcher& d = m_server->dispatcher();
    if (!d.has(QStringLiteral("TeslimVer")))
        d.add(QStringLiteral("TeslimVer"), [](appserver::CallContext&, const appserver::Args&, appserver::Reply& r) {
            TableData t;
            t.columns = {{QStringLiteral("ID"), FieldType::Int32}, {QStringLiteral("ADI"), FieldType::Text},
                         {QStringLiteral("UCRET"), FieldType::Double}};
            t.rows = {{1, QStringLiteral("Kargo ile"), 0.0}, {2, QStringLiteral("Gel al"), 12.5}};
            r.result(wire::table(t));
        });
    // Both hooks are process-wide and point into this object; they stay installed for every test
    // until cleanupTestCase.
    m_pauses.install();
    m_messages.install();
}

void TstCallLayer::init()
{
    // Runs before each test function and each data row, so pause counts, hooks, messages and armed
    // faults never carry over.
    m_pauses.clear();
    // The lock matches the reporter's, which may still be writing from a worker thread.
    QMutexLocker lock(&m_messages.mutex);
    m_messages.messages.clear();
    clearFaults(m_server->faults());
}

void TstCallLayer::cleanupTestCase()
{
    // Waits for background tasks first, since they may still call the pause or reporter hooks,
    // whose lambdas point into this object. Only then are the hooks removed and the server
    // stopped.
    BackgroundThreadPool().waitForDone();
    platform::setPauseFunction({});
    setConnectionFailureReporter({});
    m_server.reset();
}

void TstCallLayer::connectionParameters()
{
    // A fresh connection carries the defaults below before anything is set.
    ServerConnection bagc;
    QCOMPARE(bagc.Params.value(connparam::DriverName), QStringLiteral("DataSnap"));
    QCOMPARE(bagc.Params.value(connparam::ConnectionName), QStringLiteral("DataSnapCONNECTION"));
    QCOMPARE(bagc.Params.value(connparam::Port), QStringLiteral("9090"));
    QCOMPARE(bagc.Params.value(connparam::CommunicationProtocol), QStringLiteral("tcp/ip"));
    QCOMPARE(bagc.Params.value(connparam::DatasnapContext), QStringLiteral("datasnap/"));
    QCOMPARE(bagc.Params.value(connparam::Filters), QStringLiteral("{}"));
    QCOMPARE(bagc.Params.value(connparam::DSProxyPort), QStringLiteral("8090"));
    QCOMPARE(bagc.Params.value(connparam::LoginPrompt), QStringLiteral("False"));
    // Reading a name that has not been set yields an empty string.
    QCOMPARE(bagc.Params.value(u"hostname"), QString()); // names are case-insensitive
    QCOMPARE(bagc.callTimeout(), 30000ms);

    // Set through a lower-case name and read back through connparam::HostName below, which shows
    // both names reach the same entry.
    bagc.Params.setValue(QStringLiteral("hostname"), QStringLiteral("sunucu.example"));
    bagc.setCallTimeout(1234ms);
    bagc.setConnectTimeout(321ms);
    // The clone copies parameters and both timeouts, but not the open state.
    const auto clone = bagc.clone();
    QVERIFY(clone->Params == bagc.Params);
    QCOMPARE(clone->Params.value(connparam::HostName), QStringLiteral("sunucu.example"));
    QCOMPARE(clone->callTimeout(), 1234ms);
    QCOMPARE(clone->connectTimeout(), 321ms);
    QVERIFY(!clone->connected());
    // Each clone owns its own dbx connection, which lets two workers use clones of one template at
    // once, as twoWorkersOnTwoClones does.
    QVERIFY(clone->dbxConnection() != bagc.dbxConnection());

    // Without a host or with a bad port nothing is tried.
    ServerConnection empty;
    QVERIFY_THROWS_EXCEPTION(ConnectionError, empty.open());
    empty.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    empty.Params.setValue(connparam::Port, QStringLiteral("90x"));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, empty.open());
}

void TstCallLayer::connectWithRetryGivesUpAfterElevenAttempts_data()
{
    // showMessage is passed straight to ConnectWithRetry. With 0 the routine must report nothing,
    // because the caller reports; with 1 it reports exactly one message.
    QTest::addColumn<int>("showMessage");
    QTest::addColumn<int>("messages");
    QTest::newRow("caller reports") << 0 << 0;
    QTest::newRow("routine reports") << 1 << 1;
}

void TstCallLayer::connectWithRetryGivesUpAfterElevenAttempts()
{
    QFETCH(int, showMessage);
    QFETCH(int, messages);
    // A port with no listener makes every attempt fail. The recorder shows 11 pauses of 500 ms
    // each and no real sleep, which is how many times the routine waits before it gives up.
    auto c = connectionTo(test::deadPort());
    QVERIFY(!ConnectWithRetry(*c, showMessage));
    QVERIFY(!c->connected());
    QCOMPARE(m_pauses.pauses, QList<std::chrono::milliseconds>(11, 500ms));
    QCOMPARE(m_messages.messages.size(), messages);
    if (messages)
        QCOMPARE(m_messages.messages.first(), QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
}

void TstCallLayer::connectWithRetryWithRealPause()
{
    // setPauseFunction returns the previous function, so the recorder is kept aside and restored
    // afterwards. With no function installed the platform's own pause runs, and this test takes
    // real time.
    const auto recorder = platform::setPauseFunction({});
    auto c = connectionTo(test::deadPort());
    const bool ok = ConnectWithRetry(*c, 1);
    // Restored before any check, so a failing QVERIFY cannot leave the real pause in place for
    // later tests.
    platform::setPauseFunction(recorder);
    QVERIFY(!ok);
    QCOMPARE(m_messages.messages.size(), 1);
    // Pauses taken by the real function bypass the recorder, so the list must stay empty.
    QVERIFY(m_pauses.pauses.isEmpty());
}

void TstCallLayer::connectWithRetryReachesAServerThatComesUp()
{
    // deadPort chooses the port; it must still be free when the third pause binds it.
    const quint16 port = test::deadPort();
    QTcpServer late;
    // The server starts listening during the third pause: the fourth attempt connects.
    m_pauses.onPause = [&](int n) {
        if (n == 3)
            QVERIFY(late.listen(QHostAddress::LocalHost, port));
    };
    auto c = connectionTo(port);
    // Attempts 1 to 3 fail and each is followed by a pause; the listener comes up in pause 3, so
    // attempt 4 connects. The plain QTcpServer never accepts or reads, yet ConnectWithRetry still
    // reports the connection as open.
    QVERIFY(ConnectWithRetry(*c, 1));
    QVERIFY(c->connected());
    QCOMPARE(m_pauses.pauses.size(), 3);
    QVERIFY(m_messages.messages.isEmpty());

    // An open connection is closed and opened afresh, with no pause.
    m_pauses.clear();
    // Called again on an open connection, the routine succeeds on the first attempt, so no pause
    // is recorded.
    QVERIFY(ConnectWithRetry(*c, 1));
    QVERIFY(m_pauses.pauses.isEmpty());
    c->close();
    QVERIFY(!c->connected());
}

void TstCallLayer::callOnClosedConnectionFails()
{
    auto c = connectionTo(m_server->port());
    // The connection was never opened: a raw call, a proxy call and building a proxy on a null
    // connection each throw ConnectionError.
    QVERIFY_THROWS_EXCEPTION(ConnectionError, c->call(QByteArrayLiteral("{}")));
    TServerMethods1Client proxy(c->dbxConnection());
    QVERIFY_THROWS_EXCEPTION(ConnectionError, proxy.BuyukGetir(kMachine));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, TServerMethods1Client(nullptr));
}

void TstCallLayer::buyukGetirOfRegisteredMachine()
{
    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    QVERIFY(proxy.instanceOwner());
    // BuyukGetir returns an optional record; a registered machine yields a value with Varmi set.
    const std::optional<TSonucBilgisi> bilgi = proxy.BuyukGetir(kMachine);
    QVERIFY(bilgi.has_value());
    QVERIFY(bilgi->Varmi());
    // Before a login the machine learns nothing of its user.
    QCOMPARE(bilgi->CARINO(), 0);
    QVERIFY(bilgi->ADI().isEmpty() && bilgi->SIFRE().isEmpty());

    const std::optional<TSonucBilgisi> login =
        proxy.GirisYap(kMachine, appserver::kDemoDealerUser, appserver::kDemoDealerPassword);
    QVERIFY(login && login->Varmi());
    QVERIFY(login->CARINO() > 0);
    QVERIFY(login->SIFRE().isEmpty());

    // An unregistered machine may come back as no record or as a record with Varmi false; both are
    // accepted.
    const std::optional<TSonucBilgisi> unknown = proxy.BuyukGetir(QStringLiteral("KAYITSIZ-MAKINE"));
    QVERIFY(!unknown || !unknown->Varmi());
}

void TstCallLayer::loginRecordArgumentIsACopy()
{
    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    // loginRecord builds a login record the shared server accepts; its JSON form is kept to
    // compare after the calls.
    const TSonucBilgisi sbilgi = test::loginRecord(*m_server);
    const json::Value before = records::toJson(sbilgi);

    // Whatever the server answers, the caller's record goes out as a copy and stays as it was.
    const QString outcome = outcomeOf([&] {
        proxy.SepetSayisi(sbilgi);
        proxy.VelunStokAra(QStringLiteral("FRE"), sbilgi);
        return QStringLiteral("ok");
    });
    // Server refusals and transport errors are accepted here; only a ProtocolError fails, since it
    // would mean the record did not fit the request or reply.
    QVERIFY2(!outcome.startsWith(QStringLiteral("ProtocolError")), qPrintable(outcome));
    // Equal JSON before and after shows neither call wrote back into the caller's record.
    QVERIFY(records::toJson(sbilgi) == before);

    // A null login record travels as a null value, which the server accepts as a parameter.
    const QString nullOutcome = outcomeOf([&] {
        proxy.SepetSayisi(std::nullopt);
        return QStringLiteral("ok");
    });
    // std::nullopt must arrive as a value the server takes: anything but a parameter error or a
    // protocol error is accepted.
    QVERIFY2(!nullOutcome.contains(QStringLiteral("Error:EParameterError")) && !nullOutcome.startsWith(u"ProtocolError"),
             qPrintable(nullOutcome));
}

void TstCallLayer::sameMethodTwicePreparesOnce()
{
    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    // preparedCommands counts the distinct methods this proxy has prepared; none before the first
    // call.
    QCOMPARE(proxy.preparedCommands(), 0);
    const auto first = proxy.BuyukGetir(kMachine);
    const auto second = proxy.BuyukGetir(kMachine);
    // The second BuyukGetir reused the command prepared by the first.
    QCOMPARE(proxy.preparedCommands(), 1);
    // The first result is a value of its own: the second call did not touch it.
    QVERIFY(first && second);
    QCOMPARE(first->CARINO(), second->CARINO());

    (void)outcomeOf([&] { return QString::number(proxy.AcilisReklamAdet()); });
    QCOMPARE(proxy.preparedCommands(), 2);
}

void TstCallLayer::unimplementedMethodGivesServerError()
{
    // Looks for the first catalogue method the reference server has no handler for; if every
    // method is registered, the test is skipped.
    const MethodSignature* missing = nullptr;
    for (const MethodSignature& m : methodCatalogue())
        if (!m_server->dispatcher().has(m.name)) {
            missing = &m;
            break;
        }
    if (!missing)
        QSKIP("the reference server offers every method");

    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    // The command is built by hand, the way the proxy builds it: command type, prefixed method
    // name, then prepare before any parameter is set.
    DBXCommand command(*c->dbxConnection());
    command.setCommandType(kServerMethodCommandType);
    command.setCommandText(wire::kCommandPrefix + missing->name);
    command.prepare();
    for (size_t i = 0; i < missing->params.size(); ++i) {
        const ParamSignature& p = missing->params[i];
        const int ord = static_cast<int>(i);
        // Out parameters cannot be set; setting one throws ProtocolError, as
        // commandChecksItsInputs shows.
        if (p.out)
            continue;
        // Every input gets a zero or empty value, because execute refuses to send while an input
        // is unset; the request must reach the server to get its answer.
        switch (p.kind) {
        case ParamKind::Text: command.setText(ord, QString()); break;
        case ParamKind::Int32: command.setInt32(ord, 0); break;
        case ParamKind::Int64: command.setInt64(ord, 0); break;
        case ParamKind::Double: command.setDouble(ord, 0); break;
        case ParamKind::Boolean: command.setBoolean(ord, false); break;
        // Any other input kind is sent as a null JSON value, which is how record parameters
        // travel.
        default: command.setRecord(ord, json::Value()); break;
        }
    }
    try {
        command.execute();
        QFAIL("an unimplemented method answered");
    } catch (const ServerError& e) {
        QCOMPARE(e.className(), QStringLiteral("ENotImplemented"));
        QVERIFY(!e.message().isEmpty());
    }
    // The error reply came over a working transport, so the connection stays open.
    QVERIFY(c->connected()); // a server error is not a transport error
}

void TstCallLayer::everyProxyOperationMatchesTheServer()
{
    // Its own server: some of these calls change the store.
    test::TestServer server;
    auto c = connectionTo(server.port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    const TSonucBilgisi b = test::loginRecord(server);
    const qint32 cari = b.CARINO();
    const QString t = QStringLiteral("x");
    // size, name, usd and eur receive out parameters; their values are not checked.
    qint64 size = 0;
    QString name;
    double usd = 0;
    double eur = 0;

    // One entry per proxy method, in catalogue order. A method added to methodCatalogue needs an
    // entry at the same position, or the final comparison fails.
    const std::vector<std::pair<QString, std::function<void()>>> calls = {
        {QStringLiteral("BuyukGetir"), [&] { proxy.BuyukGetir(kMachine); }},
        {QStringLiteral("GirisYap"), [&] { proxy.GirisYap(kMachine, appserver::kDemoDealerUser, t); }},
        {QStringLiteral("MailGonserCari"),
         [&] { proxy.MailGonserCari(kMachine, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t); }},
        {QStringLiteral("MobilCariBilgisiGetir"), [&] { proxy.MobilCariBilgisiGetir(cari, kMachine); }},
        {QStringLiteral("VelunStokAra"), [&] { proxy.VelunStokAra(QStringLiteral("FRE"), b); }},
        {QStringLiteral("ResimVer5"), [&] { proxy.ResimVer5(1, size); }},
        {QStringLiteral("SepetEkle"), [&] { proxy.SepetEkle(b, cari, 1, t, t, 1, 20, 10, 0, 0, 0); }},
        {QStringLiteral("SepetVerVelun"), [&] { proxy.SepetVerVelun(cari); }},
        {QStringLiteral("SepetGuncelle"), [&] { proxy.SepetGuncelle(b, cari, 1, t, t, 2, 20, 10, 0, 0, 1); }},
        {QStringLiteral("SepetSatirSil"), [&] { proxy.SepetSatirSil(b, 1, t); }},
        {QStringLiteral("SepetHepsiniSil"), [&] { proxy.SepetHepsiniSil(b); }},
        {QStringLiteral("SepetSecimGuncelle"), [&] { proxy.SepetSecimGuncelle(1, 1); }},
        {QStringLiteral("TeslimVer"), [&] { proxy.TeslimVer(); }},
        {QStringLiteral("KargoVer"), [&] { proxy.KargoVer(); }},
        {QStringLiteral("KargolarVer"), [&] { proxy.KargolarVer(1); }},
        {QStringLiteral("SiparisKaydet"), [&] { proxy.SiparisKaydet(b, cari, 1, 1, t, 0, 1); }},
        {QStringLiteral("YenilerVer"), [&] { proxy.YenilerVer(cari); }},
        {QStringLiteral("KampanyaliVer"), [&] { proxy.KampanyaliVer(cari, 0); }},
        {QStringLiteral("OncekiSiparisler2"), [&] { proxy.OncekiSiparisler2(cari); }},
        {QStringLiteral("SiparisAyrintisi"), [&] { proxy.SiparisAyrintisi(cari, 1); }},
        {QStringLiteral("SiparisAytintisiDip"), [&] { proxy.SiparisAytintisiDip(cari, 1); }},
        {QStringLiteral("TumSiparislerVer"), [&] { proxy.TumSiparislerVer(cari, 1); }},
        {QStringLiteral("CariEkstreVer"), [&] { proxy.CariEkstreVer(cari); }},
        {QStringLiteral("FaturaGetir"), [&] { proxy.FaturaGetir(cari, 1); }},
        {QStringLiteral("FaturaAltGetir"), [&] { proxy.FaturaAltGetir(1); }},
        {QStringLiteral("Tahsilat"), [&] { proxy.Tahsilat(1); }},
        {QStringLiteral("SanalposSiranoVer"), [&] { proxy.SanalposSiranoVer(1); }},
        {QStringLiteral("SAnalPosPdfVer"), [&] { proxy.SAnalPosPdfVer(1, size); }},
        {QStringLiteral("BakiyelerVer"), [&] { proxy.BakiyelerVer(cari); }},
        {QStringLiteral("BakiyeDuzenle"), [&] { proxy.BakiyeDuzenle(b, 1, 1, 1, 1, 1, t); }},
        {QStringLiteral("BakiyeDegistir"), [&] { proxy.BakiyeDegistir(b, 1, 1, 1, 1, 1, t); }},
        {QStringLiteral("BakiyeFiyatDegistir"),
         [&] { proxy.BakiyeFiyatDegistir(b, 1, 1, 1, 1, 1, t, 10, 0); }},
        {QStringLiteral("CariAra"), [&] { proxy.CariAra(b, t); }},
        {QStringLiteral("CariSepetVer"), [&] { proxy.CariSepetVer(b, 0); }},
        {QStringLiteral("SepetSayisi"), [&] { proxy.SepetSayisi(b); }},
        {QStringLiteral("TusSonuclariVer"), [&] { proxy.TusSonuclariVer(b); }},
        {QStringLiteral("RaporGetir"), [&] { proxy.RaporGetir(1, 1, 1, cari, t, 46000, 46001, size); }},
        {QStringLiteral("CariVadeGunGecmismiBul"), [&] { proxy.CariVadeGunGecmismiBul(cari); }},
        {QStringLiteral("DosyaListesi"), [&] { proxy.DosyaListesi(); }},
        {QStringLiteral("BelgeIndir"), [&] { proxy.BelgeIndir(1, size, name); }},
        {QStringLiteral("MailGonserCariNormal"),
         [&] { proxy.MailGonserCariNormal(kMachine, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t); }},
        {QStringLiteral("KayanYaziGetir"), [&] { proxy.KayanYaziGetir(); }},
        {QStringLiteral("KurlariAl"), [&] { proxy.KurlariAl(usd, eur); }},
        {QStringLiteral("BalonGetir"), [&] { proxy.BalonGetir(b); }},
        {QStringLiteral("AcilisEkranlarVer"), [&] { proxy.AcilisEkranlarVer(); }},
        {QStringLiteral("AcilisReklamAdet"), [&] { proxy.AcilisReklamAdet(); }},
        {QStringLiteral("AcilisREklamVer"), [&] { proxy.AcilisREklamVer(1); }},
        {QStringLiteral("BannerResimVer"), [&] { proxy.BannerResimVer(size); }},
    };

    QStringList covered;
    // Each call runs on the same open connection; an error in one does not stop the rest.
    for (const auto& [method, call] : calls) {
        covered << method;
        const QString outcome = outcomeOf([&] {
            call();
            return QStringLiteral("ok");
        });
        // Business refusals are fine; a request or reply that does not fit the method is not.
        const bool fits = outcome == u"ok" || outcome == u"ServerError:EVelunError" ||
                          outcome == u"ServerError:ENotImplemented" || outcome == u"ServerError:EDatabaseError";
        QVERIFY2(fits, qPrintable(method + QStringLiteral(": ") + outcome));
    }
    QStringList catalogue;
    for (const MethodSignature& m : methodCatalogue())
        catalogue << m.name;
    // QCOMPARE on lists checks order too, so every catalogue method is covered once and in
    // sequence.
    QCOMPARE(covered, catalogue);
}

void TstCallLayer::commandChecksItsInputs()
{
    // Never opened: preparing, setting parameters and building the payload are all checked
    // locally, before anything is sent.
    auto c = connectionTo(m_server->port());
    DBXCommand command(*c->dbxConnection());
    command.setCommandType(kServerMethodCommandType);
    command.setCommandText(QStringLiteral("TServerMethods1.Yok"));
    // An unknown method name is refused at prepare.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.prepare());
    command.setCommandType(QStringLiteral("Dbx.SQL"));
    command.setCommandText(QStringLiteral("TServerMethods1.ResimVer5"));
    // A known method with the wrong command type is refused as well.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.prepare());
    command.setCommandType(kServerMethodCommandType);
    command.prepare();
    // After prepare the command knows the signature of ResimVer5: ordinal 0 an int32 input, 1 an
    // int64 out parameter, 2 the result.
    QCOMPARE(command.signature().name, QStringLiteral("ResimVer5"));

    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.setText(0, QStringLiteral("1"))); // int32 there
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.setInt64(1, 5));                  // an out parameter
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.setInt32(2, 5));                  // the result
    // Execution is refused while input 0 is still unset, before anything goes on the wire.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.execute());                       // input 0 not set
    command.setInt32(0, 7);
    // Only inputs appear in the payload, each with its kind and value; the out parameter and the
    // result are left out.
    QCOMPARE(command.requestPayload(),
             QByteArrayLiteral(R"({"command":"TServerMethods1.ResimVer5","params":[{"kind":"int32","value":7}]})"));
    // Out parameters can only be read after a reply has filled them.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, command.getInt64(1)); // nothing received yet

    // Login records go out in their JSON form, or as a null value.
    DBXCommand search(*c->dbxConnection());
    search.setCommandType(kServerMethodCommandType);
    search.setCommandText(QStringLiteral("TServerMethods1.VelunStokAra"));
    search.prepare();
    search.setText(0, QStringLiteral("FRE"));
    // A null record is written as JSON null, the form the server accepts, as
    // loginRecordArgumentIsACopy checks.
    search.setRecord(1, json::Value());
    QVERIFY(search.requestPayload().endsWith(R"({"kind":"record","value":null}]})"));
    TSonucBilgisi login;
    login.setCARINO(1001);
    // A real record goes out with its type, id and fields; unset fields keep their defaults, such
    // as the empty FBILGISAYARID.
    search.setRecord(1, records::toJson(login));
    QVERIFY(search.requestPayload().contains(R"({"kind":"record","value":{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"")"));
    QVERIFY(search.requestPayload().contains(R"("FCARINO":1001,)"));
    // A record of another type is refused for a TSonucBilgisi parameter before sending.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, search.setRecord(1, records::toJson(TTusSonuclari())));
}

void TstCallLayer::streamResultAndLengthOut()
{
    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    // -1 shows the out parameter was written: the call sets size to the announced stream length.
    qint64 size = -1;
    ByteStream stream = proxy.BannerResimVer(size);
    QVERIFY(size > 0);
    QCOMPARE(stream.size(), size);
    // ReadStreamResult returns bytes only when the stream holds exactly the announced number,
    // following the rule in streamRule.
    const std::optional<QByteArray> bytes = ReadStreamResult(stream, size);
    QVERIFY(bytes.has_value());
    QCOMPARE(bytes->size(), size);
    // "GIF8" is the start of the GIF signature, so the banner arrived as image data.
    QVERIFY(bytes->startsWith("GIF8"));
}

void TstCallLayer::replyChecking_data()
{
    // Each row gives the method to call, one canned reply, and the outcome string replyChecking
    // builds from the call's result or error.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("outcome");

    // The outcome reports the announced length and the stream's own size apart: 5368709120 needs
    // more than 32 bits, and the proxy does not compare it with the 4 stream bytes.
    QTest::newRow("stream and length") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"int64","value":5368709120},{"ordinal":2,"kind":"stream","value":"/9j/4A=="}]})")
        << QStringLiteral("ok 5368709120 4");
    // For ResimVer5 the reply must carry ordinal 1 (the length) and ordinal 2 (the stream);
    // dropping either, giving one the wrong kind, repeating an ordinal, adding an input ordinal or
    // sending invalid base64 is a ProtocolError.
    QTest::newRow("out parameter missing") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":2,"kind":"stream","value":""}]})") << QStringLiteral("ProtocolError");
    QTest::newRow("result missing") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"int64","value":0}]})") << QStringLiteral("ProtocolError");
    QTest::newRow("out of the wrong kind") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"int32","value":4},{"ordinal":2,"kind":"stream","value":"/9j/4A=="}]})")
        << QStringLiteral("ProtocolError");
    QTest::newRow("ordinal twice") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"int64","value":4},{"ordinal":1,"kind":"int64","value":4},{"ordinal":2,"kind":"stream","value":""}]})")
        << QStringLiteral("ProtocolError");
    QTest::newRow("unexpected ordinal") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":0,"kind":"int32","value":4},{"ordinal":1,"kind":"int64","value":0},{"ordinal":2,"kind":"stream","value":""}]})")
        << QStringLiteral("ProtocolError");
    QTest::newRow("bad base64") << QStringLiteral("ResimVer5")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"int64","value":4},{"ordinal":2,"kind":"stream","value":"@@@"}]})")
        << QStringLiteral("ProtocolError");
    // 4294967296 is 2^32, outside the int32 range, so it is refused rather than wrapped.
    QTest::newRow("int32 out of range") << QStringLiteral("AcilisReklamAdet")
        << QByteArrayLiteral(R"({"values":[{"ordinal":0,"kind":"int32","value":4294967296}]})") << QStringLiteral("ProtocolError");
    // A reply without a values array, or one that is not JSON at all, is refused.
    QTest::newRow("no values") << QStringLiteral("AcilisReklamAdet") << QByteArrayLiteral(R"({"result":1})")
                               << QStringLiteral("ProtocolError");
    QTest::newRow("not JSON") << QStringLiteral("AcilisReklamAdet") << QByteArrayLiteral("<html>") << QStringLiteral("ProtocolError");
    // An error object becomes a ServerError carrying the server's class name.
    QTest::newRow("error reply") << QStringLiteral("AcilisReklamAdet")
        << QByteArrayLiteral(R"({"error":{"class":"EVelunError","message":"Miktar 1 ile 10000 arasında olmalı"}})")
        << QStringLiteral("ServerError:EVelunError");
    // SepetSecimGuncelle has no result, so any returned value is refused and only an empty values
    // array is accepted.
    QTest::newRow("nothing result with a value") << QStringLiteral("SepetSecimGuncelle")
        << QByteArrayLiteral(R"({"values":[{"ordinal":2,"kind":"int32","value":1}]})") << QStringLiteral("ProtocolError");
    QTest::newRow("nothing result") << QStringLiteral("SepetSecimGuncelle") << QByteArrayLiteral(R"({"values":[]})")
                                    << QStringLiteral("ok");
    // A null record reaches the caller as an empty optional, not as an error.
    QTest::newRow("null record") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":null}]})") << QStringLiteral("ok null");
    // Fields missing from the record keep the record's defaults; the expected 1 is the default of
    // MusteriTipi.
    QTest::newRow("record missing fields keep defaults") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":true,"FCARINO":1001}}}]})")
        << QStringLiteral("ok 1001 true 1");
    // An unknown record type, a record of another type and a field of the wrong JSON kind are all
    // refused.
    QTest::newRow("unknown record type") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TBilinmeyen","id":1,"fields":{}}}]})")
        << QStringLiteral("ProtocolError");
    QTest::newRow("record of another type") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}}]})")
        << QStringLiteral("ProtocolError");
    QTest::newRow("record field of the wrong kind") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"bin"}}}]})")
        << QStringLiteral("ProtocolError");
    // Each row must have a cell for every column; one cell for two columns is refused.
    QTest::newRow("table with a short row") << QStringLiteral("TeslimVer")
        << QByteArrayLiteral(R"({"values":[{"ordinal":0,"kind":"table","columns":[{"name":"ID","type":"int32"},{"name":"ADI","type":"text"}],"rows":[[1]]}]})")
        << QStringLiteral("ProtocolError");
    // A value of kind datapacket is refused where the signature calls for a table.
    QTest::newRow("data packet where a table is due") << QStringLiteral("TeslimVer")
        << QByteArrayLiteral(R"({"values":[{"ordinal":0,"kind":"datapacket","columns":[],"rows":[]}]})")
        << QStringLiteral("ProtocolError");
    // A null cell is accepted; two rows of two columns give "2x2".
    QTest::newRow("table") << QStringLiteral("TeslimVer")
        << QByteArrayLiteral(R"({"values":[{"ordinal":0,"kind":"table","columns":[{"name":"ID","type":"int32"},{"name":"ADI","type":"text"}],"rows":[[1,"Kargo"],[2,null]]}]})")
        << QStringLiteral("ok 2x2");
}

void TstCallLayer::replyChecking()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, reply);
    QFETCH(QString, outcome);

    // The canned server answers a single request. canned is declared before c, so the connection
    // is destroyed first and the server's thread is joined last.
    CannedServer canned({reply});
    auto c = connectionTo(canned.port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    const QString actual = outcomeOf([&]() -> QString {
        // Each branch calls one method and turns its result into the row's outcome string; any
        // method not named falls through to TeslimVer.
        if (method == u"ResimVer5") {
            qint64 boy = -1;
            ByteStream s = proxy.ResimVer5(3, boy);
            return QStringLiteral("ok %1 %2").arg(boy).arg(s.size());
        }
        if (method == u"AcilisReklamAdet")
            return QStringLiteral("ok %1").arg(proxy.AcilisReklamAdet());
        if (method == u"SepetSecimGuncelle") {
            proxy.SepetSecimGuncelle(1, 1);
            return QStringLiteral("ok");
        }
        if (method == u"BuyukGetir") {
            const auto r = proxy.BuyukGetir(kMachine);
            if (!r)
                return QStringLiteral("ok null");
            // FMusteriTipi was absent: it keeps the record's default.
            return QStringLiteral("ok %1 %2 %3").arg(r->CARINO()).arg(r->Varmi() ? u"true" : u"false").arg(r->MusteriTipi());
        }
        // Table replies come back as a TableReader; only their shape is compared.
        TableReader t = proxy.TeslimVer();
        return QStringLiteral("ok %1x%2").arg(t.rowCount()).arg(t.columnCount());
    });
    QCOMPARE(actual, outcome);
    // Closing ends the canned server's wait for disconnection, so its destructor's join returns at
    // once instead of after 5 s.
    c->close();
}

// The text a caller is shown for a reply the client cannot use, or for the server's own refusal, is
// the text as written, in UTF-8 once from the wire to the QString ("tamsayı", not "tamsayÄ±").
void TstCallLayer::errorTextsReachTheCallerOnce_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");

    // Wraps a fragment of field JSON into a BuyukGetir reply holding one login record at ordinal
    // 1, so each row changes only the field under test.
    const auto loginReply = [](const QByteArray& fields) -> QByteArray {
        return R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{)"
               + fields + "}}}]}";
    };
    QTest::newRow("integer field as text") << QStringLiteral("BuyukGetir") << loginReply(R"("FCARINO":"bin")")
                                           << u"EProtocolError: Kayıt alanı FCARINO için tamsayı bekleniyor"_qs;
    QTest::newRow("text field as number") << QStringLiteral("BuyukGetir") << loginReply(R"("FCariAdi":5)")
                                          << u"EProtocolError: Kayıt alanı FCariAdi için metin bekleniyor"_qs;
    QTest::newRow("Boolean field as number") << QStringLiteral("BuyukGetir") << loginReply(R"("FVarmi":1)")
                                             << u"EProtocolError: Kayıt alanı FVarmi için true/false bekleniyor"_qs;
    QTest::newRow("floating-point field as text") << QStringLiteral("MobilCariBilgisiGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":2,"kind":"record","value":{"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FTLBORC":"yüz"}}}]})")
        << u"EProtocolError: Kayıt alanı FTLBORC için sayı bekleniyor"_qs;
    // The type name contains a non-ASCII letter, which must come through intact in the error text.
    QTest::newRow("unknown record type named in Turkish") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"values":[{"ordinal":1,"kind":"record","value":{"type":"baglantiu.TKayıtYok","id":1,"fields":{}}}]})")
        << u"EProtocolError: Bilinmeyen kayıt türü: baglantiu.TKayıtYok"_qs;
    // The server's own message must reach the caller unchanged, with every Turkish letter decoded
    // once.
    QTest::newRow("server's refusal") << QStringLiteral("BuyukGetir")
        << QByteArrayLiteral(R"({"error":{"class":"EVelunError","message":"Miktar 1 ile 10000 arasında olmalı; ağırlık, şişe, çığ, ÖÜĞİŞÇ"}})")
        << u"EVelunError: Miktar 1 ile 10000 arasında olmalı; ağırlık, şişe, çığ, ÖÜĞİŞÇ"_qs;
}

void TstCallLayer::errorTextsReachTheCallerOnce()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, reply);

    // One canned reply; only the error raised while reading it is checked.
    CannedServer canned({reply});
    auto c = connectionTo(canned.port());
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());
    QString error;
    // The call must throw; if it returns, error stays empty and QTEST below reports the mismatch.
    try {
        if (method == u"MobilCariBilgisiGetir")
            proxy.MobilCariBilgisiGetir(1, kMachine);
        else
            proxy.BuyukGetir(kMachine);
    } catch (const VelunError& e) {
        // ProtocolError and ServerError are both caught here as VelunError; className tells them
        // apart in the compared text.
        error = e.className() + u": " + e.message();
        // what() carries the same text for handlers that only know std::exception.
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    // QTEST compares error with the row's "error" column.
    QTEST(error, "error");
    c->close();
}

// The real server's error classes as the client receives them: a value of an unknown kind is not a
// valid request (EProtocolError); a known kind in the wrong place, or a record that does not fit,
// is a parameter error (EParameterError). The texts arrive as the server wrote them.
void TstCallLayer::serverErrorClassesSeenByTheClient_data()
{
    // Raw request payloads bypass DBXCommand's local checks, so the server's own parameter
    // checking is what answers.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown kind")
        << QByteArrayLiteral(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"metin","value":"x"}]})")
        << u"EProtocolError: BuyukGetir: 0. parametrenin türü eksik ya da bilinmiyor"_qs;
    QTest::newRow("value missing")
        << QByteArrayLiteral(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"text"}]})")
        << u"EProtocolError: BuyukGetir: 0. parametrenin değeri eksik"_qs;
    // The parameter's kind is known but not what the method expects, so the class is
    // EParameterError and the text names the parameter's name and expected type.
    QTest::newRow("known kind in the wrong place")
        << QByteArrayLiteral(R"({"command":"TServerMethods1.BuyukGetir","params":[{"kind":"int32","value":5}]})")
        << u"EParameterError: BuyukGetir: 0. parametre (idsi, text): Beklenen tür text, gelen int32"_qs;
    // The login record's type is right, but one field has the wrong JSON type, which is also a
    // parameter error.
    QTest::newRow("login record field of the wrong JSON type")
        << QByteArrayLiteral(R"({"command":"TServerMethods1.SepetSayisi","params":[{"kind":"record","value":)"
                             R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"bin"}}}]})")
        << u"EParameterError: SepetSayisi: 0. parametre (bil, record baglantiu.TSonucBilgisi): "
           u"Kayıt alanı FCARINO için tamsayı bekleniyor"_qs;
}

void TstCallLayer::serverErrorClassesSeenByTheClient()
{
    QFETCH(QByteArray, request);
    auto c = connectionTo(m_server->port());
    QVERIFY(ConnectWithRetry(*c, 1));
    QString error;
    try {
        // parseReply turns an error reply into a ServerError; if none is thrown, error stays empty
        // and QTEST reports the mismatch.
        wire::parseReply(json::parse(c->dbxConnection()->call(request)));
    } catch (const ServerError& e) {
        error = e.className() + u": " + e.message();
    }
    QTEST(error, "error");
    QVERIFY(c->connected()); // an error reply is not a transport error
    c->close();
}

void TstCallLayer::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("outcome");
    // closed is the expected connection state after the faulted call: true where the client
    // dropped the connection.
    QTest::addColumn<bool>("closed"); // the client dropped the connection

    QTest::newRow("dropNextRequest") << QStringLiteral("dropNextRequest") << QStringLiteral("ConnectionError") << true;
    QTest::newRow("truncateNextReply") << QStringLiteral("truncateNextReply") << QStringLiteral("ConnectionError") << true;
    QTest::newRow("garbageNextReply") << QStringLiteral("garbageNextReply") << QStringLiteral("ProtocolError") << false;
    QTest::newRow("oversizeNextReply") << QStringLiteral("oversizeNextReply") << QStringLiteral("ProtocolError") << true;
    // The server holds its reply for longer than the call timeout faults sets, so the call ends in
    // ConnectionError and the connection is dropped.
    QTest::newRow("delayReplyMs") << QStringLiteral("delayReplyMs") << QStringLiteral("ConnectionError") << true;
    QTest::newRow("errorNextCall") << QStringLiteral("errorNextCall") << QStringLiteral("ServerError:EVelunError") << false;
    // A null record is a normal outcome: the call succeeds with no record.
    QTest::newRow("nullNextRecord") << QStringLiteral("nullNextRecord") << QStringLiteral("no record") << false;
    QTest::newRow("wrongKindNextReply") << QStringLiteral("wrongKindNextReply") << QStringLiteral("ProtocolError") << false;
    // The stream arrives shorter than announced, so ReadStreamResult refuses it while the call
    // itself succeeds.
    QTest::newRow("shortNextStream") << QStringLiteral("shortNextStream") << QStringLiteral("no content") << false;
    // A table result is written from the store's rows as text, not as a tree: the faults still reach it.
    QTest::newRow("wrongKindNextReply, table")
        << QStringLiteral("wrongKindNextReply/table") << QStringLiteral("ProtocolError") << false;
    QTest::newRow("truncateNextReply, table")
        << QStringLiteral("truncateNextReply/table") << QStringLiteral("ConnectionError") << true;
    QTest::newRow("garbageNextReply, table")
        << QStringLiteral("garbageNextReply/table") << QStringLiteral("ProtocolError") << false;
    // Baseline with no fault: "/table" leaves an empty fault name, nothing is armed, and the table
    // call must return rows.
    QTest::newRow("no fault, table") << QStringLiteral("/table") << QStringLiteral("table") << false;
}

void TstCallLayer::faults()
{
    QFETCH(QString, fault);
    QFETCH(QString, outcome);
    QFETCH(bool, closed);

    // Only shortNextStream exercises the stream path; it is read before the "/table" suffix is
    // removed.
    const bool streamFault = fault == u"shortNextStream";
    const bool tableCall = fault.endsWith(u"/table");
    if (tableCall)
        fault.chop(6);

    test::FaultPlan& plan = m_server->faults();
    auto c = connectionTo(m_server->port());
    if (fault == u"delayReplyMs")
        c->setCallTimeout(300ms);
    QVERIFY(ConnectWithRetry(*c, 1));
    TServerMethods1Client proxy(c->dbxConnection());

    // Each switch is set only once the connection is open and the proxy built, so only the call
    // below can meet the fault.
    if (fault == u"dropNextRequest") plan.dropNextRequest = true;
    else if (fault == u"truncateNextReply") plan.truncateNextReply = true;
    else if (fault == u"garbageNextReply") plan.garbageNextReply = true;
    else if (fault == u"oversizeNextReply") plan.oversizeNextReply = true;
    else if (fault == u"delayReplyMs") plan.delayReplyMs = 3000;
    else if (fault == u"errorNextCall") plan.errorNextCall = true;
    else if (fault == u"nullNextRecord") plan.nullNextRecord = true;
    else if (fault == u"wrongKindNextReply") plan.wrongKindNextReply = true;
    else if (fault == u"shortNextStream") plan.shortNextStream = true;

    const QString actual = outcomeOf([&]() -> QString {
        if (streamFault) {
            qint64 size = 0;
            ByteStream stream = proxy.BannerResimVer(size);
            return ReadStreamResult(stream, size) ? QStringLiteral("content") : QStringLiteral("no content");
        }
        if (tableCall) {
            // The demo dealer's customer number is used so the stored orders give a non-empty
            // table when no fault is armed.
            TableReader orders = proxy.OncekiSiparisler2(appserver::kDemoDealerCustomer);
            return orders.rowCount() > 0 ? QStringLiteral("table") : QStringLiteral("no rows");
        }
        const auto r = proxy.BuyukGetir(kMachine);
        return r ? QStringLiteral("record") : QStringLiteral("no record");
    });
    // The delay is cleared before any check, so a failing comparison cannot leave later calls on
    // the shared server delayed.
    plan.delayReplyMs = 0;
    QCOMPARE(actual, outcome);
    QCOMPARE(!c->connected(), closed);

    // The server keeps serving, and the same connection object connects again.
    QVERIFY(ConnectWithRetry(*c, 1));
    // Back to the 30 s default, so the check call below cannot time out under the short timeout
    // set for the delay row.
    c->setCallTimeout(30s);
    TServerMethods1Client again(c->dbxConnection());
    const auto r = again.BuyukGetir(kMachine);
    QVERIFY(r && r->Varmi());
}

void TstCallLayer::streamRule_data()
{
    // bytes is the stream's content, announced the length the server reported, used whether
    // ReadStreamResult must return the bytes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("used");

    const QByteArray block(1024, 'a');
    // A length of 0 is never usable, not even with an empty stream; only a positive length equal
    // to the stream's size is.
    QTest::newRow("length 0 with bytes") << QByteArray("abc") << qint64(0) << false;
    QTest::newRow("length 0, empty") << QByteArray() << qint64(0) << false;
    QTest::newRow("exact, short") << QByteArray("abc") << qint64(3) << true;
    // Lengths of 1024, 1025 and 5000 bytes cover a length exactly on a 1024-byte boundary, one
    // past it, and several blocks.
    QTest::newRow("exact, one block") << block << qint64(1024) << true;
    QTest::newRow("exact, block and one") << QByteArray(block + 'b') << qint64(1025) << true;
    QTest::newRow("exact, several blocks") << QByteArray(5000, 'c') << qint64(5000) << true;
    QTest::newRow("stream shorter") << QByteArray(1023, 'd') << qint64(1024) << false;
    QTest::newRow("stream empty") << QByteArray() << qint64(10) << false;
    QTest::newRow("stream longer") << QByteArray(block + block) << qint64(1500) << false;
    QTest::newRow("negative length") << QByteArray("abc") << qint64(-1) << false;
}

void TstCallLayer::streamRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, announced);
    QFETCH(bool, used);

    // A 16-byte read moves the stream's position, so the exact rows only pass if ReadStreamResult
    // reads from the start again.
    ByteStream stream(bytes);
    char sink[16];
    stream.read(sink, sizeof sink); // the rule rewinds first
    const std::optional<QByteArray> result = ReadStreamResult(stream, announced);
    QCOMPARE(result.has_value(), used);
    if (used)
        QCOMPARE(*result, bytes);
}

void TstCallLayer::twoWorkersOnTwoClones()
{
    // The template is never opened; each task works on a clone made from it.
    ServerConnection bagc;
    bagc.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    bagc.Params.setValue(connparam::Port, QString::number(m_server->port()));
    QObject owner;
    // Counts workers that are inside an open connection; both must reach 2 before either calls.
    std::atomic<int> connected{0};
    QList<QThread*> completionThreads;
    QList<bool> varmi;

    for (int i = 0; i < 2; ++i) {
        // Cloned on the test thread and captured by value, so the shared_ptr keeps each clone
        // alive for as long as its worker needs it.
        std::shared_ptr<ServerConnection> clone = bagc.clone(); // made on the user-interface thread
        RunTask(
            &owner,
            [clone, &connected](TaskState& state) {
                // RunOnClone returns false on failure and writes the reason into errorText, which
                // feeds the task's error flag.
                state.error = !RunOnClone(*clone, [&](TServerMethods1Client& proxy) {
                    // Both workers hold an open connection at the same time before they call.
                    ++connected;
                    // Waits up to 10 s for the other worker; finding both inside at once shows the
                    // pool runs the two tasks side by side on separate connections.
                    const QDeadlineTimer deadline(10000);
                    while (connected.load() < 2 && !deadline.hasExpired())
                        QThread::msleep(5);
                    if (connected.load() < 2)
                        throw VelunError(QStringLiteral("the other worker did not run alongside"));
                    // payload is a std::any; the completion reads it back as bool.
                    state.payload = proxy.BuyukGetir(kMachine)->Varmi();
                }, &state.errorText);
            },
            [&](TaskState& state) {
                // Completions run on the owner's thread, checked below by recording
                // QThread::currentThread().
                QVERIFY2(!state.error, qPrintable(state.errorText));
                completionThreads << QThread::currentThread();
                varmi << std::any_cast<bool>(state.payload);
            });
    }
    // QTRY_COMPARE_WITH_TIMEOUT processes events while it waits, which lets the queued completions
    // run.
    QTRY_COMPARE_WITH_TIMEOUT(completionThreads.size(), 2, 20000);
    QCOMPARE(completionThreads, (QList<QThread*>{thread(), thread()}));
    QCOMPARE(varmi, (QList<bool>{true, true}));
    // Each worker used its own clone, so the template was never opened.
    QVERIFY(!bagc.connected()); // the template itself was never opened
}

void TstCallLayer::taskErrorFlagAndUiHandOver()
{
    QObject owner;
    QThread* workerThread = nullptr;
    QThread* handedOverTo = nullptr;
    bool done = false;
    bool errorFlag = false;
    QString errorText;
    RunTask(
        &owner,
        [&](TaskState&) {
            // The work function runs on a pool thread, never the test thread, as checked below.
            workerThread = QThread::currentThread();
            // RunOnUiThreadAndWait blocks the worker until the function has run on the owner's
            // thread.
            RunOnUiThreadAndWait([&] { handedOverTo = QThread::currentThread(); });
            // An exception on the user-interface side comes back to the worker, and ends its step.
            RunOnUiThreadAndWait([] { throw ConnectionError(QStringLiteral("kopuk")); });
        },
        [&](TaskState& state) {
            // Runs on the owner's thread after the work function ends, with the error flag and
            // text RunTask recorded from the exception.
            done = true;
            errorFlag = state.error;
            errorText = state.errorText;
        });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(workerThread != thread());
    QCOMPARE(handedOverTo, thread());
    QVERIFY(errorFlag);
    // The exception's text reaches the completion unchanged as errorText.
    QCOMPARE(errorText, QStringLiteral("kopuk"));

    // On the user-interface thread the hand-over is a direct call.
    QThread* direct = nullptr;
    RunOnUiThreadAndWait([&] { direct = QThread::currentThread(); });
    QCOMPARE(direct, thread());
}

void TstCallLayer::completionSkippedWhenOwnerDestroyed()
{
    // A heap owner, so it can be deleted while the task is still running.
    auto* owner = new QObject;
    QSemaphore release;
    std::atomic<bool> workerDone{false};
    bool completionRan = false;
    const std::shared_ptr<TaskState> state = RunTask(
        owner,
        [&](TaskState&) {
            // The worker blocks until the owner is gone, so its completion can only fall due after
            // the deletion.
            release.acquire();
            workerDone = true;
        },
        [&](TaskState&) { completionRan = true; });
    delete owner;
    release.release();
    QTRY_VERIFY(workerDone.load());
    // Waiting for the pool and then running events gives any queued completion its chance; none
    // must run.
    BackgroundThreadPool().waitForDone(5000);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(!completionRan);
    // The state's owner pointer is guarded: it reads null once the owner is deleted, which is why
    // the completion is skipped.
    QVERIFY(state->owner.isNull());
}

void TstCallLayer::loadFrameReadsOnWorkerAndFillsDatasetOnOwnerThread()
{
    auto bagc = connectionTo(m_server->port());

    // The read alone: the reply's columns and rows in a table of the caller's, the clone closed.
    TableData read;
    QString error;
    // ReadTableOnClone works on a clone of bagc, which is never opened itself: the read fills the
    // caller's table and leaves the template closed.
    QVERIFY2(ReadTableOnClone(
                 *bagc, read, [](TServerMethods1Client& proxy) { return proxy.TeslimVer(); }, &error),
             qPrintable(error));
    QVERIFY(!read.columns.isEmpty());
    QVERIFY(!read.rows.empty());
    QVERIFY(!bagc->connected());

    // A load as the windows run it: the worker reads, the completion fills the dataset. Every change of
    // the dataset is seen on the owner's thread, one reset for columns, rows and formats together.
    QObject owner;
    MemDataset dataset;
    QList<QThread*> signalThreads;
    // Records the emitting thread for each dataset signal; DirectConnection runs it on the thread
    // that emits, so a change made from a worker would show up here.
    const auto record = [&] { signalThreads << QThread::currentThread(); };
    connect(&dataset, &MemDataset::datasetReset, this, record, Qt::DirectConnection);
    connect(&dataset, &MemDataset::rowsAppended, this, record, Qt::DirectConnection);
    connect(&dataset, &MemDataset::displayFormatChanged, this, record, Qt::DirectConnection);
    // Counts resets separately: columns, rows and display formats must arrive as one datasetReset.
    QSignalSpy resets(&dataset, &MemDataset::datasetReset);
    std::shared_ptr<ServerConnection> clone = bagc->clone();
    bool done = false;
    bool loaded = false;
    // ReadTableStep runs on a worker and leaves the table in the task state; LoadTableFromTask
    // copies it into the dataset inside the completion, on the owner's thread.
    RunTask(&owner, ReadTableStep(clone, [](TServerMethods1Client& proxy) { return proxy.TeslimVer(); }),
            [&](TaskState& state) {
                loaded = LoadTableFromTask(state, dataset);
                error = state.errorText;
                done = true;
            });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY2(loaded, qPrintable(error));
    QVERIFY(dataset.active());
    // The loaded dataset must hold the same columns and cells as the direct read from the same
    // server.
    QCOMPARE(dataset.columnDefs(), read.columns);
    QCOMPARE(dataset.rowCount(), static_cast<int>(read.rows.size()));
    for (int r = 0; r < dataset.rowCount(); ++r)
        for (int c = 0; c < dataset.columnCount(); ++c)
            QCOMPARE(dataset.value(r, c), read.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    QCOMPARE(resets.count(), 1); // notifications were suspended for the copy
    // Exactly one signal, on the test thread: notifications were held back during the copy.
    QCOMPARE(signalThreads, (QList<QThread*>{thread()}));
    // Double columns get a display format and every other type none.
    for (int i = 0; i < dataset.columnCount(); ++i)
        QCOMPARE(dataset.column(i).displayFormat.isEmpty(), dataset.column(i).type != FieldType::Double);
    // As a copied reply leaves it: the cursor on the last row.
    QCOMPARE(dataset.currentRow(), dataset.rowCount() - 1);
    // The worker's clone is closed once the read is done.
    QVERIFY(!clone->connected());
}

void TstCallLayer::loadFrameFailuresLeaveDatasetAlone()
{
    MemDataset dataset;
    TableData before;
    before.columns = {{QStringLiteral("ESKI"), FieldType::Int32}};
    before.rows = {{1}, {2}};
    // The dataset starts with one Int32 column and two rows; untouched compares against that
    // state.
    dataset.assign(before);
    const auto untouched = [&] { return dataset.columnDefs() == before.columns && dataset.rowCount() == 2; };

    // Server unreachable: 11 attempts, no message of its own, the table stays as it was.
    auto dead = connectionTo(test::deadPort());
    QString error;
    bool called = false;
    // out starts as a copy of before; a failed read must leave it as it was.
    TableData out = before;
    // Against a dead port the connect fails after 11 pauses, the read function is never called,
    // and no message goes to the reporter: the caller gets kConnectionFailedMessage to show
    // instead.
    QVERIFY(!ReadTableOnClone(
        *dead, out,
        [&](TServerMethods1Client& proxy) {
            called = true;
            return proxy.TeslimVer();
        },
        &error));
    QVERIFY(!called);
    QCOMPARE(error, kConnectionFailedMessage);
    QCOMPARE(m_pauses.pauses.size(), 11);
    QVERIFY(m_messages.messages.isEmpty());
    QCOMPARE(out.columns, before.columns);
    QCOMPARE(out.rows.size(), before.rows.size());

    // A server error during the call, through the worker step: the error flag and the server's text,
    // and the completion leaves the dataset alone.
    m_server->faults().errorNextCall = true;
    // The temporary template is destroyed at the end of the statement; the clone keeps its own
    // copy of the parameters.
    std::shared_ptr<ServerConnection> live = connectionTo(m_server->port())->clone();
    TaskState state;
    // The step is called directly on this thread with a fresh TaskState, which shows how a failed
    // read leaves the state for the completion.
    ReadTableStep(live, [](TServerMethods1Client& proxy) { return proxy.TeslimVer(); })(state);
    QVERIFY(state.error);
    QVERIFY(!state.errorText.isEmpty());
    // No payload on failure, so LoadTableFromTask returns false and leaves the dataset as it was.
    QVERIFY(!state.payload.has_value());
    QVERIFY(!LoadTableFromTask(state, dataset));
    QVERIFY(untouched());

    // A table the dataset refuses (a text in a whole-number column) fails the load as a failed read
    // would, with the dataset's own text.
    TableData bad;
    bad.columns = {{QStringLiteral("STOKNO"), FieldType::Int32}};
    // The second row puts text in an Int32 column, which the dataset's assign refuses.
    bad.rows = {{1}, {QStringLiteral("bir")}};
    TaskState refused;
    // The payload is a shared_ptr<TableData>, the form LoadTableFromTask reads.
    refused.payload = std::make_shared<TableData>(bad);
    QVERIFY(!LoadTableFromTask(refused, dataset));
    QVERIFY(refused.error);
    // The refusal sets the task's error and its text names the column that refused the value.
    QVERIFY2(refused.errorText.contains(u"STOKNO"), qPrintable(refused.errorText));
}

QTEST_GUILESS_MAIN(TstCallLayer)
#include "tst_calllayer.moc"
