#pragma once
// What a server call hands back besides scalars and records: a table reader, a data packet and a
// byte stream. Each owns its content, so it stays valid after the proxy that returned it is gone.

#include "protocol/columntable.h"
#include "protocol/tabledata.h"

#include <QByteArray>
#include <QVariant>

namespace velun {

// Forward-only reader over the rows of a returned table.
class TableReader
{
public:
    TableReader() = default;
    // What a call returned: typed columns.
    explicit TableReader(ColumnTable table) : m_table(std::move(table)) {}
    // A table given as rows (hand-made tables, tests): kept as given, so that whoever copies it judges
    // its cells (a dataset refuses one that does not fit its column, as it always has).
    explicit TableReader(TableData table) : m_rows(std::move(table)), m_byRows(true) {}

    int columnCount() const { return static_cast<int>(columns().size()); }
    const QString& columnName(int column) const { return columns().at(column).name; }
    FieldType columnType(int column) const { return columns().at(column).type; }
    const QList<ColumnDef>& columns() const { return m_byRows ? m_rows.columns : m_table.columns; }
    qsizetype rowCount() const
    {
        return m_byRows ? static_cast<qsizetype>(m_rows.rows.size()) : m_table.rows;
    }

    // Moves to the next row (the first on the first call); false after the last row.
    bool next();
    // True until next() is first called.
    bool atStart() const { return m_current < 0; }
    // A cell of the current row; a null QVariant outside the rows or the columns.
    QVariant value(int column) const;
    // The current row's cells (empty outside the rows).
    Row row() const;
    // The current row's cells, moved out where the reader holds rows (the reader is being consumed).
    Row takeRow();

    // The typed columns of what a call returned; nullptr for a table given as rows.
    const ColumnTable* columnTable() const { return m_byRows ? nullptr : &m_table; }
    // Hands the whole table over as columns (a table given as rows is converted, and throws
    // ProtocolError for a cell that does not fit its column); the reader is left without rows.
    ColumnTable takeColumns();

private:
    ColumnTable m_table;
    TableData m_rows;
    bool m_byRows = false;
    qsizetype m_current = -1;
};

// The whole content of a dataset, assigned in one step.
class DataPacket
{
public:
    DataPacket() = default;
    // What a call returned: typed columns.
    explicit DataPacket(ColumnTable table) : m_table(std::move(table)) {}
    // A packet given as rows: kept as given, for the dataset to judge.
    explicit DataPacket(TableData table) : m_rows(std::move(table)), m_byRows(true) {}

    // The content as rows (built on each call for a packet of columns).
    TableData data() const { return m_byRows ? m_rows : m_table.toTableData(); }
    // The typed columns; nullptr for a packet given as rows.
    const ColumnTable* columnTable() const { return m_byRows ? nullptr : &m_table; }
    const QList<ColumnDef>& columns() const { return m_byRows ? m_rows.columns : m_table.columns; }
    qsizetype rowCount() const
    {
        return m_byRows ? static_cast<qsizetype>(m_rows.rows.size()) : m_table.rows;
    }

private:
    ColumnTable m_table;
    TableData m_rows;
    bool m_byRows = false;
};

// Bytes read from a position, like a memory stream.
class ByteStream
{
public:
    ByteStream() = default;
    explicit ByteStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    void rewind() { m_position = 0; }
    qint64 position() const { return m_position; }
    qint64 size() const { return m_bytes.size(); }
    // Copies up to maxCount bytes from the position on; returns how many (0 at the end).
    qint64 read(char* buffer, qint64 maxCount);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

} // namespace velun
