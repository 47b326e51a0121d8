/*
 * Keeps a table's cells column by column behind a row cursor with edit, insert and post. Values
 * are converted to each column's type once on the way in (convertCell and normalizeRow), then
 * appended through pushRow. Every change either emits a signal at once or, while controls are
 * disabled, only sets m_changedWhileDisabled so that the last EnableControls or replaceContent
 * emits one datasetReset. The free functions load reader results and packets: a whole ColumnTable
 * is moved in when possible, otherwise rows are appended one by one under a ControlsDisabled
 * guard, and Double columns get the money format last.
 */
#include "client/dataset.h"

#include "client/displayformat.h"
#include "client/resultvalues.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace velun {
namespace {

// Brings a value to the column's type; false when it cannot be represented there.
bool convertCell(QVariant& cell, FieldType type)
{
    // Runs convertCellToColumn first; the OLE step below only sees values that conversion already
    // accepted.
    if (!convertCellToColumn(cell, type))
        return false;
    // A double given for a date-time column is read as an OLE date number and turned into a
    // QDateTime before it is stored or compared.
    if (type == FieldType::DateTime && !cell.isNull() && cell.typeId() == QMetaType::Double)
        cell = oleToDateTime(cell.toDouble());
    return true;
}

// Case-folded, so that names differing only in case share one key in m_columnByFoldedName.
QString foldedName(QStringView name)
{
    return name.toString().toCaseFolded();
}

// The slow path for one cell's QVariant, used by displayText for DateTime and Blob columns.
// Integers with a display format go through FormatFloat as doubles.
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
        // A midnight time is left off. For example, a value at 00:00:00 shows only the short date,
        // while one at 14:30:00 gets " 14:30:00" appended.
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

void MemDataset::setColumns(const QList<ColumnDef>& columns)
{
    // Sets Browse even on a closed dataset, so setting the columns also opens it, and it drops any
    // pending edit without posting it.
    m_state = State::Browse;
    m_buffer.clear();
    m_columns.clear();
    m_columns.reserve(static_cast<size_t>(columns.size()));
    // The map is rebuilt from scratch, and every new column starts with an empty display format.
    m_columnByFoldedName.clear();
    for (const ColumnDef& c : columns) {
        const QString key = foldedName(c.name);
        // With duplicate names the first column keeps the key, so later duplicates are reachable
        // only by index.
        if (!m_columnByFoldedName.contains(key))
            m_columnByFoldedName.insert(key, static_cast<int>(m_columns.size()));
        m_columns.push_back(DatasetColumn{c.name, c.type, {}});
    }
    // The table is rebuilt from the same definitions, so it starts with zero rows; resetCursor
    // then gives current -1 with bof and eof both true.
    m_table = ColumnTable(columns);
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
    // Uses at(), so an out-of-range column throws std::out_of_range instead of writing past the
    // vector.
    DatasetColumn& c = m_columns.at(static_cast<size_t>(column));
    // Setting the same format again emits nothing.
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
    // No rows are loaded here: close has already dropped them, so a reopened dataset is empty
    // until it is filled.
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
    clearRows();
    resetCursor();
    notifyReset();
}

QVariant MemDataset::value(int row, int column) const
{
    // Any row or column out of range gives a null QVariant instead of reaching the table.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QVariant();
    return m_table.cell(row, column);
}

QString MemDataset::displayText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Reads the column arrays directly, so the common types need no QVariant per cell. A null cell
    // shows as empty text.
    const ColumnData& d = m_table.data[static_cast<size_t>(column)];
    if (d.isNull(row))
        return {};
    const DatasetColumn& c = m_columns[static_cast<size_t>(column)];
    const auto i = static_cast<size_t>(row);
    // The same text plainText() gives for the cell's QVariant, read from the arrays.
    switch (c.type) {
    case FieldType::Text: {
        const std::string_view s = d.bytesAt(row);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case FieldType::Int32:
        if (!c.displayFormat.isEmpty())
            return FormatFloat(c.displayFormat, static_cast<double>(d.i32[i]), m_locale);
        return QString::number(static_cast<qlonglong>(d.i32[i]));
    case FieldType::Int64:
        if (!c.displayFormat.isEmpty())
            return FormatFloat(c.displayFormat, static_cast<double>(d.i64[i]), m_locale);
        return QString::number(static_cast<qlonglong>(d.i64[i]));
    case FieldType::Double:
        if (!c.displayFormat.isEmpty())
            return FormatFloat(c.displayFormat, d.f64[i], m_locale);
        return FormatNumberPlain(d.f64[i], m_locale);
    case FieldType::Boolean:
        return d.b[i] ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    case FieldType::DateTime:
    case FieldType::Blob:
        break;
    }
    // DateTime and Blob cells build their QVariant and take the plainText path.
    return plainText(d.cell(row), c, m_locale);
}

double MemDataset::sumRows(int column, const int* rows, int count) const
{
    double sum = 0;
    // An unknown column sums to 0.
    if (column < 0 || column >= columnCount())
        return sum;
    const ColumnData& d = m_table.data[static_cast<size_t>(column)];
    const int n = rowCount();
    // One loop per type, each adding in the given order exactly what value(r).toDouble() gives.
    const auto add = [&](auto cellValue) {
        for (int k = 0; k < count; ++k) {
            const int r = rows ? rows[k] : k;
            sum += (r < 0 || r >= n || d.isNull(r)) ? 0.0 : cellValue(static_cast<size_t>(r));
        }
    };
    switch (d.type) {
    case FieldType::Double:
        add([&](size_t r) { return d.f64[r]; });
        break;
    case FieldType::Int32:
        add([&](size_t r) { return static_cast<double>(d.i32[r]); });
        break;
    case FieldType::Int64:
        add([&](size_t r) { return static_cast<double>(d.i64[r]); });
        break;
    case FieldType::Boolean:
        add([&](size_t r) { return d.b[r] ? 1.0 : 0.0; });
        break;
    case FieldType::Text:
    case FieldType::DateTime:
    case FieldType::Blob:
        add([&](size_t r) { return d.cell(static_cast<int>(r)).toDouble(); });
        break;
    }
    return sum;
}

void MemDataset::reserveRows(qsizetype count)
{
    // Reserves room for the current rows plus count; a negative count reserves only the current
    // size.
    const size_t rows = static_cast<size_t>(rowCount()) + static_cast<size_t>(std::max<qsizetype>(0, count));
    for (ColumnData& d : m_table.data)
        d.reserve(rows);
}

void MemDataset::pushRow(const Row& normalized)
{
    // Every cell already has its column's type, so the table takes each one.
    try {
        m_table.appendRow(normalized);
    } catch (const ProtocolError& e) {
        // Rethrown as DatasetError, so callers of the dataset catch a single error type.
        throw DatasetError(e.message());
    }
}

void MemDataset::clearRows()
{
    // Keeps the column definitions and drops every cell.
    m_table = ColumnTable(m_table.columns);
}

void MemDataset::normalizeRow(Row& row) const
{
    // A short row is padded with null cells and a long one is cut. A cell that fails conversion
    // throws at once, leaving the row partly converted.
    row.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!convertCell(row[i], m_columns[i].type))
            throw DatasetError(QStringLiteral("%1 alanına uygun olmayan değer: %2")
                                   .arg(m_columns[i].name, row[i].toString()));
}

