#include "server/store/sqlite/sqlitestore.h"

#include "server/store/searchtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace velun::appserver::store {
namespace {

const QString kStatements = QStringLiteral(":/velun/store/sqlite/statements.sql");

// velun_fold(text): an item's text as the search index holds it (searchtext.h), one C++ pass per text.
void foldFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const std::string folded =
        search::foldItemTextUtf8(std::string_view(text ? text : "", static_cast<size_t>(bytes)));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The words of a JSON array of texts, as UTF-8.
std::vector<std::string> wordsOf(std::string_view json)
{
    std::vector<std::string> words;
    const QJsonArray array =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size()))).array();
    for (const QJsonValue& v : array) {
        const QByteArray utf8 = v.toString().toUtf8();
        if (!utf8.isEmpty())
            words.emplace_back(utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    return words;
}

// velun_has_words(text, words): 1 when the text holds every word of the JSON array (a substring test, as
// instr() makes it). The array is the same on every row of a statement: it is read once per run.
void hasWordsFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* words = static_cast<std::vector<std::string>*>(sqlite3_get_auxdata(context, 1));
    if (!words) {
        const auto* json = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const int bytes = sqlite3_value_bytes(argv[1]);
        words = new std::vector<std::string>(
            wordsOf(std::string_view(json ? json : "", static_cast<size_t>(bytes))));
        sqlite3_set_auxdata(context, 1, words,
                            [](void* p) { delete static_cast<std::vector<std::string>*>(p); });
        words = static_cast<std::vector<std::string>*>(sqlite3_get_auxdata(context, 1));
        if (!words) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, words->empty() ? 1 : 0);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view haystack(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    for (const std::string& w : *words) {
        if (haystack.find(w) == std::string_view::npos) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

sqlite3* handleOf(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("SQLite bağlantısına erişilemedi"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Whether the bytes are UTF-8 that a QString reads and writes back unchanged: no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool strictUtf8(const unsigned char* s, int n)
{
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// The rows of a statement read with the SQLite C API on the connection's own handle: each value as
// the Qt driver gives it, the common cells written without a QVariant. The statement is finalized
// with the cursor, within the call that opened it, so none is left when the connection closes.
class SqliteRows final : public RowCursor
{
public:
    explicit SqliteRows(sqlite3_stmt* statement) : m_statement(statement) {}
    ~SqliteRows() override { sqlite3_finalize(m_statement); }
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    bool next() override
    {
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc == SQLITE_DONE)
            return false;
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    }

    QVariant value(int i) const override
    {
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_statement, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, i));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const char* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, i)));
        }
        default: {
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, i));
            return QVariant(QString(text, sqlite3_column_bytes16(m_statement, i) / 2));
        }
        }
    }

    void writeCell(int i, FieldType type, wire::TableTextWriter& out) const override
    {
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_NULL:
            return out.null();
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(m_statement, i);
            switch (type) {
            case FieldType::Int64:
                return out.int64(v);
            case FieldType::Int32:
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    return out.int64(v);
                break;
            case FieldType::Double:
                return out.dbl(static_cast<double>(v));
            case FieldType::Boolean:
                return out.boolean(v != 0);
            default:
                break;
            }
            break;
        }
        case SQLITE_FLOAT:
            if (type == FieldType::Double)
                return out.dbl(sqlite3_column_double(m_statement, i));
            break;
        case SQLITE_TEXT:
            if (type == FieldType::Text) {
                const unsigned char* text = sqlite3_column_text(m_statement, i);
                const int n = sqlite3_column_bytes(m_statement, i);
                if (strictUtf8(text, n))
                    return out.text(
                        std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(n)));
            }
            break;
        case SQLITE_BLOB:
            if (type == FieldType::Blob)
                return out.blob(QByteArrayView(static_cast<const char*>(sqlite3_column_blob(m_statement, i)),
                                               sqlite3_column_bytes(m_statement, i)));
            break;
        }
        writeConvertedCell(value(i), type, out);
    }

private:
    sqlite3_stmt* m_statement;
    bool m_done = false;
};

void registerFunctions(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("SQLite bağlantısına erişilemedi"));
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection ||
        sqlite3_create_function_v2(connection, "velun_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   foldFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QStringLiteral("velun_fold işlevi kaydedilemedi"));
    if (sqlite3_create_function_v2(connection, "velun_has_words", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, hasWordsFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QStringLiteral("velun_has_words işlevi kaydedilemedi"));
}

QSqlQuery plain(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(driverText(q.lastError()), sql));
    return q;
}

