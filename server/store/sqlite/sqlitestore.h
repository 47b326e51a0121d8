#pragma once
// The embedded store: one SQLite file in WAL mode, one connection per thread (busy time-out, foreign
// keys, the search folding registered as velun_fold()), the schema version in the file's user_version,
// the catalogue search on an FTS5 trigram index, a folded-code table and a code-prefix table.

#include "server/store/sqlstore.h"

namespace velun::appserver::store {

class SqliteStore : public SqlStore
{
public:
    // path: the SQLite file; ":memory:" is refused (the connections of the threads must share the store).
    explicit SqliteStore(QString path);

    QString dialect() const override { return QStringLiteral("sqlite"); }
    int schemaVersion() override;
    int latestSchemaVersion() const override;

    std::vector<qint64> itemsWithWords(const QStringList& longWords, const QStringList& shortWords,
                                       int limit) override;

    void bulkLoad(const std::function<void()>& fn) override;
    void rebuildSearchIndex() override;

    StatementPlan explain(const QString& statement) override;

protected:
    void prepareConnection(QSqlDatabase& db) override;
    void setUpConnection(QSqlDatabase& db) override;
    void beginTransaction(QSqlDatabase& db) override;
    int readSchemaVersion() override;
    void writeSchemaVersion(int version) override;
    std::vector<Migration> migrations() const override;
    std::vector<StatementEntry> ownStatements() const override;
    std::unique_ptr<RowCursor> directRows(const QString& sql, const QVariantList& binds,
                                          QStringList& names) override;

private:
    void fillSearchIndex();
};

} // namespace velun::appserver::store
