// Three velun-server processes on one PostgreSQL database behind haproxy, as scripts/cluster.sh runs
// them, with dealers sending calls through haproxy while one instance is killed and started again.
// What every dealer gets must hold in the store afterwards: no order lost or made twice, no basket
// line lost, every call either answered or failed with an error the client shows, and the client's
// reconnects get through to the instances still alive.
//
// Needs VELUN_TEST_STORE=postgresql://... (a cluster the test may create a database in) and haproxy.

#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/errors.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace velun;

namespace {

constexpr int kInstances = 3;
constexpr int kDealers = 4;
constexpr int kRounds = 30; // a round is about a tenth of a second: the restart falls in the middle
constexpr int kLinesPerOrder = 3;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForPort(quint16 port, int attempts = 100)
{
    for (int i = 0; i < attempts; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// What one dealer saw: the items whose add was answered, the ones whose add failed, the orders.
struct DealerLog
{
    int customer = 0;
    QString machine;
    std::vector<int> addedItems;     // answered with a line number
    std::vector<int> uncertainItems; // failed: the line may or may not have been written
    int ordersConfirmed = 0;
    int orderCallsFailed = 0; // failed: the order may or may not have been written
    int callsAnswered = 0;
    int callsFailed = 0;
    int answeredAfterKill = 0;
    QStringList unexpected; // anything but an answer or an error the client shows
};

} // namespace

class TstCluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dealersKeepWorkingWhileAnInstanceRestarts();

private:
    QString serverBinary() const { return QStringLiteral(VELUN_SERVER_BIN); }
    void admin(const QStringList& args, const QByteArray& input = {});
    void startInstance(int i);
    QSqlDatabase db() { return QSqlDatabase::database(QStringLiteral("cluster")); }
    int scalar(const QString& sql, const QVariantList& binds = {});

    QTemporaryDir m_dir;
    QUrl m_clusterUrl;
    QString m_databaseName;
    QString m_url;
    std::vector<std::unique_ptr<QProcess>> m_instances;
    std::vector<quint16> m_instancePorts;
    std::unique_ptr<QProcess> m_haproxy;
    quint16 m_port = 0;
    std::vector<int> m_items;
};

void TstCluster::admin(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(serverBinary(), args + QStringList{QStringLiteral("--db"), m_url});
    p.write(input); // a password given as "--password -"
    p.closeWriteChannel();
    QVERIFY2(p.waitForFinished(300000), qPrintable(args.join(u' ')));
    QVERIFY2(p.exitCode() == 0,
             qPrintable(args.join(u' ') + u": "_qs + QString::fromUtf8(p.readAllStandardError())));
}

void TstCluster::startInstance(int i)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(serverBinary(),
             {QStringLiteral("serve"), QStringLiteral("--db"), m_url, QStringLiteral("--listen"),
              QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
              QString::number(m_instancePorts[static_cast<size_t>(i)]), QStringLiteral("--threads"),
              QStringLiteral("4"), QStringLiteral("--login-proxy"), QStringLiteral("127.0.0.1")});
    QVERIFY(p->waitForStarted());
    QVERIFY2(waitForPort(m_instancePorts[static_cast<size_t>(i)]), "an instance did not start listening");
    m_instances[static_cast<size_t>(i)] = std::move(p);
}

int TstCluster::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

