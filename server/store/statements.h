#pragma once
// The statements of the store, by name: every backend's statements.sql defines exactly these (the
// common ones below plus the few its own bracket needs), and a store refuses to open when its file
// lacks one or holds one not listed. Each comes with binds to explain it with on a demo store, and the
// tables its plan may read whole (small lookup tables, admin listings, bulk rebuilds); the plan test
// fails on any other table read whole.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace velun::appserver::store {

struct StatementEntry
{
    QString name;
    QVariantList sample;     // positional binds
    QVariantMap namedSample; // named binds (":name"), for the statements that use them
    QStringList mayReadWhole;
    bool explained = true; // false for schema statements, which have no plan to show
};

// The statements every backend has.
const std::vector<StatementEntry>& commonStatements();

} // namespace velun::appserver::store