void MemDataset::appendRow(Row row)
{
    // Throws on a closed dataset. A pending edit or insert is then posted before the new row goes
    // in.
    requireActive();
    checkBrowseMode();
    normalizeRow(row);
    pushRow(row);
    // The appended row becomes current and both bof and eof clear, even when it is the only row.
    m_current = rowCount() - 1;
    m_eof = m_bof = false;
    if (controlsDisabled())
        m_changedWhileDisabled = true;
    else
        emit rowsAppended(m_current, m_current);
}

void MemDataset::replaceContent(const std::function<void()>& fill)
{
    // Read before the increment, so the caller's own disable is known once the count falls back.
    const bool wasDisabled = controlsDisabled();
    // One notification for columns and rows together.
    ++m_disableCount;
    try {
        fill();
    } catch (...) {
        --m_disableCount;
        clearRows();
        resetCursor();
        notifyReset();
        throw;
    }
    --m_disableCount;
    resetCursor();
    // If the caller had disabled controls, its final EnableControls emits the reset. Otherwise the
    // flag that setColumns raised during fill is cleared and exactly one reset is emitted here.
    if (wasDisabled)
        m_changedWhileDisabled = true;
    else {
        m_changedWhileDisabled = false;
        emit datasetReset();
    }
}

void MemDataset::assign(const TableData& content)
{
    replaceContent([&] {
        setColumns(content.columns);
        reserveRows(static_cast<qsizetype>(content.rows.size()));
        for (const Row& r : content.rows) {
            // Each row is copied, because normalizeRow changes it in place and the content is
            // const.
            Row row = r;
            normalizeRow(row);
            pushRow(row);
        }
    });
}

