/*
 * Shows a dataset in a table: the dataset feeds a DatasetModel, a GridFilterProxy filters and
 * sorts it, and a GridTableView displays the result, so every public row number is a source row
 * that sourceRowAt translates from view rows. GridHeader, GridTableView and GridDelegate read the
 * grid's column list, proxy and flags directly to draw filter buttons, tooltips, type-ahead search
 * and each cell kind. The sizing code works out content minimum widths and sets column widths by
 * nominal proportion, by weight or by best fit, then fits header and row heights to wrapped text.
 * A footer shows counts and sums over the rows the proxy lets through. beginLoad and endLoad
 * bracket a reload: between them the model is detached and footer work is skipped.
 */
#include "app/kit/velungrid.h"

#include "app/core/customertype.h"
#include "app/kit/artwork.h"
#include "app/kit/gridfilter.h"
#include "app/kit/gridfooter.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/displayformat.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velun {

// A null value gives an empty icon, so a cell without a state draws only its background; any other
// value is passed to the stock state artwork as an int.
IconForValue StockStateIcons()
{
    return [](const QVariant& v) { return v.isNull() ? QIcon() : artwork::stockStateIcon(v.toInt()); };
}

// Only a value of exactly 1 gives the picture; 0, null or any other number gives an empty icon,
// which the delegate's Icon case skips drawing.
IconForValue PictureIcons()
{
    return [](const QVariant& v) { return v.toInt() == 1 ? artwork::pictureIcon() : QIcon(); };
}

// Every value gets an icon: 1 draws the yes icon, and anything else, null included since toInt
// gives 0, draws the no icon.
IconForValue YesNoIcons()
{
    return [](const QVariant& v) { return artwork::yesNoIcon(v.toInt() == 1); };
}

// Like YesNoIcons for 1, but every other value gives an empty icon, so only set flags show.
IconForValue YesOnlyIcons()
{
    return [](const QVariant& v) { return v.toInt() == 1 ? artwork::yesNoIcon(true) : QIcon(); };
}

namespace {

// Shares `available` pixels by the weights; a column whose share is below its minimum gets the
// minimum and the rest is shared again among the others. With a whole unit (truncated, as the
// weighted layout's rule asks) every width is weight × U; otherwise the shares are exact.
std::vector<int> shareWithMinimums(const std::vector<int>& weights, int available,
                                   const std::vector<int>& minimums, bool wholeUnit)
{
    const size_t n = weights.size();
    // A column without an entry in minimums, or with a negative one, has minimum 0.
    const auto minimumOf = [&](size_t i) { return i < minimums.size() ? std::max(0, minimums[i]) : 0; };
    std::vector<bool> pinned(n, false);
    double unit = 0;
    // Each pass works out the unit from the pixels left after pinned columns take their minimums,
    // then pins every free column whose share falls short. pinned only ever grows, so the loop
    // ends after at most n + 1 passes. Example: weights {1,1,2}, available 400, minimums
    // {0,150,0}: unit 100 gives 100,100,200; column 1 is pinned at 150; room 250 over weight 3
    // gives unit 83.33, so the widths are 83,150,166.
    for (;;) {
        long long weightLeft = 0;
        long long room = std::max(0, available);
        for (size_t i = 0; i < n; ++i) {
            if (pinned[i])
                room -= minimumOf(i);
            else
                weightLeft += std::max(0, weights[i]);
        }
        // When the pinned minimums exceed the available width, room is 0 and the unit is 0. Every
        // free column with a positive minimum is then pinned on the next pass, and the widths add
        // up to more than available.
        room = std::max(0LL, room);
        // No free weight left, because all columns are pinned or all weights are 0 or below, gives
        // unit 0. With wholeUnit the long long division truncates: room 250 over weight 3 gives
        // 83, not 83.33.
        unit = weightLeft > 0 ? (wholeUnit ? double(room / weightLeft) : double(room) / double(weightLeft))
                              : 0.0;
        bool changed = false;
        for (size_t i = 0; i < n; ++i) {
            // The test floors the share exactly as the final width does, so a column is pinned
            // only when the width it would really get is below its minimum. Negative weights count
            // as 0.
            if (!pinned[i] && std::floor(std::max(0, weights[i]) * unit) < minimumOf(i)) {
                pinned[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    std::vector<int> widths(n);
    for (size_t i = 0; i < n; ++i)
        widths[i] = pinned[i] ? minimumOf(i) : static_cast<int>(std::floor(std::max(0, weights[i]) * unit));
    return widths;
}

// The filter button strip at the right of a header section; the width calculations also reserve
// this much for it.
constexpr int kFilterButtonWidth = 16;
// Largest icon side; rows shorter than this plus 4 get smaller icons.
constexpr int kIconSize = 24;
// First entry of every filter menu; it clears the column's filter.
const QString kAllValues = QStringLiteral("(Tümü)");
// Label shown in the filter menu for an empty value; the action's data keeps the empty string
// itself.
const QString kEmptyValue = QStringLiteral("(Boş)");

const QLocale& turkish()
{
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

} // namespace

// Column headers with a filter button at the right of every section; the context menu is the
// quick column customisation.
class GridHeader : public QHeaderView
{
public:
    // Movable sections let the visual order differ from the logical one, which is why the grid
    // maps visual to logical indexes throughout. Mouse tracking makes mouseMoveEvent arrive
    // without a pressed button, which the hover state needs. The captions wrap, and
    // fitHeightsToContent measures them the same way.
    GridHeader(VelunGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
        setMinimumSectionSize(16);
        setMouseTracking(true);
    }

    // The strip covers the section's full height at its right edge; painting and hit testing both
    // use this rectangle.
    QRect filterButtonRect(const QRect& section) const
    {
        return {section.right() - kFilterButtonWidth, section.top(), kFilterButtonWidth, section.height()};
    }
    // The button shows while the pointer is on its section, and always while its filter is on:
    // the caption has the whole width the rest of the time.
    bool filterButtonShown(int logicalIndex) const
    {
        return m_grid->m_columnFiltering &&
               (logicalIndex == m_hovered || m_grid->m_proxy->hasFilter(logicalIndex));
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // A section no wider than 32 px never gets a button, so its caption is not squeezed to
        // nothing; mousePressEvent uses the same threshold, so clicks match what is drawn.
        if (rect.width() <= kFilterButtonWidth * 2 || !filterButtonShown(logicalIndex)) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The background is drawn across the whole section first. The default painter then draws
        // the caption into a rectangle narrowed by the strip, so the strip has header background
        // but no caption. The save and restore calls keep each step's painter state from leaking
        // into the next.
        painter->save();
        QStyleOptionHeader ground;
        ground.initFrom(this);
        ground.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &ground, painter, this);
        painter->restore();
        painter->save();
        QHeaderView::paintSection(painter, rect.adjusted(0, 0, -kFilterButtonWidth, 0), logicalIndex);
        painter->restore();

        const bool active = m_grid->m_proxy->hasFilter(logicalIndex);
        const QRect button = filterButtonRect(rect);
        const QPointF c = QRectF(button).center();
        // A downward triangle 8 px wide and 5 px tall around the strip's centre.
        QPainterPath arrow;
        arrow.moveTo(c.x() - 4, c.y() - 2);
        arrow.lineTo(c.x() + 4, c.y() - 2);
        arrow.lineTo(c.x(), c.y() + 3);
        arrow.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A dark button colour, or a style named "velun", selects the light arrow colour.
        const bool dark = palette().color(QPalette::Button).lightness() < 128 ||
                          style()->objectName() == QLatin1String("velun");
        // An active filter uses the same accent colour in every theme.
        painter->fillPath(arrow, active ? QColor(0xF2, 0x8C, 0x28)
                                 : dark ? QColor(0xC9, 0xD1, 0xD9)
                                        : QColor(0x5E, 0x68, 0x76));
        // The underline under the strip is a second mark of an active filter, besides the arrow
        // colour.
        if (active) {
            painter->setPen(QPen(QColor(0xF2, 0x8C, 0x28), 2));
            painter->drawLine(QPointF(button.left() + 3, rect.bottom() - 2),
                              QPointF(button.right() - 2, rect.bottom() - 2));
        }
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int logical = logicalIndexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && logical >= 0) {
            // Built in viewport coordinates from sectionViewportPosition, so it lines up with the
            // event position when the header is scrolled.
            const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
            // Same conditions as painting: filtering on and a section wider than two strips.
            if (m_grid->m_columnFiltering && section.width() > kFilterButtonWidth * 2 &&
                filterButtonRect(section).contains(event->position().toPoint())) {
                // The menu opens under the section's left edge.
                m_grid->showFilterMenu(logical, mapToGlobal(QPoint(section.left(), height())));
                // Accepting and returning keeps the base class from starting a sort or a section
                // drag on the same click.
                event->accept();
                return;
            }
        }
        QHeaderView::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // A new menu is built on each request, so its check marks show the present visibility.
        // WA_DeleteOnClose frees it once it closes, and popup does not block.
        QMenu* menu = m_grid->createCustomizationMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // logicalIndexAt gives -1 past the last section, which clears the hover.
        setHovered(logicalIndexAt(event->position().toPoint()));
        QHeaderView::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        // Leaving the header hides every button except those of active filters.
        setHovered(-1);
        QHeaderView::leaveEvent(event);
    }

private:
    void setHovered(int logicalIndex)
    {
        // Moving within one section repaints nothing.
        if (logicalIndex == m_hovered)
            return;
        m_hovered = logicalIndex;
        // The whole viewport is repainted because both the old and the new hovered section change.
        viewport()->update();
    }

    VelunGrid* m_grid;
    int m_hovered = -1;
};

// Word-wrapped text, vertically centred. Lines that do not fit the height are not cut in half at
// the top and bottom: the last line that fits ends in an ellipsis (the cell's tip shows it all).
void drawWrappedText(QPainter& painter, const QRect& box, Qt::Alignment horizontal, const QString& text)
{
    // Fast path: if the whole wrapped text fits the box, Qt draws it with its own wrapping. The
    // 100000 px tall box only serves to measure the text without a height limit.
    const QFontMetrics metrics(painter.font());
    const int flags = int(horizontal | Qt::AlignVCenter) | Qt::TextWordWrap;
    if (metrics.boundingRect(QRect(0, 0, box.width(), 100000), flags, text).height() <= box.height()) {
        painter.drawText(box, flags, text);
        return;
    }
    // At least one line, even when the box is shorter than a line. Example: a 36 px box with 16 px
    // line spacing holds 2 lines.
    const int maxLines = std::max(1, box.height() / metrics.lineSpacing());
    QTextLayout layout(text, painter.font());
    QTextOption option;
    // This wrap mode breaks a word longer than the width inside the word, so one long word cannot
    // overflow a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // On the last line that fits, everything from this line's start is collapsed to one line
        // by simplified() and elided, and layout stops. With 2 lines allowed, the first line is
        // taken as laid out and the second gets the rest, ending in an ellipsis.
        if (lines.size() + 1 == maxLines) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, box.width());
            break;
        }
        // trimmed drops the space at which the line was broken.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Centres the block of lines: a 36 px box with 2 lines of 16 px starts 2 px below the top.
    const int top = box.top() + (box.height() - int(lines.size()) * metrics.lineSpacing()) / 2;
    // Each line is drawn in its own rectangle one line tall, without the wrap flag, so a line is
    // never wrapped a second time.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(
            QRect(box.left(), top + int(i) * metrics.lineSpacing(), box.width(), metrics.lineSpacing()),
            int(horizontal | Qt::AlignVCenter), lines[i]);
}

