/*
 * Implements the common SQL layer of the store on Qt's SQL module. Each thread gets its own named
 * connection per store, opened lazily by state() and recorded both in the store's
 * ConnectionRegistry and in the thread's ThreadConnections, so whichever of the two ends first
 * closes it. Named statements are parsed from a resource file of '-- name:' blocks, checked
 * against the names the classes declare, prepared once per connection and run through run(), whose
 * Query handle keeps the cached statement marked busy until it is destroyed. transaction() nests
 * through savepoints and retries the outermost level on TransactionConflict, and migrate() applies
 * each newer schema step in its own transaction. The remaining methods bind arguments to named
 * statements and map result columns by position into domain structs, or hand back StoreTable
 * cursors for callers that read rows themselves.
 */
#include "server/store/sqlstore.h"

#include "server/store/passwordhash.h"

#include <QFile>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>

namespace velun::appserver {

// Picks the most specific message there is: the database's own text first, then Qt's combined
// text, then the driver text. The result is empty only when all three are empty.
QString driverText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = error.driverText();
    return text;
}

// Runs a query that is already prepared and bound, and turns a failure into a DatabaseError that
// carries the driver's message.
void exec(QSqlQuery& query)
{
    if (!query.exec())
        throw DatabaseError(driverText(query.lastError()));
}

// One-off helper that prepares, binds values by position in list order and executes on the given
// connection. A prepare failure's message includes the SQL text; an execution failure's message
// does not.
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(driverText(q.lastError()), sql));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(driverText(q.lastError()));
    return q;
}

namespace store {

// One thread's connection to one store, with the statements prepared on it.
struct ConnectionState
{
    // The QSqlDatabase connection name, built from the store's prefix and the thread's serial. The
    // connection is looked up again by this name through QSqlDatabase::database.
    QString name;
    // A statement prepared on this connection. busy stays true while a Query handed out by run()
    // is still reading it, so a nested run of the same name gets a fresh query instead of
    // rebinding this one.
    struct Prepared
    {
        std::unique_ptr<QSqlQuery> query;
        bool busy = false;
    };
    // Keyed by the statement name used in the statements file, and filled on first use by
    // prepared().
    std::unordered_map<QString, Prepared> statements;
    // The depth is per thread and per store, because each ConnectionState belongs to one thread's
    // connection.
    int depth = 0; // transactions open: 0 none, 1 the outermost, more: savepoints inside it
};

// The connections one store opened, shared with the threads that opened them so that whichever ends
// first (the thread or the store) closes the connection exactly once.
struct ConnectionRegistry
{
    // Guards states, because the store's destructor and a thread's closeAll may run at the same
    // time on different threads.
    std::mutex mutex;
    // Owns each ConnectionState, keyed by connection name. ThreadConnections keeps raw pointers to
    // these entries, so an entry is only erased under the mutex, together with closing its
    // connection.
    std::unordered_map<QString, std::unique_ptr<ConnectionState>> states;
};

namespace {

// Both counters start at 1 and only grow, so within the process the name built from a store serial
// and a thread serial belongs to one store and one thread.
std::atomic<quint64> g_nextStoreSerial{1};
std::atomic<quint64> g_nextThreadSerial{1};

// Only the thread that opened a connection may touch it; from any other thread removing the
// registration is all Qt allows, and the driver closes the file when its last handle goes.
void closeAndRemove(const QString& name, bool ownThread)
{
    if (ownThread) {
        // Fetched with open set to false, so a connection that is already closed is not reopened
        // just to be closed.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    } // the handle must be gone before removeDatabase, or Qt reports it still in use
    QSqlDatabase::removeDatabase(name);
}

// Set on a thread once its ThreadConnections is destroyed. A thread Qt did not start (a std::thread) is
// adopted by Qt on first use and reported finished from Qt's own thread-exit clean-up, which runs after
// the thread's C++ thread_local objects are destroyed: the finished handler must not touch them then.
// A plain bool has nothing to destroy and stays readable until the thread is gone.
thread_local bool t_connectionsDestroyed = false;

// Per thread: the connections this thread opened, closed on the thread itself when it ends.
class ThreadConnections
{
public:
    // Runs when the thread's thread_local storage is torn down. The flag is set only after
    // closeAll, so a finished signal emitted later finds nothing left to touch.
    ~ThreadConnections()
    {
        closeAll();
        t_connectionsDestroyed = true;
    }

    void add(const std::shared_ptr<ConnectionRegistry>& registry, quint64 store, ConnectionState* state);

    // This thread's connection to a store, if it has one open (the store's serial is never reused).
    ConnectionState* find(quint64 store) const
    {
        const auto it = m_byStore.find(store);
        return it == m_byStore.end() ? nullptr : it->second;
    }

    // Closes every connection this thread registered. Each store's registry is reached through a
    // weak pointer: if the store has already been destroyed, lock() fails and the entry is
    // skipped, because the store's destructor has closed that connection itself.
    void closeAll()
    {
        for (const Entry& e : m_entries) {
            if (std::shared_ptr<ConnectionRegistry> registry = e.registry.lock()) {
                // The lock is taken per entry, so erasing here and the store's destructor loop
                // never overlap on the same registry.
                std::lock_guard lock(registry->mutex);
                const auto it = registry->states.find(e.name);
                if (it == registry->states.end())
                    continue;       // the store closed it already
                it->second.reset(); // the statements go before their connection
                registry->states.erase(it);
                // ownThread is true because this runs on the thread that opened the connection, so
                // the connection is closed before its name is removed.
                closeAndRemove(e.name, true);
            }
        }
        // Both lists are cleared, so a second call, first from the finished signal and then from
        // the destructor, does nothing.
        m_entries.clear();
        m_byStore.clear();
    }

    quint64 serial() const { return m_serial; }

private:
    struct Entry
    {
        std::weak_ptr<ConnectionRegistry> registry;
        QString name;
    };
    std::vector<Entry> m_entries;
    std::unordered_map<quint64, ConnectionState*> m_byStore;
    // A thread takes its serial when its ThreadConnections is first built, which happens on the
    // first call to threadConnections() on that thread.
    quint64 m_serial = g_nextThreadSerial.fetch_add(1);
    // Set once the finished handler is connected, so a thread that opens connections to several
    // stores connects the handler only once.
    bool m_watchingThread = false;
};

// A function-local thread_local: built on first use on each thread and destroyed when that thread
// exits.
ThreadConnections& threadConnections()
{
    thread_local ThreadConnections connections;
    return connections;
}

// Records a connection that state() has just opened on this thread. The first time this runs on a
// thread that has an event dispatcher, it also hooks that thread's finished signal.
void ThreadConnections::add(const std::shared_ptr<ConnectionRegistry>& registry, quint64 store,
                            ConnectionState* state)
{
    QThread* thread = QThread::currentThread();
    // A plain thread (Qt adopts it; it has no event dispatcher) is left to the destructor, which runs
    // before its join() returns. Qt emits such a thread's finished while it deletes the thread object,
    // and a connection made to it then is never freed.
    if (!m_watchingThread && thread->eventDispatcher()) {
        // QThread::finished is emitted on the ending thread before a wait() on it returns, so whoever
        // joins a worker finds its connections closed; the destructor covers threads that end otherwise.
        QObject::connect(
            thread, &QThread::finished, thread,
            [] {
                if (!t_connectionsDestroyed)
                    threadConnections().closeAll();
            },
            Qt::DirectConnection);
        // Set only on threads that have an event dispatcher. On a plain thread the check is simply
        // made again on each add, and the handler is never connected there.
        m_watchingThread = true;
    }
    // The registry is held weakly so that a thread never keeps a destroyed store's registry alive.
    // m_byStore gives state() its lookup by store serial on every call.
    m_entries.push_back(Entry{registry, state->name});
    m_byStore[store] = state;
}

// The statements of a statements.sql file by name.
QHash<QString, QString> parseStatements(const QString& text)
{
    // Splits the text into blocks. A line starting with '-- name:' opens a block under the name
    // that follows those eight characters, and each later line that is neither blank nor a comment
    // is added to its body until the next name line. For example, the lines '-- name: a.b',
    // 'SELECT 1;' and '-- note' yield a.b -> 'SELECT 1'. Lines before the first name are never
    // stored.
    QHash<QString, QString> out;
    QString name;
    QString body;
    // Strips every trailing semicolon and trims again afterwards. A name seen a second time throws
    // instead of overwriting the first definition.
    const auto flush = [&] {
        if (name.isEmpty())
            return;
        QString sql = body.trimmed();
        while (sql.endsWith(u';'))
            sql.chop(1);
        if (out.contains(name))
            throw DatabaseError(QStringLiteral("Sorgu iki kez tanımlı: %1").arg(name));
        out.insert(name, sql.trimmed());
    };
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u"-- name:")) {
            flush();
            name = trimmed.mid(8).trimmed();
            body.clear();
            continue;
        }
        // Comment lines inside a body are dropped, so no line of a statement can begin with '--'.
        // Blank lines are dropped as well.
        if (trimmed.startsWith(u"--") || trimmed.isEmpty())
            continue;
        // The untrimmed line is kept, so indentation inside the statement survives.
        body += line;
        body += u'\n';
    }
    // Flushes the last block, which no following name line closes.
    flush();
    return out;
}

