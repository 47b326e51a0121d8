#pragma once
// A table result written as JSON text cell by cell, with no tree in between: the bytes are those
// json::write gives for makeReply({{ordinal, wire::table(t, kind)}})'s entry, since both drive the
// same writer (protocol/jsontext.h). tst_wire compares the two byte for byte.

#include "protocol/jsontext.h"
#include "protocol/tabledata.h"
#include "protocol/wire.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <string_view>
#include <vector>

namespace velun::wire {

// One entry of a reply's "values", already written: {"ordinal":N,"kind":...,...}.
struct EncodedValue
{
    int ordinal = 0;
    Kind kind = Kind::Table;
    std::vector<QByteArray> pieces; // the text, in order
    qint64 size = 0;                // of all the pieces

    QByteArray joined() const;
};

class TableTextWriter
{
public:
    // Writes {"ordinal":N,"kind":"table"|"datapacket","columns":[...],"rows":[
    TableTextWriter(int ordinal, Kind kind, const QList<ColumnDef>& columns);
    TableTextWriter(const TableTextWriter&) = delete;
    TableTextWriter& operator=(const TableTextWriter&) = delete;

    const QList<ColumnDef>& columns() const { return m_columns; }

    void beginRow();
    void null();
    void int64(qint64 v);
    // Throws VelunError "JSON sayı olmayan değeri yazamaz" for NaN and infinities, which json::write
    // refuses with the same words.
    void dbl(double v);
    void boolean(bool v);
    void text(std::string_view utf8); // valid UTF-8 only
    void text(const QString& s);
    void dateTime(const QDateTime& dt); // as an OLE Automation day number
    void blob(QByteArrayView bytes);    // base64
    // A cell of the column's type as wire::table encodes it (a TableData cell).
    void cell(const QVariant& v, FieldType type);
    // Checks that the row has a cell per column.
    void endRow();
    // Closes the rows and the object; the writer is done.
    EncodedValue finish();

private:
    json::ChunkedText m_out;
    json::TextWriter m_writer;
    QList<ColumnDef> m_columns;
    int m_ordinal;
    Kind m_kind;
    int m_cells = 0;
};

// A whole TableData as one reply entry: the bytes of the tree path, without the tree.
EncodedValue encodeTable(int ordinal, const TableData& t, Kind kind = Kind::Table);

} // namespace velun::wire
