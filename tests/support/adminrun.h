#pragma once
// Runs the admin command line of velun-server in this process, as a shell would, and keeps what it said.

#include "server/admin/admin.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace velun::test {

struct AdminRun
{
    int code = -1; // 0 done, 1 failed, 2 wrong usage
    QString out;
    QString err;
};

// input: what the command reads from its standard input (a password given as "--password -").
inline AdminRun runAdminCommand(const QStringList& args, QString input = {})
{
    AdminRun r;
    QTextStream in(&input, QIODevice::ReadOnly);
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = appserver::runAdmin(args, in, out, err);
    out.flush();
    err.flush();
    return r;
}

} // namespace velun::test