void TstCluster::initTestCase()
{
    const QString store = qEnvironmentVariable("VELUN_TEST_STORE");
    QVERIFY2(store.startsWith(u"postgresql://"), "VELUN_TEST_STORE must name a PostgreSQL cluster");
    QVERIFY2(
        !QStandardPaths::findExecutable(QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin")}).isEmpty(),
        "haproxy is not installed");
    QVERIFY(m_dir.isValid());

    // A database of this test's own in the cluster, so it runs beside the other tests.
    m_clusterUrl = QUrl(store);
    {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cluster-admin"));
        admin.setHostName(m_clusterUrl.host());
        admin.setPort(m_clusterUrl.port(5432));
        admin.setUserName(m_clusterUrl.userName());
        admin.setPassword(m_clusterUrl.password());
        admin.setDatabaseName(m_clusterUrl.path().mid(1));
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        m_databaseName = QStringLiteral("velun_cluster_%1").arg(QCoreApplication::applicationPid());
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_databaseName));
        QVERIFY2(q.exec(QStringLiteral("CREATE DATABASE %1").arg(m_databaseName)),
                 qPrintable(q.lastError().text()));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cluster-admin"));
    QUrl own = m_clusterUrl;
    own.setPath(u'/' + m_databaseName);
    m_url = own.toString();

    admin({QStringLiteral("init")});
    admin({QStringLiteral("demo"), QStringLiteral("--items"), QStringLiteral("600")});
    // One dealer login and machine for each of the first customers.
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cluster"));
    check.setHostName(own.host());
    check.setPort(own.port(5432));
    check.setUserName(own.userName());
    check.setDatabaseName(m_databaseName);
    QVERIFY2(check.open(), qPrintable(check.lastError().text()));
    QSqlQuery customers(db());
    QVERIFY(customers.exec(
        QStringLiteral("SELECT CARINO FROM cariler WHERE AKTIF = 1 ORDER BY CARINO LIMIT %1").arg(kDealers)));
    int d = 0;
    while (customers.next()) {
        const QString customer = customers.value(0).toString();
        admin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--name"),
               QStringLiteral("KUME%1").arg(d), QStringLiteral("--password"), QStringLiteral("-"),
               QStringLiteral("--type"), QStringLiteral("3"), QStringLiteral("--customer"), customer},
              QByteArrayLiteral("1234\n"));
        admin({QStringLiteral("machine"), QStringLiteral("register"), QStringLiteral("--id"),
               QStringLiteral("CLUSTER-%1").arg(d), QStringLiteral("--user"),
               QStringLiteral("KUME%1").arg(d)});
        ++d;
    }
    QCOMPARE(d, kDealers);
    // Items with a price every dealer may put in its basket, a distinct one for every add.
    QSqlQuery items(db());
    QVERIFY(items.exec(
        QStringLiteral("SELECT STOKNO FROM stoklar WHERE AKTIF = 1 AND FIYAT > 0 ORDER BY STOKNO")));
    while (items.next())
        m_items.push_back(items.value(0).toInt());
    QVERIFY(m_items.size() >= static_cast<size_t>(kDealers * kRounds * kLinesPerOrder));

    m_instances.resize(kInstances);
    for (int i = 0; i < kInstances; ++i)
        m_instancePorts.push_back(freePort());
    for (int i = 0; i < kInstances; ++i)
        startInstance(i);

    // haproxy as scripts/cluster.sh sets it up: TCP mode, a real call as the health check.
    m_port = freePort();
    const QByteArray payload = R"({"command":"TServerMethods1.TeslimVer","params":[]})";
    QByteArray check4(4, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), check4.data());
    QString config =
        QStringLiteral(
            "global\n    maxconn 2000\n"
            "defaults\n    mode tcp\n    timeout connect 2s\n    timeout client 60s\n"
            "    timeout server 60s\n    timeout check 3s\n    retries 2\n    option redispatch\n"
            "frontend velun\n    bind 127.0.0.1:%1\n    default_backend instances\n"
            "backend instances\n    balance leastconn\n    option tcp-check\n    tcp-check connect\n"
            "    tcp-check send-binary %2\n    tcp-check expect string \"values\"\n"
            "    default-server inter 300ms fall 2 rise 1\n")
            .arg(m_port)
            .arg(QString::fromLatin1(QByteArray(check4 + payload).toHex()));
    for (int i = 0; i < kInstances; ++i)
        config += QStringLiteral("    server velun%1 127.0.0.1:%2 check\n")
                      .arg(i)
                      .arg(m_instancePorts[static_cast<size_t>(i)]);
    QFile cfg(m_dir.filePath(QStringLiteral("haproxy.cfg")));
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.write(config.toUtf8());
    cfg.close();
    m_haproxy = std::make_unique<QProcess>();
    m_haproxy->setProcessChannelMode(QProcess::ForwardedChannels);
    m_haproxy->start(QStandardPaths::findExecutable(QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin")}),
                     {QStringLiteral("-f"), cfg.fileName(), QStringLiteral("-db"), QStringLiteral("-q")});
    QVERIFY(m_haproxy->waitForStarted());
    QVERIFY2(waitForPort(m_port), "haproxy did not start listening");
}

