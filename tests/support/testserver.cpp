#include "tests/support/testserver.h"

#include "appserver/methods.h"
#include "appserver/store/openstore.h"
#include "appserver/store/sqlite/sqlitestore.h"
#include "server/connection.h"
#include "server/servermethods1client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <stdexcept>

namespace velun::test {

namespace {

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
        const QString key = QString::number(options.demoItems) + u'|' + options.machineId;
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_files.constFind(key); it != m_files.constEnd())
            return *it;
        if (!m_dir.isValid())
            throw std::runtime_error("temporary folder unavailable");
        const QString path = m_dir.filePath(QStringLiteral("demo-%1.db").arg(m_files.size()));
        {
            appserver::store::SqliteStore database(path);
            database.migrate();
            loadDemoStore(database, options);
            // Everything into the main file; closing the last connection removes the log.
            QSqlDatabase db = database.connection();
            QSqlQuery checkpoint(db);
            if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                throw std::runtime_error("demo store checkpoint failed");
        }
        if (QFileInfo::exists(path + u"-wal"_qs) && QFileInfo(path + u"-wal"_qs).size() > 0)
            throw std::runtime_error("demo store left a write-ahead log behind");
        m_files.insert(key, path);
        return path;
    }

private:
    QMutex m_mutex;
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files;
};

DemoStoreTemplates& demoStoreTemplates()
{
    static DemoStoreTemplates templates;
    return templates;
}

} // namespace

QString testStoreUrl()
{
    const QString chosen = qEnvironmentVariable("VELUN_TEST_STORE").trimmed();
    if (chosen.isEmpty() || chosen == u"sqlite")
        return {};
    if (!appserver::store::isPostgresLocation(chosen))
        throw std::runtime_error("VELUN_TEST_STORE: \"sqlite\" or a postgresql:// URL");
    return chosen;
}

std::unique_ptr<appserver::store::SqlStore> freshTestStore(const QString& path)
{
    const QString url = testStoreUrl();
    if (url.isEmpty())
        return std::make_unique<appserver::store::SqliteStore>(path);
    std::unique_ptr<appserver::store::Store> opened = appserver::store::openStore(url);
    auto* sql = dynamic_cast<appserver::store::SqlStore*>(opened.get());
    if (!sql)
        throw std::runtime_error("the PostgreSQL store is no SqlStore");
    opened.release();
    std::unique_ptr<appserver::store::SqlStore> store(sql);
    // Everything of the case before goes with its schema; the migrations build it again.
    QSqlDatabase db = store->connection();
    appserver::exec(db, QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"));
    appserver::exec(db, QStringLiteral("CREATE SCHEMA public"));
    return store;
}

TestServer::TestServer(TestServerOptions options) : m_options(std::move(options))
{
    if (!m_dir.isValid())
        throw std::runtime_error("temporary folder unavailable");
    // A copy of a loaded file is an SQLite store's shortcut; a PostgreSQL one is loaded every time.
    const bool copy = m_options.demoData && m_options.copyOfDemoStore && testStoreUrl().isEmpty();
    if (copy && !QFile::copy(demoStoreTemplates().file(m_options), databasePath()))
        throw std::runtime_error("demo store could not be copied");
    m_database = copy ? std::make_unique<appserver::store::SqliteStore>(databasePath())
                      : freshTestStore(databasePath());
    m_database->migrate();
    if (m_options.demoData && !copy)
        loadDemoStore(*m_database, m_options);
    m_dispatcher = std::make_unique<appserver::Dispatcher>(*m_database);
    appserver::registerAllMethods(*m_dispatcher);

    appserver::ServerOptions so;
    so.address = QHostAddress::LocalHost;
    so.port = 0;
    so.threads = m_options.threads;
    m_server = std::make_unique<appserver::ServerThread>(*m_dispatcher, so);
    if (!m_server->listening())
        throw std::runtime_error("test server could not listen");
    m_port = m_server->port();
}

TestServer::~TestServer()
{
    m_server.reset(); // before the dispatcher and the store it serves
}

QString TestServer::databasePath() const
{
    const QString url = testStoreUrl();
    return url.isEmpty() ? m_dir.filePath(QStringLiteral("velun-test.db")) : url;
}

TSonucBilgisi loginRecord(const TestServer& server, const QString& machine)
{
    ServerConnection c;
    c.Params.setValue(connparam::HostName, server.host());
    c.Params.setValue(connparam::Port, QString::number(server.port()));
    c.open();
    CloseOnExit closer(c);
    const std::optional<TSonucBilgisi> answer = TServerMethods1Client(c.dbxConnection()).BuyukGetir(machine);
    if (!answer)
        throw std::runtime_error("no login record for the machine");
    return *answer;
}

quint16 deadPort()
{
    QTcpServer probe;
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
    QDir().mkpath(dir);
    return dir;
}

} // namespace velun::test