// Whether a text cell shows less than its whole text at its present size.
bool cellTextCut(const QFontMetrics& metrics, const QRect& cell, const QString& text, bool oneLine)
{
    // Uses the same 5 and 2 px insets as the delegate's text rectangle, so a tooltip appears
    // exactly when the drawn text is cut.
    const QRect box = cell.adjusted(5, 2, -5, -2);
    // An elided column draws one line, so it is cut when the text is wider than the box; a wrapped
    // column is cut when its wrapped height exceeds the box.
    if (oneLine)
        return metrics.horizontalAdvance(text) > box.width();
    return metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, text).height() >
           box.height();
}

// Typed keys accumulate into one search text while they come quickly enough.
class GridTableView : public QTableView
{
public:
    explicit GridTableView(VelunGrid* grid) : QTableView(grid), m_grid(grid) {}

protected:
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            // An invalid index has column -1, which becomes a huge size_t; isValid is checked
            // first in the condition below.
            const auto column = static_cast<size_t>(index.column());
            if (index.isValid() && column < m_grid->m_columns.size() &&
                m_grid->m_columns[column].kind == CellKind::Text) {
                const QString text = index.data(Qt::DisplayRole).toString();
                if (!text.isEmpty() && cellTextCut(QFontMetrics(font()), visualRect(index), text,
                                                   m_grid->m_columns[column].elide)) {
                    // Giving the cell's rectangle hides the tip once the pointer leaves that cell.
                    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
                    return true;
                }
            }
            // When no tip is shown, any open tip is hidden. Returning true keeps the base class
            // from showing the cell's own tooltip.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QTableView::viewportEvent(event);
    }

public:
    void keyboardSearch(const QString& search) override
    {
        // The first key, with the timer not yet started, or a pause longer than the platform's
        // keyboard input interval starts a new text. "a" then "b" typed within the interval search
        // for "ab".
        if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_typed += search;
        m_typing.restart();
        // The base class search never runs; the grid's search replaces it.
        m_grid->incrementalSearch(m_typed);
    }

private:
    VelunGrid* m_grid;
    QString m_typed;
    QElapsedTimer m_typing;
};