StatementEntry ownEntry(const char16_t* name, QStringList mayReadWhole = {}, bool explained = true)
{
    return StatementEntry{QString::fromUtf16(name), {}, {}, std::move(mayReadWhole), explained};
}

// The tables a statement's text names after FROM and JOIN, by the alias a plan shows.
void collectAliases(const QString& sql, QHash<QString, QStringList>& aliases)
{
    static const QRegularExpression source(
        QStringLiteral(
            R"(\b(?:FROM|JOIN)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(?:AS\s+)?([A-Za-z_][A-Za-z0-9_]*))?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> keywords = {
        QStringLiteral("WHERE"),  QStringLiteral("ON"),     QStringLiteral("JOIN"),
        QStringLiteral("LEFT"),   QStringLiteral("INNER"),  QStringLiteral("CROSS"),
        QStringLiteral("ORDER"),  QStringLiteral("GROUP"),  QStringLiteral("LIMIT"),
        QStringLiteral("USING"),  QStringLiteral("UNION"),  QStringLiteral("NATURAL"),
        QStringLiteral("AND"),    QStringLiteral("OR"),     QStringLiteral("SET"),
        QStringLiteral("WHEN"),   QStringLiteral("VALUES"), QStringLiteral("RETURNING"),
        QStringLiteral("HAVING"), QStringLiteral("EXCEPT"),
    };
    for (auto it = source.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString table = m.captured(1).toLower();
        const QString alias = m.captured(2).toLower();
        if (!aliases[table].contains(table))
            aliases[table].append(table);
        if (!alias.isEmpty() && !keywords.contains(alias.toUpper()) && !aliases[alias].contains(table))
            aliases[alias].append(table);
    }
}

} // namespace

SqliteStore::SqliteStore(QString path) : SqlStore(QStringLiteral("QSQLITE"), std::move(path), kStatements)
{
    if (location().isEmpty() || location() == u":memory:" || location().startsWith(u"file::memory:"))
        throw DatabaseError(
            QStringLiteral("Veritabanı bir dosya olmalı; bellek içi veritabanı kullanılamaz"));
    checkStatements();
}

void SqliteStore::prepareConnection(QSqlDatabase& db)
{
    db.setDatabaseName(location());
}

std::unique_ptr<RowCursor> SqliteStore::directRows(const QString& sql, const QVariantList& binds,
                                                   QStringList& names)
{
    // Only binds the Qt driver binds the same way; anything else is read through it.
    for (const QVariant& b : binds) {
        switch (b.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
            break;
        default:
            return nullptr;
        }
    }
    QSqlDatabase db = connection();
    sqlite3* handle = handleOf(db);
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    auto rows = std::make_unique<SqliteRows>(statement);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& b = binds[i];
        int rc;
        if (b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isNull())) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else if (b.typeId() == QMetaType::QString) {
            const QByteArray u = b.toString().toUtf8();
            rc = sqlite3_bind_text(statement, i + 1, u.constData(), static_cast<int>(u.size()),
                                   SQLITE_TRANSIENT);
        } else if (b.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(statement, i + 1, b.toDouble());
        } else {
            rc = sqlite3_bind_int64(statement, i + 1, b.toLongLong());
        }
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    names.clear();
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        // As the Qt driver names its fields: quotes removed, a table's prefix dropped.
        QString name = QString::fromUtf8(sqlite3_column_name(statement, i)).remove(u'"');
        names << name.mid(name.lastIndexOf(u'.') + 1);
    }
    return rows;
}

