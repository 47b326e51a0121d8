/*
 * Writes a table reply entry straight into chunked JSON text. TableTextWriter's constructor opens
 * the entry and its rows array. The caller then repeats beginRow, one cell call per column and
 * endRow, and ends with finish, which closes the text and hands its chunks over as an
 * EncodedValue. encodeTable drives that sequence for a whole TableData, and cell() follows
 * wire.cpp's encodeCell so both paths give the same bytes.
 */
#include "protocol/tabletext.h"

#include "protocol/errors.h"

#include <cmath>

namespace velun::wire {
namespace {

void key(json::TextWriter& w, std::string_view k)
{
    // rapidjson takes an explicit length, so the view need not be null-terminated.
    w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
}

void string(json::TextWriter& w, const QString& s)
{
    const QByteArray u = s.toUtf8();
    w.String(u.constData(), static_cast<rapidjson::SizeType>(u.size()));
}

} // namespace

QByteArray EncodedValue::joined() const
{
    QByteArray out;
    // size is the total length of all pieces, so one reservation covers the whole join.
    out.reserve(size);
    for (const QByteArray& p : pieces)
        out += p;
    return out;
}

TableTextWriter::TableTextWriter(int ordinal, Kind kind, const QList<ColumnDef>& columns)
    : m_writer(m_out), m_columns(columns), m_ordinal(ordinal), m_kind(kind)
{
    m_writer.StartObject();
    key(m_writer, "ordinal");
    m_writer.Int64(ordinal);
    key(m_writer, "kind");
    string(m_writer, kindName(kind));
    key(m_writer, "columns");
    m_writer.StartArray();
    for (const ColumnDef& c : m_columns) {
        m_writer.StartObject();
        key(m_writer, "name");
        string(m_writer, c.name);
        key(m_writer, "type");
        string(m_writer, fieldTypeName(c.type));
        m_writer.EndObject();
    }
    m_writer.EndArray();
    key(m_writer, "rows");
    // The rows array is left open; beginRow/endRow add rows to it and finish closes it.
    m_writer.StartArray();
}

void TableTextWriter::beginRow()
{
    m_writer.StartArray();
    // The cell count restarts for each row, and endRow compares it with the column count.
    m_cells = 0;
}

void TableTextWriter::null()
{
    m_writer.Null();
    ++m_cells;
}

void TableTextWriter::int64(qint64 v)
{
    m_writer.Int64(v);
    ++m_cells;
}

void TableTextWriter::dbl(double v)
{
    if (!std::isfinite(v))
        throw VelunError(QStringLiteral("JSON sayı olmayan değeri yazamaz"));
    m_writer.Double(v);
    ++m_cells;
}

void TableTextWriter::boolean(bool v)
{
    m_writer.Bool(v);
    ++m_cells;
}

void TableTextWriter::text(std::string_view utf8)
{
    m_writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    ++m_cells;
}

void TableTextWriter::text(const QString& s)
{
    string(m_writer, s);
    ++m_cells;
}

void TableTextWriter::dateTime(const QDateTime& dt)
{
    // Goes through dbl so that a non-finite OLE number is refused the same way as any other
    // double.
    dbl(dateTimeToOle(dt));
}

void TableTextWriter::blob(QByteArrayView bytes)
{
    const QByteArray b64 = QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64();
    m_writer.String(b64.constData(), static_cast<rapidjson::SizeType>(b64.size()));
    ++m_cells;
}

// Cell for cell what wire::table's encoding gives.
void TableTextWriter::cell(const QVariant& v, FieldType type)
{
    // A null QVariant is written as null whatever the column type.
    if (v.isNull())
        return null();
    switch (type) {
    case FieldType::Text:
        return text(v.toString());
    case FieldType::Int32:
    case FieldType::Int64:
        // Both integer column types are written as a 64-bit JSON integer.
        return int64(static_cast<qint64>(v.toLongLong()));
    case FieldType::Double:
        return dbl(v.toDouble());
    case FieldType::Boolean:
        return boolean(v.toBool());
    case FieldType::DateTime:
        // A DateTime cell that already holds a double is taken as an OLE day number and written
        // unchanged.
        if (v.typeId() == QMetaType::Double)
            return dbl(v.toDouble());
        return dbl(dateTimeToOle(v.toDateTime()));
    case FieldType::Blob:
        return blob(v.toByteArray());
    }
    null();
}

void TableTextWriter::endRow()
{
    // The count is checked before the row's array is closed, so a row with too few or too many
    // cells throws instead of being ended.
    if (m_cells != m_columns.size())
        throw VelunError(QStringLiteral("Tablo satırında %1 hücre var, %2 sütun bekleniyor")
                             .arg(m_cells)
                             .arg(m_columns.size()));
    m_writer.EndArray();
}

EncodedValue TableTextWriter::finish()
{
    m_writer.EndArray();
    m_writer.EndObject();
    EncodedValue out;
    out.ordinal = m_ordinal;
    out.kind = m_kind;
    // size is read before the chunks are taken out of m_out.
    out.size = m_out.size();
    out.pieces = m_out.takeChunks();
    return out;
}

EncodedValue encodeTable(int ordinal, const TableData& t, Kind kind)
{
    TableTextWriter w(ordinal, kind, t.columns);
    const size_t n = static_cast<size_t>(t.columns.size());
    for (const Row& r : t.rows) {
        w.beginRow();
        for (size_t i = 0; i < n; ++i)
            w.cell(i < r.size() ? r[i] : QVariant(), t.columns[static_cast<qsizetype>(i)].type);
        w.endRow();
    }
    return w.finish();
}

} // namespace velun::wire
