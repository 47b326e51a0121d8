#include "protocol/jsontext.h"

#include <algorithm>

namespace velun::json {

qint64 ChunkedText::size() const
{
    if (m_chunks.empty())
        return 0;
    return m_done + (m_pos - m_chunks.back().constData());
}

void ChunkedText::closeLast()
{
    if (m_chunks.empty())
        return;
    QByteArray& last = m_chunks.back();
    last.resize(m_pos - last.constData()); // keeps its storage: no copy
    m_done += last.size();
}

void ChunkedText::grow(size_t atLeast)
{
    const qsizetype need = static_cast<qsizetype>(atLeast);
    if (!m_chunks.empty()) {
        QByteArray& last = m_chunks.back();
        const qsizetype used = m_pos - last.constData();
        if (last.size() < kChunk) {
            // The first chunk grows in place, doubling, until it is a whole chunk.
            const qsizetype room = std::max(std::min(last.size() * 2, kChunk), used + need);
            last.resize(room);
            m_pos = last.data() + used;
            m_end = last.data() + last.size();
            return;
        }
        closeLast();
    }
    const qsizetype room = m_chunks.empty() ? std::max<qsizetype>(256, need) : std::max(kChunk, need);
    m_chunks.emplace_back(room, Qt::Uninitialized);
    m_pos = m_chunks.back().data();
    m_end = m_pos + room;
}

std::vector<QByteArray> ChunkedText::takeChunks()
{
    closeLast();
    std::vector<QByteArray> out = std::move(m_chunks);
    m_chunks.clear();
    m_pos = m_end = nullptr;
    m_done = 0;
    if (!out.empty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

QByteArray ChunkedText::takeWhole()
{
    std::vector<QByteArray> chunks = takeChunks();
    if (chunks.size() == 1)
        return std::move(chunks.front());
    QByteArray out;
    qsizetype total = 0;
    for (const QByteArray& c : chunks)
        total += c.size();
    out.reserve(total);
    for (const QByteArray& c : chunks)
        out += c;
    return out;
}

} // namespace velun::json