void SqliteStore::setUpConnection(QSqlDatabase& db)
{
    plain(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
    plain(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    plain(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    registerFunctions(db);
}

// BEGIN IMMEDIATE takes the write lock up front, so a read followed by a write never fails on the upgrade.
void SqliteStore::beginTransaction(QSqlDatabase& db)
{
    plain(db, QStringLiteral("BEGIN IMMEDIATE"));
}

int SqliteStore::readSchemaVersion()
{
    QSqlQuery q = runOnce(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void SqliteStore::writeSchemaVersion(int version)
{
    runOnce(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

int SqliteStore::schemaVersion()
{
    return readSchemaVersion();
}

std::vector<SqlStore::Migration> SqliteStore::migrations() const
{
    std::vector<Migration> all;
    for (int version = 1; version <= 10; ++version) {
        Migration m;
        m.version = version;
        m.resource =
            QStringLiteral(":/velun/store/sqlite/migrations/%1.sql").arg(version, 4, 10, QLatin1Char('0'));
        all.push_back(std::move(m));
    }
    // The index folded by velun_fold(), with the code-prefix table, built once from the catalogue.
    all[9].then = [this] { const_cast<SqliteStore*>(this)->hashClearPasswords(); };
    all[3].then = [this] { const_cast<SqliteStore*>(this)->fillSearchIndex(); };
    // SQLite adds a column only once and has no IF NOT EXISTS for it; the rest of the migration may run
    // again on a store that has it already.
    all[4].then = [this] {
        QSqlQuery q = const_cast<SqliteStore*>(this)->runOnce(QStringLiteral(
            "SELECT COUNT(*) FROM pragma_table_info('siparis_satirlari') WHERE name = 'IPTALEDILEN'"));
        if (q.next() && q.value(0).toInt() == 0)
            const_cast<SqliteStore*>(this)->runOnce(
                QStringLiteral("ALTER TABLE siparis_satirlari ADD COLUMN IPTALEDILEN REAL NOT NULL DEFAULT 0 "
                               "CHECK (IPTALEDILEN >= 0)"));
    };
    all[7].then = [this] {
        for (const QString& column : {QStringLiteral("BASLANGIC"), QStringLiteral("BITIS")}) {
            QSqlQuery q = const_cast<SqliteStore*>(this)->runOnce(
                QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('acilis_ekranlari') WHERE name = ?"),
                {column});
            if (q.next() && q.value(0).toInt() == 0)
                const_cast<SqliteStore*>(this)->runOnce(
                    QStringLiteral("ALTER TABLE acilis_ekranlari ADD COLUMN %1 TEXT").arg(column));
        }
    };
    all[8].then = [this] {
        struct Added
        {
            const char16_t* table;
            const char16_t* column;
            const char16_t* type;
        };
        for (const Added& a :
             {Added{u"dosyalar", u"BOYUT", u"INTEGER"}, Added{u"dosyalar", u"SHA256", u"TEXT"},
              Added{u"dosyalar", u"DEPO", u"TEXT"},
              Added{u"giden_mailler", u"DENEME", u"INTEGER NOT NULL DEFAULT 0"},
              Added{u"giden_mailler", u"SONRAKI", u"TEXT"}, Added{u"giden_mailler", u"ALAN", u"TEXT"},
              Added{u"giden_mailler", u"ALINMA", u"TEXT"}, Added{u"giden_mailler", u"MESAJID", u"TEXT"}}) {
            const QString table = QString::fromUtf16(a.table);
            const QString column = QString::fromUtf16(a.column);
            QSqlQuery q = const_cast<SqliteStore*>(this)->runOnce(
                QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name = ?").arg(table),
                {column});
            if (q.next() && q.value(0).toInt() == 0)
                const_cast<SqliteStore*>(this)->runOnce(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                                            .arg(table, column, QString::fromUtf16(a.type)));
        }
    };
    return all;
}

int SqliteStore::latestSchemaVersion() const
{
    return migrations().back().version;
}

std::vector<StatementEntry> SqliteStore::ownStatements() const
{
    return {
        ownEntry(u"search.suspend"),
        ownEntry(u"search.resume", {QStringLiteral("stok_arama_askida")}),
        ownEntry(u"search.drop_text", {}, false),
        ownEntry(u"search.create_text", {}, false),
        ownEntry(u"search.fill_text", {QStringLiteral("stoklar")}),
        ownEntry(u"search.optimize_text"),
        ownEntry(u"search.clear_codes", {QStringLiteral("stok_kod")}),
        ownEntry(u"search.clear_prefixes", {QStringLiteral("stok_kod_onek")}),
        ownEntry(u"search.fill_codes", {QStringLiteral("stoklar"), QStringLiteral("stok_oem")}),
        ownEntry(u"search.fill_prefixes", {QStringLiteral("stok_kod")}),
    };
}

std::vector<qint64> SqliteStore::itemsWithWords(const QStringList& longWords, const QStringList& shortWords,
                                                int limit)
{
    // The words hold letters and digits only, so quoting each as a phrase leaves no index syntax to inject.
    QStringList phrases;
    for (const QString& w : longWords)
        phrases.append(u'"' + w + u'"');
    Query q = run(QStringLiteral("search.words"),
                  {phrases.join(QStringLiteral(" AND ")), jsonArray(shortWords), limit});
    return stockNumbers(q);
}

void SqliteStore::fillSearchIndex()
{
    run(QStringLiteral("search.resume"));
    // Emptied by dropping: deleting a million rows from a trigram index costs more than building it.
    run(QStringLiteral("search.drop_text"));
    run(QStringLiteral("search.create_text"));
    run(QStringLiteral("search.fill_text"));
    run(QStringLiteral("search.optimize_text"));
    run(QStringLiteral("search.clear_prefixes"));
    run(QStringLiteral("search.clear_codes"));
    run(QStringLiteral("search.fill_codes"));
    run(QStringLiteral("search.fill_prefixes"));
}

void SqliteStore::rebuildSearchIndex()
{
    transaction([this] { fillSearchIndex(); });
}

void SqliteStore::bulkLoad(const std::function<void()>& fn)
{
    // A bigger page cache for the one large transaction of a big load.
    runOnce(QStringLiteral("PRAGMA cache_size = -65536"));
    try {
        transaction([&] {
            run(QStringLiteral("search.suspend"));
            fn();
            fillSearchIndex();
        });
    } catch (...) {
        runOnce(QStringLiteral("PRAGMA cache_size = -2000"));
        throw;
    }
    runOnce(QStringLiteral("PRAGMA cache_size = -2000"));
}

StatementPlan SqliteStore::explain(const QString& statement)
{
    const StatementEntry entry = statementEntry(statement);
    StatementPlan plan;
    if (!entry.explained)
        return plan;
    const QString sql = statementText(statement);

    QSet<QString> tables;
    QSet<QString> partialIndexes; // an index of some rows only: reading it whole reads only those
    QHash<QString, QString> views;
    {
        QSqlQuery q = runOnce(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'index')"));
        while (q.next()) {
            const QString type = q.value(0).toString();
            const QString name = q.value(1).toString().toLower();
            if (type == u"table")
                tables.insert(name);
            else if (type == u"view")
                views.insert(name, q.value(2).toString());
            else if (q.value(2).toString().contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive))
                partialIndexes.insert(name);
        }
    }
    // The aliases of the statement, then those inside the views it reads (a plan names both alike).
    QHash<QString, QStringList> aliases;
    collectAliases(sql, aliases);
    QHash<QString, QStringList> viewAliases;
    for (auto it = views.constBegin(); it != views.constEnd(); ++it)
        if (aliases.contains(it.key()))
            collectAliases(it.value(), viewAliases);
    for (auto it = viewAliases.constBegin(); it != viewAliases.constEnd(); ++it)
        if (!aliases.contains(it.key()))
            aliases.insert(it.key(), it.value());

    QSqlQuery q(connection());
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        throw DatabaseError(QStringLiteral("%1: %2").arg(statement, driverText(q.lastError())));
    if (!entry.namedSample.isEmpty()) {
        for (auto it = entry.namedSample.constBegin(); it != entry.namedSample.constEnd(); ++it)
            q.bindValue(it.key(), it.value());
    } else {
        for (int i = 0; i < entry.sample.size(); ++i)
            q.bindValue(i, entry.sample[i]);
    }
    if (!q.exec())
        throw DatabaseError(QStringLiteral("%1: %2").arg(statement, driverText(q.lastError())));

    static const QRegularExpression virtualIndex(QStringLiteral(R"(VIRTUAL TABLE INDEX \d+:(\S*))"));
    QHash<int, int> depth;
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int parent = q.value(1).toInt();
        const QString detail = q.value(3).toString();
        const int level = depth.value(parent, -1) + 1;
        depth.insert(id, level);
        plan.text += QString(level * 2, u' ') + detail + u'\n';

        bool whole = false;
        QString name;
        if (detail.startsWith(u"SCAN ")) {
            name = detail.mid(5).section(u' ', 0, 0);
            whole = true;
            static const QRegularExpression usingIndex(QStringLiteral(R"(USING (?:COVERING )?INDEX (\S+))"));
            const QRegularExpressionMatch index = usingIndex.match(detail);
            if (index.hasMatch() && partialIndexes.contains(index.captured(1).toLower()))
                whole = false;
            const QRegularExpressionMatch vt = virtualIndex.match(detail);
            if (vt.hasMatch()) {
                // A virtual table reads only what its constraints select: a MATCH or a rowid.
                const QString constraints = vt.captured(1);
                whole = !constraints.contains(u'M') && !constraints.contains(u'=');
            }
        } else if (detail.startsWith(u"SEARCH ") && detail.contains(u"AUTOMATIC")) {
            // An automatic index is built from the whole table on every run.
            name = detail.mid(7).section(u' ', 0, 0);
            whole = true;
        }
        if (!whole)
            continue;
        const QStringList candidates = aliases.value(name.toLower(), {name.toLower()});
        for (const QString& table : candidates)
            if (tables.contains(table) && !plan.tablesReadWhole.contains(table))
                plan.tablesReadWhole.append(table);
    }
    return plan;
}

} // namespace velun::appserver::store
