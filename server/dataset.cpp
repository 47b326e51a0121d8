/*
 * An in-memory table with a row cursor and a one-row edit buffer, plus helpers that fill it from
 * readers and data packets. Columns come from setColumns or assign. Every stored row is normalized
 * by convertCell to the column types. Navigation moves m_current with m_bof and m_eof flags, while
 * edit and append stage values in m_buffer until post writes them back. Change signals are emitted
 * directly unless controls are disabled (m_disableCount > 0); in that case they are folded into
 * m_changedWhileDisabled, and EnableControls replaces them with a single datasetReset.
 */
#include "server/dataset.h"

#include "server/displayformat.h"
#include "server/resultvalues.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace velun {
namespace {

// Maps each FieldType to the QMetaType id that cells of that column must hold; any other enum
// value yields UnknownType.
int metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QMetaType::QString;
    case FieldType::Int32: return QMetaType::Int;
    case FieldType::Int64: return QMetaType::LongLong;
    case FieldType::Double: return QMetaType::Double;
    case FieldType::Boolean: return QMetaType::Bool;
    case FieldType::DateTime: return QMetaType::QDateTime;
    case FieldType::Blob: return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

// Brings a value to the column's type; false when it cannot be represented there.
bool convertCell(QVariant& cell, FieldType type)
{
    // Null cells pass unchanged in every column type, as do cells that already hold the exact
    // type.
    if (cell.isNull() || cell.typeId() == metaTypeOf(type))
        return true;
    // A double in a DateTime column is turned into a date-time through oleToDateTime, not through
    // QVariant conversion.
    if (type == FieldType::DateTime && cell.typeId() == QMetaType::Double) {
        cell = oleToDateTime(cell.toDouble());
        return true;
    }
    // Int32 goes through a 64-bit value with an explicit range check, so 3000000000 is reported as
    // unrepresentable.
    if (type == FieldType::Int32 && cell.canConvert<qlonglong>()) {
        bool ok = false;
        const qlonglong v = cell.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        cell = static_cast<int>(v);
        return true;
    }
    // Every other case relies on QVariant::convert and its success result.
    return cell.convert(QMetaType(metaTypeOf(type)));
}

// Column lookups use case-folded keys, so "Ad" and "AD" find the same column.
QString foldedName(QStringView name)
{
    return name.toString().toCaseFolded();
}

// Integers with a display format are formatted through FormatFloat on their double value; without
// a format, they print as plain decimals. A DateTime at exactly 00:00 shows its date alone; any
// other time appends HH:mm:ss.
QString plainText(const QVariant& v, const DatasetColumn& c, const QLocale& locale)
{
    switch (c.type) {
    case FieldType::Text: return v.toString();
    case FieldType::Int32:
    case FieldType::Int64:
        if (!c.displayFormat.isEmpty())
            return FormatFloat(c.displayFormat, v.toDouble(), locale);
        return QString::number(v.toLongLong());
    case FieldType::Double:
        if (!c.displayFormat.isEmpty())
            return FormatFloat(c.displayFormat, v.toDouble(), locale);
        return FormatNumberPlain(v.toDouble(), locale);
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case FieldType::DateTime: {
        // Stored as wall-clock time: shown without any time-zone conversion.
        const QDateTime dt = v.toDateTime();
        QString text = locale.toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() != QTime(0, 0))
            text += u' ' + locale.toString(dt.time(), QStringLiteral("HH:mm:ss"));
        return text;
    }
    case FieldType::Blob: return QStringLiteral("(BLOB)");
    }
    return {};
}

} // namespace

MemDataset::MemDataset(QObject* parent) : QObject(parent) {}

