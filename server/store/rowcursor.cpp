#include "server/store/rowcursor.h"

#include <limits>

namespace velun::appserver::store {

QVariant convertedCell(const QVariant& v, FieldType type)
{
    if (v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Text:
        return v.toString();
    case FieldType::Int32:
        return v.toInt();
    case FieldType::Int64:
        return v.toLongLong();
    case FieldType::Double:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toLongLong() != 0;
    case FieldType::DateTime:
        // Dates are kept as ISO 8601 texts; a number is an OLE Automation day number.
        if (v.typeId() == QMetaType::QString) {
            const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
            return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC)) : QVariant();
        }
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC));
        }
        return oleToDateTime(v.toDouble());
    case FieldType::Blob:
        return v.toByteArray();
    }
    return QVariant();
}

void writeConvertedCell(const QVariant& v, FieldType type, wire::TableTextWriter& out)
{
    // Only the pairs a driver gives for a column of that type; anything else converts exactly as a
    // TableData cell would.
    const int id = v.typeId();
    if (!v.isNull()) {
        switch (type) {
        case FieldType::Text:
            if (id == QMetaType::QString)
                return out.text(*static_cast<const QString*>(v.constData()));
            break;
        case FieldType::Int32:
            if (id == QMetaType::Int)
                return out.int64(v.toInt());
            if (id == QMetaType::LongLong) {
                const qlonglong n = v.toLongLong();
                if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                    return out.int64(n);
            }
            break;
        case FieldType::Int64:
            if (id == QMetaType::LongLong || id == QMetaType::Int)
                return out.int64(v.toLongLong());
            break;
        case FieldType::Double:
            if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int)
                return out.dbl(v.toDouble());
            break;
        case FieldType::Boolean:
            if (id == QMetaType::LongLong || id == QMetaType::Int)
                return out.boolean(v.toLongLong() != 0);
            break;
        case FieldType::Blob:
            if (id == QMetaType::QByteArray)
                return out.blob(*static_cast<const QByteArray*>(v.constData()));
            break;
        case FieldType::DateTime:
            break;
        }
    }
    out.cell(convertedCell(v, type), type);
}

StoreTable::StoreTable(std::unique_ptr<RowCursor> rows, QList<ColumnDef> columns, std::vector<int> positions)
    : m_rows(std::move(rows)), m_columns(std::move(columns)), m_positions(std::move(positions))
{
}

QVariant StoreTable::cell(int column) const
{
    return convertedCell(m_rows->value(m_positions[static_cast<size_t>(column)]), m_columns[column].type);
}

void StoreTable::writeCell(int column, wire::TableTextWriter& out) const
{
    m_rows->writeCell(m_positions[static_cast<size_t>(column)], m_columns[column].type, out);
}

void StoreTable::writeRow(wire::TableTextWriter& out) const
{
    out.beginRow();
    for (int c = 0; c < m_columns.size(); ++c)
        writeCell(c, out);
    out.endRow();
}

wire::EncodedValue writeStoreTable(int ordinal, wire::Kind kind, StoreTable table)
{
    wire::TableTextWriter out(ordinal, kind, table.columns());
    while (table.next())
        table.writeRow(out);
    return out.finish();
}

TableData collect(StoreTable table)
{
    TableData t;
    t.columns = table.columns();
    while (table.next()) {
        Row row;
        row.reserve(static_cast<size_t>(t.columns.size()));
        for (int c = 0; c < t.columns.size(); ++c)
            row.push_back(table.cell(c));
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace velun::appserver::store
