#pragma once
// The PostgreSQL store, on the same Qt SQL base as the SQLite one (sqlstore.h), through Qt's QPSQL
// driver. One database holds one distributor's store; any number of server processes may serve it at
// once. Each thread has a session of its own; write transactions are SERIALIZABLE, and a transaction
// that loses a race with another (a serialisation failure or a deadlock) is run again by the base.
// The schema version is the row of table velun_schema; migrations run under an advisory lock, so that
// servers started together migrate one after the other. The catalogue search runs on pg_trgm GIN
// indexes over the folded texts (velun_fold(), the rules of searchtext.h), the code prefixes on a
// prefix table: no search reads the catalogue whole.

#include "server/store/sqlstore.h"

#include <memory>

namespace velun::appserver::store {

// url: postgresql://user[:password]@host[:port]/dbname[?option=value&...] (postgres:// too); the options
// are libpq's (sslmode, connect_timeout ...).
std::unique_ptr<Store> makePostgresStore(const QString& url);

class PostgresStore : public SqlStore
{
public:
    explicit PostgresStore(const QString& url);

    QString dialect() const override { return QStringLiteral("postgresql"); }
    void migrate() override;
    int schemaVersion() override;
    int latestSchemaVersion() const override;

    std::vector<qint64> itemsWithWords(const QStringList& longWords, const QStringList& shortWords,
                                       int limit) override;

    void bulkLoad(const std::function<void()>& fn) override;
    void rebuildSearchIndex() override;

    StatementPlan explain(const QString& statement) override;

    // Removes every table, view, function and sequence of the store (its schema "public" is made
    // anew): afterwards the store is as a new database is, of schema version 0, and migrate() sets it up.
    void dropEverything();

    // ---- databases on the server of a URL (tests and tools; through its database "postgres") -------

    // Makes the database `name` on the server the URL points at, empty or, when templateName is given,
    // a copy of that database (which nobody may be connected to meanwhile: a copy is made file by file,
    // in milliseconds). Returns the URL of the new database.
    static QString createDatabase(const QString& url, const QString& name, const QString& templateName = {});
    // Drops the database the URL names, closing the sessions still connected to it; nothing when it
    // does not exist.
    static void dropDatabase(const QString& url);

protected:
    void prepareConnection(QSqlDatabase& db) override;
    void setUpConnection(QSqlDatabase& db) override;
    void beginTransaction(QSqlDatabase& db) override;
    bool isConflict(const QSqlError& error) const override;
    int readSchemaVersion() override;
    void writeSchemaVersion(int version) override;
    std::vector<Migration> migrations() const override;
    void runMigrationScript(const QString& script) override;
    std::vector<StatementEntry> ownStatements() const override;

private:
    struct Server
    {
        QString host;
        int port = 5432;
        QString user;
        QString password;
        QString database;
        QString options; // libpq options, "key=value;key=value"
    };
    static Server parseUrl(const QString& url);
    static QString urlWithoutPassword(const Server& server);

    void fillSearchIndex();
    // A statement of statements.sql that PostgreSQL does not prepare (TRUNCATE, DDL, ANALYZE).
    void runUtility(const QString& name);

    Server m_server;
};

} // namespace velun::appserver::store
