/*
 * Produces a reply frame's bytes in order through a small stage machine. The constructors fix the
 * length prefix up front from the JSON head, the base64 length of the source and the tail. next()
 * then hands out the head, the source as base64 a block at a time, the tail (or the remaining
 * pieces), and finally empty bytes. A source is verified before the tail goes out. readWhole and
 * BytesSource let in-memory bytes and whole reads share the StreamSource interface.
 */
#include "server/network/replyframe.h"

#include "protocol/frame.h"
#include "server/store/storeerror.h"

#include <QtEndian>
#include <cstring>

namespace velun::appserver {
namespace {

class BytesSource : public StreamSource
{
public:
    explicit BytesSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    // Reads strictly in sequence from m_position; a request past the end fails instead of copying
    // short.
    bool read(char* buffer, qint64 count, QString& problem) override
    {
        if (count > m_bytes.size() - m_position) {
            problem = QStringLiteral("akışın sonundan ötesi istendi");
            return false;
        }
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<size_t>(count));
        m_position += count;
        return true;
    }
    // Bytes held in memory have nothing to check, so verification always passes.
    bool verify(QString&) override { return true; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// Padded base64 rounds up to whole groups of three, e.g. 4 bytes give (6/3)*4 = 8 characters.
qint64 base64Length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

} // namespace

std::unique_ptr<StreamSource> bytesSource(QByteArray bytes)
{
    return std::make_unique<BytesSource>(std::move(bytes));
}

QByteArray readWhole(StreamSource& source)
{
    QByteArray bytes(source.size(), Qt::Uninitialized);
    QString problem;
    if (!source.read(bytes.data(), bytes.size(), problem) || !source.verify(problem))
        throw DatabaseError(QStringLiteral("Akış okunamadı: %1").arg(problem));
    return bytes;
}

ReplyFrame::ReplyFrame(const QByteArray& jsonHead, std::unique_ptr<StreamSource> source, QByteArray jsonTail)
    : m_source(std::move(source)), m_tail(std::move(jsonTail))
{
    // The payload excludes the prefix; e.g. a 10-byte head, a 5-byte source (8 characters) and a
    // 2-byte tail give 20, so m_size is 24.
    const qint64 payload = jsonHead.size() + base64Length(m_source->size()) + m_tail.size();
    m_head.resize(wire::kPrefixSize + jsonHead.size());
    qToBigEndian<quint32>(static_cast<quint32>(payload), m_head.data());
    std::memcpy(m_head.data() + wire::kPrefixSize, jsonHead.constData(),
                static_cast<size_t>(jsonHead.size()));
    m_size = wire::kPrefixSize + payload;
}

ReplyFrame::ReplyFrame(std::vector<QByteArray> payloadPieces)
{
    qint64 payload = 0;
    for (const QByteArray& p : payloadPieces)
        payload += p.size();
    // The first piece goes into the head, so the prefix and it leave in one chunk; m_nextPiece = 1
    // skips its emptied slot.
    const QByteArray first = payloadPieces.empty() ? QByteArray() : payloadPieces.front();
    m_head.resize(wire::kPrefixSize + first.size());
    qToBigEndian<quint32>(static_cast<quint32>(payload), m_head.data());
    std::memcpy(m_head.data() + wire::kPrefixSize, first.constData(), static_cast<size_t>(first.size()));
    m_pieces = std::move(payloadPieces);
    if (!m_pieces.empty())
        m_pieces.front() = QByteArray(); // it is in the head
    m_nextPiece = 1;
    m_size = wire::kPrefixSize + payload;
}

bool ReplyFrame::next(QByteArray& bytes, QString& problem)
{
    bytes.clear();
    switch (m_stage) {
    case 0:
        bytes = std::move(m_head);
        m_head = QByteArray();
        // With no source and no pieces left, the frame goes straight to done.
        m_stage = m_source ? 1 : m_nextPiece < m_pieces.size() ? 4 : 3;
        // An empty head (a default frame) falls through to the next stage rather than returning
        // empty bytes early.
        if (!bytes.isEmpty())
            return true;
        return next(bytes, problem);
    case 1: {
        const qint64 count = std::min(kSourceBlock, m_source->size() - m_read);
        if (count <= 0) {
            // The JSON's last characters only once the source says its bytes were the ones promised.
            if (!m_source->verify(problem))
                return false;
            m_source.reset(); // a file is closed as soon as it has been read
            m_block = QByteArray();
            m_stage = 2;
            return next(bytes, problem);
        }
        if (m_beforeBlock)
            m_beforeBlock(m_read);
        // One full-size block is allocated and reused; the shorter last block fits in it.
        if (m_block.size() < count)
            m_block.resize(kSourceBlock);
        if (!m_source->read(m_block.data(), count, problem))
            return false;
        m_read += count;
        // fromRawData avoids a copy, and toBase64 returns a new array, so m_block can be
        // overwritten by the next read.
        bytes = QByteArray::fromRawData(m_block.constData(), count).toBase64();
        return true;
    }
    case 4:
        while (m_nextPiece < m_pieces.size()) {
            bytes = std::move(m_pieces[m_nextPiece]);
            m_pieces[m_nextPiece++] = QByteArray(); // a piece given is freed as soon as it is sent
            if (!bytes.isEmpty())
                return true;
        }
        // Reaching here returns empty bytes, which tells the caller the frame is finished.
        m_pieces.clear();
        m_stage = 3;
        return true;
    case 2:
        bytes = std::move(m_tail);
        m_tail = QByteArray();
        m_stage = 3;
        return true;
    // Done: bytes were cleared above, so every later call returns empty.
    default:
        return true;
    }
}

// Loops next() until empty bytes; reserving m_size avoids regrowth for the whole frame.
bool ReplyFrame::whole(QByteArray& bytes, QString& problem)
{
    bytes.clear();
    bytes.reserve(m_size);
    QByteArray piece;
    for (;;) {
        if (!next(piece, problem))
            return false;
        if (piece.isEmpty())
            return true;
        bytes += piece;
    }
}

} // namespace velun::appserver
