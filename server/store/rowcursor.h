#pragma once
// A table read from the store a row at a time, written straight into a reply's text (no TableData, no
// JSON tree). The cells convert as a TableData cell from the store always has: convertedCell.

#include "protocol/tabledata.h"
#include "protocol/tabletext.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

namespace velun::appserver::store {

// The store's cell, as its driver gives it, made the value of a column of that type: the cells of
// every table the server sends (dates kept as ISO 8601 texts or OLE day numbers become QDateTime).
QVariant convertedCell(const QVariant& v, FieldType type);

// Writes convertedCell(v, type) as wire::table would encode it; the common cells without building the
// converted value.
void writeConvertedCell(const QVariant& v, FieldType type, wire::TableTextWriter& out);

// Forward only. It holds its statement (and the read it is in) until it is destroyed.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    virtual bool next() = 0;
    // The cell at a position of the statement's result, as the driver gives it.
    virtual QVariant value(int position) const = 0;
    // convertedCell(value(position), type), written.
    virtual void writeCell(int position, FieldType type, wire::TableTextWriter& out) const
    {
        writeConvertedCell(value(position), type, out);
    }
};

// A table of the store: its rows, the columns it is read as, and where each column is in the rows.
class StoreTable
{
public:
    StoreTable(std::unique_ptr<RowCursor> rows, QList<ColumnDef> columns, std::vector<int> positions);
    StoreTable(StoreTable&&) noexcept = default;
    StoreTable& operator=(StoreTable&&) noexcept = default;

    const QList<ColumnDef>& columns() const { return m_columns; }
    bool next() { return m_rows->next(); }
    // Column `column` of the current row as the driver gives it.
    QVariant value(int column) const { return m_rows->value(m_positions[static_cast<size_t>(column)]); }
    // Column `column` of the current row as a TableData cell.
    QVariant cell(int column) const;
    void writeCell(int column, wire::TableTextWriter& out) const;
    // Every cell of the current row, beginRow to endRow.
    void writeRow(wire::TableTextWriter& out) const;

private:
    std::unique_ptr<RowCursor> m_rows;
    QList<ColumnDef> m_columns;
    std::vector<int> m_positions;
};

// Every remaining row as a table result entry at `ordinal`.
wire::EncodedValue writeStoreTable(int ordinal, wire::Kind kind, StoreTable table);
// Every remaining row as a TableData (tests, tools).
TableData collect(StoreTable table);

} // namespace velun::appserver::store
