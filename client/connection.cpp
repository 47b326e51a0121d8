/*
 * Implements the client side of the server link. It keeps a case-insensitive parameter list and a
 * blocking TCP link that sends one length-prefixed request frame and reads one reply frame under a
 * single deadline. A server connection checks host and port before it opens that link. Every
 * transport failure closes the socket before throwing, so isOpen reads false afterwards. The
 * socket is driven by blocking waits, so a link works only on the thread that opened it.
 */
#include "client/connection.h"

#include "protocol/errors.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>

namespace velun {

QString ConnectionParams::value(QStringView name) const
{
    // Linear scan where the first case-insensitive match wins, e.g. "hostname" finds the entry set
    // as "HostName".
    for (const auto& [key, val] : m_entries)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return val;
    return {};
}

void ConnectionParams::setValue(const QString& name, const QString& value)
{
    // An existing name keeps its position and its first spelling; only its value is replaced.
    for (auto& entry : m_entries)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    m_entries.push_back({name, value});
}

bool ConnectionParams::contains(QStringView name) const
{
    for (const auto& entry : m_entries)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ConnectionParams::names() const
{
    QStringList out;
    for (const auto& entry : m_entries)
        out.push_back(entry.first);
    return out;
}

DBXConnection::~DBXConnection()
{
    close();
}

void DBXConnection::open(const QString& host, quint16 port)
{
    // Any old socket is dropped first, so calling open on an open link reopens it.
    close();
    m_socket = new QTcpSocket;
    m_socket->connectToHost(host, port);
    if (!m_socket->waitForConnected(static_cast<int>(m_options.connectTimeout.count()))) {
        // The error text is taken before close deletes the socket.
        const QString why = m_socket->errorString();
        close();
        throw ConnectionError(QStringLiteral("Sunucuya bağlanılamadı (%1:%2): %3").arg(host).arg(port).arg(why));
    }
    // Request frames are small; send them without waiting for more bytes.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void DBXConnection::close()
{
    if (!m_socket)
        return;
    // The member is cleared before the socket is freed, so a second close returns at once.
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    if (socket->thread() == QThread::currentThread()) {
        // abort drops unsent data and closes at once instead of waiting for an orderly shutdown.
        socket->abort();
        delete socket;
    } else {
        // A socket belongs to the thread that made it; let that thread free it.
        socket->deleteLater();
    }
}

bool DBXConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void DBXConnection::failTransport(const QString& message)
{
    close();
    throw ConnectionError(message);
}

void DBXConnection::writeAll(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        // write only queues bytes in the socket's buffer; this loop queues the whole frame, and
        // the loop below waits until it has actually gone out.
        const qint64 n = m_socket->write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            failTransport(QStringLiteral("Sunucuya yazılamadı: %1").arg(m_socket->errorString()));
        written += n;
    }
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            failTransport(QStringLiteral("Sunucuya gönderim süresi doldu"));
        // The wait is at least 1 ms, so an expired or never-expiring remaining time never becomes
        // 0 or -1; a timed-out wait on a still-connected socket loops back to the deadline check.
        if (!m_socket->waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
            m_socket->state() != QAbstractSocket::ConnectedState)
            failTransport(QStringLiteral("Sunucu bağlantısı koptu: %1").arg(m_socket->errorString()));
    }
}

void DBXConnection::readExactly(char* into, qint64 count, const QDeadlineTimer& deadline)
{
    qint64 got = 0;
    while (got < count) {
        // Buffered bytes are read first; the loop waits only when the buffer is empty.
        if (m_socket->bytesAvailable() == 0) {
            if (deadline.hasExpired())
                failTransport(QStringLiteral("Sunucu %1 saniye içinde yanıt vermedi")
                                  .arg(static_cast<double>(m_options.callTimeout.count()) / 1000.0));
            if (!m_socket->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
                // A peer that closed after sending still leaves buffered bytes, which are drained;
                // only an empty, disconnected socket fails.
                if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
                    failTransport(QStringLiteral("Sunucu bağlantısı koptu"));
                continue;
            }
        }
        const qint64 n = m_socket->read(into + got, count - got);
        if (n < 0)
            failTransport(QStringLiteral("Sunucudan okunamadı: %1").arg(m_socket->errorString()));
        got += n;
    }
}

QByteArray DBXConnection::call(const QByteArray& requestPayload)
{
    if (!isOpen())
        throw ConnectionError(QStringLiteral("Sunucu bağlantısı açık değil"));
    // Rejected before anything is sent, so the link stays open for the next call.
    if (requestPayload.isEmpty() || static_cast<quint64>(requestPayload.size()) > m_options.maxFrame)
        throw ProtocolError(QStringLiteral("Geçersiz çerçeve uzunluğu: %1").arg(requestPayload.size()));

    // One deadline covers the write and both reads, so the whole round trip is bounded by
    // callTimeout.
    const QDeadlineTimer deadline(m_options.callTimeout);
    writeAll(wire::encodeFrame(requestPayload), deadline);

    char prefix[wire::kPrefixSize];
    readExactly(prefix, wire::kPrefixSize, deadline);
    std::uint32_t length = 0;
    try {
        length = wire::decodeLength(prefix, m_options.maxFrame);
    } catch (const ProtocolError&) {
        // The stream can no longer be framed: drop the link before reporting.
        close();
        throw;
    }
    QByteArray reply;
    // Sized to the length decoded from the prefix, then filled in place.
    reply.resize(static_cast<qsizetype>(length));
    readExactly(reply.data(), length, deadline);
    return reply;
}

ServerConnection::ServerConnection() : m_link(std::make_unique<DBXConnection>(LinkOptions{}))
{
    Params.setValue(connparam::DriverName, QStringLiteral("DataSnap"));
    Params.setValue(connparam::ConnectionName, QStringLiteral("DataSnapCONNECTION"));
    // HostName starts empty, so open refuses to connect until the owner sets it.
    Params.setValue(connparam::HostName, QString());
    Params.setValue(connparam::Port, QStringLiteral("9090"));
    Params.setValue(connparam::CommunicationProtocol, QStringLiteral("tcp/ip"));
    Params.setValue(connparam::DatasnapContext, QStringLiteral("datasnap/"));
    Params.setValue(connparam::Filters, QStringLiteral("{}"));
    Params.setValue(connparam::DSProxyPort, QStringLiteral("8090"));
    Params.setValue(connparam::LoginPrompt, QStringLiteral("False"));
}

ServerConnection::~ServerConnection() = default;

std::unique_ptr<ServerConnection> ServerConnection::clone() const
{
    auto copy = std::make_unique<ServerConnection>();
    copy->Params = Params;
    // Only the parameters and link options are copied; the copy has its own closed link and can be
    // opened on another thread.
    copy->m_link->options() = m_link->options();
    return copy;
}

void ServerConnection::open()
{
    const QString host = Params.value(connparam::HostName).trimmed();
    if (host.isEmpty())
        throw ConnectionError(QStringLiteral("Sunucu adresi tanımlı değil"));
    bool ok = false;
    // Surrounding spaces are ignored, e.g. " 9090 " gives 9090; non-numbers, 0 and values above
    // 65535 such as 70000 are refused.
    const uint port = Params.value(connparam::Port).trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw ConnectionError(QStringLiteral("Geçersiz sunucu portu: %1").arg(Params.value(connparam::Port)));
    m_link->open(host, static_cast<quint16>(port));
}

void ServerConnection::close()
{
    m_link->close();
}

bool ServerConnection::connected() const
{
    return m_link->isOpen();
}

} // namespace velun
