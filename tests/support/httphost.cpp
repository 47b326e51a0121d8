/*
 * Serves the files of a folder over HTTP/1.1 on a loopback port, driven by the event loop of the
 * thread that owns the host. The newConnection handler wires each socket's readyRead to serve,
 * which gathers the request head across reads, records it in m_requests and passes it to answer.
 * answer tries redirects first, then the path's fault, then the file. Bodies held at half wait in
 * m_held until release() writes their rest and closes the socket.
 */
#include "tests/support/httphost.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace velun::test {
namespace {

// The blank line after "Connection: close" ends the head, so callers append the body right after
// it.
QByteArray head(const QByteArray& status, const QList<QByteArray>& headers)
{
    QByteArray h = "HTTP/1.1 " + status + "\r\n";
    for (const QByteArray& line : headers)
        h += line + "\r\n";
    h += "Connection: close\r\n\r\n";
    return h;
}

QByteArray length(qsizetype n)
{
    return "Content-Length: " + QByteArray::number(n);
}

} // namespace

HttpHost::HttpHost(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, read back through port(); without a listening
    // socket no test could run, so the program stops.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("HttpHost: cannot listen on loopback");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may cover several sockets, so every pending one is taken.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // Sockets are deleted once disconnected, which is why m_held keeps a QPointer that may
            // turn null.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

HttpHost::~HttpHost() = default;

quint16 HttpHost::port() const
{
    return m_server->serverPort();
}

QString HttpHost::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

void HttpHost::setFault(const QByteArray& path, Fault fault)
{
    m_faults.insert(path, fault);
}

void HttpHost::setRedirect(const QByteArray& path, const QByteArray& target)
{
    m_redirects.insert(path, target);
}

void HttpHost::release()
{
    // Takes the list out first, so a second call finds it empty and sends nothing twice.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& h : held) {
        if (!h.socket)
            continue;
        h.socket->write(h.rest);
        h.socket->disconnectFromHost();
    }
}

void HttpHost::serve(QTcpSocket* socket)
{
    // The head may arrive over several reads; the unfinished part is kept as a property on the
    // socket itself.
    QByteArray buffer = socket->property("velunRequest").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // Without the blank line that ends the head, it waits for more bytes; anything after the head
    // is ignored.
    if (end < 0) {
        socket->setProperty("velunRequest", buffer);
        return;
    }
    socket->setProperty("velunRequest", QByteArray());
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    // "GET /a.bin HTTP/1.1" gives method "GET" and path "/a.bin"; missing parts come back empty
    // from value().
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with nothing before the colon are skipped; a repeated name keeps its last value.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.push_back(request);
    answer(socket, request);
}

void HttpHost::answer(QTcpSocket* socket, const Request& request)
{
    if (const auto redirect = m_redirects.constFind(request.path); redirect != m_redirects.cend()) {
        socket->write(head("302 Found", {"Location: " + *redirect, length(0)}));
        socket->disconnectFromHost();
        return;
    }
    const Fault fault = m_faults.value(request.path, Fault::None);
    // The socket stays open with no answer, so only the client's own timeouts end the wait.
    if (fault == Fault::Stall)
        return;
    // The leading slash is dropped, so "/a/b.bin" maps to folder/a/b.bin.
    QFile file(QDir(m_folder).filePath(QString::fromUtf8(request.path.mid(1))));
    // Any path with ".." gets the 404 page, as do a missing file and the NotFound fault.
    if (fault == Fault::NotFound || request.path.contains("..") || !file.open(QIODevice::ReadOnly)) {
        const QByteArray page = "<html><head><title>404 Not Found</title></head>"
                                "<body><h1>Not Found</h1></body></html>\n";
        socket->write(head("404 Not Found", {"Content-Type: text/html", length(page.size())}) + page);
        socket->disconnectFromHost();
        return;
    }
    const QByteArray body = file.readAll();
    QList<QByteArray> headers{"Content-Type: application/octet-stream"};
    if (fault != Fault::NoLength)
        headers.push_back(length(body.size()));
    if (fault == Fault::Gzip)
        headers.push_back("Content-Encoding: gzip");
    socket->write(head("200 OK", headers));
    switch (fault) {
    case Fault::ShortBody:
        // Content-Length still announces the whole body; for 9 bytes, 4 are sent before the close.
        socket->write(body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    case Fault::HoldAtHalf: {
        // The client reports progress at most every 100 ms: the half's last byte comes later on its
        // own, so that a report with exactly the half is due.
        const qsizetype half = body.size() / 2;
        // For a 10-byte body half is 5: bytes 0 to 3 now, byte 4 after 150 ms, bytes 5 to 9 on
        // release().
        socket->write(body.left(half - 1));
        QTimer::singleShot(150, socket, [socket, last = body.mid(half - 1, 1)] { socket->write(last); });
        m_held.push_back({socket, body.mid(half)});
        return;
    }
    default:
        // With NoLength the client can only tell the end of the body by the close that follows.
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
}

} // namespace velun::test
