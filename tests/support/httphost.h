#pragma once
// A download host for tests: serves the files of a folder over HTTP/1.1 on a loopback port, in the
// thread that creates it (the test's event loop drives it), and misbehaves on request for one path.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace velun::test {

class HttpHost : public QObject
{
    Q_OBJECT
public:
    enum class Fault
    {
        None,
        NotFound,   // 404 with an HTML page, whatever the folder holds
        ShortBody,  // announces the whole length, sends half of the body, closes
        Stall,      // reads the request and answers nothing, the connection kept open
        HoldAtHalf, // announces the whole length, sends half, waits for release()
        Gzip,       // the file as it is, labelled "Content-Encoding: gzip"
        NoLength,   // the whole file without a Content-Length, the end told by closing
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit HttpHost(QString folder, QObject* parent = nullptr);
    ~HttpHost() override;

    quint16 port() const;
    QString hostAndPort() const; // "127.0.0.1:PORT"

    void setFault(const QByteArray& path, Fault fault);
    // A 302 from path to target (a path on this host).
    void setRedirect(const QByteArray& path, const QByteArray& target);
    // Sends the rest of every body held at half.
    void release();

    QList<Request> requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QString m_folder;
    QTcpServer* m_server = nullptr;
    QHash<QByteArray, Fault> m_faults;
    QHash<QByteArray, QByteArray> m_redirects;
    QList<Request> m_requests;
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };
    QList<Held> m_held;
};

} // namespace velun::test