void MemDataset::assign(ColumnTable&& content)
{
    replaceContent([&] {
        setColumns(content.columns);
        // Example: with 130 rows the null bitmap needs 3 words, since 2 × 64 = 128 bits cannot
        // cover 130 rows.
        bool fits = content.rows >= 0 && content.data.size() == m_columns.size();
        for (size_t c = 0; fits && c < content.data.size(); ++c) {
            const ColumnData& d = content.data[c];
            // Every array must match its column's type, hold exactly content.rows values and have
            // enough null bits.
            fits = d.type == m_columns[c].type && d.size() == content.rows &&
                   d.nulls.size() * 64 >= static_cast<size_t>(content.rows);
        }
        if (!fits)
            throw DatasetError(QStringLiteral("Tablonun sütunları satır sayısına uymuyor"));
        // The table is taken over without converting any cell. The cursor is reset afterwards by
        // replaceContent.
        m_table = std::move(content);
        content = ColumnTable(); // moved from: left empty, not half-valid
    });
}

void MemDataset::emptyDataSet()
{
    if (!active())
        return;
    // Unlike close, the dataset stays open, and any pending edit or insert is dropped without
    // posting.
    m_state = State::Browse;
    m_buffer.clear();
    clearRows();
    resetCursor();
    notifyReset();
}

void MemDataset::resetCursor()
{
    // An empty dataset gets current -1 with bof and eof both true. Otherwise the cursor sits on
    // row 0 with only bof set.
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
}

void MemDataset::checkBrowseMode()
{
    // Every cursor move goes through here, so moving away from a row commits its pending edit or
    // insert.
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
    // Example: with 3 rows and current 2, next only sets eof, and current stays on row 2.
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
    // On row 0, prior sets bof and leaves current at 0.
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
    // On an empty dataset current becomes -1, and bof and eof are both true.
    m_current = rowCount() - 1;
    m_eof = true;
    m_bof = isEmpty();
}

bool MemDataset::moveTo(int row)
{
    // The range is checked before posting, so a failed move leaves a pending edit pending.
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
    const FieldType type = m_columns[static_cast<size_t>(column)].type;
    // A value the column cannot hold matches nothing; the method returns false before any pending
    // edit is posted.
    if (!convertCell(wanted, type))
        return false;
    checkBrowseMode();
    const ColumnData& d = m_table.data[static_cast<size_t>(column)];
    // A date-time is kept as its wall-clock time, and an invalid one as null: the wanted value is
    // compared in that form, as if it had been stored.
    const bool wantedNull =
        wanted.isNull() || (type == FieldType::DateTime && !wanted.toDateTime().isValid());
    const int n = rowCount();
    const auto firstWhere = [&](auto equal) {
        for (int r = 0; r < n; ++r)
            if (d.isNull(r) == wantedNull && (wantedNull || equal(static_cast<size_t>(r))))
                return r;
        return -1;
    };
    int found = -1;
    switch (type) {
    case FieldType::Int32: {
        const qint32 v = wanted.toInt();
        found = firstWhere([&](size_t r) { return d.i32[r] == v; });
        break;
    }
    case FieldType::Int64: {
        const qint64 v = wanted.toLongLong();
        found = firstWhere([&](size_t r) { return d.i64[r] == v; });
        break;
    }
    case FieldType::Double: {
        const double v = wanted.toDouble();
        // Exact comparison, so a NaN never matches.
        found = firstWhere([&](size_t r) { return d.f64[r] == v; });
        break;
    }
    case FieldType::Boolean: {
        const quint8 v = wanted.toBool() ? 1 : 0;
        found = firstWhere([&](size_t r) { return d.b[r] == v; });
        break;
    }
    case FieldType::DateTime: {
        // Date-times are kept as OLE milliseconds in the 64-bit array, so the wanted value is
        // converted to the same form. Nulls never reach this comparison.
        const qint64 v = wantedNull ? 0 : dateTimeToOleMsecs(wanted.toDateTime());
        found = firstWhere([&](size_t r) { return d.i64[r] == v; });
        break;
    }
    case FieldType::Text:
    case FieldType::Blob: {
        // Text compares as UTF-8 bytes, which equal exactly when the strings do.
        const QByteArray bytes = type == FieldType::Text ? wanted.toString().toUtf8() : wanted.toByteArray();
        const std::string_view v(bytes.constData(), static_cast<size_t>(bytes.size()));
        found = firstWhere([&](size_t r) { return d.bytesAt(static_cast<int>(r)) == v; });
        break;
    }
    }
    if (found < 0)
        return false;
    m_current = found;
    m_bof = m_eof = false;
    return true;
}

