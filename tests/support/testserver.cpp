/*
 * Builds test servers on loopback: each gets a store of its own, a SQLite file in its temporary
 * folder or a PostgreSQL database when VELUN_TEST_STORE names a cluster, migrates it and fills it
 * with demo data, either loaded or copied from a template. A dispatcher with every method
 * registered is wrapped in a FaultInjector, which the ServerThread serves on a system-chosen port.
 * Demo templates are built once per program for each pair of item count and machine id, behind
 * mutexes, then reused. Free helpers log in, start a server with a connected proxy, find an unused
 * port and locate the artifacts folder.
 */
#include "tests/support/testserver.h"

#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "server/methods/methods.h"
#include "server/store/openstore.h"
#include "server/store/postgresql/postgresstore.h"
#include "server/store/sqlite/sqlitestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <atomic>
#include <stdexcept>

namespace velun::test {

namespace {

// Only these two options reach the demo load, which is why both template caches key on exactly
// them.
void loadDemoStore(appserver::store::Store& database, const TestServerOptions& options)
{
    appserver::DemoOptions demo;
    demo.items = options.demoItems;
    demo.machineId = options.machineId;
    appserver::loadDemoData(database, demo);
}

// Demo stores loaded once per program, one file for each kind of demo store asked for.
class DemoStoreTemplates
{
public:
    // The file of a migrated store holding the demo data of these options, loaded on first demand.
    QString file(const TestServerOptions& options)
    {
        // The demo load reads only these two options, so 300 items on TEST-MACHINE-0001 give key
        // "300|TEST-MACHINE-0001"; holding the mutex over lookup and build means concurrent
        // callers build each template once.
        const QString key = QString::number(options.demoItems) + u'|' + options.machineId;
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_files.constFind(key); it != m_files.constEnd())
            return *it;
        if (!m_dir.isValid())
            throw std::runtime_error("temporary folder unavailable");
        // Numbered by cache size, demo-0.db, demo-1.db, so each key gets its own file.
        const QString path = m_dir.filePath(QStringLiteral("demo-%1.db").arg(m_files.size()));
        {
            appserver::store::SqliteStore database(path);
            database.migrate();
            loadDemoStore(database, options);
            // Everything into the main file; closing the last connection removes the log.
            QSqlDatabase db = database.connection();
            QSqlQuery checkpoint(db);
            // Moves everything from the write-ahead log into the main file, since callers copy
            // only the main file.
            if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                throw std::runtime_error("demo store checkpoint failed");
        }
        // A log still holding data would mean copies miss part of the store, so the template is
        // refused rather than cached.
        if (QFileInfo::exists(path + u"-wal"_qs) && QFileInfo(path + u"-wal"_qs).size() > 0)
            throw std::runtime_error("demo store left a write-ahead log behind");
        m_files.insert(key, path);
        return path;
    }

private:
    QMutex m_mutex;
    // Removed with its template files when the static object is destroyed at program exit.
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files;
};

DemoStoreTemplates& demoStoreTemplates()
{
    // A function-local static: built on first use with thread-safe initialisation, shared by every
    // server in the program.
    static DemoStoreTemplates templates;
    return templates;
}

} // namespace

QString testStoreUrl()
{
    // Unset, blank or "sqlite" all mean SQLite, returned as an empty string; any other value must
    // be a PostgreSQL location or an exception ends the test.
    const QString chosen = qEnvironmentVariable("VELUN_TEST_STORE").trimmed();
    if (chosen.isEmpty() || chosen == u"sqlite")
        return {};
    if (!appserver::store::isPostgresLocation(chosen))
        throw std::runtime_error("VELUN_TEST_STORE: \"sqlite\" or a postgresql:// URL");
    return chosen;
}

