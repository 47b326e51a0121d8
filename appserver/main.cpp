// velun-server: serves the client over TCP, or runs an admin subcommand on the store.
#include "appserver/admin.h"
#include "appserver/dispatcher.h"
#include "appserver/methods.h"
#include "appserver/store/openstore.h"
#include "appserver/wireserver.h"

#include <QCoreApplication>
#include <QTextStream>


namespace {

using namespace velun::appserver;

// The value after the first occurrence of name; a flag that is absent or last on the line gives
// fallback, so "--port" with nothing after it means 9090.
QString optionValue(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int serve(const QStringList& args)
{
    QTextStream err(stderr);
    const QString dbPath = optionValue(args, QStringLiteral("--db"));
    // Usage errors exit with 2, a failed listen with 1.
    if (dbPath.isEmpty()) {
        err << "serve için --db DOSYA gerekli\n\n" << adminUsage();
        return 2;
    }
    ServerOptions options;
    options.address = QHostAddress(optionValue(args, QStringLiteral("--listen"), QStringLiteral("127.0.0.1")));
    bool ok = true;
    const uint port = optionValue(args, QStringLiteral("--port"), QStringLiteral("9090")).toUInt(&ok);
    options.port = static_cast<quint16>(port);
    // The range is checked on the uint, not the narrowed value: 70000 parses but is refused.
    if (!ok || port > 65535 || options.address.isNull()) {
        err << "Geçersiz --listen ya da --port\n";
        return 2;
    }
    // toInt yields 0 for text that is not a number.
    options.threads = optionValue(args, QStringLiteral("--threads"), QStringLiteral("16")).toInt();

    const std::unique_ptr<store::Store> store = store::openStore(dbPath);
    // The schema is brought up to date before any request can be served.
    store->migrate();
    Dispatcher dispatcher(*store);
    registerAllMethods(dispatcher);
    WireServer server(dispatcher, options);
    if (!server.start()) {
        err << "Dinlenemiyor " << options.address.toString() << ':' << options.port << ": " << server.errorString() << '\n';
        return 1;
    }
    QTextStream(stdout) << "velun-server " << server.serverAddress().toString() << ':' << server.serverPort()
                        << " adresinde hizmette (veritabanı " << dbPath << ")" << Qt::endl;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velun-server"));
    QStringList args = QCoreApplication::arguments().mid(1);
    // No arguments at all start the server; any first word other than serve goes to the admin
    // commands.
    if (args.isEmpty() || args.first() == QStringLiteral("serve"))
        return serve(args.mid(1));
    try {
        // Only the admin path is wrapped: its exceptions print their message and exit with 1.
        return runAdmin(args);
    } catch (const std::exception& e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