// Draws every cell kind within the fixed row height; nothing here depends on rows off screen.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(VelunGrid* grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto column = static_cast<size_t>(index.column());
        // Columns beyond the grid's list are painted by the default delegate.
        if (column >= m_grid->m_columns.size())
            return QStyledItemDelegate::paint(painter, option, index);
        const GridColumn& col = m_grid->m_columns[column];
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The focus frame is removed unless setFocusRectVisible turned it on.
        if (!m_grid->m_focusRect)
            opt.state &= ~QStyle::State_HasFocus;
        // A custom painter gets the source row, so it can read the dataset directly; save and
        // restore keep its painter changes out of later cells.
        if (col.kind == CellKind::Custom && col.painter) {
            painter->save();
            col.painter(*painter, opt, m_grid->sourceRowAt(index.row()));
            painter->restore();
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        // The style draws only the background, selection and alternating colour: text, icon, check
        // mark and display features are stripped, and each kind draws its content on top.
        QStyleOptionViewItem ground = opt;
        ground.text.clear();
        ground.icon = QIcon();
        ground.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                             QStyleOptionViewItem::HasDisplay);
        style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, widget);

        const QRect r = opt.rect;
        // The stored value only for the kinds that draw from it; text cells draw the display text.
        const QVariant value = (col.kind == CellKind::Icon || col.kind == CellKind::CheckBox)
                                   ? index.data(Qt::EditRole)
                                   : QVariant();
        switch (col.kind) {
        case CellKind::Text:
        case CellKind::Custom: {
            // An empty text leaves only the background.
            if (text.isEmpty())
                return;
            const bool selected = opt.state & QStyle::State_Selected;
            painter->save();
            painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->setFont(opt.font);
            const QRect textRect = r.adjusted(5, 2, -5, -2);
            // The column's own horizontal alignment comes first, then the model's display
            // alignment, then left.
            Qt::Alignment h = col.alignment & Qt::AlignHorizontal_Mask;
            if (!h)
                h = opt.displayAlignment & Qt::AlignHorizontal_Mask;
            if (!h)
                h = Qt::AlignLeft;
            // A number never wraps: its wrapped tail alone would read as another amount. A cell with
            // text is not null, so its column's type says whether it holds a number.
            const bool number = m_grid->isNumberColumn(index.column());
            if (number) {
                // A narrow column gets a smaller face first (down to 10 px), an ellipsis only after.
                QFont font = opt.font;
                // Example: a 13 px face whose text is 90 px wide in an 80 px box steps down until
                // the text fits or the face is 10 px, and any excess is then elided. A font sized
                // in points reports pixelSize -1, so the loop does not run and the text is only
                // elided.
                while (font.pixelSize() > 10 && QFontMetrics(font).horizontalAdvance(text) > textRect.width())
                    font.setPixelSize(font.pixelSize() - 1);
                painter->setFont(font);
                painter->drawText(textRect, int(h | Qt::AlignVCenter),
                                  QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
            } else if (col.elide) {
                painter->drawText(textRect, int(h | Qt::AlignVCenter),
                                  opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
            } else {
                // The clip keeps wrapped lines from spilling into the neighbouring rows.
                painter->setClipRect(textRect);
                drawWrappedText(*painter, textRect, h, text);
            }
            painter->restore();
            return;
        }
        case CellKind::Icon: {
            // A column without an icon function draws nothing.
            const QIcon icon = col.icon ? col.icon(value) : QIcon();
            if (icon.isNull())
                return;
            // kIconSize at most, otherwise 4 px less than the row: a 20 px row gets 16 px icons.
            const int side = std::min(kIconSize, r.height() - 4);
            icon.paint(painter,
                       QRect(r.center().x() - side / 2 + 1, r.center().y() - side / 2 + 1, side, side));
            return;
        }
        case CellKind::CheckBox: {
            // A 16 px indicator centred in the cell; only a value of 1 is on, and the focus state
            // is cleared so the indicator draws no focus frame.
            QStyleOptionViewItem check = opt;
            const int side = 16;
            check.rect = QRect(r.center().x() - side / 2 + 1, r.center().y() - side / 2 + 1, side, side);
            check.state &= ~QStyle::State_HasFocus;
            check.state |= (value.toInt() == 1) ? QStyle::State_On : QStyle::State_Off;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
            return;
        }
        case CellKind::Button: {
            // The button is drawn by the style only, with no widget behind it. It looks sunken
            // while m_pressed holds this cell's index.
            QStyleOptionButton button;
            button.initFrom(widget ? widget : m_grid);
            button.rect = r.adjusted(3, 3, -3, -3);
            button.text = col.buttonText;
            button.icon = col.buttonIcon;
            button.iconSize = QSize(16, 16);
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            if (m_pressed == index)
                button.state |= QStyle::State_Sunken;
            style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
            return;
        }
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const auto column = static_cast<size_t>(index.column());
        const CellKind kind =
            column < m_grid->m_columns.size() ? m_grid->m_columns[column].kind : CellKind::Text;
        // The grid does not change the value itself; whoever receives checkBoxClicked does.
        // Returning false leaves the event to the default handling.
        if (kind == CellKind::CheckBox && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Every click on a check box is one change, as on a check box anywhere else; the view has
            // already made the clicked cell the focused one.
            emit m_grid->checkBoxClicked(m_grid->m_columns[column].key(), m_grid->sourceRowAt(index.row()));
            return false;
        }
        if (kind == CellKind::Button) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press only remembers the cell; nothing is emitted yet.
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                m_pressed = index;
                return false;
            }
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                // As with a push button, the click counts only when the release is on the same
                // cell and inside it. Releasing elsewhere cancels, and the pressed look clears
                // either way. Returning hit consumes the event only for a real click.
                const bool hit = m_pressed == index && option.rect.contains(mouse->position().toPoint());
                m_pressed = QPersistentModelIndex();
                if (hit)
                    emit m_grid->buttonClicked(m_grid->m_columns[column].key(),
                                               m_grid->sourceRowAt(index.row()));
                return hit;
            }
        }
        // Other kinds, and other events on button cells, go to the default handling.
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    VelunGrid* m_grid;
    QPersistentModelIndex m_pressed;
};