// A text for a NOT NULL column: Qt binds a null QString as NULL.
QVariant text(const QString& s)
{
    // A string that is empty but not null passes through unchanged; only a null string is swapped
    // for a non-null empty one.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
QVariant optionalInt(const std::optional<int>& v)
{
    // An absent value becomes a typed null int, which binds as SQL NULL rather than 0.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<int>());
}
QVariant optionalText(const std::optional<QString>& v)
{
    // A present but null string still becomes '' through text(); only an absent optional binds
    // NULL.
    return v ? text(*v) : QVariant(QMetaType::fromType<QString>());
}

// Inserts rows one at a time into a fixed table and column list through one prepared INSERT with
// positional markers. The table and column names are placed into the SQL text exactly as given.
class SqlRowWriter : public RowWriter
{
public:
    SqlRowWriter(QSqlDatabase db, const QString& table, const QStringList& columns) : m_query(db)
    {
        // One '?' per column: columns (a, b, c) of table t give 'INSERT INTO t(a, b, c) VALUES(?,
        // ?, ?)'.
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        const QString sql =
            QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!m_query.prepare(sql))
            throw DatabaseError(QStringLiteral("%1 (%2)").arg(driverText(m_query.lastError()), sql));
        m_columns = static_cast<int>(columns.size());
    }

    void write(const QVariantList& values) override
    {
        // A row with a different number of values is refused before anything is bound. Otherwise
        // every position is rebound and the same prepared query is executed again.
        if (values.size() != m_columns)
            throw DatabaseError(
                QStringLiteral("%1 değer bekleniyordu, %2 geldi").arg(m_columns).arg(values.size()));
        for (int i = 0; i < m_columns; ++i)
            m_query.bindValue(i, values[i]);
        exec(m_query);
    }

private:
    QSqlQuery m_query;
    int m_columns = 0;
};

} // namespace

// ---- the store itself ------------------------------------------------------------------------------

SqlStore::SqlStore(QString driver, QString location, const QString& statementsResource)
    : m_driver(std::move(driver)), m_location(std::move(location)), m_serial(g_nextStoreSerial.fetch_add(1)),
      m_registry(std::make_shared<ConnectionRegistry>())
{
    // The store's serial keeps its connection names apart from those of any other store in the
    // process. state() appends the thread's serial; for example, store 2 on thread 5 uses
    // velun-store-2-5.
    m_connectionPrefix = QStringLiteral("velun-store-%1-").arg(m_serial);
    // Statements are read and parsed once, at construction. An unreadable resource or a duplicate
    // name throws here.
    m_statements = parseStatements(readResource(statementsResource));
}

SqlStore::~SqlStore()
{
    // Whoever owns the store stops every thread that uses it first; what is left open is closed here.
    const QString mine = m_connectionPrefix + QString::number(threadConnections().serial());
    std::lock_guard lock(m_registry->mutex);
    for (auto& [name, state] : m_registry->states) {
        // Prepared statements are destroyed before their connection is closed.
        state.reset();
        // Connections opened by other threads are only unregistered; the driver closes their files
        // when their last handles go.
        closeAndRemove(name, name == mine);
    }
    m_registry->states.clear();
}

QString SqlStore::readResource(const QString& path)
{
    // Reads a file or Qt resource path whole as UTF-8. A failure to open it throws with the path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Kaynak okunamadı: %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// Splits a migration script into statements. Comment and blank lines are skipped. A statement ends
// on a line ending with ';', or, for a CREATE TRIGGER, only on a line that is exactly 'END;'. For
// example, 'CREATE TABLE a(x);' gives one statement, while a trigger whose body holds 'INSERT
// ...;' stays whole until its 'END;'.
QStringList SqlStore::scriptStatements(const QString& script)
{
    QStringList statements;
    QString current;
    for (const QString& line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u"--") || trimmed.isEmpty())
            continue;
        current += line;
        current += u'\n';
        // A trigger's body holds statements of its own; the trigger ends at its "END;".
        const bool inTrigger = current.trimmed().startsWith(u"CREATE TRIGGER", Qt::CaseInsensitive);
        if (inTrigger ? trimmed.compare(u"END;", Qt::CaseInsensitive) == 0 : trimmed.endsWith(u';')) {
            statements.append(current.trimmed());
            current.clear();
        }
    }
    // Text left after the last terminator becomes a final statement of its own.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

std::vector<StatementEntry> SqlStore::allStatements() const
{
    // The common statements come first, then the dialect's own. Names are not de-duplicated here.
    std::vector<StatementEntry> all = commonStatements();
    for (StatementEntry& s : ownStatements())
        all.push_back(std::move(s));
    return all;
}

const StatementEntry& SqlStore::statementEntry(const QString& name) const
{
    // The full list is rebuilt on every call into a per-thread vector, and the result refers into
    // it. The returned reference stays valid only until the next call on the same thread.
    static thread_local std::vector<StatementEntry> entries;
    entries = allStatements();
    for (const StatementEntry& s : entries)
        if (s.name == name)
            return s;
    // Thrown when no declared statement, common or dialect, has this name.
    throw DatabaseError(QStringLiteral("Bilinmeyen sorgu: %1").arg(name));
}

QStringList SqlStore::statementNames() const
{
    QStringList names;
    for (const StatementEntry& s : allStatements())
        names.append(s.name);
    return names;
}

void SqlStore::checkStatements() const
{
    // Checks that the declared statements and the file's named blocks match in both directions:
    // each declared name must appear in the file, and each name in the file must be declared. The
    // first mismatch throws.
    std::set<QString> known;
    for (const StatementEntry& s : allStatements()) {
        known.insert(s.name);
        if (!m_statements.contains(s.name))
            throw DatabaseError(QStringLiteral("Sorgu dosyasında %1 yok").arg(s.name));
    }
    for (auto it = m_statements.constBegin(); it != m_statements.constEnd(); ++it)
        if (!known.count(it.key()))
            throw DatabaseError(QStringLiteral("Sorgu dosyasında bilinmeyen sorgu: %1").arg(it.key()));
}

QString SqlStore::statementText(const QString& name) const
{
    // Reads only the parsed file, not the declared list, so a name that is in the file but not
    // declared still resolves here.
    const auto it = m_statements.constFind(name);
    if (it == m_statements.constEnd())
        throw DatabaseError(QStringLiteral("Bilinmeyen sorgu: %1").arg(name));
    return *it;
}

ConnectionState& SqlStore::state()
{
    // Returns this thread's connection state for this store, opening the connection on first use.
    // The order is fixed: register the driver under the name, let the dialect set options before
    // the open, open, then let it configure the open connection. The state is registered only
    // after all of these succeed, so a failure leaves no registration behind.
    ThreadConnections& mine = threadConnections();
    if (ConnectionState* s = mine.find(m_serial))
        return *s;

    const QString name = m_connectionPrefix + QString::number(mine.serial());
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name); // left by a connection that failed to set up
    {
        // The block keeps the local handle's lifetime short, so it is gone before the connection
        // is used or removed elsewhere.
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, name);
        prepareConnection(db);
        if (!db.open()) {
            const QString why = driverText(db.lastError());
            // The handle is cleared before removeDatabase, for the reason given in closeAndRemove.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DatabaseError(QStringLiteral("Veritabanı açılamadı: %1: %2").arg(m_location, why));
        }
        try {
            // Dialect setup on the open connection. Any exception closes and unregisters the
            // connection and is rethrown unchanged.
            setUpConnection(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
    }
    auto owned = std::make_unique<ConnectionState>();
    owned->name = name;
    ConnectionState* state = owned.get();
    {
        std::lock_guard lock(m_registry->mutex);
        // Inserted under the mutex because the store's destructor may be iterating this map on
        // another thread.
        m_registry->states[name] = std::move(owned);
    }
    // Given to the thread only after the registry owns the state, so the thread's raw pointer
    // always refers to an owned entry.
    mine.add(m_registry, m_serial, state);
    return *state;
}

QSqlDatabase SqlStore::connection()
{
    // Opens this thread's connection if needed and returns a handle to it without opening it
    // again.
    return QSqlDatabase::database(state().name, false);
}

int SqlStore::transactionDepth()
{
    return state().depth;
}

// ---- statements ----------------------------------------------------------------------------------------

SqlStore::Query::Query(QSqlQuery* query, bool* busy, std::unique_ptr<QSqlQuery> own)
    : m_query(query), m_busy(busy), m_own(std::move(own))
{
}

// The move hands over the query, the busy flag and any owned query. The source is left with null
// pointers, so its destructor neither finishes the query nor clears the flag.
SqlStore::Query::Query(Query&& other) noexcept
    : m_query(other.m_query), m_busy(other.m_busy), m_own(std::move(other.m_own))
{
    other.m_query = nullptr;
    other.m_busy = nullptr;
}

SqlStore::Query::~Query()
{
    // Finishing tells the driver that no more rows will be fetched until the query is executed
    // again. Clearing busy hands the cached query back to prepared() for reuse.
    if (m_query)
        m_query->finish();
    if (m_busy)
        *m_busy = false;
}

