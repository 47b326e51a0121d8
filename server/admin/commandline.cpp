/*
 * Helpers shared by the admin subcommands: parsing options into Options, value checks that throw
 * UsageError, opening and migrating the store named by --db, and reading a secret line with
 * terminal echo turned off.
 */
#include "server/admin/commandline.h"

#include "server/store/openstore.h"

#include <QFileInfo>
#include <termios.h>
#include <unistd.h>

namespace velun::appserver::admin {

// Reads from index from onward. A word without "--" is positional wherever it stands. Example:
// {"user","add","--db=x.db","--name","ali"} with from 2 gives --db "x.db" and --name "ali". The
// name is checked against allowed before its value is read.
Options parseOptions(const QStringList& args, qsizetype from, const QStringList& allowed)
{
    Options o;
    for (qsizetype i = from; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(u"--")) {
            o.positional.append(a);
            continue;
        }
        QString name = a;
        QString value;
        bool hasValue = false;
        // Splits at the first '=', so "--name=" gives an empty value, and "--a=b=c" gives the
        // value "b=c".
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            hasValue = true;
        }
        if (!allowed.contains(name))
            throw UsageError{QStringLiteral("Bilinmeyen seçenek: %1").arg(name)};
        if (!hasValue) {
            // A following word that starts with "--" is never taken as a value. Such a value needs
            // the --name=value form.
            if (i + 1 >= args.size() || args[i + 1].startsWith(u"--"))
                throw UsageError{QStringLiteral("%1 bir değer bekliyor").arg(name)};
            value = args[++i];
        }
        if (o.values.contains(name))
            throw UsageError{QStringLiteral("%1 iki kez verilmiş").arg(name)};
        o.values.insert(name, value);
    }
    return o;
}

void noPositional(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError{QStringLiteral("Beklenmeyen değer: %1").arg(o.positional.first())};
}

// An absent option returns fallback without a range check. Callers can pass a fallback outside min
// to max to detect absence.
int intOption(const Options& o, const QString& name, int fallback, int min, int max)
{
    if (!o.has(name))
        return fallback;
    bool ok = false;
    const int v = o.value(name).toInt(&ok);
    if (!ok || v < min || v > max)
        throw UsageError{
            QStringLiteral("%1 %2 ile %3 arasında bir tam sayı olmalı").arg(name).arg(min).arg(max)};
    return v;
}

// Blankness is judged after trimming, but the untrimmed value is returned.
QString required(const Options& o, const QString& name, const QString& what)
{
    const QString v = o.value(name);
    if (v.trimmed().isEmpty())
        throw UsageError{QStringLiteral("%1 %2 gerekli").arg(name, what)};
    return v;
}

// A PostgreSQL location skips the file test. Every opened store is migrated before use.
std::unique_ptr<store::Store> openStore(const Options& o, bool mayCreate)
{
    const QString location = required(o, QStringLiteral("--db"), QStringLiteral("DOSYA"));
    if (!mayCreate && !store::isPostgresLocation(location) && !QFileInfo::exists(location))
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası yok: %1 (önce 'init --db %1' çalıştırınız)").arg(location));
    std::unique_ptr<store::Store> db = store::openStore(location);
    db->migrate();
    return db;
}

bool hasLowerCase(const QString& s)
{
    for (QChar c : s)
        if (c.isLower())
            return true;
    return false;
}

// A stream that is not a terminal gets no prompt. Its line is read as it stands.
QString readSecretLine(QTextStream& in, QTextStream& prompt, const QString& text, bool terminal)
{
    if (!terminal)
        return in.readLine();
    prompt << text;
    prompt.flush();
    termios saved{};
    // If tcgetattr fails, for example when stdin is not a terminal, the line is read with echo
    // left on.
    const bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (echoOff) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const QString line = in.readLine();
    // TCSAFLUSH also drops input not yet read. The newline is written because the Enter the user
    // typed was not echoed.
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    prompt << u'\n';
    prompt.flush();
    return line;
}

} // namespace velun::appserver::admin
