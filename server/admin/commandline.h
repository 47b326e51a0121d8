#pragma once
// The admin command line's options and its usage errors, shared by every subcommand group.

#include "server/store/store.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace velun::appserver::admin {

// The command line was wrong; the message and the usage text go to stderr, exit code 2.
struct UsageError
{
    QString message;
};

struct Options
{
    QStringList positional;
    QHash<QString, QString> values;

    bool has(const QString& name) const { return values.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const
    {
        return values.value(name, fallback);
    }
};

// Options after the subcommand: --name value or --name=value, each of `allowed` at most once.
Options parseOptions(const QStringList& args, qsizetype from, const QStringList& allowed);
void noPositional(const Options& o);
int intOption(const Options& o, const QString& name, int fallback, int min, int max);
// The value of an option that must be there and not blank; `what` names it in the message.
QString required(const Options& o, const QString& name, const QString& what);
// Opens the store named by --db. Only init and demo may create a new file: elsewhere a typo
// in the path must not silently make an empty store.
std::unique_ptr<store::Store> openStore(const Options& o, bool mayCreate);
bool hasLowerCase(const QString& s);
// One line of the terminal typed without echo after the prompt, or of the stream when it is none.
QString readSecretLine(QTextStream& in, QTextStream& prompt, const QString& text, bool terminal);

} // namespace velun::appserver::admin