// Hands out the connection's cached prepared query for a name, or a fresh one while the cached
// query is still in use. busy receives the flag to clear when done, which is null for a fresh
// query, and own receives ownership of a fresh query. For example, running 'a' while an earlier
// Query for 'a' is still alive gives a second query in own, and the cached one stays busy.
QSqlQuery& SqlStore::prepared(ConnectionState& state, const QString& name, bool*& busy,
                              std::unique_ptr<QSqlQuery>& own)
{
    // operator[] creates an empty entry on the first use of a name.
    ConnectionState::Prepared& p = state.statements[name];
    const auto make = [&] {
        auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(state.name, false));
        // Results are only read from front to back.
        q->setForwardOnly(true);
        // statementText throws for a name that is not in the file, so an unknown name fails here
        // before anything is prepared.
        if (!q->prepare(statementText(name)))
            throw DatabaseError(QStringLiteral("%1: %2").arg(name, driverText(q->lastError())));
        return q;
    };
    // Prepared once per connection and reused by every later call on it.
    if (!p.query)
        p.query = make();
    if (p.busy) {
        // The statement is still being read by someone up the stack: a second one for the time being.
        own = make();
        busy = nullptr;
        return *own;
    }
    p.busy = true;
    busy = &p.busy;
    return *p.query;
}

namespace {

void execOrThrow(QSqlQuery& q, const QString& name, bool conflict)
{
    // Executes the query once more and throws only if that attempt fails too. It throws
    // TransactionConflict when the caller classed the earlier failure as a conflict, and otherwise
    // DatabaseError with the driver text, or with the statement name when that text is empty.
    if (q.exec())
        return;
    const QString why = driverText(q.lastError());
    if (conflict)
        throw TransactionConflict(why);
    throw DatabaseError(why.isEmpty() ? name : why);
}

} // namespace

SqlStore::Query SqlStore::run(const QString& name, const QVariantList& binds)
{
    ConnectionState& s = state();
    bool* busy = nullptr;
    std::unique_ptr<QSqlQuery> own;
    QSqlQuery& q = prepared(s, name, busy, own);
    // The Query is built before executing, so if execution throws, its destructor still finishes
    // the query and clears the busy flag. Values are bound by position in list order.
    Query result(&q, busy, std::move(own));
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        execOrThrow(q, name, isConflict(q.lastError()));
    return result;
}

SqlStore::Query SqlStore::run(const QString& name, const QVariantMap& namedBinds)
{
    ConnectionState& s = state();
    bool* busy = nullptr;
    std::unique_ptr<QSqlQuery> own;
    QSqlQuery& q = prepared(s, name, busy, own);
    Query result(&q, busy, std::move(own));
    // Binds by placeholder name, such as ':name'. The keys must match the placeholders in the
    // statement's text.
    for (auto it = namedBinds.constBegin(); it != namedBinds.constEnd(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        execOrThrow(q, name, isConflict(q.lastError()));
    return result;
}

QSqlQuery SqlStore::runOnce(const QString& sql, const QVariantList& binds)
{
    // Runs ad hoc SQL on this thread's connection without caching it. Each failure path throws
    // TransactionConflict when isConflict classes the error, and otherwise DatabaseError with the
    // SQL text appended.
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        // Run as it is, not prepared: PostgreSQL prepares queries and data changes only, not COMMIT,
        // SAVEPOINT, ROLLBACK or schema statements.
        if (!q.exec(sql)) {
            const QString why = driverText(q.lastError());
            if (isConflict(q.lastError()))
                throw TransactionConflict(why);
            throw DatabaseError(QStringLiteral("%1 (%2)").arg(why, sql));
        }
        return q;
    }
    // With binds, the SQL is prepared so that values go through placeholders.
    if (!q.prepare(sql)) {
        const QString why = driverText(q.lastError());
        if (isConflict(q.lastError()))
            throw TransactionConflict(why);
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(why, sql));
    }
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec()) {
        const QString why = driverText(q.lastError());
        if (isConflict(q.lastError()))
            throw TransactionConflict(why);
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(why, sql));
    }
    return q;
}

// ---- transactions and migrations -------------------------------------------------------------------------