namespace {

// On PostgreSQL every server has a database of its own (tests run side by side on one cluster), made
// empty or as a copy of a template database holding the demo data, loaded once per program.
class PostgresDatabases
{
public:
    // A new database's URL: a copy of the demo template of these options, or empty.
    QString create(const QString& clusterUrl, const TestServerOptions* demoTemplate)
    {
        // Process id plus a counter keeps names apart across programs sharing the cluster and
        // across servers in one program.
        const QString name =
            QStringLiteral("velun_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
        // An empty template name gives an empty database.
        return appserver::store::PostgresStore::createDatabase(
            clusterUrl, name, demoTemplate ? templateName(clusterUrl, *demoTemplate) : QString());
    }

private:
    QString templateName(const QString& clusterUrl, const TestServerOptions& options)
    {
        const QString key = QString::number(options.demoItems) + u'|' + options.machineId;
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_templates.constFind(key); it != m_templates.constEnd())
            return *it;
        const QString name = QStringLiteral("velun_template_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(m_templates.size());
        const QString url = appserver::store::PostgresStore::createDatabase(clusterUrl, name);
        {
            // Nobody may stay connected to a template: the store goes before it is copied.
            appserver::store::PostgresStore store(url);
            store.migrate();
            loadDemoStore(store, options);
        }
        // The name is cached rather than the URL, because createDatabase takes its template by
        // name.
        m_templates.insert(key, name);
        return name;
    }

    QMutex m_mutex;
    QHash<QString, QString> m_templates;
    // Atomic because create() increments it without holding the mutex.
    std::atomic<int> m_serial{0};
};

PostgresDatabases& postgresDatabases()
{
    static PostgresDatabases databases;
    return databases;
}

} // namespace

std::unique_ptr<appserver::store::SqlStore> freshTestStore(const QString& path)
{
    const QString clusterUrl = testStoreUrl();
    // Unlike TestServer, the caller migrates this store; on PostgreSQL it starts from an empty
    // database.
    if (clusterUrl.isEmpty())
        return std::make_unique<appserver::store::SqliteStore>(path);
    // The database stays until the throwaway cluster goes with the test run.
    return std::make_unique<appserver::store::PostgresStore>(postgresDatabases().create(clusterUrl, nullptr));
}

TestServer::TestServer(TestServerOptions options) : m_options(std::move(options))
{
    // The folder holds the SQLite file; it is required even on PostgreSQL, where it stays unused.
    if (!m_dir.isValid())
        throw std::runtime_error("temporary folder unavailable");
    // A copy of a loaded file is an SQLite store's shortcut; a PostgreSQL one is loaded every time.
    const bool copy = m_options.demoData && m_options.copyOfDemoStore;
    const QString clusterUrl = testStoreUrl();
    if (clusterUrl.isEmpty()) {
        // The template is copied to this server's own file before any store opens it, so each
        // server changes only its copy.
        if (copy && !QFile::copy(demoStoreTemplates().file(m_options), databasePath()))
            throw std::runtime_error("demo store could not be copied");
        m_database = std::make_unique<appserver::store::SqliteStore>(databasePath());
    } else {
        // Handing over the options only when copying makes the new database a clone of the demo
        // template.
        m_postgresUrl = postgresDatabases().create(clusterUrl, copy ? &m_options : nullptr);
        m_database = std::make_unique<appserver::store::PostgresStore>(m_postgresUrl);
    }
    m_database->migrate();
    // Without a copy the demo data is loaded straight into this store, after migration.
    if (m_options.demoData && !copy)
        loadDemoStore(*m_database, m_options);
    m_dispatcher = std::make_unique<appserver::Dispatcher>(*m_database);
    appserver::registerAllMethods(*m_dispatcher);
    m_dispatcher->setLoginLimits(m_options.logins);

    appserver::ServerOptions so;
    so.address = QHostAddress::LocalHost;
    // Port 0 lets the system choose; the real port is read back into m_port once listening.
    so.port = 0;
    so.threads = m_options.threads;
    so.ioThreads = m_options.ioThreads;
    so.idleTimeoutMs = m_options.idleTimeoutMs;
    so.requestTimeoutMs = m_options.requestTimeoutMs;
    so.maxConnections = m_options.maxConnections;
    so.clock = m_options.clock;
    m_faults = std::make_unique<FaultInjector>(*m_dispatcher);
    // The thread serves the injector, not the dispatcher, so a test's faults() plan shapes every
    // call's handling.
    m_server = std::make_unique<appserver::ServerThread>(*m_faults, so);
    if (!m_server->listening())
        throw std::runtime_error("test server could not listen");
    m_port = m_server->port();
}

TestServer::~TestServer()
{
    m_server.reset(); // before the dispatcher and the store it serves
    m_faults.reset();
    m_dispatcher.reset();
    m_database.reset();
    // The store is reset before the drop, since PostgreSQL refuses to drop a database that still
    // has connections.
    if (!m_postgresUrl.isEmpty())
        appserver::store::PostgresStore::dropDatabase(m_postgresUrl);
}

QString TestServer::databasePath() const
{
    return m_postgresUrl.isEmpty() ? m_dir.filePath(QStringLiteral("velun-test.db")) : m_postgresUrl;
}

TSonucBilgisi loginRecord(const TestServer& server, const QString& machine, const QString& password)
{
    // The name registered for the machine, as its user types it; the server checks it with the password.
    const std::optional<appserver::store::MachineUser> user =
        const_cast<TestServer&>(server).database().machineUser(machine);
    // A machine with no registered user logs in with an empty name.
    const QString name = user ? user->name : QString();
    ServerConnection c;
    c.Params.setValue(connparam::HostName, server.host());
    c.Params.setValue(connparam::Port, QString::number(server.port()));
    c.open();
    CloseOnExit closer(c);
    const std::optional<TSonucBilgisi> answer =
        TServerMethods1Client(c.dbxConnection()).GirisYap(machine, name, password);
    // Unlike demoLogin, a record whose Sirano() is 0 is returned as is; only a missing answer
    // throws.
    if (!answer)
        throw std::runtime_error("no login record for the machine");
    return *answer;
}

QString demoUserOf(const QString& machine)
{
    if (machine == appserver::kDemoRepMachine)
        return appserver::kDemoRepUser;
    if (machine == appserver::kDemoManagerMachine)
        return appserver::kDemoManagerUser;
    if (machine == appserver::kDemoInactiveMachine)
        return appserver::kDemoInactiveUser;
    if (machine == appserver::kDemoType4Machine)
        return appserver::kDemoType4User;
    // Any machine other than the four demo machines maps to the dealer.
    return appserver::kDemoDealerUser;
}

TSonucBilgisi demoLogin(TServerMethods1Client& proxy, const QString& machine)
{
    const std::optional<TSonucBilgisi> answer =
        proxy.GirisYap(machine, demoUserOf(machine), appserver::kDemoDealerPassword);
    // A record with Sirano() 0 counts as refused, the same as no record.
    if (!answer || answer->Sirano() == 0)
        throw std::runtime_error("the demo login was refused");
    return *answer;
}

bool startServerAndProxy(std::unique_ptr<TestServer>& server, std::unique_ptr<ServerConnection>& connection,
                         std::unique_ptr<TServerMethods1Client>& proxy, const TestServerOptions& options,
                         int attempts)
{
    // Torn down proxy first, then connection, then server: the proxy sits on the connection and
    // the connection talks to the server.
    proxy.reset();
    connection.reset();
    server.reset();
    server = std::make_unique<TestServer>(options);
    connection = std::make_unique<ServerConnection>();
    connection->Params.setValue(connparam::HostName, server->host());
    connection->Params.setValue(connparam::Port, QString::number(server->port()));
    // On failure the new server and connection stay set while the proxy stays null.
    if (!ConnectWithRetry(*connection, attempts))
        return false;
    proxy = std::make_unique<TServerMethods1Client>(connection->dbxConnection());
    return true;
}

quint16 deadPort()
{
    QTcpServer probe;
    // The system hands out a free port; once closed, nothing listens there until something else
    // binds it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString artifactsDir()
{
    QString dir = qEnvironmentVariable("VELUN_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("velun-test-artifacts"));
    // mkpath also returns at once when the folder exists, so repeated calls are harmless.
    QDir().mkpath(dir);
    return dir;
}

} // namespace velun::test
