#pragma once
// A reply frame as the I/O loop writes it: either bytes held whole in memory, or a frame around one
// stream result whose bytes are not in memory. Such a frame is the length prefix and the JSON text up
// to the stream's opening quote, then the stream's base64 made a block at a time as the socket takes
// it, then the JSON's last characters. Its length is known before the first byte goes out (base64 of a
// known size), so the bytes on the wire are those of the frame built whole in memory; what the server
// holds for it is one block, whatever the stream's size.
//
// A source checks what it read once the last byte is read (a file: its SHA-256); the JSON's last
// characters go out only after that check. When the source cannot be read whole, or its bytes are not
// the ones promised, the frame cannot be finished: the I/O loop closes the connection, and the client
// sees a frame cut short (an error of the call), never a stream it could take for the whole one.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace velun::appserver {

// The bytes of a stream result, read in order, a block at a time.
class StreamSource
{
public:
    virtual ~StreamSource() = default;
    // How many bytes it gives: known before the first is read.
    virtual qint64 size() const = 0;
    // The next `count` bytes (never past size()) into `buffer`; false with `problem` when they cannot
    // be read.
    virtual bool read(char* buffer, qint64 count, QString& problem) = 0;
    // After the last byte was read: whether they were the bytes promised; false with `problem` if not.
    virtual bool verify(QString& problem) = 0;
};

// A source over bytes already in memory.
std::unique_ptr<StreamSource> bytesSource(QByteArray bytes);

// Every byte of a source, checked; throws DatabaseError with the problem when it cannot be read whole.
QByteArray readWhole(StreamSource& source);

class ReplyFrame
{
public:
    // Bytes of the source read per block: 192 KiB, 256 KiB of base64 (a multiple of three, so that only
    // the last block has padding).
    static constexpr qint64 kSourceBlock = 3 * 64 * 1024;

    ReplyFrame() = default;
    // A frame whole in memory, prefix included.
    explicit ReplyFrame(QByteArray frame) : m_head(std::move(frame)), m_size(m_head.size()) {}
    // The frame of a payload held in pieces (a large reply written in chunks): the pieces go out as
    // they are, in order, each freed once given.
    explicit ReplyFrame(std::vector<QByteArray> payloadPieces);
    // The frame of the payload `jsonHead` + base64 of the source + `jsonTail`.
    ReplyFrame(const QByteArray& jsonHead, std::unique_ptr<StreamSource> source, QByteArray jsonTail);
    ReplyFrame(ReplyFrame&&) noexcept = default;
    ReplyFrame& operator=(ReplyFrame&&) noexcept = default;

    // The bytes of the whole frame, prefix included.
    qint64 size() const { return m_size; }
    bool streamed() const { return m_source != nullptr; }
    // Called with the bytes of the source read so far before each block is read (tests change a file
    // meanwhile).
    void setBeforeBlock(std::function<void(qint64 offset)> hook) { m_beforeBlock = std::move(hook); }

    // The next bytes to write, in order; an empty `bytes` once the frame has been given whole. False
    // with `problem` when the source failed: the frame cannot be finished.
    bool next(QByteArray& bytes, QString& problem);
    // What next() would give, in one array (test faults); false with `problem` as next().
    bool whole(QByteArray& bytes, QString& problem);

private:
    QByteArray m_head; // given first: the prefix and JSON before the stream, or the whole frame
    std::unique_ptr<StreamSource> m_source;
    QByteArray m_tail;
    qint64 m_size = 0;
    qint64 m_read = 0; // of the source
    int m_stage = 0;   // 0 head, 1 source, 2 tail, 3 done, 4 pieces
    std::vector<QByteArray> m_pieces; // after the head, for a frame in pieces
    size_t m_nextPiece = 0;
    QByteArray m_block;
    std::function<void(qint64)> m_beforeBlock;
};

} // namespace velun::appserver
