#pragma once
// Moves a distributor's whole store into another one (SQLite into PostgreSQL when one machine is no
// longer enough): every table's rows as they are, keys included, then the search index built on the
// target, then the row counts of both compared table by table.

#include <QList>
#include <QString>
#include <functional>

namespace velun::appserver::store {

class SqlStore;

struct CopiedTable
{
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
};

// The tables a store's data lives in, parents before the tables that refer to them (the search index,
// built from them, is not among them).
const QStringList& dataTables();

// Copies every data table of `from` into `to` in one transaction of `to`, then checks the counts.
// `to` must be migrated and hold no users, customers or items (the rows its migrations seed are
// replaced). Throws DatabaseError when it holds data, when a row does not fit, or when a count differs
// (and then `to` is left as it was). progress, if given, hears each table when it is done.
QList<CopiedTable> copyStore(SqlStore& from, SqlStore& to,
                             const std::function<void(const CopiedTable&)>& progress = {});

} // namespace velun::appserver::store
