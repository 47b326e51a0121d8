#include "server/store/postgresql/postgresstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>

namespace velun::appserver::store {
namespace {

const QString kDriver = QStringLiteral("QPSQL");
const QString kStatements = QStringLiteral(":/velun/store/postgresql/statements.sql");
// The key of the advisory lock that migrations take (any number every server agrees on: "VELUN").
constexpr qint64 kMigrationLock = 0x56454C554E;

// SQLSTATEs of a transaction that lost a race and may be run again.
bool isConflictCode(const QString& code)
{
    return code == u"40001" || code == u"40P01";
}

// Runs SQL as it is, not prepared: PostgreSQL prepares queries and data changes only, and a script may
// hold several statements.
QSqlQuery plain(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        const QString why = driverText(q.lastError());
        if (isConflictCode(q.lastError().nativeErrorCode()))
            throw TransactionConflict(why);
        throw DatabaseError(why);
    }
    return q;
}

StatementEntry ownEntry(const char16_t* name, QStringList mayReadWhole = {}, bool explained = true)
{
    return StatementEntry{QString::fromUtf16(name), {}, {}, std::move(mayReadWhole), explained};
}

// A LIKE pattern that finds the word anywhere in a text.
QString containsPattern(const QString& word)
{
    QString escaped = word;
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// A statement's text with its "?" and ":name" binds numbered as PostgreSQL's $1, $2 ... and the values
// for them in order (a name used twice is two numbers with the same value).
QString numberedBinds(const QString& sql, const QVariantList& positional, const QVariantMap& named,
                      QVariantList& values)
{
    QString out;
    out.reserve(sql.size() + 16);
    int next = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u'?') {
            values.append(next < positional.size() ? positional[next] : QVariant());
            ++next;
            out += u'$' + QString::number(values.size());
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_') &&
            (i == 0 || sql[i - 1] != u':')) {
            qsizetype end = i + 1;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
                ++end;
            values.append(named.value(sql.mid(i, end - i)));
            out += u'$' + QString::number(values.size());
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// The tables a plan reads from the first row on: sequential scans, and index scans that have no
// condition on a complete (not partial) index. Also writes the plan for a person to read.
void walkPlan(const QJsonObject& node, const QSet<QString>& partialIndexes, int depth, StatementPlan& plan)
{
    const QString type = node.value(u"Node Type").toString();
    const QString relation = node.value(u"Relation Name").toString();
    const QString index = node.value(u"Index Name").toString();
    QString line = QString(depth * 2, u' ') + type;
    if (!relation.isEmpty())
        line += u" on " + relation;
    if (!index.isEmpty())
        line += u" using " + index;
    for (const char16_t* key : {u"Index Cond", u"Recheck Cond", u"Filter"}) {
        const QString cond = node.value(key).toString();
        if (!cond.isEmpty())
            line += u"  [" + QString::fromUtf16(key) + u": " + cond + u']';
    }
    plan.text += line + u'\n';

    bool whole = false;
    if (type == u"Seq Scan")
        whole = true;
    else if ((type == u"Index Scan" || type == u"Index Only Scan") && !node.contains(u"Index Cond"))
        whole = !partialIndexes.contains(index);
    if (whole && !relation.isEmpty() && !plan.tablesReadWhole.contains(relation))
        plan.tablesReadWhole.append(relation);

    const QJsonArray children = node.value(u"Plans").toArray();
    for (const QJsonValue& child : children)
        walkPlan(child.toObject(), partialIndexes, depth + 1, plan);
}

// A connection of its own to the maintenance database of a server, for creating and dropping databases.
class MaintenanceConnection
{
public:
    MaintenanceConnection(const QString& host, int port, const QString& user, const QString& password,
                          const QString& options)
    {
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("velun-pg-maintenance-%1").arg(serial.fetch_add(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_name);
        if (!host.isEmpty())
            db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(options);
        if (!db.open()) {
            const QString why = driverText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DatabaseError(QStringLiteral("PostgreSQL sunucusuna bağlanılamadı: %1").arg(why));
        }
    }
    ~MaintenanceConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    MaintenanceConnection(const MaintenanceConnection&) = delete;
    MaintenanceConnection& operator=(const MaintenanceConnection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString quoted(const QString& identifier) const
    {
        return db().driver()->escapeIdentifier(identifier, QSqlDriver::TableName);
    }
    int serverVersion() const
    {
        QSqlDatabase d = db();
        QSqlQuery q = plain(d, QStringLiteral("SHOW server_version_num"));
        return q.next() ? q.value(0).toInt() : 0;
    }

private:
    QString m_name;
};

} // namespace

std::unique_ptr<Store> makePostgresStore(const QString& url)
{
    return std::make_unique<PostgresStore>(url);
}

// ---- the location ----------------------------------------------------------------------------------

PostgresStore::Server PostgresStore::parseUrl(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != u"postgresql" && scheme != u"postgres"))
        throw DatabaseError(
            QStringLiteral("Geçersiz PostgreSQL adresi: %1").arg(u.toString(QUrl::RemovePassword)));
    Server s;
    s.host = u.host(QUrl::FullyDecoded);
    s.port = u.port(5432);
    s.user = u.userName(QUrl::FullyDecoded);
    s.password = u.password(QUrl::FullyDecoded);
    s.database = u.path(QUrl::FullyDecoded);
    if (s.database.startsWith(u'/'))
        s.database.remove(0, 1);
    if (s.database.isEmpty() || s.database.contains(u'/'))
        throw DatabaseError(QStringLiteral("PostgreSQL adresinde veritabanı adı yok: %1")
                                .arg(u.toString(QUrl::RemovePassword)));
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(u).queryItems(QUrl::FullyDecoded)) {
        if (key.contains(u' ') || value.contains(u' ') || key.contains(u';') || value.contains(u';'))
            throw DatabaseError(QStringLiteral("PostgreSQL adresinde geçersiz seçenek: %1").arg(key));
        options.append(key + u'=' + value);
    }
    s.options = options.join(u';');
    return s;
}

QString PostgresStore::urlWithoutPassword(const Server& s)
{
    QUrl u;
    u.setScheme(QStringLiteral("postgresql"));
    u.setUserName(s.user);
    u.setHost(s.host);
    u.setPort(s.port);
    u.setPath(u'/' + s.database);
    return u.toString();
}

PostgresStore::PostgresStore(const QString& url)
    : SqlStore(kDriver, urlWithoutPassword(parseUrl(url)), kStatements), m_server(parseUrl(url))
{
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw DatabaseError(
            QStringLiteral("Qt'nin PostgreSQL sürücüsü (QPSQL) yüklü değil: Debian paketi libqt6sql6-psql"));
    checkStatements();
}

// ---- connections -------------------------------------------------------------------------------------

void PostgresStore::prepareConnection(QSqlDatabase& db)
{
    if (!m_server.host.isEmpty())
        db.setHostName(m_server.host);
    db.setPort(m_server.port);
    db.setUserName(m_server.user);
    db.setPassword(m_server.password);
    db.setDatabaseName(m_server.database);
    QString options = QStringLiteral("application_name=velun-server");
    if (!m_server.options.isEmpty())
        options += u';' + m_server.options;
    db.setConnectOptions(options);
}

void PostgresStore::setUpConnection(QSqlDatabase& db)
{
    // The search folds and compares texts as UTF-8 characters.
    {
        QSqlQuery q = plain(db, QStringLiteral("SHOW server_encoding"));
        if (q.next() && q.value(0).toString().compare(u"UTF8", Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("PostgreSQL veritabanının kodlaması UTF8 olmalı (%1)")
                                    .arg(q.value(0).toString()));
    }
    // Notices (an index that is already there ...) are nobody's business; the server's short statements
    // gain nothing from compiling their plans; backslashes in texts are plain characters.
    plain(db, QStringLiteral("SET client_min_messages TO warning; SET jit TO off; "
                             "SET standard_conforming_strings TO on"));
}

// Serialisable: two transactions that read what the other writes (two orders of one basket, two adds
// of one item) cannot both commit; the loser fails with 40001 and the base runs it again.
void PostgresStore::beginTransaction(QSqlDatabase& db)
{
    plain(db, QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
}

bool PostgresStore::isConflict(const QSqlError& error) const
{
    return isConflictCode(error.nativeErrorCode());
}

// ---- schema ---------------------------------------------------------------------------------------------

int PostgresStore::readSchemaVersion()
{
    QSqlDatabase db = connection();
    {
        QSqlQuery q = plain(db, QStringLiteral("SELECT to_regclass('velun_schema') IS NOT NULL"));
        if (!q.next() || !q.value(0).toBool())
            return 0;
    }
    QSqlQuery q = plain(db, QStringLiteral("SELECT max(version) FROM velun_schema"));
    return q.next() ? q.value(0).toInt() : 0;
}

void PostgresStore::writeSchemaVersion(int version)
{
    QSqlDatabase db = connection();
    plain(db, QStringLiteral("UPDATE velun_schema SET version = %1").arg(version));
}

int PostgresStore::schemaVersion()
{
    return readSchemaVersion();
}

std::vector<SqlStore::Migration> PostgresStore::migrations() const
{
    // 1 the tables, 2 the search index on pg_trgm, 3 its folding, 4 the code prefixes, 5 cancelled
    // quantities and the trace of order states and deliveries, 6 the customer selection's search text,
    // 7 the invoices of an order, 8 the validity days of announcements and opening advertisements, 9 the
    // documents kept as files of the documents folder, 10 passwords kept as hashes.
    constexpr int kMigrations = 10;
    std::vector<Migration> out;
    for (int version = 1; version <= kMigrations; ++version) {
        Migration m;
        m.version = version;
        m.resource =
            QStringLiteral(":/velun/store/postgresql/migrations/%1.sql").arg(version, 4, 10, QChar(u'0'));
        out.push_back(std::move(m));
    }
    out[9].then = [this] { const_cast<PostgresStore*>(this)->hashClearPasswords(); };
    return out;
}

int PostgresStore::latestSchemaVersion() const
{
    return migrations().back().version;
}

// Each migration's script runs whole (it holds functions whose bodies hold statements of their own) in
// one transaction with its version. Servers that start together take turns on an advisory lock.
void PostgresStore::migrate()
{
    QSqlDatabase db = connection();
    plain(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kMigrationLock));
    const auto unlock = [&] {
        try {
            plain(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kMigrationLock));
        } catch (const DatabaseError&) {
            // The session ends with the connection and its lock with it.
        }
    };
    try {
        SqlStore::migrate();
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
}

// Whole: the trigger functions hold semicolons of their own.
void PostgresStore::runMigrationScript(const QString& script)
{
    QSqlDatabase db = connection();
    plain(db, script);
}

void PostgresStore::dropEverything()
{
    QSqlDatabase db = connection();
    plain(db, QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"));
}

// ---- statements ---------------------------------------------------------------------------------------

std::vector<StatementEntry> PostgresStore::ownStatements() const
{
    return {
        ownEntry(u"search.suspend"),
        ownEntry(u"search.resume"),
        ownEntry(u"search.memory", {}, false),
        ownEntry(u"search.clear", {}, false),
        ownEntry(u"search.drop_indexes", {}, false),
        ownEntry(u"search.create_indexes", {}, false),
        ownEntry(u"search.fill_text", {QStringLiteral("stoklar"), QStringLiteral("stok_oem")}),
        ownEntry(u"search.fill_codes", {QStringLiteral("stoklar")}),
        ownEntry(u"search.fill_prefixes", {QStringLiteral("stoklar")}),
        ownEntry(u"search.analyze", {}, false),
    };
}

void PostgresStore::runUtility(const QString& name)
{
    QSqlDatabase db = connection();
    plain(db, statementText(name));
}

// ---- search -------------------------------------------------------------------------------------------

namespace {

// The binds of search.words: the three longest long words as patterns the trigram index answers (the
// last one again when there are fewer), every other word as a JSON array checked on the candidates.
QVariantList wordBinds(QStringList longWords, const QStringList& shortWords, int limit)
{
    std::stable_sort(longWords.begin(), longWords.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QVariantList binds;
    for (qsizetype i = 0; i < 3; ++i)
        binds.append(containsPattern(longWords[std::min(i, longWords.size() - 1)]));
    QStringList rest = longWords.mid(3);
    rest += shortWords;
    QString array = QStringLiteral("[");
    for (qsizetype n = 0; n < rest.size(); ++n) {
        if (n)
            array += u',';
        QString t = rest[n];
        t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        array += u'"' + t + u'"';
    }
    array += u']';
    binds.append(array);
    binds.append(limit);
    return binds;
}

} // namespace

std::vector<qint64> PostgresStore::itemsWithWords(const QStringList& longWords, const QStringList& shortWords,
                                                  int limit)
{
    if (longWords.isEmpty())
        return {};
    Query q = run(QStringLiteral("search.words"), wordBinds(longWords, shortWords, limit));
    return stockNumbers(q);
}

// The whole index from the catalogue: emptied, filled with each text and code folded once, the GIN
// index and the primary keys built after the rows (far faster than row by row), then the planner's
// statistics.
void PostgresStore::fillSearchIndex()
{
    run(QStringLiteral("search.resume"));
    runUtility(QStringLiteral("search.memory"));
    runUtility(QStringLiteral("search.clear"));
    runUtility(QStringLiteral("search.drop_indexes"));
    run(QStringLiteral("search.fill_text"));
    run(QStringLiteral("search.fill_codes"));
    run(QStringLiteral("search.fill_prefixes"));
    runUtility(QStringLiteral("search.create_indexes"));
    runUtility(QStringLiteral("search.analyze"));
}

void PostgresStore::rebuildSearchIndex()
{
    transaction([this] { fillSearchIndex(); });
}

void PostgresStore::bulkLoad(const std::function<void()>& fn)
{
    transaction([&] {
        run(QStringLiteral("search.suspend"));
        fn();
        fillSearchIndex();
    });
}

// ---- plans --------------------------------------------------------------------------------------------

// EXPLAIN of the statement prepared as the server prepares it, with its sample binds, once as a plan for
// those values and once as the generic plan PostgreSQL may switch a prepared statement to: a table
// either reads whole counts.
StatementPlan PostgresStore::explain(const QString& statement)
{
    const StatementEntry entry = statementEntry(statement);
    StatementPlan plan;
    if (!entry.explained)
        return plan;

    QVariantList sample = entry.sample;
    if (statement == u"search.words") {
        // The common sample is the SQLite store's (a MATCH text); the same search in this store's binds.
        sample = wordBinds({QStringLiteral("FREN")}, {QStringLiteral("QZ")}, 500);
    }
    QVariantList values;
    const QString sql = numberedBinds(statementText(statement), sample, entry.namedSample, values);

    QSqlDatabase db = connection();
    QStringList literals;
    for (const QVariant& v : values) {
        if (v.isNull()) {
            literals.append(QStringLiteral("NULL"));
            continue;
        }
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        literals.append(db.driver()->formatValue(field));
    }

    QSet<QString> partialIndexes;
    {
        QSqlQuery q = plain(
            db, QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                               "WHERE i.indpred IS NOT NULL"));
        while (q.next())
            partialIndexes.insert(q.value(0).toString());
    }

    const QString name = QStringLiteral("velun_explain");
    plain(db, QStringLiteral("PREPARE %1 AS %2").arg(name, sql));
    const auto cleanUp = [&] {
        try {
            plain(db, QStringLiteral("DEALLOCATE %1; RESET plan_cache_mode").arg(name));
        } catch (const DatabaseError&) {
        }
    };
    try {
        const QString execute =
            literals.isEmpty() ? name : QStringLiteral("%1(%2)").arg(name, literals.join(u", "));
        for (const char16_t* mode : {u"force_custom_plan", u"force_generic_plan"}) {
            plain(db, QStringLiteral("SET plan_cache_mode TO ") + QString::fromUtf16(mode));
            QSqlQuery q = plain(db, QStringLiteral("EXPLAIN (FORMAT JSON) EXECUTE ") + execute);
            if (!q.next())
                throw DatabaseError(QStringLiteral("%1: plan yok").arg(statement));
            const QJsonArray doc = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array();
            plan.text += QString::fromUtf16(mode) + u":\n";
            for (const QJsonValue& node : doc)
                walkPlan(node.toObject().value(u"Plan").toObject(), partialIndexes, 1, plan);
        }
    } catch (const DatabaseError& e) {
        cleanUp();
        throw DatabaseError(QStringLiteral("%1: %2").arg(statement, e.message()));
    }
    cleanUp();
    return plan;
}

// ---- databases --------------------------------------------------------------------------------------------

QString PostgresStore::createDatabase(const QString& url, const QString& name, const QString& templateName)
{
    const Server s = parseUrl(url);
    MaintenanceConnection admin(s.host, s.port, s.user, s.password, s.options);
    QSqlDatabase db = admin.db();
    QString sql = QStringLiteral("CREATE DATABASE ") + admin.quoted(name);
    if (!templateName.isEmpty()) {
        sql += QStringLiteral(" TEMPLATE ") + admin.quoted(templateName);
        // Copied file by file: a checkpoint and a copy, instead of writing every page through the log.
        if (admin.serverVersion() >= 150000)
            sql += QStringLiteral(" STRATEGY FILE_COPY");
    }
    plain(db, sql);
    QUrl u(url);
    u.setPath(u'/' + name);
    return u.toString();
}

void PostgresStore::dropDatabase(const QString& url)
{
    const Server s = parseUrl(url);
    MaintenanceConnection admin(s.host, s.port, s.user, s.password, s.options);
    QSqlDatabase db = admin.db();
    plain(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(admin.quoted(s.database)));
}

} // namespace velun::appserver::store