VelunGrid::VelunGrid(QWidget* parent)
    : QWidget(parent), m_model(new DatasetModel(this)), m_proxy(new GridFilterProxy(this)),
      m_view(new GridTableView(this)), m_header(new GridHeader(this, m_view)),
      m_footer(new GridFooter(m_header, this))
{
    // The proxy sits between the model and the view, so view rows are proxy rows. The delegate is
    // parented to the view, which deletes it.
    m_proxy->setSourceModel(m_model);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new GridDelegate(this, m_view));
    // Cells are never edited in place: check boxes and buttons report through the delegate's
    // signals instead.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    // The view does not wrap; the delegate wraps non-elided text cells itself.
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Row numbers are hidden and rows have a fixed height. The minimum of 1 lets
    // fitHeightsToContent set any height it computes.
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(40);
    m_header->setFixedHeight(40);
    // Called after the header is set, because it clears the header's sort indicator.
    setSortingEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    // Stays hidden until setFooter gives it summaries.
    m_footer->hide();

    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const auto column = static_cast<size_t>(index.column());
        if (column < m_columns.size() && m_columns[column].kind == CellKind::CheckBox)
            return; // its two clicks were two changes already
        emit rowDoubleClicked(sourceRowAt(index.row()));
    });
    // Nothing opens until the owner sets a menu with setContextMenu; the grid does not delete that
    // menu.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_contextMenu)
            m_contextMenu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Reported as a source row, or -1 when no cell is current.
                emit focusedRowChanged(current.isValid() ? sourceRowAt(current.row()) : -1);
            });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &VelunGrid::updateFooter);
    // New rows may need wider columns or taller rows: the owner's layout runs again once they are in.
    m_relayout.setSingleShot(true);
    // A zero-interval single shot runs once control returns to the event loop; start() restarts
    // it, so several resets in a row give one relayout.
    m_relayout.setInterval(0);
    connect(&m_relayout, &QTimer::timeout, this, [this] {
        if (m_autoWidth)
            applyAutoWidth();
        emit resized();
    });
    connect(m_proxy, &QAbstractItemModel::modelReset, &m_relayout, qOverload<>(&QTimer::start));
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &VelunGrid::updateFooter);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &VelunGrid::updateFooter);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &VelunGrid::updateFooter);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &VelunGrid::updateFooter);
    // A filter change repaints the header so the buttons' active marks follow.
    connect(m_proxy, &GridFilterProxy::filtersChanged, this, [this] {
        updateFooter();
        m_header->viewport()->update();
    });
    // The footer scrolls sideways with the table.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // Keeps each column's minWidth when the user drags a section narrower too.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        const auto i = static_cast<size_t>(logical);
        // Size 0 is the section being hidden: resizing it then would leave its length in the layout.
        if (i < m_columns.size() && size > 0 && !m_header->isSectionHidden(logical) &&
            size < m_columns[i].minWidth)
            m_header->resizeSection(logical, m_columns[i].minWidth);
    });
    // The viewport's resize events drive eventFilter.
    m_view->viewport()->installEventFilter(this);
}

VelunGrid::~VelunGrid() = default;

QTableView* VelunGrid::view() const
{
    return m_view;
}

// Filters are keyed by column index, so they are cleared before the new columns replace the old.
// The model's column names are the fields, and each header caption is set on the model.
void VelunGrid::setColumns(std::vector<GridColumn> columns)
{
    m_columns = std::move(columns);
    QStringList names;
    for (const GridColumn& c : m_columns)
        names.push_back(c.field);
    m_proxy->clearFilters();
    m_model->setColumnNames(names);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_model->setHeaderData(static_cast<int>(i), Qt::Horizontal, m_columns[i].headerText());
        applyColumn(static_cast<int>(i));
    }
    if (m_autoWidth)
        applyAutoWidth();
    updateFooter();
}

void VelunGrid::applyColumn(int index)
{
    const GridColumn& c = m_columns[static_cast<size_t>(index)];
    // Offered and NeverOffered columns are hidden; every other state is shown.
    m_header->setSectionHidden(index,
                               c.state == ColumnState::Offered || c.state == ColumnState::NeverOffered);
    m_header->setSectionResizeMode(index, c.fixedWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
    // A column without its own width gets the header's default, and never less than minWidth.
    const int width = c.width > 0 ? c.width : m_header->defaultSectionSize();
    m_header->resizeSection(index, std::max(width, c.minWidth));
}

MemDataset* VelunGrid::dataset() const
{
    return m_dataset;
}

// During a load the dataset is only remembered; endLoad attaches it.
void VelunGrid::setDataset(MemDataset* dataset)
{
    m_dataset = dataset;
    if (!m_loading)
        m_model->setDataset(dataset);
}

// Linear, case-insensitive match on the key; the first match wins, and -1 means no such column.
int VelunGrid::columnIndex(QStringView key) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].key().compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

ColumnState VelunGrid::columnState(QStringView key) const
{
    const int i = columnIndex(key);
    // An unknown key reads as NeverOffered.
    return i < 0 ? ColumnState::NeverOffered : m_columns[static_cast<size_t>(i)].state;
}

// Changes the state and the hidden flag but not the width; an unknown key is ignored.
void VelunGrid::setColumnState(QStringView key, ColumnState state)
{
    const int i = columnIndex(key);
    if (i < 0)
        return;
    m_columns[static_cast<size_t>(i)].state = state;
    m_header->setSectionHidden(i, state == ColumnState::Offered || state == ColumnState::NeverOffered);
    m_footer->update();
}

bool VelunGrid::isColumnVisible(QStringView key) const
{
    const int i = columnIndex(key);
    return i >= 0 && !m_header->isSectionHidden(i);
}

// Changes only the hidden flag, not the column's state. A column shown again is widened to its
// minWidth if its section is narrower.
void VelunGrid::setColumnVisible(QStringView key, bool visible)
{
    const int i = columnIndex(key);
    if (i < 0)
        return;
    m_header->setSectionHidden(i, !visible);
    if (visible && m_header->sectionSize(i) < m_columns[static_cast<size_t>(i)].minWidth)
        m_header->resizeSection(i, m_columns[static_cast<size_t>(i)].minWidth);
    m_footer->update();
}

int VelunGrid::columnWidth(QStringView key) const
{
    const int i = columnIndex(key);
    return i < 0 ? 0 : m_header->sectionSize(i);
}

void VelunGrid::setColumnWidth(QStringView key, int width)
{
    const int i = columnIndex(key);
    if (i < 0)
        return;
    // Never below the column's minWidth or 0: 50 asked for a column with minWidth 80 gives 80.
    m_header->resizeSection(i, std::max({width, m_columns[static_cast<size_t>(i)].minWidth, 0}));
}

// Keys in the order the user sees, which can differ from the column list after sections are moved;
// hidden sections are left out.
QStringList VelunGrid::visibleColumns() const
{
    QStringList keys;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && static_cast<size_t>(logical) < m_columns.size() &&
            !m_header->isSectionHidden(logical))
            keys.push_back(m_columns[static_cast<size_t>(logical)].key());
    }
    return keys;
}

// Shown and Offered columns in visual order; Fixed and NeverOffered columns never appear in the
// menu.
QStringList VelunGrid::customizableColumns() const
{
    QStringList keys;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical < 0 || static_cast<size_t>(logical) >= m_columns.size())
            continue;
        const ColumnState s = m_columns[static_cast<size_t>(logical)].state;
        if (s == ColumnState::Shown || s == ColumnState::Offered)
            keys.push_back(m_columns[static_cast<size_t>(logical)].key());
    }
    return keys;
}