QVariant MemDataset::fieldByName(QStringView field) const
{
    requireActive();
    const size_t column = static_cast<size_t>(requireColumn(field));
    // During edit or insert, the buffer holds the values that setFieldValue has changed and that
    // are not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[column];
    if (m_current < 0)
        return QVariant();
    return m_table.cell(m_current, static_cast<int>(column));
}

void MemDataset::edit()
{
    requireActive();
    // Calling edit again while editing or inserting keeps the current buffer.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw DatasetError(QStringLiteral("Düzenlenecek satır yok"));
    m_buffer.clear();
    m_buffer.reserve(m_columns.size());
    // The buffer starts as a copy of the current row, so post can tell which cells changed.
    for (int c = 0; c < columnCount(); ++c)
        m_buffer.push_back(m_table.cell(m_current, c));
    m_state = State::Edit;
}

void MemDataset::append()
{
    requireActive();
    checkBrowseMode();
    // The new row starts with every cell null, and the cursor stays where it was until post
    // appends the row.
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
    // A rejected value leaves the buffer unchanged; the message quotes the value as it was given,
    // not the partly converted one.
    if (!convertCell(cell, c.type))
        throw DatasetError(QStringLiteral("%1 alanına uygun olmayan değer: %2").arg(c.name, value.toString()));
    m_buffer[static_cast<size_t>(column)] = std::move(cell);
}

void MemDataset::post()
{
    if (m_state == State::Edit) {
        // Only the changed cells are written: a text cell written again leaves its old bytes behind.
        for (int c = 0; c < columnCount(); ++c) {
            const QVariant& cell = m_buffer[static_cast<size_t>(c)];
            // The second test also writes a cell whose value compares equal but whose nullness
            // differs.
            if (cell != m_table.cell(m_current, c) ||
                cell.isNull() != m_table.data[static_cast<size_t>(c)].isNull(m_current))
                m_table.data[static_cast<size_t>(c)].set(m_current, cell);
        }
        m_buffer.clear();
        m_state = State::Browse;
        if (controlsDisabled())
            m_changedWhileDisabled = true;
        else
            emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        Row row = std::move(m_buffer);
        m_buffer.clear();
        // The state returns to Browse before appendRow, so its checkBrowseMode does not post this
        // insert a second time.
        m_state = State::Browse;
        appendRow(std::move(row));
    }
}