void SqlStore::transaction(const std::function<void()>& fn)
{
    // The thread's depth decides the form. A depth of 0 starts a real transaction with retries; a
    // depth above 0 nests a savepoint inside the open one.
    ConnectionState& s = state();
    QSqlDatabase db = QSqlDatabase::database(s.name, false);
    if (s.depth > 0) {
        // Inside another: a savepoint that a failure undoes alone.
        const QString savepoint = QStringLiteral("velun_sp_%1").arg(s.depth);
        runOnce(QStringLiteral("SAVEPOINT ") + savepoint);
        // Raised only after the SAVEPOINT succeeded, so a failure to create it leaves the depth
        // unchanged.
        ++s.depth;
        try {
            fn();
        } catch (...) {
            // The depth is restored before the cleanup statements, so it is right whatever they
            // do.
            --s.depth;
            try {
                runOnce(QStringLiteral("ROLLBACK TO ") + savepoint);
                // ROLLBACK TO keeps the savepoint in place, so it is released as well, leaving the
                // outer transaction as it was before this call.
                runOnce(QStringLiteral("RELEASE ") + savepoint);
            } catch (const DatabaseError&) {
                // The outer transaction may be gone already; the first error is the one to report.
            }
            // The error from fn goes on to the enclosing level, which may catch it or fail as a
            // whole.
            throw;
        }
        --s.depth;
        runOnce(QStringLiteral("RELEASE ") + savepoint);
        return;
    }

    // In the outermost transaction, a TransactionConflict reruns fn from the start, up to 8
    // attempts in all, with waits of 5, 10, … 35 ms between them. Any other exception rolls back
    // and propagates at once.
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        const auto rollback = [&] {
            // The depth is reset first, so it stays right even when the ROLLBACK itself fails.
            s.depth = 0;
            try {
                runOnce(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError&) {
                // The database may have rolled back by itself; the first error is the one to report.
            }
        };
        // Dialect-specific begin. The depth is set only once the begin has returned.
        beginTransaction(db);
        s.depth = 1;
        try {
            fn();
            s.depth = 0;
            // A conflict raised by COMMIT itself is caught below like one from fn, so the whole of
            // fn is retried.
            runOnce(QStringLiteral("COMMIT"));
            return;
        } catch (const TransactionConflict&) {
            rollback();
            if (attempt >= kAttempts)
                throw;
            // The wait grows linearly with the attempt number.
            QThread::msleep(static_cast<unsigned long>(attempt * 5));
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void SqlStore::runMigrationScript(const QString& script)
{
    // Statements run one by one on the current connection. migrate() calls this inside a
    // transaction, so a failing statement undoes the whole migration step.
    for (const QString& statement : scriptStatements(script))
        runOnce(statement);
}

void SqlStore::migrate()
{
    // Refuses a database whose schema version is newer than this code knows. It then applies each
    // listed migration above the version found, each in its own transaction that runs the script,
    // the optional follow-up and the version write together. For example, with 3 found and
    // migrations 1 to 5, steps 4 and 5 run.
    const int found = readSchemaVersion();
    const int latest = latestSchemaVersion();
    if (found > latest)
        throw DatabaseError(
            QStringLiteral("Veritabanının şema sürümü (%1) bu sunucunun bildiğinden (%2) yeni; "
                           "sunucuyu güncelleyiniz")
                .arg(found)
                .arg(latest));
    for (const Migration& m : migrations()) {
        if (m.version <= found)
            continue;
        transaction([&] {
            // Read again inside the transaction: another process may have migrated meanwhile.
            if (readSchemaVersion() >= m.version)
                return;
            runMigrationScript(readResource(m.resource));
            // The follow-up runs inside the same transaction, after the script, so it sees the new
            // schema and a failure in it undoes the script as well.
            if (m.then)
                m.then();
            // The version is written last, so it only ever names a step whose script and follow-up
            // both succeeded.
            writeSchemaVersion(m.version);
        });
    }
}

void SqlStore::hashClearPasswords()
{
    // All rows are collected first and updated afterwards, so the SELECT's result is fully read
    // before the table is written. Stored values that isPasswordHash accepts are left as they are.
    std::vector<std::pair<int, QString>> clear;
    QSqlQuery q = runOnce(QStringLiteral("SELECT SIRANO, SIFRE FROM kullanicilar"));
    while (q.next())
        if (const QString stored = q.value(1).toString(); !isPasswordHash(stored))
            clear.emplace_back(q.value(0).toInt(), stored);
    for (const auto& [userId, password] : clear)
        runOnce(QStringLiteral("UPDATE kullanicilar SET SIFRE = ? WHERE SIRANO = ?"),
                {hashPassword(password), userId});
}

// ---- settings -------------------------------------------------------------------------------------------

QString SqlStore::setting(const QString& key, const QString& fallback)
{
    Query q = run(QStringLiteral("settings.get"), {key});
    // Returns the first column of the first row, or fallback when no row matches the key.
    return q.next() ? q.value(0).toString() : fallback;
}

void SqlStore::setSetting(const QString& key, const QString& value)
{
    // text() stores a null value as an empty string rather than NULL.
    run(QStringLiteral("settings.set"), {key, text(value)});
}

// ---- people ---------------------------------------------------------------------------------------------

std::optional<MachineUser> SqlStore::nextUser(Query& q)
{
    // Reads the next row into a MachineUser by column position, 0 to 13, so the order must follow
    // the people.machine_user statement. The two flags are true only for a stored 1.
    if (!q.next())
        return std::nullopt;
    MachineUser u;
    u.userId = q.value(0).toInt();
    u.name = q.value(1).toString();
    u.password = q.value(2).toString();
    u.mail = q.value(3).toString();
    u.type = q.value(4).toInt();
    u.active = q.value(5).toInt() == 1;
    u.customerNo = q.value(6).toInt();
    u.customerName = q.value(7).toString();
    u.customerCode = q.value(8).toString();
    u.customerActive = q.value(9).toInt() == 1;
    u.repNo = q.value(10).toInt();
    u.repName = q.value(11).toString();
    u.repPhone = q.value(12).toString();
    u.repMail = q.value(13).toString();
    return u;
}

std::optional<MachineUser> SqlStore::machineUser(const QString& machineId)
{
    Query q = run(QStringLiteral("people.machine_user"), {machineId});
    return nextUser(q);
}

bool SqlStore::customerExists(int customerNo)
{
    // The temporary Query lives until the end of the full expression, so next() reads it before
    // the statement is finished and released.
    return run(QStringLiteral("people.customer_exists"), {customerNo}).next();
}

bool SqlStore::customerHasRep(int customerNo, int repNo)
{
    return run(QStringLiteral("people.customer_of_rep"), {customerNo, repNo}).next();
}

bool SqlStore::customerWithoutCampaignPrices(int customerNo)
{
    Query q = run(QStringLiteral("people.customer_dealer_type"), {customerNo});
    // False when the customer is missing, and also when the first column holds anything other than
    // 4.
    return q.next() && q.value(0).toInt() == 4;
}

std::optional<double> SqlStore::customerDiscount(int customerNo)
{
    Query q = run(QStringLiteral("people.customer_discount"), {customerNo});
    // nullopt tells an unknown customer apart from a discount of 0.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toDouble();
}

std::optional<CustomerDetails> SqlStore::customerDetails(int customerNo)
{
    Query q = run(QStringLiteral("people.customer_details"), {customerNo});
    if (!q.next())
        return std::nullopt;
    // Columns are read by position, 0 to 24: texts through t, and the two balances at 20 and 21 as
    // doubles.
    const auto t = [&q](int i) { return q.value(i).toString(); };
    CustomerDetails c;
    c.customerNo = q.value(0).toInt();
    c.code = t(1);
    c.name = t(2);
    c.contact = t(3);
    c.address1 = t(4);
    c.address2 = t(5);
    c.district = t(6);
    c.city = t(7);
    c.country = t(8);
    c.phone1 = t(9);
    c.phone2 = t(10);
    c.fax1 = t(11);
    c.fax2 = t(12);
    c.gsm = t(13);
    c.mail = t(14);
    c.taxOffice = t(15);
    c.taxNumber = t(16);
    c.specialCode = t(17);
    c.group = t(18);
    c.subGroup = t(19);
    c.debit = q.value(20).toDouble();
    c.credit = q.value(21).toDouble();
    c.repName = t(22);
    c.repPhone = t(23);
    c.repMail = t(24);
    return c;
}

bool SqlStore::repExists(int repNo)
{
    return run(QStringLiteral("people.rep_exists"), {repNo}).next();
}

std::optional<UserSummary> SqlStore::userByName(const QString& name)
{
    Query q = run(QStringLiteral("people.user_by_name"), {name});
    if (!q.next())
        return std::nullopt;
    return UserSummary{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
}

namespace {

// A customer or representative number as a column holds it: 0 is none.
QVariant reference(const std::optional<int>& v)
{
    // Zero and negative numbers become a typed NULL. For example, a customerNo of 0 binds NULL,
    // while 17 binds 17.
    return v && *v > 0 ? QVariant(*v) : QVariant(QMetaType::fromType<int>());
}

// The password as the store keeps it: its hash.
std::optional<QString> hashed(const std::optional<QString>& password)
{
    // Only a password that was given is hashed; an absent one stays absent and binds NULL.
    return password ? std::optional<QString>(hashPassword(*password)) : std::nullopt;
}

} // namespace

int SqlStore::addUser(const QString& name, const UserChanges& fields)
{
    // Binds by position. The statement returns the new user's id in its first row, and a missing
    // row is treated as a failure.
    Query q = run(QStringLiteral("people.add_user"),
                  QVariantList{name, optionalText(hashed(fields.password)), optionalInt(fields.type),
                               optionalInt(fields.active), reference(fields.customerNo),
                               reference(fields.repNo), optionalText(fields.mail)});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Kullanıcı eklenemedi: %1").arg(name));
    return q.value(0).toInt();
}

bool SqlStore::changeUser(const QString& name, const UserChanges& changes)
{
    // setCustomer and setRep carry whether the field was given at all, which the NULL in :customer
    // or :rep cannot show, since an absent value and a given 0 both bind NULL.
    const QVariantMap binds = {
        {QStringLiteral(":password"), optionalText(hashed(changes.password))},
        {QStringLiteral(":type"), optionalInt(changes.type)},
        {QStringLiteral(":active"), optionalInt(changes.active)},
        {QStringLiteral(":setCustomer"), changes.customerNo ? 1 : 0},
        {QStringLiteral(":customer"), reference(changes.customerNo)},
        {QStringLiteral(":setRep"), changes.repNo ? 1 : 0},
        {QStringLiteral(":rep"), reference(changes.repNo)},
        {QStringLiteral(":mail"), optionalText(changes.mail)},
        {QStringLiteral(":name"), name},
    };
    // True when at least one row was changed.
    return run(QStringLiteral("people.update_user"), binds).rowsAffected() > 0;
}

std::vector<UserEntry> SqlStore::users()
{
    std::vector<UserEntry> out;
    Query q = run(QStringLiteral("people.users"));
    while (q.next())
        out.push_back(UserEntry{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(),
                                q.value(3).toInt(), q.value(4).toInt(), q.value(5).toString(),
                                q.value(6).toInt(), q.value(7).toString(), q.value(8).toInt()});
    return out;
}

std::optional<QString> SqlStore::machineOwner(const QString& machineId)
{
    Query q = run(QStringLiteral("people.machine_owner"), {machineId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void SqlStore::registerMachine(const QString& machineId, int userId, const QString& date)
{
    run(QStringLiteral("people.register_machine"), {machineId, userId, text(date)});
}

bool SqlStore::unregisterMachine(const QString& machineId)
{
    return run(QStringLiteral("people.unregister_machine"), {machineId}).rowsAffected() > 0;
}

std::vector<MachineEntry> SqlStore::machines()
{
    std::vector<MachineEntry> out;
    Query q = run(QStringLiteral("people.machines"));
    while (q.next())
        out.push_back(MachineEntry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool SqlStore::holdsData()
{
    Query q = run(QStringLiteral("people.store_holds_data"));
    return q.next() && q.value(0).toBool();
}

// ---- mails ----------------------------------------------------------------------------------------------

void SqlStore::addOutgoingMail(const OutgoingMail& mail)
{
    QVariantList binds;
    // Bind order: method, machine, user, recipient, fifteen text slots, message and date.
    // texts.value(i) gives a null string past the end of the list, which text() stores as ''. For
    // example, three texts give three values and twelve empty strings.
    binds << mail.method << text(mail.machineId) << optionalInt(mail.userId) << text(mail.recipient);
    for (int i = 0; i < 15; ++i)
        binds << text(mail.texts.value(i));
    binds << optionalText(mail.message) << text(mail.date);
    run(QStringLiteral("mails.add"), binds);
}

namespace {

OutgoingMailEntry mailFrom(const QSqlQuery& q)
{
    // Column layout: 0 to 6 are header fields, 7 to 21 the fifteen texts, 22 the message, which
    // stays unset when NULL, and 23 to 27 the delivery state. A NULL nextAttempt or messageId
    // becomes a null string.
    OutgoingMailEntry e;
    e.number = q.value(0).toInt();
    e.date = q.value(1).toString();
    e.method = q.value(2).toString();
    e.state = q.value(3).toInt();
    e.machineId = q.value(4).toString();
    e.userName = q.value(5).toString();
    e.recipient = q.value(6).toString();
    for (int i = 0; i < 15; ++i)
        e.texts.append(q.value(7 + i).toString());
    if (!q.value(22).isNull())
        e.message = q.value(22).toString();
    e.sentAt = q.value(23).toString();
    e.error = q.value(24).toString();
    e.attempts = q.value(25).toInt();
    e.nextAttempt = q.value(26).isNull() ? QString() : q.value(26).toString();
    e.messageId = q.value(27).isNull() ? QString() : q.value(27).toString();
    return e;
}

} // namespace

std::optional<OutgoingMailEntry> SqlStore::takeDueMail(const QString& deliverer, const QString& now,
                                                       const QString& leaseExpired, const QString& messageId)
{
    // Claims one due mail. It finds the first candidate, tries to take it for this deliverer with
    // the given lease, and on success reads it whole. A take that returns no row sends the loop
    // back to look again; the loop ends when nothing is due.
    for (;;) {
        Query due = run(QStringLiteral("mails.due"), {now, leaseExpired});
        if (!due.next())
            return std::nullopt;
        const qint64 number = due.value(0).toLongLong();
        Query taken = run(QStringLiteral("mails.take"), {deliverer, now, messageId, number, leaseExpired});
        if (!taken.next())
            continue; // taken meanwhile by another deliverer (SQLite readers do not block writers' reads)
        // Read after the take, so the returned entry reflects the claim just made.
        Query q = run(QStringLiteral("mails.get"), {number});
        if (q.next())
            return mailFrom(q.sql());
        return std::nullopt;
    }
}

void SqlStore::mailDelivered(qint64 number, const QString& deliverer, const QString& at)
{
    run(QStringLiteral("mails.delivered"), {at, number, deliverer});
}

void SqlStore::mailFailed(qint64 number, const QString& deliverer, const QString& error, const QString& next,
                          bool giveUp)
{
    // giveUp binds state 2; otherwise state 0 is bound.
    run(QStringLiteral("mails.failed"), {giveUp ? 2 : 0, error, next, number, deliverer});
}

std::vector<OutgoingMailEntry> SqlStore::outgoingMails()
{
    std::vector<OutgoingMailEntry> out;
    Query q = run(QStringLiteral("mails.list"));
    while (q.next())
        out.push_back(mailFrom(q.sql()));
    return out;
}

// ---- catalogue --------------------------------------------------------------------------------------------

std::vector<qint64> SqlStore::stockNumbers(Query& q)
{
    // Collects the first column of every remaining row as stock numbers, in the order the
    // statement returns them.
    std::vector<qint64> out;
    while (q.next())
        out.push_back(q.value(0).toLongLong());
    return out;
}

QString SqlStore::jsonArray(const std::vector<qint64>& numbers)
{
    // Builds a JSON array text to be bound as one parameter. For example, {3, 17} gives '[3,17]',
    // and an empty list gives '[]'.
    QString s = QStringLiteral("[");
    for (size_t n = 0; n < numbers.size(); ++n) {
        if (n)
            s += u',';
        s += QString::number(numbers[n]);
    }
    return s + u']';
}

QString SqlStore::jsonArray(const QStringList& texts)
{
    // Search words hold letters and digits only; quotes and backslashes are escaped all the same.
    QString s = QStringLiteral("[");
    for (qsizetype n = 0; n < texts.size(); ++n) {
        if (n)
            s += u',';
        // Each text is quoted after escaping, so the words ab and c1 give '["ab","c1"]'.
        QString t = texts[n];
        t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        s += u'"' + t + u'"';
    }
    return s + u']';
}

std::vector<qint64> SqlStore::itemsWithCode(const QString& foldedCode, int limit)
{
    Query q = run(QStringLiteral("search.exact_code"), {foldedCode, limit});
    return stockNumbers(q);
}

std::vector<qint64> SqlStore::itemsWithCodePrefix(const QString& prefix, const QStringList& shortWords,
                                                  int limit)
{
    // The short words go in as a single JSON array parameter.
    Query q = run(QStringLiteral("search.code_prefix"), {prefix, jsonArray(shortWords), limit});
    return stockNumbers(q);
}

// The rows of a statement through the Qt driver.
class SqlStore::QueryCursor final : public RowCursor
{
public:
    // Owns the Query, so the cached statement stays busy until the cursor is destroyed.
    explicit QueryCursor(SqlStore::Query q) : m_query(std::move(q)) {}
    bool next() override { return m_query.next(); }
    QVariant value(int position) const override { return m_query.value(position); }

private:
    SqlStore::Query m_query;
};

StoreTable SqlStore::catalogueRows(const std::vector<qint64>& numbers)
{
    // The 34 columns of items.rows by position: stock number, barcode and barcode number, 16 texts
    // at positions 3 to 18, then 15 numbers. Each name is just its position as text, because the
    // rows are read by index. The list is built once, on first use.
    static const QList<ColumnDef> columns = [] {
        QList<ColumnDef> c;
        for (FieldType t : {FieldType::Int64, FieldType::Text, FieldType::Int32})
            c.push_back({QString(), t});
        for (int i = 3; i <= 18; ++i)
            c.push_back({QString(), FieldType::Text});
        for (FieldType t :
             {FieldType::Double, FieldType::Double, FieldType::Double, FieldType::Int32, FieldType::Double,
              FieldType::Int32, FieldType::Int64, FieldType::Int32, FieldType::Int32, FieldType::Int32,
              FieldType::Double, FieldType::Double, FieldType::Double, FieldType::Double, FieldType::Double})
            c.push_back({QString(), t});
        for (int i = 0; i < c.size(); ++i)
            c[i].name = QString::number(i);
        return c;
    }();
    // An identity mapping: column i is read from result position i.
    std::vector<int> positions;
    for (int i = 0; i < columns.size(); ++i)
        positions.push_back(i);
    // The same array is bound twice, to the statement's two placeholders for it.
    const QString array = jsonArray(numbers);
    QStringList names;
    // A dialect may supply its own cursor. The default directRows returns null, and the named
    // prepared statement is used instead.
    if (std::unique_ptr<RowCursor> rows =
            directRows(statementText(QStringLiteral("items.rows")), {array, array}, names))
        return StoreTable(std::move(rows), columns, std::move(positions));
    return StoreTable(std::make_unique<QueryCursor>(run(QStringLiteral("items.rows"), {array, array})),
                      columns, std::move(positions));
}

std::vector<CatalogueItem> SqlStore::catalogueItems(const std::vector<qint64>& numbers)
{
    std::vector<CatalogueItem> out;
    // An empty list returns at once without running a query. Otherwise the rows are mapped by
    // position in the order the statement returns them.
    if (numbers.empty())
        return out;
    StoreTable q = catalogueRows(numbers);
    const auto t = [&q](int i) { return q.value(i).toString(); };
    const auto d = [&q](int i) { return q.value(i).toDouble(); };
    const auto n = [&q](int i) { return q.value(i).toInt(); };
    while (q.next()) {
        CatalogueItem c;
        c.stockNo = q.value(0).toLongLong();
        c.barcode = t(1);
        c.barcodeNo = n(2);
        c.finishCode = t(3);
        c.pCode = t(4);
        c.dpCode = t(5);
        c.oemNumbers = t(6);
        for (int i = 0; i < 4; ++i)
            c.oem[i] = t(7 + i);
        c.producerCode = t(11);
        c.name = t(12);
        c.otherName = t(13);
        c.brand = t(14);
        c.model = t(15);
        c.specialCode = t(16);
        c.group = t(17);
        c.unit = t(18);
        c.vat = d(19);
        c.listPrice = d(20);
        c.ownDiscount = d(21);
        c.campaign = n(22) == 1;
        c.campaignPrice = d(23);
        c.isNew = n(24) == 1;
        // Column 25 is read as a 64-bit number, and any non-zero value counts as having a picture.
        c.hasPicture = q.value(25).toLongLong() != 0;
        c.state = n(26);
        c.stateIstanbul = n(27);
        c.stateAntep = n(28);
        c.quantity = d(29);
        c.quantityIstanbul = d(30);
        c.quantityAntep = d(31);
        c.openOrders = d(32);
        c.onTheWay = d(33);
        out.push_back(std::move(c));
    }
    return out;
}

QByteArray SqlStore::itemPicture(int stockNo)
{
    Query q = run(QStringLiteral("items.picture"), {stockNo});
    // An empty array covers both a missing row and an empty stored value.
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

std::vector<qint64> SqlStore::newItems(int limit)
{
    Query q = run(QStringLiteral("items.new"), {limit});
    return stockNumbers(q);
}

std::vector<qint64> SqlStore::campaignItems(bool deliverableOnly, int limit)
{
    Query q =
        run(deliverableOnly ? QStringLiteral("items.campaign_deliverable") : QStringLiteral("items.campaign"),
            {limit});
    return stockNumbers(q);
}

QHash<QString, int> SqlStore::warehouses()
{
    QHash<QString, int> out;
    Query q = run(QStringLiteral("items.warehouses"));
    // Maps the upper-cased name to the warehouse number. Two names that differ only in case keep
    // the number of the later row.
    while (q.next())
        out.insert(q.value(1).toString().toUpper(), q.value(0).toInt());
    return out;
}

std::optional<qint64> SqlStore::itemByBarcode(const QString& barcode)
{
    Query q = run(QStringLiteral("items.by_barcode"), {barcode});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

qint64 SqlStore::addItem(const QString& barcode, const QString& name, double price)
{
    Query q = run(QStringLiteral("items.add"), {barcode, text(name), price});
    // The new stock number comes from the statement's first row; a missing row throws with the
    // barcode.
    if (!q.next())
        throw DatabaseError(QStringLiteral("Stok eklenemedi: %1").arg(barcode));
    return q.value(0).toLongLong();
}

void SqlStore::changeItem(qint64 stockNo, const ItemFields& fields)
{
    QVariantMap binds;
    // Each importable column is bound under ':' plus its name. Any key of fields outside that list
    // throws before the update runs.
    for (const QString& column : importableItemColumns())
        binds.insert(u':' + column, fields.value(column));
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        if (!importableItemColumns().contains(it.key()))
            throw DatabaseError(QStringLiteral("Stok alanı değiştirilemez: %1").arg(it.key()));
    binds.insert(QStringLiteral(":stokno"), stockNo);
    run(QStringLiteral("items.update"), binds);
}

void SqlStore::replaceItemOems(qint64 stockNo, const QStringList& oems)
{
    // Deletes all of the item's OEM rows, then inserts the given ones in list order with positions
    // starting at 1. For example, {X, Y} gives (stock, 1, X) and (stock, 2, Y).
    run(QStringLiteral("items.delete_oems"), {stockNo});
    for (qsizetype i = 0; i < oems.size(); ++i)
        run(QStringLiteral("items.add_oem"), {stockNo, static_cast<int>(i + 1), oems[i]});
}

void SqlStore::setWarehouseQuantity(qint64 stockNo, int warehouse, double quantity)
{
    run(QStringLiteral("items.set_quantity"), {stockNo, warehouse, quantity});
}

void SqlStore::setWarehouseOnTheWay(qint64 stockNo, int warehouse, double onTheWay)
{
    run(QStringLiteral("items.set_on_the_way"), {stockNo, warehouse, onTheWay});
}

void SqlStore::addMissingWarehouseRows(qint64 stockNo)
{
    run(QStringLiteral("items.fill_warehouses"), {stockNo});
}

// ---- accounts
// -----------------------------------------------------------------------------------------------

std::optional<CustomerDebts> SqlStore::customerDebts(int customerNo)
{
    CustomerDebts out;
    {
        // nullopt only when the tolerance query finds no row. Each query lives in its own block,
        // so it is finished before the next one starts.
        Query c = run(QStringLiteral("accounts.tolerance"), {customerNo});
        if (!c.next())
            return std::nullopt;
        out.tolerance = c.value(0).toInt();
    }
    {
        Query paid = run(QStringLiteral("accounts.credit"), {customerNo});
        // A missing credit row counts as 0.
        out.credit = paid.next() ? paid.value(0).toDouble() : 0.0;
    }
    Query debts = run(QStringLiteral("accounts.debts"), {customerNo});
    while (debts.next())
        out.debts.push_back(CustomerDebts::Debt{
            debts.value(0).toDouble(), debts.value(1).isNull() ? QString() : debts.value(1).toString()});
    return out;
}

// ---- account statement
// ------------------------------------------------------------------------------------------------

StoreTable SqlStore::accountStatement(int customerNo, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("statement.movements"), {customerNo}, columns);
}

StoreTable SqlStore::invoiceLines(int customerNo, qint64 invoiceNo, const QList<ColumnDef>& columns)
{
    // Bind order is invoice number, then customer number.
    return openTable(QStringLiteral("statement.invoice_lines"), {invoiceNo, customerNo}, columns);
}

std::optional<InvoiceAmounts> SqlStore::invoiceStoredTotals(qint64 invoiceNo)
{
    Query q = run(QStringLiteral("statement.invoice_header_totals"), {invoiceNo});
    if (!q.next())
        return std::nullopt;
    return InvoiceAmounts{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                          q.value(3).toDouble(), q.value(4).toDouble()};
}

std::vector<InvoiceAmounts> SqlStore::invoiceLineAmounts(qint64 invoiceNo)
{
    std::vector<InvoiceAmounts> out;
    Query q = run(QStringLiteral("statement.invoice_line_amounts"), {invoiceNo});
    while (q.next()) {
        // The statement yields four amounts per line, and the total is computed here as net plus
        // tax: net 100 and tax 18 give 118.
        InvoiceAmounts a{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                         q.value(3).toDouble(), 0};
        a.total = a.net + a.tax;
        out.push_back(a);
    }
    return out;
}

StoreTable SqlStore::collectionRows(qint64 movementNo, const QList<ColumnDef>& columns)
{
    // The columns by their position.
    std::vector<int> positions;
    for (int i = 0; i < columns.size(); ++i)
        positions.push_back(i);
    // Unlike openTable, the columns are not matched by name, so the caller's list must follow the
    // statement's column order.
    return StoreTable(
        std::make_unique<QueryCursor>(run(QStringLiteral("statement.collection_rows"), {movementNo})),
        columns, std::move(positions));
}

qint64 SqlStore::cardPaymentOfMovement(qint64 movementNo)
{
    Query q = run(QStringLiteral("statement.card_payment_of_movement"), {movementNo});
    // 0 when the movement has no card payment.
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::optional<CardPayment> SqlStore::cardPayment(qint64 paymentNo)
{
    Query q = run(QStringLiteral("statement.card_payment"), {paymentNo});
    if (!q.next())
        return std::nullopt;
    CardPayment p;
    p.paymentNo = q.value(0).toLongLong();
    p.date = q.value(1).toString();
    p.amount = q.value(2).toDouble();
    p.instalments = q.value(3).toInt();
    p.holder = q.value(4).toString();
    p.cardNo = q.value(5).toString();
    p.approval = q.value(6).toString();
    p.customerNo = q.value(7).toInt();
    p.customerCode = q.value(8).toString();
    p.customerName = q.value(9).toString();
    p.document = q.value(10).toString();
    p.movementNo = q.value(11).toLongLong();
    return p;
}

qint64 SqlStore::addMovement(const NewMovement& m)
{
    // An empty due date binds NULL. Document and note go in through text(), so a null value is
    // stored as ''.
    const QVariant due = m.due.isEmpty() ? QVariant() : QVariant(m.due);
    Query q = run(QStringLiteral("statement.add_movement"),
                  {m.customerNo, m.date, m.kind, text(m.document), m.debit, m.credit, due, text(m.note)});
    // The new movement number comes from the first row; a missing row throws.
    if (!q.next())
        throw DatabaseError(QStringLiteral("Cari hareket eklenemedi"));
    return q.value(0).toLongLong();
}

void SqlStore::addCollectionRow(qint64 movementNo, const CollectionRow& r)
{
    // The currency is bound twice, in the two places the statement's bind list holds it.
    const QVariant due = r.due.isEmpty() ? QVariant() : QVariant(r.due);
    run(QStringLiteral("statement.add_collection_row"),
        {movementNo, r.date, r.kind, r.currency, text(r.document), due, r.amount, r.currency, r.rate,
         text(r.note), r.foreignAmount, r.time});
}

std::vector<UninvoicedDelivery> SqlStore::uninvoicedDeliveries(qint64 orderNo)
{
    // What the order's sales invoices hold of an item is set against its lines in line order, so that two
    // lines of one item at different prices are each invoiced at their own price.
    std::vector<UninvoicedDelivery> out;
    QHash<qint64, double> invoiced;
    Query q = run(QStringLiteral("statement.uninvoiced_deliveries"), {orderNo, orderNo});
    while (q.next()) {
        UninvoicedDelivery d;
        d.stockNo = q.value(0).toLongLong();
        d.barcode = q.value(1).toString();
        d.name = q.value(2).toString();
        const double delivered = q.value(3).toDouble();
        // An item's invoiced total is read only from the first row of that item; later rows draw
        // on whatever is left. For example, lines of 5 and 4 with 7 invoiced leave 0 and 2
        // uninvoiced.
        if (!invoiced.contains(d.stockNo))
            invoiced.insert(d.stockNo, q.value(4).toDouble());
        double& left = invoiced[d.stockNo];
        const double settled = std::min(left, delivered);
        left -= settled;
        d.quantity = delivered - settled;
        d.unitPrice = q.value(5).toDouble();
        d.discount = q.value(6).toDouble();
        d.vat = q.value(7).toDouble();
        // Fully invoiced lines are left out.
        if (d.quantity > 0)
            out.push_back(d);
    }
    return out;
}

std::optional<std::pair<int, int>> SqlStore::invoiceTerms(int customerNo)
{
    Query q = run(QStringLiteral("statement.invoice_terms"), {customerNo});
    if (!q.next())
        return std::nullopt;
    // The second value is 0 when its column is NULL.
    return std::make_pair(q.value(0).toInt(), q.value(1).isNull() ? 0 : q.value(1).toInt());
}

void SqlStore::addInvoice(qint64 movementNo, const NewInvoice& f)
{
    // Empty strings bind NULL.
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // A rep or order number of 0 or less binds NULL, and three fixed slots bind '', NULL and ''.
    // The lines are inserted afterwards, one statement each, under the same movement number.
    run(QStringLiteral("statement.add_invoice"),
        {movementNo, f.number, f.kind, f.date, f.repNo > 0 ? QVariant(f.repNo) : QVariant(), f.term,
         text(QString()), QVariant(), text(QString()), f.orderNo > 0 ? QVariant(f.orderNo) : QVariant(),
         text(f.orderDocument), orNull(f.orderDate), f.totals.gross, f.totals.discount, f.totals.net,
         f.totals.tax, f.totals.total});
    for (const NewInvoiceLine& l : f.lines)
        run(QStringLiteral("statement.add_invoice_line"),
            {movementNo, l.stockNo, text(l.barcode), text(l.name), l.quantity, l.unitPrice, l.gross,
             l.discountRate, l.vat, l.discount, l.netUnitPrice, l.net, l.tax, l.time});
}

std::vector<ExistingMovement> SqlStore::movementsOfDocument(int customerNo, const QString& kind,
                                                            const QString& document)
{
    std::vector<ExistingMovement> out;
    // The document goes through text(), so a null value matches stored empty strings.
    Query q = run(QStringLiteral("statement.movements_of_document"), {customerNo, kind, text(document)});
    while (q.next())
        out.push_back(ExistingMovement{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDouble(),
                                       q.value(3).toDouble()});
    return out;
}

// ---- basket
// -------------------------------------------------------------------------------------------------

std::optional<ItemTerms> SqlStore::itemTerms(int customerNo, int stockNo)
{
    Query q = run(QStringLiteral("basket.item_terms"), {customerNo, stockNo});
    // nullopt when the statement returns no row for the customer and item.
    if (!q.next())
        return std::nullopt;
    ItemTerms t;
    t.barcode = q.value(0).toString();
    t.name = q.value(1).toString();
    t.listPrice = q.value(2).toDouble();
    t.vat = q.value(3).toDouble();
    t.campaign = q.value(4).toInt() == 1;
    t.campaignPrice = q.value(5).toDouble();
    t.ownDiscount = q.value(6).toDouble();
    t.customerDiscount = q.value(7).toDouble();
    return t;
}

std::optional<BasketLineRef> SqlStore::basketLineOfItem(int customerNo, int stockNo)
{
    Query q = run(QStringLiteral("basket.line_of_item"), {customerNo, stockNo});
    if (!q.next())
        return std::nullopt;
    // The line number and the quantity on that line.
    return BasketLineRef{q.value(0).toInt(), q.value(1).toDouble()};
}

std::optional<int> SqlStore::basketLineItem(int lineNo, int customerNo)
{
    Query q = run(QStringLiteral("basket.line_item"), {lineNo, customerNo});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

std::optional<int> SqlStore::basketLineCustomer(int lineNo)
{
    Query q = run(QStringLiteral("basket.line_customer"), {lineNo});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

void SqlStore::addBasketLine(const BasketLine& l)
{
    run(QStringLiteral("basket.add_line"),
        {l.customerNo, l.stockNo, text(l.barcode), text(l.name), l.quantity, l.unitPrice, l.discount, l.vat,
         l.campaign, l.gross, l.discountAmount, l.netUnitPrice, l.net, l.tax, l.total, l.giver,
         text(l.date)});
}

void SqlStore::changeBasketLine(int lineNo, const BasketLine& l, bool select)
{
    // select binds 1 or 0, and the line number is the last bind.
    run(QStringLiteral("basket.update_line"),
        {text(l.barcode), text(l.name), l.quantity, l.unitPrice, l.discount, l.vat, l.campaign, l.gross,
         l.discountAmount, l.netUnitPrice, l.net, l.tax, l.total, select ? 1 : 0, l.giver, lineNo});
}

namespace {
// Where each column is in a result, found by its name as QSqlRecord::indexOf finds it.
std::vector<int> positionsOf(const QSqlRecord& record, const QString& statement,
                             const QList<ColumnDef>& columns)
{
    // Maps each requested column to its index in the result by name. A missing name throws with
    // both the statement and the column. For example, columns (b, a) over a result a, b, c give
    // {1, 0}.
    std::vector<int> index;
    index.reserve(static_cast<size_t>(columns.size()));
    for (const ColumnDef& c : columns) {
        int i = record.indexOf(c.name);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1 sorgusunda %2 sütunu yok").arg(statement, c.name));
        index.push_back(i);
    }
    return index;
}

// The rows of a statement run once.
class OnceCursor final : public RowCursor
{
public:
    explicit OnceCursor(QSqlQuery q) : m_query(std::move(q)) {}
    bool next() override { return m_query.next(); }
    QVariant value(int position) const override { return m_query.value(position); }

private:
    QSqlQuery m_query;
};
} // namespace

std::unique_ptr<RowCursor> SqlStore::directRows(const QString&, const QVariantList&, QStringList&)
{
    // The base store returns no cursor, so openTable, selectTable and catalogueRows fall back to
    // Qt queries. A dialect that returns a cursor also fills names with the result's column names.
    return nullptr;
}

namespace {
std::vector<int> positionsOf(const QStringList& names, const QString& statement,
                             const QList<ColumnDef>& columns)
{
    // The same mapping from a list of names, compared without regard to case. The first match
    // wins.
    std::vector<int> index;
    index.reserve(static_cast<size_t>(columns.size()));
    for (const ColumnDef& c : columns) {
        const auto at = std::find_if(names.begin(), names.end(), [&](const QString& n) {
            return n.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        if (at == names.end())
            throw DatabaseError(QStringLiteral("%1 sorgusunda %2 sütunu yok").arg(statement, c.name));
        index.push_back(static_cast<int>(at - names.begin()));
    }
    return index;
}
} // namespace

StoreTable SqlStore::openTable(const QString& name, const QVariantList& binds,
                               const QList<ColumnDef>& columns)
{
    QStringList names;
    // Either path yields a StoreTable whose positions translate the caller's column order into
    // result positions.
    if (std::unique_ptr<RowCursor> rows = directRows(statementText(name), binds, names)) {
        std::vector<int> index = positionsOf(names, name, columns);
        return StoreTable(std::move(rows), columns, std::move(index));
    }
    // The named-statement path: the Query is moved into the cursor, which keeps the statement busy
    // while the table is being read.
    Query q = run(name, binds);
    std::vector<int> index = positionsOf(q.sql().record(), name, columns);
    return StoreTable(std::make_unique<QueryCursor>(std::move(q)), columns, std::move(index));
}

StoreTable SqlStore::selectTable(const QString& sql, const QVariantList& binds,
                                 const QList<ColumnDef>& columns)
{
    QStringList names;
    // Does for SQL text given directly what openTable does for a named statement. The fallback
    // runs the text through runOnce, and the cursor owns the resulting QSqlQuery.
    if (std::unique_ptr<RowCursor> rows = directRows(sql, binds, names)) {
        std::vector<int> index = positionsOf(names, sql, columns);
        return StoreTable(std::move(rows), columns, std::move(index));
    }
    QSqlQuery q = runOnce(sql, binds);
    std::vector<int> index = positionsOf(q.record(), sql, columns);
    return StoreTable(std::make_unique<OnceCursor>(std::move(q)), columns, std::move(index));
}

StoreTable SqlStore::basketLines(int customerNo, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("basket.lines"), {customerNo}, columns);
}

bool SqlStore::deleteBasketLine(int lineNo, const QString& note, int userId, const QString& date)
{
    // The log statement runs first, while the line still exists. The result tells whether the
    // delete removed a row.
    run(QStringLiteral("basket.log_deleted_line"), {text(note), userId, text(date), lineNo});
    return run(QStringLiteral("basket.delete_line"), {lineNo}).rowsAffected() > 0;
}

int SqlStore::emptyBasket(int customerNo, const QString& note, int userId, const QString& date)
{
    run(QStringLiteral("basket.log_deleted_all"), {text(note), userId, text(date), customerNo});
    // Returns how many lines were removed, after logging with the same note, user and date.
    return run(QStringLiteral("basket.delete_all"), {customerNo}).rowsAffected();
}

bool SqlStore::markBasketLine(int lineNo, int mark)
{
    // Exactly one row must change; an unknown line gives false.
    return run(QStringLiteral("basket.mark_line"), {mark, lineNo}).rowsAffected() == 1;
}

bool SqlStore::hasSelectedBasketLines(int customerNo)
{
    // True as soon as the statement returns any row.
    return run(QStringLiteral("basket.has_selected"), {customerNo}).next();
}

// ---- orders
// ---------------------------------------------------------------------------------------------------

StoreTable SqlStore::deliveryOptions(const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("orders.delivery_options"), {}, columns);
}

StoreTable SqlStore::cargoKinds(const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("orders.cargo_kinds"), {}, columns);
}

StoreTable SqlStore::cargoFirms(int cargoKind, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("orders.cargo_firms"), {cargoKind}, columns);
}

bool SqlStore::deliveryOptionActive(int option)
{
    return run(QStringLiteral("orders.delivery_option_active"), {option}).next();
}

bool SqlStore::cargoKindActive(int kind)
{
    return run(QStringLiteral("orders.cargo_kind_active"), {kind}).next();
}

bool SqlStore::cargoFirmActive(int firm, int kind)
{
    return run(QStringLiteral("orders.cargo_firm_active"), {firm, kind}).next();
}

qint64 SqlStore::placeOrder(const NewOrder& order)
{
    // Three steps in order: insert the header and read its number, copy the customer's basket
    // lines under that number, then remove the ordered lines from the basket. The header's Query
    // is finished in its own block before the next statement runs.
    qint64 orderNo = 0;
    {
        Query q = run(QStringLiteral("orders.add"),
                      {order.customerNo, text(order.date), order.userId, order.delivery, order.cargoKind,
                       order.cargoFirm, text(order.note)});
        if (!q.next())
            throw DatabaseError(QStringLiteral("Sipariş kaydedilemedi"));
        orderNo = q.value(0).toLongLong();
    }
    run(QStringLiteral("orders.add_lines_from_basket"), {orderNo, text(order.date), order.customerNo});
    run(QStringLiteral("orders.remove_ordered_lines"), {order.customerNo});
    return orderNo;
}

StoreTable SqlStore::orderList(int customerNo, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("orders.list"), {customerNo}, columns);
}

std::optional<OrderFooter> SqlStore::orderFooter(qint64 orderNo)
{
    Query q = run(QStringLiteral("orders.footer"), {orderNo});
    if (!q.next())
        return std::nullopt;
    OrderFooter f;
    f.state = q.value(0).toString();
    f.delivery = q.value(1).toString();
    f.cargoKind = q.value(2).toString();
    f.cargoFirm = q.value(3).toString();
    f.giver = q.value(4).toString();
    f.customerNote = q.value(5).toString();
    f.ourNote = q.value(6).toString();
    f.sellerNote = q.value(7).toString();
    return f;
}

StoreTable SqlStore::orderLines(qint64 orderNo, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("orders.lines_of_order"), {orderNo}, columns);
}

StoreTable SqlStore::customerOrderLines(int customerNo, int stockNo, const QList<ColumnDef>& columns)
{
    // A stock number of 0 or less selects all of the customer's lines.
    if (stockNo > 0)
        return openTable(QStringLiteral("orders.lines_of_customer_item"), {customerNo, stockNo}, columns);
    return openTable(QStringLiteral("orders.lines_of_customer"), {customerNo}, columns);
}

StoreTable SqlStore::openOrderLines(int customerNo, const QList<ColumnDef>& columns)
{
    return openTable(QStringLiteral("balances.open_lines"), {customerNo}, columns);
}

std::optional<BalanceLine> SqlStore::balanceLine(qint64 lineNo)
{
    Query q = run(QStringLiteral("balances.line"), {lineNo});
    if (!q.next())
        return std::nullopt;
    BalanceLine b;
    b.customerNo = q.value(0).toInt();
    b.ordered = q.value(1).toDouble();
    b.delivered = q.value(2).toDouble();
    b.cancelled = q.value(3).toDouble();
    b.open = q.value(4).toDouble();
    b.unitPrice = q.value(5).toDouble();
    b.discount = q.value(6).toDouble();
    b.vat = q.value(7).toDouble();
    return b;
}

bool SqlStore::setOpenBalance(qint64 lineNo, const BalanceLine& from, double open, const QString& action,
                              int userId, const QString& date)
{
    // The expected previous open quantity is bound along with the line. Only a change of exactly
    // one row counts; otherwise nothing is logged and false is returned.
    if (run(QStringLiteral("balances.set_open"), {open, open, lineNo, from.open}).rowsAffected() != 1)
        return false;
    // The log row holds the old and new open quantity, with the price and discount given unchanged
    // on both sides.
    run(QStringLiteral("balances.log"), {lineNo, text(action), from.open, open, from.unitPrice,
                                         from.unitPrice, from.discount, from.discount, userId, text(date)});
    return true;
}

bool SqlStore::setBalancePrice(qint64 lineNo, const BalanceLine& from, const LinePrice& p, int userId,
                               const QString& date)
{
    // The same pattern for the price: the expected open quantity, price and discount are bound
    // with the new amounts. The log records 'FIYAT', with the quantity the same on both sides.
    if (run(QStringLiteral("balances.set_price"),
            {p.unitPrice, p.discount, p.gross, p.discountAmount, p.netUnitPrice, p.net, p.tax, p.total,
             lineNo, from.open, from.unitPrice, from.discount})
            .rowsAffected() != 1)
        return false;
    run(QStringLiteral("balances.log"),
        {lineNo, QStringLiteral("FIYAT"), from.open, from.open, from.unitPrice, p.unitPrice, from.discount,
         p.discount, userId, text(date)});
    return true;
}

std::vector<OrderStateName> SqlStore::orderStates()
{
    std::vector<OrderStateName> out;
    Query q = run(QStringLiteral("orders.states"));
    while (q.next())
        out.push_back(OrderStateName{q.value(0).toInt(), q.value(1).toString()});
    return out;
}

namespace {

OrderHeader orderHeaderFrom(const QSqlQuery& q, int at)
{
    // Reads six header columns starting at position at, so a statement could place them after
    // other columns; both callers pass 0.
    OrderHeader h;
    h.orderNo = q.value(at).toLongLong();
    h.customerNo = q.value(at + 1).toInt();
    h.customerName = q.value(at + 2).toString();
    h.date = q.value(at + 3).toString();
    h.state = q.value(at + 4).toInt();
    h.stateName = q.value(at + 5).toString();
    return h;
}

} // namespace

std::optional<OrderHeader> SqlStore::orderHeader(qint64 orderNo)
{
    Query q = run(QStringLiteral("orders.header"), {orderNo});
    if (!q.next())
        return std::nullopt;
    return orderHeaderFrom(q.sql(), 0);
}

std::vector<OrderLineState> SqlStore::orderLineStates(qint64 orderNo)
{
    std::vector<OrderLineState> out;
    Query q = run(QStringLiteral("orders.line_states"), {orderNo});
    while (q.next()) {
        OrderLineState l;
        l.lineNo = q.value(0).toLongLong();
        l.stockNo = q.value(1).toInt();
        l.barcode = q.value(2).toString();
        l.name = q.value(3).toString();
        l.ordered = q.value(4).toDouble();
        l.delivered = q.value(5).toDouble();
        l.cancelled = q.value(6).toDouble();
        l.open = q.value(7).toDouble();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<OrderEntry> SqlStore::customerOrders(int customerNo)
{
    std::vector<OrderEntry> out;
    Query q = run(QStringLiteral("orders.of_customer"), {customerNo});
    while (q.next()) {
        OrderEntry e;
        e.header = orderHeaderFrom(q.sql(), 0);
        // Columns 6 to 9 follow the six header columns.
        e.ordered = q.value(6).toDouble();
        e.delivered = q.value(7).toDouble();
        e.cancelled = q.value(8).toDouble();
        e.open = q.value(9).toDouble();
        out.push_back(std::move(e));
    }
    return out;
}

bool SqlStore::changeOrderState(qint64 orderNo, int from, int to, const QString& by, const QString& date)
{
    // from is bound alongside the order number. The log is written only when exactly one row
    // changed.
    if (run(QStringLiteral("orders.set_state"), {to, orderNo, from}).rowsAffected() != 1)
        return false;
    run(QStringLiteral("orders.log_state"), {orderNo, from, to, text(by), text(date)});
    return true;
}

bool SqlStore::deliverOrderLine(qint64 orderNo, qint64 lineNo, double quantity, const QString& by,
                                const QString& date)
{
    // The quantity is bound three times, to match the statement's placeholders. The log follows
    // only a change of exactly one row.
    if (run(QStringLiteral("orders.deliver_line"), {quantity, quantity, lineNo, orderNo, quantity})
            .rowsAffected() != 1)
        return false;
    run(QStringLiteral("orders.log_delivery"), {orderNo, lineNo, quantity, text(by), text(date)});
    return true;
}

// ---- customer selection
// -----------------------------------------------------------------------------------------

namespace {

std::vector<int> customerNumbers(QSqlQuery& q)
{
    std::vector<int> out;
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

} // namespace

std::vector<int> SqlStore::customersWithWords(const CustomerScope& scope, const QStringList& foldedWords,
                                              int limit)
{
    // Both branches yield a Query. q.sql() hands the underlying QSqlQuery to the shared reader,
    // while q keeps the statement busy until it returns.
    Query q = scope.all
                  ? run(QStringLiteral("customers.search_all"), {jsonArray(foldedWords), limit})
                  : run(QStringLiteral("customers.search_rep"), {scope.repNo, jsonArray(foldedWords), limit});
    return customerNumbers(q.sql());
}

std::vector<int> SqlStore::customersWithBasket(const CustomerScope& scope, int limit)
{
    Query q = scope.all ? run(QStringLiteral("customers.with_basket_all"), {limit})
                        : run(QStringLiteral("customers.with_basket_rep"), {scope.repNo, limit});
    return customerNumbers(q.sql());
}

std::vector<int> SqlStore::customersWithOrderState(const CustomerScope& scope, int state, int limit)
{
    Query q = scope.all ? run(QStringLiteral("customers.with_state_all"), {state, limit})
                        : run(QStringLiteral("customers.with_state_rep"), {scope.repNo, state, limit});
    return customerNumbers(q.sql());
}

int SqlStore::customersWithBasketCount(const CustomerScope& scope)
{
    Query q = scope.all ? run(QStringLiteral("customers.basket_count_all"))
                        : run(QStringLiteral("customers.basket_count_rep"), {scope.repNo});
    // 0 when no row comes back.
    return q.next() ? q.value(0).toInt() : 0;
}

QHash<int, int> SqlStore::customersPerOrderState(const CustomerScope& scope)
{
    Query q = scope.all ? run(QStringLiteral("customers.state_counts_all"))
                        : run(QStringLiteral("customers.state_counts_rep"), {scope.repNo});
    QHash<int, int> out;
    // Maps state to count. A state that appears twice keeps the later row's count.
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toInt());
    return out;
}

StoreTable SqlStore::customerRows(const std::vector<int>& customers, const QList<ColumnDef>& columns)
{
    // Widened to 64 bits so that the number overload of jsonArray can build the list.
    std::vector<qint64> numbers(customers.begin(), customers.end());
    return openTable(QStringLiteral("customers.rows"), {jsonArray(numbers)}, columns);
}

// ---- bulk work
// --------------------------------------------------------------------------------------------------

std::unique_ptr<RowWriter> SqlStore::rowWriter(const QString& table, const QStringList& columns)
{
    // The writer prepares its INSERT on the calling thread's connection, which only that thread
    // may use.
    return std::make_unique<SqlRowWriter>(connection(), table, columns);
}

} // namespace store
} // namespace velun::appserver