// Replacing the columns discards every row and any pending edit, and returns the state to Browse.
// For duplicate folded names the first column keeps the lookup entry, so columnIndex never reaches
// the later one.
void MemDataset::setColumns(const QList<ColumnDef>& columns)
{
    m_state = State::Browse;
    m_buffer.clear();
    m_columns.clear();
    m_columns.reserve(static_cast<size_t>(columns.size()));
    m_columnByFoldedName.clear();
    for (const ColumnDef& c : columns) {
        const QString key = foldedName(c.name);
        if (!m_columnByFoldedName.contains(key))
            m_columnByFoldedName.insert(key, static_cast<int>(m_columns.size()));
        // The new column starts with an empty display format.
        m_columns.push_back(DatasetColumn{c.name, c.type, {}});
    }
    m_rows.clear();
    resetCursor();
    notifyReset();
}

QList<ColumnDef> MemDataset::columnDefs() const
{
    QList<ColumnDef> out;
    out.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const DatasetColumn& c : m_columns)
        out.push_back(ColumnDef{c.name, c.type});
    return out;
}

int MemDataset::columnIndex(QStringView name) const
{
    return m_columnByFoldedName.value(foldedName(name), -1);
}

void MemDataset::setDisplayFormat(int column, const QString& format)
{
    DatasetColumn& c = m_columns.at(static_cast<size_t>(column));
    // Setting the same format again returns without a signal.
    if (c.displayFormat == format)
        return;
    c.displayFormat = format;
    if (controlsDisabled())
        m_changedWhileDisabled = true;
    else
        emit displayFormatChanged();
}

void MemDataset::open()
{
    // Opening does not load rows; close cleared them, so the cursor resets onto whatever rows are
    // present.
    if (active())
        return;
    m_state = State::Browse;
    resetCursor();
    notifyReset();
}

void MemDataset::close()
{
    if (!active())
        return;
    m_state = State::Inactive;
    m_buffer.clear();
    m_rows.clear();
    resetCursor();
    notifyReset();
}

// Out-of-range coordinates return a reference to a shared static null. So does a column past the
// end of a short row.
const QVariant& MemDataset::value(int row, int column) const
{
    static const QVariant null;
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return null;
    const Row& r = m_rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < r.size() ? r[static_cast<size_t>(column)] : null;
}

QString MemDataset::displayText(int row, int column) const
{
    const QVariant& v = value(row, column);
    if (v.isNull())
        return {};
    return plainText(v, m_columns[static_cast<size_t>(column)], m_locale);
}

void MemDataset::reserveRows(qsizetype count)
{
    // Negative counts are clamped to zero before being added to the current size.
    m_rows.reserve(m_rows.size() + static_cast<size_t>(std::max<qsizetype>(0, count)));
}

// The row is padded with nulls or truncated to the column count, and then each cell is converted.
// The first cell that fails aborts with its column name and value.
void MemDataset::normalizeRow(Row& row) const
{
    row.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!convertCell(row[i], m_columns[i].type))
            throw DatasetError(QStringLiteral("%1 alanına uygun olmayan değer: %2")
                                   .arg(m_columns[i].name, row[i].toString()));
}

// A pending edit is posted first. The cursor then moves to the new last row, and the signal gives
// it as both the first and the last appended index.
void MemDataset::appendRow(Row row)
{
    requireActive();
    checkBrowseMode();
    normalizeRow(row);
    m_rows.push_back(std::move(row));
    m_current = rowCount() - 1;
    m_eof = m_bof = false;
    if (controlsDisabled())
        m_changedWhileDisabled = true;
    else
        emit rowsAppended(m_current, m_current);
}

// Raising m_disableCount makes setColumns's reset only set the flag. On a conversion failure the
// new columns stay, the rows are emptied, and notifyReset runs after the decrement so listeners
// see the empty table. Success clears the flag that setColumns set and emits one datasetReset,
// unless an outer DisableControls is active; in that case the flag is left for it.
void MemDataset::assign(const TableData& content)
{
    const bool wasDisabled = controlsDisabled();
    // One notification for columns and rows together.
    ++m_disableCount;
    try {
        setColumns(content.columns);
        m_rows.reserve(content.rows.size());
        for (const Row& r : content.rows) {
            Row row = r;
            normalizeRow(row);
            m_rows.push_back(std::move(row));
        }
    } catch (...) {
        --m_disableCount;
        m_rows.clear();
        resetCursor();
        notifyReset();
        throw;
    }
    --m_disableCount;
    resetCursor();
    if (wasDisabled)
        m_changedWhileDisabled = true;
    else {
        m_changedWhileDisabled = false;
        emit datasetReset();
    }
}

