#pragma once
// Server replies as the server tests read them: a table's rows by column name, the text of the error a
// call raised, one value of a query on the store.

#include "client/resultvalues.h"
#include "protocol/errors.h"
#include "server/store/sqlstore.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace velun::test {

using ReplyRow = QVariantMap; // a row by column name

struct ReplyTable
{
    QList<ColumnDef> definitions;
    QStringList columns; // the names, in order
    QList<ReplyRow> rows;
};

inline ReplyTable tableOf(TableReader reader)
{
    ReplyTable t;
    t.definitions = reader.columns();
    for (int i = 0; i < reader.columnCount(); ++i)
        t.columns.append(reader.columnName(i));
    while (reader.next()) {
        ReplyRow row;
        for (int i = 0; i < reader.columnCount(); ++i)
            row.insert(reader.columnName(i), reader.value(i));
        t.rows.append(row);
    }
    return t;
}

// The message of the server error the call raised; "no error" when it raised none.
inline QString serverErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ServerError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// The first column of the first row; null when there is no row.
inline QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q = appserver::exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace velun::test