void MemDataset::cancel()
{
    // Does nothing in Browse or Inactive.
    if (m_state == State::Edit || m_state == State::Insert) {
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
    // An unmatched enable at zero is ignored, so the count never goes negative.
    if (m_disableCount == 0)
        return;
    // Only the enable that brings the count to zero emits, and only if something changed in the
    // meantime.
    if (--m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        emit datasetReset();
    }
}

void MemDataset::setLocale(const QLocale& locale)
{
    m_locale = locale;
    // Always notifies, even when the new locale equals the old one.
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

void SetFloatDisplayFormat(MemDataset& dataset)
{
    // Only Double columns get the format; integer columns keep the plain form.
    for (int i = 0; i < dataset.columnCount(); ++i)
        if (dataset.column(i).type == FieldType::Double)
            dataset.setDisplayFormat(i, kMoneyDisplayFormat);
}

bool HasRows(const MemDataset& dataset)
{
    return dataset.active() && !dataset.isEmpty();
}

bool AnyRowSelected(MemDataset& dataset)
{
    if (!HasRows(dataset))
        return false;
    // Moves the cursor and posts any pending edit. It stops on the first selected row, or at eof
    // on the last row. A dataset without a SEC field throws.
    dataset.first();
    while (!dataset.eof()) {
        bool ok = false;
        const QVariant sec = dataset.fieldByName(u"SEC");
        // Example: a SEC of 1, or of text "1", counts as selected; 0, null, or text that is not a
        // number does not.
        if (!sec.isNull() && sec.toLongLong(&ok) == 1 && ok)
            return true;
        dataset.next();
    }
    return false;
}

void CopyReaderToDataset(TableReader& reader, MemDataset& dataset)
{
    // setColumns empties the dataset and emits a reset unless the caller has disabled controls.
    // Each appendRow below emits a rowsAppended in the same way.
    dataset.setColumns(reader.columns());
    dataset.reserveRows(reader.rowCount());
    // The reader is consumed here, so its cells are moved rather than copied.
    while (reader.next())
        dataset.appendRow(reader.takeRow());
}

namespace {

// A row whose cells are all null or already of their column's type, as a decoded reply's are: it
// goes into the arrays without a conversion. False leaves the table untouched.
bool appendTypedRow(ColumnTable& table, const Row& row)
{
    // Checks every cell before appending any, so a rejected row leaves every array the same
    // length.
    const size_t n = table.data.size();
    if (row.size() != n)
        return false;
    for (size_t c = 0; c < n; ++c)
        if (!row[c].isNull() && row[c].typeId() != metaTypeOf(table.data[c].type))
            return false;
    for (size_t c = 0; c < n; ++c) {
        ColumnData& d = table.data[c];
        const QVariant& v = row[c];
        if (v.isNull()) {
            d.appendNull();
            continue;
        }
        switch (d.type) {
        case FieldType::Int32:
            // The type was checked above, so the value's payload is read directly without a
            // conversion.
            d.appendInt32(*static_cast<const int*>(v.constData()));
            break;
        case FieldType::Int64:
            d.appendInt64(*static_cast<const qlonglong*>(v.constData()));
            break;
        case FieldType::Double:
            d.appendDouble(*static_cast<const double*>(v.constData()));
            break;
        case FieldType::Boolean:
            d.appendBoolean(*static_cast<const bool*>(v.constData()));
            break;
        case FieldType::Text: {
            const QByteArray utf8 = static_cast<const QString*>(v.constData())->toUtf8();
            d.appendBytes(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
            break;
        }
        case FieldType::DateTime:
        case FieldType::Blob:
            d.append(v);
            break; // of the column's type: cannot be refused
        }
    }
    // The row count is raised only after every column has received its cell.
    ++table.rows;
    return true;
}

} // namespace

ColumnTable TakeColumns(TableReader& reader)
{
    ColumnTable table(reader.columns());
    // A negative row count from the reader reserves nothing.
    const auto rows = static_cast<size_t>(std::max<qsizetype>(0, reader.rowCount()));
    for (ColumnData& d : table.data)
        d.reserve(rows);
    while (reader.next()) {
        const Row row = reader.takeRow();
        // Rows that already have the column types take the fast path; the others go through the
        // table's own conversion, which may throw.
        if (appendTypedRow(table, row))
            continue;
        try {
            table.appendRow(row);
        } catch (const ProtocolError& e) {
            throw DatasetError(e.message());
        }
    }
    return table;
}

void LoadReaderIntoDataset(TableReader& reader, MemDataset& dataset)
{
    // A call's table not yet read from is typed already: it moves into the dataset whole.
    if (reader.columnTable() && reader.atStart()) {
        // The whole table moves into the dataset with no per-row appends or signals.
        LoadColumnsIntoDataset(reader.takeColumns(), dataset);
        return;
    }
    // The guard re-enables controls when the scope ends, even after a throw. The money format set
    // inside the scope is folded into the single reset.
    ControlsDisabled suspended(dataset);
    CopyReaderToDataset(reader, dataset);
    SetFloatDisplayFormat(dataset);
}

void LoadColumnsIntoDataset(ColumnTable&& table, MemDataset& dataset)
{
    ControlsDisabled suspended(dataset);
    dataset.assign(std::move(table));
    // On an empty table the index is -1, so moveTo fails and the cursor stays where assign reset
    // it.
    dataset.moveTo(dataset.rowCount() - 1); // where appending row by row leaves it
    SetFloatDisplayFormat(dataset);
}

void AssignDataPacket(const DataPacket& packet, MemDataset& dataset)
{
    // A packet of columns is copied array by array; one given as rows is converted cell by cell.
    if (const ColumnTable* columns = packet.columnTable())
        dataset.assign(ColumnTable(*columns));
    else
        dataset.assign(packet.data());
}

} // namespace velun