QMenu* VelunGrid::createCustomizationMenu(QWidget* parent)
{
    // The caller owns the menu through parent. Each action captures its key by value and toggles
    // visibility through setColumnVisible.
    auto* menu = new QMenu(parent);
    for (const QString& key : customizableColumns()) {
        const GridColumn& c = m_columns[static_cast<size_t>(columnIndex(key))];
        QAction* action = menu->addAction(c.headerText().isEmpty() ? key : c.headerText());
        action->setCheckable(true);
        action->setChecked(isColumnVisible(key));
        action->setData(key);
        connect(action, &QAction::toggled, this, [this, key](bool on) { setColumnVisible(key, on); });
    }
    return menu;
}

void VelunGrid::setSelection(Selection selection)
{
    // Only the behaviour changes; the mode stays single selection.
    m_view->setSelectionBehavior(selection == Selection::WholeRow ? QAbstractItemView::SelectRows
                                                                  : QAbstractItemView::SelectItems);
}

void VelunGrid::setFocusRectVisible(bool visible)
{
    m_focusRect = visible;
    m_view->viewport()->update();
}

void VelunGrid::setSortingEnabled(bool enabled)
{
    // No sort column: the rows keep the server's order until the user clicks a header.
    if (enabled && !m_view->isSortingEnabled())
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(enabled);
    m_header->setSortIndicatorShown(enabled);
    // Sorting by -1 returns the proxy to the source order.
    if (!enabled)
        m_proxy->sort(-1);
}

void VelunGrid::setRowHeight(int height)
{
    // Also the smallest height the fitting code gives a row.
    m_baseRowHeight = height;
    m_view->verticalHeader()->setDefaultSectionSize(height);
}

int VelunGrid::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

void VelunGrid::setHeaderHeight(int height)
{
    // Also the smallest height fitHeightsToContent gives the header.
    m_baseHeaderHeight = height;
    m_header->setFixedHeight(height);
}

void VelunGrid::setAutoColumnWidth(bool on)
{
    m_autoWidth = on;
    // Applies once now; afterwards viewport resizes and the relayout timer apply it again.
    if (on)
        applyAutoWidth();
}

void VelunGrid::applyAutoWidth()
{
    // The columns share the width in the proportions of their nominal widths, none below what it
    // needs to show whole; only when those needs are wider than the grid does a scroll bar appear.
    const QStringList keys = visibleColumns();
    std::vector<int> nominal;
    for (const QString& key : keys) {
        const GridColumn& c = m_columns[static_cast<size_t>(columnIndex(key))];
        // Each nominal width is at least 1, so every column keeps a share.
        nominal.push_back(std::max(1, c.width > 0 ? c.width : m_header->defaultSectionSize()));
    }
    const int available = m_view->viewport()->width();
    // Before the viewport has a width, for example before the grid is shown, nothing changes.
    if (keys.isEmpty() || available <= 0)
        return;
    // Exact shares: nominal widths 100 and 300 on an 800 px viewport give 200 and 600 when the
    // content minimums are below that.
    std::vector<int> widths = shareWithMinimums(nominal, available, contentMinimumWidths(keys), false);
    // What the truncation left over goes to the last column, so the grid is filled exactly.
    int used = 0;
    for (int w : widths)
        used += w;
    // Only a shortfall is handed out; when the minimums take more than the viewport, used exceeds
    // available and the scroll bar shows.
    if (used < available)
        widths.back() += available - used;
    // The guard re-enables updates when it goes out of scope, unless the view was already
    // suspended.
    UpdatesSuspended suspended(m_view);
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_header->resizeSection(columnIndex(keys[i]), widths[static_cast<size_t>(i)]);
    // New widths change where text wraps, so the heights are fitted again.
    fitHeightsToContent();
}

void VelunGrid::setContextMenu(QMenu* menu)
{
    m_contextMenu = menu;
}

bool VelunGrid::incrementalSearch(const QString& text)
{
    if (!m_incrementalSearch || text.isEmpty())
        return false;
    QModelIndex current = m_view->currentIndex();
    // Searches the current cell's column; without a current cell, the first visible column that
    // allows incremental search, in visual order.
    int column = current.isValid() ? current.column() : -1;
    if (column < 0) {
        const QStringList visible = visibleColumns();
        for (const QString& key : visible)
            if (m_columns[static_cast<size_t>(columnIndex(key))].incrementalSearch) {
                column = columnIndex(key);
                break;
            }
    }
    // A current column that does not allow search stops the search, even when another column
    // allows it.
    if (column < 0 || !m_columns[static_cast<size_t>(column)].incrementalSearch)
        return false;
    const int rows = m_proxy->rowCount();
    // The search starts at the current row itself and wraps around: with 10 rows and row 7
    // current, it checks 7, 8, 9, then 0 to 6. Starting on the current row keeps the match while
    // further letters still fit it.
    const int start = current.isValid() ? current.row() : 0;
    // Both sides are lower-cased by Turkish rules, and a row matches when its text starts with the
    // typed text. With no rows the loop does not run, so the modulo never divides by zero.
    const QString wanted = turkish().toLower(text);
    for (int n = 0; n < rows; ++n) {
        const int row = (start + n) % rows;
        const QModelIndex index = m_proxy->index(row, column);
        if (turkish().toLower(index.data(Qt::DisplayRole).toString()).startsWith(wanted)) {
            m_view->setCurrentIndex(index);
            m_view->scrollTo(index);
            return true;
        }
    }
    return false;
}

void VelunGrid::setColumnFilter(QStringView key, const QStringList& values)
{
    const int i = columnIndex(key);
    // An unknown key is ignored; the all-values entry passes an empty list.
    if (i >= 0)
        m_proxy->setColumnFilter(i, values);
}

QStringList VelunGrid::columnFilter(QStringView key) const
{
    const int i = columnIndex(key);
    return i < 0 ? QStringList() : m_proxy->columnFilter(i);
}

void VelunGrid::clearFilters()
{
    m_proxy->clearFilters();
}

bool VelunGrid::hasFilter() const
{
    return m_proxy->anyFilter();
}

QStringList VelunGrid::filterValues(QStringView key, int limit) const
{
    const int i = columnIndex(key);
    return i < 0 ? QStringList() : m_proxy->distinctValues(i, limit);
}

QMenu* VelunGrid::createFilterMenu(QStringView key, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Copied into a QString because the lambdas outlive the view the caller passed in.
    const QString column = key.toString();
    connect(menu->addAction(kAllValues), &QAction::triggered, this,
            [this, column] { setColumnFilter(column, {}); });
    menu->addSeparator();
    const QStringList active = columnFilter(key);
    // Choosing a value filters the column to that one value and replaces any earlier filter; the
    // check marks show every value the active filter holds.
    for (const QString& value : filterValues(key)) {
        QAction* action = menu->addAction(value.isEmpty() ? kEmptyValue : value);
        action->setCheckable(true);
        action->setChecked(active.contains(value));
        action->setData(value);
        connect(action, &QAction::triggered, this,
                [this, column, value] { setColumnFilter(column, {value}); });
    }
    return menu;
}

void VelunGrid::setColumnFiltering(bool on)
{
    m_columnFiltering = on;
    m_header->viewport()->update();
}

