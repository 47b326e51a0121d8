// velun-server: serves the client over TCP, or runs an admin subcommand on the store.
#include "server/admin/admin.h"
#include "server/dispatch/dispatcher.h"
#include "server/mail/maildelivery.h"
#include "server/methods/methods.h"
#include "server/network/wireserver.h"
#include "server/store/openstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

using namespace velun::appserver;

QString optionValue(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int serve(const QStringList& args)
{
    QTextStream err(stderr);
    const QString dbPath = optionValue(args, QStringLiteral("--db"));
    if (dbPath.isEmpty()) {
        err << "serve için --db DOSYA gerekli\n\n" << adminUsage();
        return 2;
    }
    ServerOptions options;
    options.address = QHostAddress(optionValue(args, QStringLiteral("--listen"), QStringLiteral("127.0.0.1")));
    bool ok = true;
    const uint port = optionValue(args, QStringLiteral("--port"), QStringLiteral("9090")).toUInt(&ok);
    options.port = static_cast<quint16>(port);
    if (!ok || port > 65535 || options.address.isNull()) {
        err << "Geçersiz --listen ya da --port\n";
        return 2;
    }
    // Limits (docs/protocol.md): whole numbers, seconds for the time-outs.
    const auto number = [&](const QString& name, int fallback, int min, int max) {
        const QString text = optionValue(args, name);
        if (text.isEmpty())
            return fallback;
        bool valid = false;
        const int value = text.toInt(&valid);
        if (!valid || value < min || value > max) {
            err << "Geçersiz " << name << ": " << text << '\n';
            ok = false;
        }
        return value;
    };
    options.threads = number(QStringLiteral("--threads"), WireServer::defaultWorkerThreads(), 1, 1024);
    options.ioThreads = number(QStringLiteral("--io-threads"), options.ioThreads, 1, 64);
    options.maxConnections = number(QStringLiteral("--max-connections"), options.maxConnections, 1, 1000000);
    options.idleTimeoutMs =
        number(QStringLiteral("--idle-timeout"), options.idleTimeoutMs / 1000, 1, 86400) * 1000;
    options.requestTimeoutMs =
        number(QStringLiteral("--request-timeout"), options.requestTimeoutMs / 1000, 1, 86400) * 1000;
    // The outgoing mails: looked for every this many seconds; 0 leaves them to another server.
    const int mailPoll = number(QStringLiteral("--mail-poll"), 30, 0, 86400);
    // Failed logins held back (docs/server.md, "Login and passwords"): after this many in the window
    // (seconds), one try a wait (seconds) per user name and per source address.
    LoginLimits logins;
    logins.failures = number(QStringLiteral("--login-failures"), logins.failures, 1, 1000);
    logins.window = std::chrono::seconds(
        number(QStringLiteral("--login-window"), static_cast<int>(logins.window.count()), 1, 86400));
    logins.wait = std::chrono::seconds(
        number(QStringLiteral("--login-wait"), static_cast<int>(logins.wait.count()), 0, 86400));
    // The address of a proxy in front (haproxy): its connections are not counted per address.
    if (const QString proxy = optionValue(args, QStringLiteral("--login-proxy")); !proxy.isEmpty())
        logins.proxies = proxy.split(u',', Qt::SkipEmptyParts);
    if (!ok)
        return 2;
    // Every connection is a descriptor: the cap must fit under the process's limit of them.
    const int descriptors = WireServer::raiseDescriptorLimit();
    if (descriptors > 0 && options.maxConnections > descriptors - 64) {
        options.maxConnections = std::max(1, descriptors - 64);
        err << "--max-connections " << options.maxConnections << " ile sınırlandı (açık dosya sınırı "
            << descriptors << ")\n";
    }

    const std::unique_ptr<store::Store> store = store::openStore(dbPath);
    store->migrate();
    Dispatcher dispatcher(*store);
    dispatcher.setLoginLimits(logins);
    registerAllMethods(dispatcher);
    WireServer server(dispatcher, options);
    if (!server.start()) {
        err << "Dinlenemiyor " << options.address.toString() << ':' << options.port << ": " << server.errorString() << '\n';
        return 1;
    }
    std::unique_ptr<MailWorker> mail;
    if (mailPoll > 0)
        mail = std::make_unique<MailWorker>(*store, delivererName(), std::chrono::seconds(mailPoll));
    QTextStream(stdout) << "velun-server " << server.serverAddress().toString() << ':' << server.serverPort()
                        << " adresinde hizmette (veritabanı " << dbPath << ", " << options.threads
                        << " işçi, en çok " << options.maxConnections << " bağlantı)" << Qt::endl;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velun-server"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QStringLiteral("serve"))
        return serve(args.mid(1));
    try {
        return runAdmin(args);
    } catch (const std::exception& e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
