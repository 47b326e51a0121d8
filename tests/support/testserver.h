#pragma once
// The real reference server on a loopback port with a fresh store, for one test case or one test class.
// Links no widgets: server tests use it alone, the GUI support builds on it.
//
// The store: VELUN_TEST_STORE unset or "sqlite" gives a fresh SQLite file in a folder of the server's
// own; a postgresql://... URL gives that database, emptied and migrated afresh for every server.

#include "faultinjector.h"
#include "protocol/baglantiu.h"
#include "server/demo/demodata.h"
#include "server/dispatch/dispatcher.h"
#include "server/network/serverthread.h"
#include "server/store/sqlstore.h"

#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace velun {
class ServerConnection;
class TServerMethods1Client;
} // namespace velun

namespace velun::test {

struct TestServerOptions
{
    bool demoData = true;
    int demoItems = 300;
    QString machineId = QStringLiteral("TEST-MACHINE-0001"); // registered for the demo dealer
    int threads = 4;
    // The demo store as a copy of one this program loaded once with the same items and machine,
    // instead of loading it again: byte for byte the store a load gives, for a fraction of the cost,
    // so that every test case can have a fresh one. Off: the demo data is loaded into this store
    // (what a test of the load itself, or of the load under a locale, needs).
    bool copyOfDemoStore = false;
    // The wire server's limits (appserver::ServerOptions), and the clock its deadlines read.
    int ioThreads = 1;
    int idleTimeoutMs = appserver::ServerOptions{}.idleTimeoutMs;
    int requestTimeoutMs = appserver::ServerOptions{}.requestTimeoutMs;
    int maxConnections = appserver::ServerOptions{}.maxConnections;
    appserver::WireClock clock;
    // Failed logins held back, as velun-server serve holds them by default.
    appserver::LoginLimits logins;
};

class TestServer
{
public:
    explicit TestServer(TestServerOptions options = {});
    ~TestServer();

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    FaultPlan& faults() { return m_faults->plan(); }
    // The store the server serves, and its connection on the calling thread for tests that read it.
    appserver::store::SqlStore& database() { return *m_database; }
    appserver::Dispatcher& dispatcher() { return *m_dispatcher; }
    appserver::WireServer& wire() { return m_server->server(); }
    // The SQLite file; for a PostgreSQL store, its URL.
    QString databasePath() const;
    const TestServerOptions& options() const { return m_options; }

private:
    TestServerOptions m_options;
    QTemporaryDir m_dir;
    QString m_postgresUrl; // this server's own database on PostgreSQL
    std::unique_ptr<appserver::store::SqlStore> m_database;
    std::unique_ptr<appserver::Dispatcher> m_dispatcher;
    std::unique_ptr<FaultInjector> m_faults; // between the wire server and the dispatcher
    std::unique_ptr<appserver::ServerThread> m_server;
    quint16 m_port = 0;
};

// The login record the server answers for a machine, as the login fills it (the demo dealer by default):
// the login of the user registered for the machine, with the password given (the demo's by default).
TSonucBilgisi loginRecord(const TestServer& server,
                          const QString& machine = QStringLiteral("TEST-MACHINE-0001"),
                          const QString& password = appserver::kDemoDealerPassword);

// The demo user registered for a demo machine; the dealer for any other (the test dealer's machine).
QString demoUserOf(const QString& machine);
// The login of a machine's demo user through the proxy, with the demo's password; throws when refused.
TSonucBilgisi demoLogin(TServerMethods1Client& proxy, const QString& machine);

// The store the tests run on: "" for SQLite files, else the PostgreSQL URL of VELUN_TEST_STORE.
QString testStoreUrl();

// A new store for a test: a fresh SQLite file at path, or a new database on the PostgreSQL test cluster.
// Not migrated.
std::unique_ptr<appserver::store::SqlStore> freshTestStore(const QString& path);

// A port on which nothing listens (bound once, then released).
quint16 deadPort();

// A server test's start: proxy, connection and server of the last case go (in that order), then a new
// server starts with options, a connection reaches it (ConnectWithRetry with attempts) and the proxy goes
// on that connection. False when the connection fails.
bool startServerAndProxy(std::unique_ptr<TestServer>& server, std::unique_ptr<ServerConnection>& connection,
                         std::unique_ptr<TServerMethods1Client>& proxy, const TestServerOptions& options,
                         int attempts = 0);

// The demo store copied for the case: what most server tests start from.
inline TestServerOptions demoCopy()
{
    TestServerOptions options;
    options.copyOfDemoStore = true;
    return options;
}

// Where tests put files for a person to look at (screenshots); created on demand.
QString artifactsDir();

} // namespace velun::test