void VelunGrid::showFilterMenu(int column, const QPoint& globalPos)
{
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size())
        return;
    // Parented to the grid and deleted when it closes.
    QMenu* menu = createFilterMenu(m_columns[static_cast<size_t>(column)].key(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void VelunGrid::setFooter(std::vector<FooterSummary> summaries)
{
    m_summaries = std::move(summaries);
    // An empty list hides the footer. updateFooter then returns early and leaves the old texts in
    // place.
    m_footer->setVisible(!m_summaries.empty());
    updateFooter();
}

QString VelunGrid::footerText(QStringView key) const
{
    const int i = columnIndex(key);
    return i < 0 ? QString() : m_footer->text(i);
}

void VelunGrid::updateFooter()
{
    // Skipped while loading: endLoad's model reset runs it again.
    if (m_loading || m_summaries.empty())
        return;
    QHash<int, QString> texts;
    const int rows = m_proxy->rowCount();
    MemDataset* data = m_model->dataset();
    std::vector<int> shown; // the source rows in the order shown, once a filtered sum needs them
    for (const FooterSummary& s : m_summaries) {
        const int column = columnIndex(s.field);
        if (column < 0)
            continue;
        // A count is the proxy's row count, so it counts only the rows the filters let through.
        if (s.kind == FooterSummary::Kind::Count) {
            texts.insert(column, QString::number(rows));
            continue;
        }
        // The model column's dataset column; without one, or without a dataset, the sum stays 0.
        const int dc = m_model->datasetColumn(column);
        double sum = 0;
        if (data && dc >= 0) {
            // Summaries are the one cost that grows with the rows: the sum runs on the column's array.
            // Unfiltered, the rows are added in the dataset's order; filtered, in the order shown.
            if (!m_proxy->anyFilter()) {
                // Without filters no row list is passed, only the row count.
                sum = data->sumRows(dc, nullptr, rows);
            } else {
                // Built at most once per update and shared by every sum summary.
                if (shown.empty())
                    for (int r = 0; r < rows; ++r)
                        shown.push_back(sourceRowAt(r));
                sum = data->sumRows(dc, shown.data(), rows);
            }
        }
        // Formatted in the money display format, in the dataset's locale, or in the default locale
        // when there is no dataset.
        texts.insert(column, FormatFloat(kMoneyDisplayFormat, sum, data ? data->locale() : QLocale()));
    }
    m_footer->setTexts(texts);
}

bool VelunGrid::isNumberColumn(int modelColumn) const
{
    const MemDataset* data = m_model->dataset();
    const int dc = m_model->datasetColumn(modelColumn);
    // No dataset, an unmapped column, or any type other than Int32, Int64 and Double gives false.
    if (!data || dc < 0 || dc >= data->columnCount())
        return false;
    const FieldType t = data->column(dc).type;
    return t == FieldType::Int32 || t == FieldType::Int64 || t == FieldType::Double;
}

void VelunGrid::layoutFooter()
{
    // Shifts the footer by the viewport's x offset so its texts line up with the sections above.
    m_footer->setXOffset(m_view->viewport()->geometry().x());
}

void VelunGrid::beginLoad()
{
    // A second beginLoad before endLoad is ignored.
    if (m_loading)
        return;
    // Filters are cleared and the model is detached, so changes to the dataset during the load
    // never reach the view row by row. The view's updates stay off until endLoad.
    m_proxy->clearFilters();
    m_loading = true;
    m_view->setUpdatesEnabled(false);
    m_model->setDataset(nullptr);
}

void VelunGrid::endLoad()
{
    if (!m_loading)
        return;
    m_loading = false;
    // Attaches whatever dataset the last setDataset gave, during the load or before it.
    m_model->setDataset(m_dataset); // the reset recomputes the footer
    m_view->setUpdatesEnabled(true);
}

UpdatesSuspended::UpdatesSuspended(QWidget* widget)
    : m_widget(widget), m_wasSuspended(widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
{
    m_widget->setUpdatesEnabled(false);
}

UpdatesSuspended::~UpdatesSuspended()
{
    // Only the guard that suspended updates turns them on again, so nested guards do not re-enable
    // early.
    if (!m_wasSuspended)
        m_widget->setUpdatesEnabled(true);
}

void VelunGrid::bestFitColumns(int maxRows)
{
    UpdatesSuspended suspended(m_view);
    const QFontMetrics cellMetrics(m_view->font());
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    const QFontMetrics headerMetrics(headerFont);
    const int rows = std::min(maxRows, m_proxy->rowCount());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int logical = static_cast<int>(i);
        const GridColumn& c = m_columns[i];
        if (c.fixedWidth || m_header->isSectionHidden(logical))
            continue;
        // The bold caption on one line, plus the filter strip and 16 px of padding.
        int width = headerMetrics.horizontalAdvance(c.headerText()) + kFilterButtonWidth + 16;
        switch (c.kind) {
        case CellKind::Icon:
        case CellKind::CheckBox:
            width = std::max(width, kIconSize + 12);
            break;
        case CellKind::Button:
            width = std::max(width, cellMetrics.horizontalAdvance(c.buttonText) + 40);
            break;
        case CellKind::Custom:
            // A custom column keeps its present width as the least it gets.
            width = std::max(width, m_header->sectionSize(logical));
            break;
        case CellKind::Text:
            // Example: a 60 px caption gives 92 px; texts up to 140 px wide in the first maxRows
            // rows raise it to 152.
            for (int r = 0; r < rows; ++r)
                width = std::max(
                    width, cellMetrics.horizontalAdvance(m_proxy->index(r, logical).data().toString()) + 12);
            break;
        }
        // The measured width is capped at 1000, but minWidth and the content minimum can still
        // make the column wider.
        m_header->resizeSection(
            logical, std::max({std::min(width, 1000), c.minWidth, contentMinimumWidth(c.key(), maxRows)}));
    }
    // Heights follow the new widths.
    fitHeightsToContent(maxRows);
}

namespace {

// The cell's text rectangle is 5 px in from each side, a grid line, and room for the rounding of
// fractional glyph widths (a text exactly as wide as its box is elided by the text layout).
constexpr int kCellTextPadding = 14;
// Padding around a header caption when its width and height are measured.
constexpr int kHeaderTextPadding = 12;
constexpr int kLongestUnbrokenWord =
    260; // a longer word may be broken: a description must not widen a grid for ever
constexpr int kMaxRowsFittedOneByOne = 5000; // beyond that, rows share one height
constexpr int kCustomCellSideMargin = 10;    // PaintMultilineCell's default

QFont headerFontOf(const QHeaderView* header)
{
    // Bold, as bestFitColumns measures captions.
    QFont f = header->font();
    f.setBold(true);
    return f;
}

int widestWord(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    qsizetype start = 0;
    // The loop runs one step past the end, and that step acts as a final separator, so the last
    // word is measured. Runs of spaces give empty words, which are skipped: "ab  cde" measures
    // "ab" and "cde".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isSpace()) {
            if (i > start)
                widest = std::max(
                    widest, metrics.horizontalAdvance(QStringView(text).mid(start, i - start).toString()));
            start = i + 1;
        }
    }
    return widest;
}

bool unbreakable(const QVariant& value)
{
    // Numbers and dates are read whole: their wrapped or cut tail would read as another value.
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

void VelunGrid::widenToContent(int maxRows)
{
    // Only widens: a column already wider than its minimum keeps its width.
    const QStringList keys = visibleColumns();
    const std::vector<int> minimums = contentMinimumWidths(keys, maxRows);
    UpdatesSuspended suspended(m_view);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (columnWidth(keys[i]) < minimums[static_cast<size_t>(i)])
            setColumnWidth(keys[i], minimums[static_cast<size_t>(i)]);
    fitHeightsToContent(maxRows);
}

std::vector<int> VelunGrid::contentMinimumWidths(const QStringList& keys, int maxRows) const
{
    const QFontMetrics headerMetrics(headerFontOf(m_header));
    const QFontMetrics cellMetrics(m_view->font());
    const int rows = std::min(maxRows, m_proxy->rowCount());
    std::vector<int> minimums;
    minimums.reserve(static_cast<size_t>(keys.size()));
    for (const QString& key : keys) {
        // Results are in the order of keys; an unknown key gets 0.
        const int logical = columnIndex(key);
        if (logical < 0) {
            minimums.push_back(0);
            continue;
        }
        const GridColumn& c = m_columns[static_cast<size_t>(logical)];
        // A caption can wrap, so only its widest word has to fit.
        int width = widestWord(headerMetrics, c.headerText()) + kHeaderTextPadding;
        if (m_proxy->hasFilter(logical))
            width += kFilterButtonWidth; // an active filter keeps its button in view
        switch (c.kind) {
        case CellKind::Icon:
        case CellKind::CheckBox:
            width = std::max(width, kIconSize + 12);
            break;
        case CellKind::Button:
            width = std::max(width, cellMetrics.horizontalAdvance(c.buttonText) + 40);
            break;
        case CellKind::Custom:
            // Only custom columns with cellText are measured, line by line, with the same side
            // margins PaintMultilineCell uses.
            if (c.cellText) {
                for (int r = 0; r < rows; ++r)
                    for (const QString& line : c.cellText(sourceRowAt(r)).split(u'\n'))
                        width = std::max(width,
                                         cellMetrics.horizontalAdvance(line) + 2 * kCustomCellSideMargin + 2);
            }
            break;
        case CellKind::Text:
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = m_proxy->index(r, logical);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                // Numbers, dates and elided columns need their whole text width; other text needs
                // only its widest word, capped at kLongestUnbrokenWord.
                const int need = unbreakable(index.data(Qt::EditRole)) || c.elide
                                     ? cellMetrics.horizontalAdvance(text)
                                     : std::min(widestWord(cellMetrics, text), kLongestUnbrokenWord);
                // An elided column is capped as well: a 400 px text gives 260 + 14 = 274.
                width =
                    std::max(width, std::min(need, c.elide ? kLongestUnbrokenWord : need) + kCellTextPadding);
            }
            break;
        }
        // The footer's text counts when the footer is visible or summaries are set.
        const QString footer =
            m_footer->isVisible() || !m_summaries.empty() ? m_footer->text(logical) : QString();
        if (!footer.isEmpty()) {
            QFont footerFont = m_footer->font();
            footerFont.setBold(true); // as the footer draws its sums
            width =
                std::max(width, QFontMetrics(footerFont).horizontalAdvance(footer) + kCellTextPadding + 2);
        }
        // Never below the column's minWidth.
        minimums.push_back(std::max(width, c.minWidth));
    }
    return minimums;
}

int VelunGrid::contentMinimumWidth(QStringView key, int maxRows) const
{
    // Wraps the list version for a single key.
    return contentMinimumWidths({key.toString()}, maxRows).front();
}

int VelunGrid::rowHeightNeeded(int viewRow, const QList<std::pair<int, int>>& wrappedColumns,
                               const QFontMetrics& metrics) const
{
    int height = m_baseRowHeight;
    for (const QString& key : visibleColumns()) {
        const GridColumn& c = m_columns[static_cast<size_t>(columnIndex(key))];
        // A custom cell needs one line spacing per line of its text plus 8 px: 3 lines at 16 px
        // need 56.
        if (c.kind == CellKind::Custom && c.cellText) {
            const auto lines = c.cellText(sourceRowAt(viewRow)).count(u'\n') + 1;
            height = std::max(height, int(lines) * metrics.lineSpacing() + 8);
        }
    }
    for (const auto& [logical, textWidth] : wrappedColumns) {
        const QModelIndex index = m_proxy->index(viewRow, logical);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Empty texts, numbers and dates, and texts that fit on one line leave the height alone.
        if (text.isEmpty() || unbreakable(index.data(Qt::EditRole)) ||
            metrics.horizontalAdvance(text) <= textWidth)
            continue;
        // A wrapped text needs its wrapped height plus 8 px at the column's text width.
        const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text);
        height = std::max(height, box.height() + 8);
    }
    return height;
}

