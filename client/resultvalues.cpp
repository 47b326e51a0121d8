/*
 * Reads a returned table row by row in whichever form the reader holds it. Rows come straight from
 * the row list, while columns are assembled cell by cell from the column table. A cursor that
 * starts at -1 drives every accessor, and takeColumns resets it along with the content. A byte
 * stream hands out slices of its array from a position that moves forward.
 */
#include "client/resultvalues.h"

#include <algorithm>
#include <cstring>

namespace velun {

bool TableReader::next()
{
    // The cursor stops at rowCount, so calls after the end keep returning false. On an empty table
    // the first call moves -1 to 0 and returns false.
    if (m_current < rowCount())
        ++m_current;
    return m_current < rowCount();
}

Row TableReader::row() const
{
    if (m_current < 0 || m_current >= rowCount())
        return {};
    if (m_byRows)
        return m_rows.rows[static_cast<size_t>(m_current)];
    Row r;
    const int n = columnCount();
    r.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        r.push_back(m_table.cell(static_cast<int>(m_current), c));
    return r;
}

Row TableReader::takeRow()
{
    if (m_byRows && m_current >= 0 && m_current < rowCount())
        return std::move(m_rows.rows[static_cast<size_t>(m_current)]);
    return row();
}

QVariant TableReader::value(int column) const
{
    if (m_current < 0 || m_current >= rowCount() || column < 0 || column >= columnCount())
        return QVariant();
    if (m_byRows) {
        const Row& r = m_rows.rows[static_cast<size_t>(m_current)];
        return static_cast<size_t>(column) < r.size() ? r[static_cast<size_t>(column)] : QVariant();
    }
    return m_table.cell(static_cast<int>(m_current), column);
}

ColumnTable TableReader::takeColumns()
{
    ColumnTable out = m_byRows ? ColumnTable::fromTableData(m_rows) : std::move(m_table);
    // The moved-from table is replaced by one built from the handed-over column definitions, so
    // the columns stay readable after the hand-over.
    m_table = ColumnTable(out.columns);
    m_rows = TableData();
    m_byRows = false;
    m_current = -1;
    return out;
}

qint64 ByteStream::read(char* buffer, qint64 maxCount)
{
    // Example: with 10 bytes, position 8 and maxCount 5, n is min(2, 5) = 2. A negative maxCount,
    // or a position at or past the end, gives 0.
    const qint64 n = std::clamp<qint64>(m_bytes.size() - m_position, 0, std::max<qint64>(0, maxCount));
    if (n > 0)
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

} // namespace velun
