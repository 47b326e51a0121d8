/*
 * Stores table cells column by column and converts values into them. convertCellToColumn first
 * brings any QVariant to the column's FieldType. ColumnData then keeps the value in the one typed
 * vector that type selects, along with a bitmap of null flags and, for Text and Blob,
 * offset/length spans into a shared byte buffer. Each append pushes exactly one value and then
 * calls growNulls, so the bitmap holds ceil(size/64) words with no bit set past the last cell.
 * ColumnTable keeps one ColumnData per definition, in the same order, and its row count grows only
 * after every column has taken its cell.
 */
#include "protocol/columntable.h"

#include "protocol/errors.h"

#include <QDateTime>
#include <limits>

namespace velun {

// Maps each FieldType to the meta-type id its cells hold; a value outside the listed cases yields
// UnknownType.
int metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QMetaType::QString;
    case FieldType::Int32:
        return QMetaType::Int;
    case FieldType::Int64:
        return QMetaType::LongLong;
    case FieldType::Double:
        return QMetaType::Double;
    case FieldType::Boolean:
        return QMetaType::Bool;
    case FieldType::DateTime:
        return QMetaType::QDateTime;
    case FieldType::Blob:
        return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

// Null and already-matching cells pass untouched; anything else goes through the checks below in
// order, and the first one that applies decides.
bool convertCellToColumn(QVariant& cell, FieldType type)
{
    if (cell.isNull() || cell.typeId() == metaTypeOf(type))
        return true;
    if (type == FieldType::DateTime && cell.typeId() == QMetaType::Double)
        return true; // an OLE date: kept as the number, turned into milliseconds by the caller
    // Int32 is range-checked here rather than left to convert(): 3000000000 reads as a qlonglong
    // but is above INT_MAX (2147483647), so the cell is refused and left unchanged.
    if (type == FieldType::Int32 && cell.canConvert<qlonglong>()) {
        bool ok = false;
        const qlonglong v = cell.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        cell = static_cast<int>(v);
        return true;
    }
    return cell.convert(QMetaType(metaTypeOf(type)));
}


// ---- ColumnData ----

int ColumnData::size() const
{
    // The row count is read from whichever vector the column's type uses.
    switch (type) {
    case FieldType::Int32:
        return static_cast<int>(i32.size());
    case FieldType::Int64:
    case FieldType::DateTime:
        return static_cast<int>(i64.size());
    case FieldType::Double:
        return static_cast<int>(f64.size());
    case FieldType::Boolean:
        return static_cast<int>(b.size());
    case FieldType::Text:
    case FieldType::Blob:
        return static_cast<int>(spans.size());
    }
    return 0;
}

void ColumnData::reserve(size_t rows)
{
    // One 64-bit word per 64 rows, rounded up: 100 rows reserve 2 words.
    nulls.reserve((rows + 63) / 64);
    switch (type) {
    case FieldType::Int32:
        i32.reserve(rows);
        break;
    case FieldType::Int64:
    case FieldType::DateTime:
        i64.reserve(rows);
        break;
    case FieldType::Double:
        f64.reserve(rows);
        break;
    case FieldType::Boolean:
        b.reserve(rows);
        break;
    case FieldType::Text:
    case FieldType::Blob:
        spans.reserve(rows);
        break;
    }
}

void ColumnData::growNulls()
{
    // Runs right after each single-cell push, so adding at most one word is enough. At 65 cells
    // with one word, 64 < 65 adds a second word; its zero bits make the fresh cell start non-null.
    const size_t n = static_cast<size_t>(size());
    if (nulls.size() * 64 < n)
        nulls.push_back(0);
}

void ColumnData::markNull(size_t r, bool null)
{
    // Row r lives in word r >> 6 at bit r & 63, so row 70 is word 1, bit 6. The word must already
    // exist, which growNulls ensures.
    const quint64 bit = quint64(1) << (r & 63);
    if (null)
        nulls[r >> 6] |= bit;
    else
        nulls[r >> 6] &= ~bit;
}

void ColumnData::appendNull()
{
    // A zero or empty-span placeholder keeps the value vector aligned with row numbers; growNulls
    // must run before markNull so the word for the new row exists.
    switch (type) {
    case FieldType::Int32:
        i32.push_back(0);
        break;
    case FieldType::Int64:
    case FieldType::DateTime:
        i64.push_back(0);
        break;
    case FieldType::Double:
        f64.push_back(0);
        break;
    case FieldType::Boolean:
        b.push_back(0);
        break;
    case FieldType::Text:
    case FieldType::Blob:
        spans.push_back(Span(0, 0));
        break;
    }
    growNulls();
    markNull(static_cast<size_t>(size()) - 1, true);
}

void ColumnData::appendInt32(qint32 v)
{
    i32.push_back(v);
    growNulls();
}

void ColumnData::appendInt64(qint64 v)
{
    i64.push_back(v);
    growNulls();
}

void ColumnData::appendDouble(double v)
{
    f64.push_back(v);
    growNulls();
}

void ColumnData::appendBoolean(bool v)
{
    b.push_back(v ? 1 : 0);
    growNulls();
}

ColumnData::Span ColumnData::putBytes(std::string_view v)
{
    const size_t at = bytes.size();
    // Spans hold 32-bit offsets and lengths, so the buffer may not pass 4294967295 bytes; the
    // check throws before inserting, leaving bytes untouched.
    if (at + v.size() > std::numeric_limits<quint32>::max())
        throw ProtocolError(QStringLiteral("Sütun verisi 4 GiB sınırını aşıyor"));
    bytes.insert(bytes.end(), v.begin(), v.end());
    // An empty string still gets a span (offset, 0) and is a non-null empty cell, unlike
    // appendNull's (0, 0), which is marked null.
    return Span(static_cast<quint32>(at), static_cast<quint32>(v.size()));
}

void ColumnData::appendBytes(std::string_view v)
{
    spans.push_back(putBytes(v));
    growNulls();
}

void ColumnData::appendSpan(Span s)
{
    spans.push_back(s);
    growNulls();
}

bool ColumnData::append(const QVariant& v)
{
    QVariant cell = v;
    if (!convertCellToColumn(cell, type))
        return false;
    if (cell.isNull()) {
        appendNull();
        return true;
    }
    switch (type) {
    case FieldType::Int32:
        appendInt32(cell.toInt());
        break;
    case FieldType::Int64:
        appendInt64(cell.toLongLong());
        break;
    case FieldType::Double:
        appendDouble(cell.toDouble());
        break;
    case FieldType::Boolean:
        appendBoolean(cell.toBool());
        break;
    case FieldType::DateTime:
        // A double survives conversion here only as an OLE date (see convertCellToColumn); any
        // other DateTime cell is a QDateTime by this point.
        if (cell.typeId() == QMetaType::Double)
            appendInt64(oleToMsecs(cell.toDouble()));
        else if (!cell.toDateTime().isValid())
            appendNull(); // an invalid date-time holds no wall clock to keep
        else
            appendInt64(dateTimeToOleMsecs(cell.toDateTime()));
        break;
    case FieldType::Text: {
        const QByteArray utf8 = cell.toString().toUtf8();
        appendBytes(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        break;
    }
    case FieldType::Blob: {
        const QByteArray raw = cell.toByteArray();
        appendBytes(std::string_view(raw.constData(), static_cast<size_t>(raw.size())));
        break;
    }
    }
    return true;
}

bool ColumnData::set(int r, const QVariant& v)
{
    QVariant cell = v;
    if (!convertCellToColumn(cell, type))
        return false;
    // r must already be a row of this column: the index is used directly on the value vectors and
    // the bitmap.
    const size_t i = static_cast<size_t>(r);
    // An invalid QDateTime becomes null here too, matching append, so both paths store the same
    // thing.
    if (cell.isNull() || (type == FieldType::DateTime && cell.typeId() == QMetaType::QDateTime &&
                          !cell.toDateTime().isValid())) {
        setNull(r);
        return true;
    }
    switch (type) {
    case FieldType::Int32:
        i32[i] = cell.toInt();
        break;
    case FieldType::Int64:
        i64[i] = cell.toLongLong();
        break;
    case FieldType::Double:
        f64[i] = cell.toDouble();
        break;
    case FieldType::Boolean:
        b[i] = cell.toBool() ? 1 : 0;
        break;
    case FieldType::DateTime:
        i64[i] = cell.typeId() == QMetaType::Double ? oleToMsecs(cell.toDouble())
                                                    : dateTimeToOleMsecs(cell.toDateTime());
        break;
    case FieldType::Text: {
        const QByteArray utf8 = cell.toString().toUtf8();
        // The new bytes go to the end of the buffer and only the span moves; the previous bytes
        // stay in the buffer with no span pointing at them.
        spans[i] = putBytes(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        break;
    }
    case FieldType::Blob: {
        const QByteArray raw = cell.toByteArray();
        spans[i] = putBytes(std::string_view(raw.constData(), static_cast<size_t>(raw.size())));
        break;
    }
    }
    // Cleared after the value is written, so a row that was null reads back as the new value.
    markNull(i, false);
    return true;
}

void ColumnData::setNull(int r)
{
    const size_t i = static_cast<size_t>(r);
    switch (type) {
    case FieldType::Int32:
        i32[i] = 0;
        break;
    case FieldType::Int64:
    case FieldType::DateTime:
        i64[i] = 0;
        break;
    case FieldType::Double:
        f64[i] = 0;
        break;
    case FieldType::Boolean:
        b[i] = 0;
        break;
    case FieldType::Text:
    case FieldType::Blob:
        spans[i] = Span(0, 0);
        break;
    }
    markNull(i, true);
}

QVariant ColumnData::cell(int r) const
{
    if (isNull(r))
        return QVariant();
    const size_t i = static_cast<size_t>(r);
    switch (type) {
    case FieldType::Int32:
        return QVariant(static_cast<int>(i32[i]));
    case FieldType::Int64:
        return QVariant(static_cast<qlonglong>(i64[i]));
    case FieldType::Double:
        return QVariant(f64[i]);
    case FieldType::Boolean:
        return QVariant(b[i] != 0);
    case FieldType::DateTime:
        return QVariant(dateTimeFromOleMsecs(i64[i]));
    case FieldType::Text: {
        const std::string_view s = bytesAt(r);
        return QVariant(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    }
    case FieldType::Blob: {
        const std::string_view s = bytesAt(r);
        return QVariant(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
    }
    }
    return QVariant();
}

// ---- ColumnTable ----

ColumnTable::ColumnTable(const QList<ColumnDef>& defs) : columns(defs)
{
    // Each ColumnData gets its definition's type at construction, so data[c] always matches
    // columns[c].
    data.reserve(static_cast<size_t>(defs.size()));
    for (const ColumnDef& d : defs)
        data.emplace_back(d.type);
}

int ColumnTable::columnIndex(QStringView name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ColumnTable::appendRow(const std::vector<QVariant>& row)
{
    const size_t n = data.size();
    for (size_t c = 0; c < n; ++c) {
        // Missing trailing cells become invalid QVariants, that is nulls; the loop runs over the
        // columns only, so extra cells are ignored.
        const QVariant cell = c < row.size() ? row[c] : QVariant();
        if (!data[c].append(cell)) {
            // Leave the table as it was: the cells of this row appended so far go again.
            for (size_t k = 0; k < c; ++k) {
                ColumnData& d = data[k];
                switch (d.type) {
                case FieldType::Int32:
                    d.i32.pop_back();
                    break;
                case FieldType::Int64:
                case FieldType::DateTime:
                    d.i64.pop_back();
                    break;
                case FieldType::Double:
                    d.f64.pop_back();
                    break;
                case FieldType::Boolean:
                    d.b.pop_back();
                    break;
                case FieldType::Text:
                case FieldType::Blob:
                    d.spans.pop_back();
                    break;
                }
                // After the pop, the bitmap is cut to ceil(size/64) words and bits at or past size
                // are cleared in the last word, restoring the invariant growNulls relies on. With
                // size 65, 2 words are kept and the mask (1 << 1) - 1 = 1 keeps only row 64's bit.
                d.nulls.resize((static_cast<size_t>(d.size()) + 63) / 64);
                if (d.size() % 64 != 0)
                    d.nulls.back() &= (quint64(1) << (d.size() % 64)) - 1;
            }
            const ColumnDef& def = columns[static_cast<int>(c)];
            throw ProtocolError(
                QStringLiteral("%1 alanına uygun olmayan değer: %2").arg(def.name, cell.toString()));
        }
    }
    // Counted only after every column has accepted its cell, so rows matches each column's size.
    ++rows;
}

ColumnTable ColumnTable::fromTableData(const TableData& t)
{
    ColumnTable out(t.columns);
    // Reserving first means appendRow's pushes do not reallocate; a bad cell throws out of
    // fromTableData.
    for (ColumnData& d : out.data)
        d.reserve(t.rows.size());
    for (const Row& r : t.rows)
        out.appendRow(r);
    return out;
}

TableData ColumnTable::toTableData() const
{
    TableData out;
    out.columns = columns;
    out.rows.reserve(static_cast<size_t>(rows));
    const int n = static_cast<int>(data.size());
    // Each rebuilt row has exactly one cell per column, read back through cell(r, c), so nulls
    // come out as invalid QVariants.
    for (int r = 0; r < rows; ++r) {
        Row row;
        row.reserve(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c)
            row.push_back(cell(r, c));
        out.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace velun