void VelunGrid::fitHeightsToContent(int maxRows)
{
    const QFontMetrics cellMetrics(m_view->font());
    const QFontMetrics headerMetrics(headerFontOf(m_header));
    int headerHeight = m_baseHeaderHeight;
    QList<std::pair<int, int>> wrapped; // logical column, text width
    for (const QString& key : visibleColumns()) {
        const int logical = columnIndex(key);
        const GridColumn& c = m_columns[static_cast<size_t>(logical)];
        const int width = m_header->sectionSize(logical);
        // The space left for the caption after the padding and, when its filter is active, the
        // filter strip.
        const int captionWidth =
            width - kHeaderTextPadding - (m_proxy->hasFilter(logical) ? kFilterButtonWidth : 0);
        if (captionWidth > 0 && !c.headerText().isEmpty()) {
            const QRect caption = headerMetrics.boundingRect(
                QRect(0, 0, captionWidth, 10000), Qt::AlignCenter | Qt::TextWordWrap, c.headerText());
            // The tallest wrapped caption plus 10 px sets the header height, never below the base
            // height.
            headerHeight = std::max(headerHeight, caption.height() + 10);
        }
        // Non-elided text columns wrap, and their text width is the section less 5 px on each
        // side.
        if (c.kind == CellKind::Text && !c.elide && width > 10)
            wrapped.append({logical, width - 10});
    }
    // Set only on a change, so an unchanged height triggers no relayout.
    if (m_header->height() != headerHeight)
        m_header->setFixedHeight(headerHeight);

    QHeaderView* rows = m_view->verticalHeader();
    const int rowCount = m_proxy->rowCount();
    // Every row is measured, so this is limited to kMaxRowsFittedOneByOne rows.
    if (m_rowsFitContent && rowCount <= kMaxRowsFittedOneByOne) {
        // Each row as tall as its own texts need.
        for (int r = 0; r < rowCount; ++r) {
            const int height = rowHeightNeeded(r, wrapped, cellMetrics);
            if (rows->sectionSize(r) != height)
                rows->resizeSection(r, height);
        }
        return;
    }
    // One height for all rows, from the first rows; three lines at most, so that a basket of a few
    // lines still shows on a 768-pixel screen; what does not fit ends in an ellipsis (the tip shows it).
    const int cap = std::max(m_baseRowHeight, 3 * cellMetrics.lineSpacing() + 8);
    int height = m_baseRowHeight;
    // Stops early once the cap is reached, since no row can raise the height further.
    for (int r = 0; r < std::min(maxRows, rowCount) && height < cap; ++r)
        height = std::max(height, rowHeightNeeded(r, wrapped, cellMetrics));
    height = std::min(height, cap);
    if (rows->defaultSectionSize() != height)
        rows->setDefaultSectionSize(height);
}