void MemDataset::emptyDataSet()
{
    if (!active())
        return;
    m_state = State::Browse;
    m_buffer.clear();
    m_rows.clear();
    resetCursor();
    notifyReset();
}

// With no rows the cursor is -1 and both bof and eof are true; otherwise it is on row 0 with only
// bof set.
void MemDataset::resetCursor()
{
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

// Navigation commits an unposted edit or insert implicitly instead of discarding it.
void MemDataset::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void MemDataset::first()
{
    if (!active())
        return;
    checkBrowseMode();
    resetCursor();
}

void MemDataset::next()
{
    if (!active())
        return;
    checkBrowseMode();
    if (m_eof)
        return;
    // At the last row only eof is set and the cursor stays put: with 3 rows and current 2, next()
    // leaves current at 2 with eof true.
    if (m_current + 1 < rowCount()) {
        ++m_current;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void MemDataset::prior()
{
    if (!active())
        return;
    checkBrowseMode();
    if (m_bof)
        return;
    // Mirrors next: at row 0, only bof is set.
    if (m_current > 0) {
        --m_current;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void MemDataset::last()
{
    if (!active())
        return;
    checkBrowseMode();
    // eof is set even with rows, so a following next() returns at once. On an empty table the
    // cursor becomes -1 with bof true.
    m_current = rowCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

bool MemDataset::moveTo(int row)
{
    // An out-of-range row returns false before any pending edit is posted.
    if (!active() || row < 0 || row >= rowCount())
        return false;
    checkBrowseMode();
    m_current = row;
    m_bof = m_eof = false;
    return true;
}

bool MemDataset::locate(QStringView field, const QVariant& value)
{
    requireActive();
    const int column = requireColumn(field);
    QVariant wanted = value;
    // The search value is converted to the column type first, so "5" matches an Int32 5. An
    // unconvertible value returns false without posting an edit.
    if (!convertCell(wanted, m_columns[static_cast<size_t>(column)].type))
        return false;
    checkBrowseMode();
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant& cell = m_rows[static_cast<size_t>(r)][static_cast<size_t>(column)];
        // A null search value matches the first null cell. Otherwise the scan returns the first
        // equal cell from row 0 onward.
        if (cell.isNull() != wanted.isNull())
            continue;
        if (cell.isNull() || cell == wanted) {
            m_current = r;
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

QVariant MemDataset::fieldByName(QStringView field) const
{
    requireActive();
    const size_t column = static_cast<size_t>(requireColumn(field));
    // During Edit or Insert, reads return the staged buffer values, so unposted changes are
    // visible.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[column];
    if (m_current < 0)
        return QVariant();
    return m_rows[static_cast<size_t>(m_current)][column];
}

void MemDataset::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw DatasetError(QStringLiteral("Düzenlenecek satır yok"));
    // The buffer is a full copy of the current row; it replaces that row only on post.
    m_buffer = m_rows[static_cast<size_t>(m_current)];
    m_state = State::Edit;
}

void MemDataset::append()
{
    requireActive();
    checkBrowseMode();
    // One null per column; the row does not exist in m_rows until post.
    m_buffer.assign(m_columns.size(), QVariant());
    m_state = State::Insert;
}

void MemDataset::setFieldValue(QStringView field, const QVariant& value)
{
    requireActive();
    const int column = requireColumn(field);
    if (m_state != State::Edit && m_state != State::Insert)
        throw DatasetError(QStringLiteral("Veri kümesi düzenleme kipinde değil"));
    QVariant cell = value;
    const DatasetColumn& c = m_columns[static_cast<size_t>(column)];
    if (!convertCell(cell, c.type))
        throw DatasetError(QStringLiteral("%1 alanına uygun olmayan değer: %2").arg(c.name, value.toString()));
    m_buffer[static_cast<size_t>(column)] = std::move(cell);
}

// An edit replaces the current row in place. An insert goes through appendRow, which normalizes
// the row again and moves the cursor. The state is reset to Browse first, so appendRow's
// checkBrowseMode does not re-enter post.
void MemDataset::post()
{
    if (m_state == State::Edit) {
        m_rows[static_cast<size_t>(m_current)] = std::move(m_buffer);
        m_buffer.clear();
        m_state = State::Browse;
        if (controlsDisabled())
            m_changedWhileDisabled = true;
        else
            emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        Row row = std::move(m_buffer);
        m_buffer.clear();
        m_state = State::Browse;
        appendRow(std::move(row));
    }
}

void MemDataset::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        // Cancelling drops the staged values; the stored row is untouched.
        m_buffer.clear();
        m_state = State::Browse;
    }
}

void MemDataset::DisableControls()
{
    ++m_disableCount;
}

void MemDataset::EnableControls()
{
    // Surplus calls at zero are ignored. Only the call that brings the count back to zero can
    // emit, and it emits only if something changed meanwhile.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        emit datasetReset();
    }
}

void MemDataset::setLocale(const QLocale& locale)
{
    m_locale = locale;
    if (controlsDisabled())
        m_changedWhileDisabled = true;
    else
        emit displayFormatChanged();
}

void MemDataset::notifyReset()
{
    if (controlsDisabled())
        m_changedWhileDisabled = true;
    else
        emit datasetReset();
}

int MemDataset::requireColumn(QStringView field) const
{
    const int column = columnIndex(field);
    if (column < 0)
        throw DatasetError(QStringLiteral("Alan bulunamadı: %1").arg(field));
    return column;
}

void MemDataset::requireActive() const
{
    if (!active())
        throw DatasetError(QStringLiteral("Veri kümesi kapalı"));
}

// Each Double column gets kMoneyDisplayFormat; other columns keep their format.
void SetFloatDisplayFormat(MemDataset& dataset)
{
    for (int i = 0; i < dataset.columnCount(); ++i)
        if (dataset.column(i).type == FieldType::Double)
            dataset.setDisplayFormat(i, kMoneyDisplayFormat);
}

bool HasRows(const MemDataset& dataset)
{
    return dataset.active() && !dataset.isEmpty();
}

// Scans from the first row and leaves the cursor on the match, or at eof. The dataset needs a SEC
// column, because fieldByName throws otherwise.
bool AnyRowSelected(MemDataset& dataset)
{
    if (!HasRows(dataset))
        return false;
    dataset.first();
    while (!dataset.eof()) {
        bool ok = false;
        const QVariant sec = dataset.fieldByName(u"SEC");
        // Null cells are skipped. Any value that converts to the integer 1, including the text
        // "1", counts as selected.
        if (!sec.isNull() && sec.toLongLong(&ok) == 1 && ok)
            return true;
        dataset.next();
    }
    return false;
}

void CopyReaderToDataset(TableReader& reader, MemDataset& dataset)
{
    // setColumns drops existing rows first, so the dataset ends up holding only the reader's rows.
    dataset.setColumns(reader.columns());
    dataset.reserveRows(reader.rowCount());
    // The reader is consumed here, so its cells are moved rather than copied.
    while (reader.next())
        dataset.appendRow(reader.takeRow());
}

void LoadReaderIntoDataset(TableReader& reader, MemDataset& dataset)
{
    // The copy and the money formatting both run while suspended is alive.
    ControlsDisabled suspended(dataset);
    CopyReaderToDataset(reader, dataset);
    SetFloatDisplayFormat(dataset);
}

void AssignDataPacket(const DataPacket& packet, MemDataset& dataset)
{
    // assign replaces columns and rows in one step, with the reset handling it performs.
    dataset.assign(packet.data());
}

} // namespace velun
