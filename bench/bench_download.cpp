// What one large document download costs velun-server in memory: the real server binary on a store of
// its own, a document published with its admin command line, then BelgeIndir through the client's
// proxy, twice. The server's peak resident memory (VmHWM of /proc/PID/status) is read before the first
// download and after each; the bytes are checked against the file.
//
//   bench_download [MEGABYTES] [PATH-TO-velun-server]     # defaults: 40, the one built beside it
#include "client/connection.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace velun;

namespace {

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(qint64 pid, const QByteArray& field)
{
    // Reads the Linux /proc status file of another process by its pid, so it works only where
    // /proc exists.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon is part of the key, so a field does not match a longer field name that merely
    // begins with the same letters.
    const QByteArray key = field + QByteArray(":");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) {
            // A line such as "VmHWM:    123456 kB" gives "123456 kB" after the name and colon are
            // cut and trimmed, and the first space-separated part, "123456", is the number.
            const QByteArray number = line.mid(field.size() + 1).trimmed().split(' ').value(0);
            bool ok = false;
            const qint64 kb = number.toLongLong(&ok);
            return ok ? kb : -1;
        }
    return -1;
}

QString mb(qint64 kb)
{
    // Converts kB to MB with one decimal, for example 40960 kB gives "40.0 MB".
    return QString::number(static_cast<double>(kb) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// Runs a command to its end with a 120 s limit and returns 0 on a normal exit with code 0.
// Otherwise it prints the command and its merged output and returns 1.
int run(const QString& program, const QStringList& args, QTextStream& out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out << program << ' ' << args.join(u' ') << " failed:\n" << QString::fromUtf8(p.readAll()) << '\n';
        return 1;
    }
    return 0;
}

// Listens on port 0 so the system picks a free loopback port, then returns that number; the probe
// closes when it goes out of scope.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : 40;
    const QString server = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELUN_SERVER_BINARY);
    // A non-numeric first argument makes toInt return 0, which this range check rejects.
    if (megabytes <= 0 || megabytes > 47) {
        out << "MEGABYTES: 1 - 47\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("store.db"));
    const QString file = dir.filePath(QStringLiteral("Katalog.pdf"));
    // For 40 MB this is 41,943,040 bytes, which fillRange writes as 10,485,760 random 32-bit
    // words. The size is a whole number of MiB, so the words cover every byte.
    QByteArray content(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same content on every run, and the downloads are compared against
    // it.
    QRandomGenerator(20261213).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return 1;
    }
    // The store is initialised first, then the document is added to it. It is fetched below as
    // document 1.
    if (run(server, {QStringLiteral("init"), QStringLiteral("--db"), db}, out) != 0 ||
        run(server,
            {QStringLiteral("document"), QStringLiteral("add"), QStringLiteral("--db"), db,
             QStringLiteral("--file"), file},
            out) != 0)
        return 1;

    const quint16 port = freePort();
    QProcess serve;
    serve.setProcessChannelMode(QProcess::MergedChannels);
    serve.start(server, {QStringLiteral("serve"), QStringLiteral("--db"), db, QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--threads"), QStringLiteral("4")});
    // The server's first output is taken as the sign that it is up. The wait gives up after 20 s.
    if (!serve.waitForStarted() || !serve.waitForReadyRead(20000)) {
        out << "velun-server did not start: " << QString::fromUtf8(serve.readAll()) << '\n';
        return 1;
    }
    const qint64 pid = serve.processId();
    ServerConnection connection;
    connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    connection.Params.setValue(connparam::Port, QString::number(port));
    connection.open();
    TServerMethods1Client proxy(connection.dbxConnection());
    // One small call first, so that the figure before counts a server that has served a call.
    (void)proxy.DosyaListesi();
    QThread::msleep(200);
    // VmHWM is the peak resident size since the process started, so the growth over this figure is
    // what the downloads cost at most.
    const qint64 startHwm = statusKb(pid, "VmHWM");
    const qint64 startRss = statusKb(pid, "VmRSS");

    out << "velun-server, one " << megabytes << " MB document by BelgeIndir on loopback\n";
    out << "  before the first download: peak " << mb(startHwm) << ", resident " << mb(startRss) << '\n';
    bool whole = true;
    for (int call = 1; call <= 2; ++call) {
        QElapsedTimer t;
        t.start();
        qint64 size = 0;
        QString name;
        ByteStream stream = proxy.BelgeIndir(1, size, name);
        // Only the call itself is timed; reading the stream back happens after.
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        // The stream is rewound so that ReadStreamResult reads from its first byte.
        stream.rewind();
        const std::optional<QByteArray> bytes = ReadStreamResult(stream, size);
        // Once any download is missing or differs, whole stays false and the exit code is 1.
        whole = whole && bytes && *bytes == content;
        QThread::msleep(200);
        const qint64 hwm = statusKb(pid, "VmHWM");
        out << "  after download " << call << ":          peak " << mb(hwm) << " (+" << mb(hwm - startHwm)
            << "), resident " << mb(statusKb(pid, "VmRSS")) << ", " << QString::number(seconds, 'f', 2)
            << " s" << (bytes && *bytes == content ? "" : ", BYTES DIFFER") << '\n';
    }
    connection.close();
    // Stops the server and waits up to 10 s for it to exit.
    serve.terminate();
    serve.waitForFinished(10000);
    return whole ? 0 : 1;
}