void VelunGrid::setRowsFitContent(bool on)
{
    m_rowsFitContent = on;
    // Refits at once with the new setting.
    fitHeightsToContent();
}

int VelunGrid::rowCount() const
{
    return m_proxy->rowCount();
}

int VelunGrid::sourceRowAt(int viewRow) const
{
    // Out-of-range view rows give -1; the row is mapped through column 0.
    if (viewRow < 0 || viewRow >= m_proxy->rowCount())
        return -1;
    return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

int VelunGrid::focusedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? sourceRowAt(current.row()) : -1;
}

QString VelunGrid::focusedFieldName() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || static_cast<size_t>(current.column()) >= m_columns.size())
        return {};
    // The key of the current cell's column, or empty when there is none.
    return m_columns[static_cast<size_t>(current.column())].key();
}

void VelunGrid::setFocusedCell(int sourceRow, QStringView key)
{
    // An unknown key falls back to column 0. A row the filters hide maps to an invalid index, and
    // then nothing changes.
    const int column = std::max(0, columnIndex(key));
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(sourceRow, column));
    if (index.isValid()) {
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    }
}

QVariant VelunGrid::value(int sourceRow, QStringView field) const
{
    MemDataset* data = m_model->dataset();
    if (!data)
        return {};
    // Looks the field up among the dataset's columns, not the grid's keys.
    return data->value(sourceRow, data->columnIndex(field));
}

QString VelunGrid::displayText(int sourceRow, QStringView field) const
{
    MemDataset* data = m_model->dataset();
    if (!data)
        return {};
    const int column = data->columnIndex(field);
    // An unknown field or an out-of-range row gives an empty string.
    if (column < 0 || sourceRow < 0 || sourceRow >= data->rowCount())
        return {};
    return data->displayText(sourceRow, column);
}

void VelunGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The owner re-runs its layout on resized.
    emit resized();
}

bool VelunGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport, not the view: its size is final when it gets the event.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        // The footer follows the viewport's offset, and automatic widths follow its width.
        layoutFooter();
        if (m_autoWidth)
            applyAutoWidth();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- weighted widths

namespace {
std::function<int()>& screenWidthSource()
{
    // Empty until SetScreenWidthSource sets it.
    static std::function<int()> source;
    return source;
}
} // namespace

void SetScreenWidthSource(std::function<int()> source)
{
    // Passing an empty function returns ScreenWidth to the primary screen.
    screenWidthSource() = std::move(source);
}

int ScreenWidth()
{
    if (screenWidthSource())
        return screenWidthSource()();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 0 when there is no primary screen.
    return screen ? screen->geometry().width() : 0;
}

std::vector<int> WeightedWidths(const std::vector<int>& weights, int gridWidth, int margin,
                                const std::vector<int>& minimums)
{
    long long sum = 0;
    for (int w : weights)
        sum += w;
    // A total weight of 0 or below gives an empty list, which FitColumnsByWeightAlways takes as
    // nothing to do.
    if (sum <= 0)
        return {};
    // The unit is truncated to whole pixels: weights 2 and 3 on 1020 px with margin 20 give unit
    // 200 and widths 400 and 600; on 1010 px the unit is 198, giving 396 and 594.
    return shareWithMinimums(weights, gridWidth - margin, minimums, true);
}

void ApplyColumnRules(VelunGrid& grid, const QList<ColumnRule>& rules)
{
    for (const ColumnRule& r : rules) {
        if (grid.columnIndex(r.field) < 0)
            continue;
        // Visible and customisable becomes Shown, visible but not customisable becomes Fixed, and
        // invisible becomes NeverOffered; unknown fields are skipped.
        grid.setColumnState(r.field, r.visible ? (r.customisable ? ColumnState::Shown : ColumnState::Fixed)
                                               : ColumnState::NeverOffered);
    }
}

void FitColumnsByWeightAlways(VelunGrid& grid, int margin)
{
    const QStringList keys = grid.visibleColumns();
    std::vector<int> weights;
    // Weights of the visible columns in visual order, matching the order of contentMinimumWidths.
    for (const QString& key : keys)
        weights.push_back(grid.columns()[static_cast<size_t>(grid.columnIndex(key))].weight);
    const std::vector<int> widths =
        WeightedWidths(weights, grid.width(), margin, grid.contentMinimumWidths(keys));
    if (widths.empty())
        return;
    UpdatesSuspended suspended(grid.view());
    for (qsizetype i = 0; i < keys.size(); ++i)
        grid.setColumnWidth(keys[i], widths[static_cast<size_t>(i)]);
    grid.fitHeightsToContent();
}

void FitColumnsByWeight(VelunGrid& grid, int margin)
{
    // A disabled grid keeps its widths.
    if (!grid.isEnabled())
        return;
    // Screens wider than 1152 px get weighted widths; narrower ones get a best fit to content.
    if (ScreenWidth() > 1152)
        FitColumnsByWeightAlways(grid, margin);
    else
        grid.bestFitColumns();
}

void PaintMultilineCell(QPainter& painter, const QStyleOptionViewItem& option, int sourceRow,
                        const QString& text, int sideMargin)
{
    const bool selected = option.state & QStyle::State_Selected;
    // The background comes from the source row's parity, not the row's place on screen, unless the
    // cell is selected.
    const QColor ground = selected               ? option.palette.color(QPalette::Highlight)
                          : (sourceRow % 2 != 0) ? option.palette.color(QPalette::AlternateBase)
                                                 : option.palette.color(QPalette::Base);
    painter.fillRect(option.rect, ground);
    painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect box = option.rect.adjusted(sideMargin, 0, -sideMargin, 0);
    // A narrow column gets a smaller face rather than lines cut at their start (down to 9 px).
    QFont font = option.font;
    const QStringList lines = text.split(u'\n');
    auto widest = [&lines](const QFontMetrics& m) {
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, m.horizontalAdvance(line));
        return w;
    };
    // Shrinks until the widest line fits, down to 9 px. A font sized in points reports pixelSize
    // -1, so the loop does not run.
    while (font.pixelSize() > 9 && widest(QFontMetrics(font)) > box.width())
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    // The lines are right-aligned and the block is centred vertically.
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace velun
