#pragma once
// The one JSON text writer of the protocol: json::write (a whole tree) and wire::TableTextWriter (a
// table written cell by cell, no tree) both drive this RapidJSON writer over this output, so numbers,
// escapes and member order come out the same byte for byte.
//
// ChunkedText grows its first chunk in place (a small reply is one QByteArray, no copy at the end);
// past kChunk bytes it starts new chunks instead of reallocating, so a reply of tens of megabytes is
// never copied to grow and its chunks can be sent as they are.

#include <QByteArray>
#include <cstddef>
#include <cstring>
#include <rapidjson/writer.h>
#include <vector>

namespace velun::json {

class ChunkedText
{
public:
    using Ch = char;
    static constexpr qsizetype kChunk = 1024 * 1024;

    ChunkedText() = default;
    ChunkedText(const ChunkedText&) = delete;
    ChunkedText& operator=(const ChunkedText&) = delete;

    void Put(char c)
    {
        if (m_pos == m_end)
            grow(1);
        *m_pos++ = c;
    }
    void Flush() {}
    // Room for `n` bytes written with putUnsafe.
    void reserve(size_t n)
    {
        if (static_cast<size_t>(m_end - m_pos) < n)
            grow(n);
    }
    void putUnsafe(char c) { *m_pos++ = c; }
    void append(const char* bytes, size_t n)
    {
        reserve(n);
        std::memcpy(m_pos, bytes, n);
        m_pos += n;
    }
    // Bytes written so far.
    qint64 size() const;
    // The text written, in pieces of at most about kChunk bytes (none when nothing was written).
    std::vector<QByteArray> takeChunks();
    // The text written, in one array.
    QByteArray takeWhole();

private:
    void grow(size_t atLeast);
    void closeLast();

    std::vector<QByteArray> m_chunks; // the last one is being written; its size is its room
    char* m_pos = nullptr;
    char* m_end = nullptr;
    qint64 m_done = 0; // bytes in the chunks before the last
};

// RapidJSON writes through these (found by argument-dependent lookup): a reserve, then bytes
// without a check each, as for its own StringBuffer.
inline void PutReserve(ChunkedText& out, size_t count)
{
    out.reserve(count);
}
inline void PutUnsafe(ChunkedText& out, char c)
{
    out.putUnsafe(c);
}

// Non-finite numbers are refused by the writers, not written (kWriteNanAndInfFlag only keeps the
// writer's own assertion out of the way).
using TextWriter = rapidjson::Writer<ChunkedText, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                     rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

} // namespace velun::json