void TstCluster::cleanupTestCase()
{
    if (m_haproxy) {
        m_haproxy->terminate();
        m_haproxy->waitForFinished();
    }
    for (auto& p : m_instances)
        if (p) {
            p->terminate();
            p->waitForFinished();
        }
    QSqlDatabase::database(QStringLiteral("cluster")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("cluster"));
    if (!m_databaseName.isEmpty()) {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cluster-admin"));
        admin.setHostName(m_clusterUrl.host());
        admin.setPort(m_clusterUrl.port(5432));
        admin.setUserName(m_clusterUrl.userName());
        admin.setDatabaseName(m_clusterUrl.path().mid(1));
        if (admin.open())
            QSqlQuery(admin).exec(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cluster-admin"));
}

void TstCluster::dealersKeepWorkingWhileAnInstanceRestarts()
{
    const int delivery = scalar(QStringLiteral("SELECT MIN(SIRANO) FROM teslim_secenekleri"));
    const int firm = scalar(QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari"));
    const int kind = scalar(QStringLiteral("SELECT KARGOTURU FROM kargo_firmalari WHERE SIRANO = ?"), {firm});

    // Empty baskets, and the orders from here on, so that the store shows exactly what the run did.
    QSqlQuery empty(db());
    QVERIFY(empty.exec(
        QStringLiteral("DELETE FROM sepet WHERE CARINO IN (SELECT k.CARINO FROM kullanicilar k "
                       "JOIN makineler m ON m.KULLANICI = k.SIRANO WHERE m.BILGISAYARID LIKE 'CLUSTER-%')")));
    const int ordersBefore = scalar(QStringLiteral("SELECT COALESCE(MAX(IDNO), 0) FROM siparisler"));

    std::vector<DealerLog> logs(kDealers);
    std::atomic<bool> killed{false};
    std::atomic<int> roundsDone{0};
    const quint16 port = m_port;

    const auto dealer = [&](int d) {
        DealerLog& log = logs[static_cast<size_t>(d)];
        log.machine = QStringLiteral("CLUSTER-%1").arg(d);
        ServerConnection connection;
        connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
        connection.Params.setValue(connparam::Port, QString::number(port));
        connection.setCallTimeout(std::chrono::seconds(20));
        std::unique_ptr<TServerMethods1Client> proxy;
        TSonucBilgisi login;
        bool loggedIn = false;
        // One call as the client makes it: reconnect first when the last call failed.
        const auto call = [&](const auto& fn) -> bool {
            try {
                if (!connection.connected() || !proxy) {
                    if (!ConnectWithRetry(connection, 0))
                        throw ConnectionError(kConnectionFailedMessage);
                    proxy = std::make_unique<TServerMethods1Client>(connection.dbxConnection());
                }
                if (!loggedIn) {
                    // Each dealer's user is KUME<n> on the machine CLUSTER-<n>, password 1234.
                    const QString user = QString(log.machine).replace(u"CLUSTER-"_qs, u"KUME"_qs);
                    login = proxy->GirisYap(log.machine, user, QStringLiteral("1234")).value();
                    log.customer = login.CARINO();
                    loggedIn = true;
                }
                fn();
                ++log.callsAnswered;
                if (killed.load())
                    ++log.answeredAfterKill;
                return true;
            } catch (const ConnectionError&) {
            } catch (const ProtocolError&) {
            } catch (const ServerError&) {
                // A business or store error: the client shows its message.
            } catch (const std::exception& e) {
                log.unexpected << QString::fromUtf8(e.what());
            }
            ++log.callsFailed;
            connection.close();
            proxy.reset();
            return false;
        };

        for (int round = 0; round < kRounds; ++round) {
            for (int l = 0; l < kLinesPerOrder; ++l) {
                const int item = m_items[static_cast<size_t>((d * kRounds + round) * kLinesPerOrder + l)];
                qint32 line = 0;
                if (call([&] {
                        line = proxy->SepetEkle(login, login.CARINO(), item, QString(), QString(), 1, 20, 0,
                                                0, login.Sirano(), 0);
                    }) &&
                    line > 0)
                    log.addedItems.push_back(item);
                else
                    log.uncertainItems.push_back(item);
            }
            call([&] { (void)proxy->SepetVerVelun(login.CARINO()); });
            bool saved = false;
            if (call([&] {
                    saved = proxy->SiparisKaydet(login, login.CARINO(), delivery, kind, QString(),
                                                 login.Sirano(), firm);
                }))
                log.ordersConfirmed += saved ? 1 : 0;
            else
                ++log.orderCallsFailed;
            ++roundsDone;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };

    std::vector<std::thread> threads;
    for (int d = 0; d < kDealers; ++d)
        threads.emplace_back(dealer, d);

    // A quarter of the way in, one instance dies without warning; a second later it is back, and the
    // dealers go on for a while with all three.
    while (roundsDone.load() < kDealers * kRounds / 4)
        QThread::msleep(10);
    m_instances[1]->kill();
    m_instances[1]->waitForFinished();
    killed = true;
    QThread::msleep(1000);
    startInstance(1);
    const bool backBeforeTheEnd = roundsDone.load() < kDealers * kRounds;

    for (std::thread& t : threads)
        t.join();
    QVERIFY2(backBeforeTheEnd, "the dealers were done before the instance came back");

    for (const DealerLog& log : logs) {
        QVERIFY2(log.unexpected.isEmpty(), qPrintable(log.unexpected.join(u"; ")));
        QVERIFY2(log.customer > 0, "a dealer never logged in");
        // Reconnecting went through to a live instance.
        QVERIFY2(log.answeredAfterKill > 0, "a dealer got no answer after the instance died");

        // Every line whose add was answered is in the store once: still in the basket or in one order.
        // A line whose add failed is there at most once.
        const auto placesOf = [&](int item) {
            return scalar(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ? AND STOKNO = ?"),
                          {log.customer, item}) +
                   scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM siparis_satirlari s JOIN siparisler o ON o.IDNO = s.IDNO "
                              "WHERE o.CARINO = ? AND s.STOKNO = ? AND o.IDNO > ?"),
                          {log.customer, item, ordersBefore});
        };
        for (int item : log.addedItems)
            QCOMPARE(placesOf(item), 1);
        for (int item : log.uncertainItems)
            QVERIFY(placesOf(item) <= 1);

        // Every confirmed order is there; an order whose call failed may be there, never twice.
        const int orders =
            scalar(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE CARINO = ? AND IDNO > ?"),
                   {log.customer, ordersBefore});
        QVERIFY2(
            orders >= log.ordersConfirmed,
            qPrintable(QStringLiteral("%1 orders for %2 confirmed").arg(orders).arg(log.ordersConfirmed)));
        QVERIFY2(orders <= log.ordersConfirmed + log.orderCallsFailed,
                 qPrintable(QStringLiteral("%1 orders for %2 confirmed and %3 failed")
                                .arg(orders)
                                .arg(log.ordersConfirmed)
                                .arg(log.orderCallsFailed)));
        qInfo("dealer %s: %d calls answered, %d failed (%d answered after the kill), %d orders",
              qPrintable(log.machine), log.callsAnswered, log.callsFailed, log.answeredAfterKill, orders);
    }
}

QTEST_GUILESS_MAIN(TstCluster)
#include "tst_cluster.moc"
