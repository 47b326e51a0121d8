/*
 * Measures each visible column of a grid against the pixel room its text is drawn in, and collects
 * one line for each text that would be cut. For every column it checks the caption's words and its
 * wrapped height against the header, and the footer, both in a bold font. It then checks up to
 * maxRows rows: custom-drawn cells line by line and by their total height, whole values such as
 * numbers and dates as one string, and other texts word by word. The two helpers split a text into
 * words and decide which values must be read whole.
 */
#include "tests/gui/support/readability.h"

#include "app/kit/velungrid.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace velun::test {
namespace {

// Splits at any run of whitespace and drops empty pieces, so " a  b " gives ["a", "b"]; an empty
// or blank-only text gives an empty list.
QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
}

// Decided on the edit-role type: values of these types are measured as one unbroken string. Text,
// invalid variants and every other type fall to the word-by-word check.
bool readWhole(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return true;
    default:
        return false;
    }
}

} // namespace

QStringList cutTexts(const VelunGrid& grid, int maxRows)
{
    // Collects one message per cut text; it stays empty when everything fits.
    QStringList cut;
    const QTableView* view = grid.view();
    const QHeaderView* header = view->horizontalHeader();
    const QAbstractItemModel* model = view->model();
    // Captions and footers are measured in bold, so a regular-weight drawing is never wider than
    // what passed the check.
    QFont headerFont = header->font();
    headerFont.setBold(true);
    const QFontMetrics headerMetrics(headerFont);
    const QFontMetrics cellMetrics(view->font());
    QFont footerFont = grid.font();
    footerFont.setBold(true);
    const QFontMetrics footerMetrics(footerFont);
    // Formats one finding, for example "BORC footer: '1.050,50' needs 70 px, has 60".
    const auto note = [&cut](const QString& where, const QString& text, int needs, int has) {
        cut << u"%1: '%2' needs %3 px, has %4"_qs.arg(where, text).arg(needs).arg(has);
    };
    // Capped by both the limit and the model, so with maxRows 200 and 5 rows only 5 are checked; a
    // maxRows of zero or below skips the row checks.
    const int rows = std::min(maxRows, model->rowCount());
    for (const QString& key : grid.visibleColumns()) {
        // The logical index serves the grid's column list, the header's section size and the model
        // index alike, so all three refer to the same column.
        const int logical = grid.columnIndex(key);
        const GridColumn& c = grid.columns()[size_t(logical)];
        // The header's section size is the width the column actually has on screen.
        const int width = header->sectionSize(logical);
        // A caption may wrap at its blanks, never inside a word, and must not run out of the header.
        const int captionRoom = width - 8;
        // Each caption word must fit on its own, since wrapping happens only at blanks; a width of
        // 60 px leaves 52 px per word.
        for (const QString& word : wordsOf(c.headerText()))
            if (headerMetrics.horizontalAdvance(word) > captionRoom)
                note(key + u" caption"_qs, word, headerMetrics.horizontalAdvance(word), captionRoom);
        // The height check is skipped for an empty caption and when the room is zero or negative.
        // The 100000 px tall rect leaves only the width to limit the wrap, and the height it
        // yields is compared with the header's height.
        if (!c.headerText().isEmpty() && captionRoom > 0) {
            const int lines = headerMetrics.boundingRect(QRect(0, 0, captionRoom, 100000), Qt::TextWordWrap,
                                                         c.headerText()).height();
            if (lines > header->height())
                note(key + u" caption height"_qs, c.headerText(), lines, header->height());
        }
        // A footer is one line and gets 12 px less than the column width.
        const QString footer = grid.footerText(key);
        if (!footer.isEmpty() && footerMetrics.horizontalAdvance(footer) > width - 12)
            note(key + u" footer"_qs, footer, footerMetrics.horizontalAdvance(footer), width - 12);

        // Row r is a view row; model data is read at that row, while custom text is fetched for
        // the source row it maps to.
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, logical);
            const int rowHeight = view->rowHeight(r);
            const QString where = u"%1 row %2"_qs.arg(key).arg(r);
            // Custom cells are checked on the text their drawer returns: each line against width -
            // 20, and all lines together against rowHeight - 4. Three lines at a line spacing of
            // 16 px need 48 px, so the row must be at least 52 px high.
            if (c.kind == CellKind::Custom && c.cellText) {
                const QStringList lines = c.cellText(grid.sourceRowAt(r)).split(u'\n');
                for (const QString& line : lines)
                    if (cellMetrics.horizontalAdvance(line) > width - 20)
                        note(where, line, cellMetrics.horizontalAdvance(line), width - 20);
                if (int(lines.size()) * cellMetrics.lineSpacing() > rowHeight - 4)
                    note(where + u" height"_qs, lines.join(u" / "), int(lines.size()) * cellMetrics.lineSpacing(),
                         rowHeight - 4);
                // A custom cell is done here and never reaches the model-text checks below.
                continue;
            }
            // Cells of any other non-text kind are not measured.
            if (c.kind != CellKind::Text)
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // The same room serves whole values and the words of wrapped texts; a word wider than
            // 260 px is not reported.
            const int room = width - 10;
            // The type comes from the edit role, but the display text is what gets measured: a
            // Double 37036.5 shown as "37.036,50" must fit as one string.
            if (readWhole(index.data(Qt::EditRole))) {
                if (cellMetrics.horizontalAdvance(text) > room)
                    note(where, text, cellMetrics.horizontalAdvance(text), room);
                continue;
            }
            // Words of a wrapped text are never cut in the middle; a text with more lines than the row
            // holds ends in an ellipsis and shows whole in the cell's tip, which is not a cut.
            for (const QString& word : wordsOf(text))
                if (cellMetrics.horizontalAdvance(word) > room && cellMetrics.horizontalAdvance(word) <= 260)
                    note(where, word, cellMetrics.horizontalAdvance(word), room);
        }
    }
    // Each element is one message, in column order and then in row order.
    return cut;
}

} // namespace velun::test
