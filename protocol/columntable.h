#pragma once
// A table kept by column: one typed array per column, a null bitmap, text and blobs in one byte buffer
// per column. The reply decoder fills it straight from the wire and the dataset takes it over whole,
// so a table's cells never exist as one variant each on the way.
//
// cell(r, c) gives exactly the QVariant a TableData row holds for that cell: QString, int, qlonglong,
// double, bool, QDateTime (UTC-tagged, read as wall-clock time) or QByteArray, an invalid QVariant for
// a null cell.
//
// Text is kept as UTF-8, so a QString put in with a lone surrogate comes back with U+FFFD in its place;
// such a string never survived the wire (which is UTF-8) either.

#include "protocol/tabledata.h"

#include <QByteArrayView>
#include <QList>
#include <QVariant>
#include <string_view>
#include <utility>
#include <vector>

namespace velun {

struct ColumnData
{
    using Span = std::pair<quint32, quint32>; // (offset, length) into bytes

    FieldType type = FieldType::Text;
    std::vector<quint64> nulls; // bit r set: cell r is null
    // Exactly one of these holds the cells, by type; a null cell keeps a zero (or an empty span) there.
    std::vector<qint32> i32; // Int32
    std::vector<qint64> i64; // Int64; DateTime as oleToMsecs (tabledata.h)
    std::vector<double> f64; // Double
    std::vector<quint8> b;   // Boolean (0 or 1)
    std::vector<char> bytes; // Text (UTF-8) and Blob (raw): every cell's bytes, in any order
    std::vector<Span> spans; // Text and Blob: where each cell's bytes are

    ColumnData() = default;
    explicit ColumnData(FieldType t) : type(t) {}

    int size() const;
    void reserve(size_t rows);
    bool isNull(int r) const { return (nulls[static_cast<size_t>(r) >> 6] >> (r & 63)) & 1u; }

    // Appending a cell of the column's own type (the caller knows the type).
    void appendNull();
    void appendInt32(qint32 v);
    void appendInt64(qint64 v); // Int64, and DateTime milliseconds
    void appendDouble(double v);
    void appendBoolean(bool v);
    void appendBytes(std::string_view v); // Text (UTF-8) and Blob
    // A Text or Blob cell whose bytes the caller has already put into `bytes`.
    void appendSpan(Span s);
    // Appends a QVariant converted to the column's type as the dataset converts cells (a double in a
    // DateTime column is an OLE date; an Int32 must fit). False, and nothing appended, when it cannot
    // be represented.
    bool append(const QVariant& v);
    // Replaces cell r the same way; a text or blob value is appended to bytes and its span repointed.
    bool set(int r, const QVariant& v);
    void setNull(int r);

    // The bytes of a Text or Blob cell (empty for a null cell).
    std::string_view bytesAt(int r) const
    {
        const Span& s = spans[static_cast<size_t>(r)];
        return {bytes.data() + s.first, s.second};
    }
    QVariant cell(int r) const;

private:
    void markNull(size_t r, bool null);
    void growNulls();
    Span putBytes(std::string_view v);
};

// The QMetaType id a cell of the column's type holds.
int metaTypeOf(FieldType type);
// Brings a value to the column's type, as the dataset stores it; false when it cannot be represented
// there. A number put into a DateTime column stays the OLE date number, for the caller to turn.
bool convertCellToColumn(QVariant& cell, FieldType type);

struct ColumnTable
{
    QList<ColumnDef> columns;
    std::vector<ColumnData> data; // one per column, same order
    int rows = 0;

    ColumnTable() = default;
    // Empty columns of these definitions.
    explicit ColumnTable(const QList<ColumnDef>& defs);

    int columnIndex(QStringView name) const; // case-insensitive, as TableData::columnIndex
    QVariant cell(int r, int c) const { return data[static_cast<size_t>(c)].cell(r); }
    // Converts each cell as ColumnData::append (a short row gets nulls, cells past the columns are
    // dropped); throws ProtocolError naming the column when a cell does not fit its type.
    void appendRow(const std::vector<QVariant>& row);

    static ColumnTable fromTableData(const TableData& t);
    TableData toTableData() const;
};

} // namespace velun
