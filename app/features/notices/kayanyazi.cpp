/*
 * Draws a scrolling news line. Items are added as plain text, simple HTML or owner-drawn entries,
 * laid out in a row with a gap between them and rendered once into pixmap tiles no wider than
 * kTileWidth. A precise timer calls step, which advances the offset and scrolls the widget's
 * pixels, so paintEvent only fills the uncovered strip from the tiles, repeating copies one period
 * apart. A change of items, height, font, palette or style marks the tiles dirty, and the next
 * step, paint or width query renders them again. The timer runs only after Start, with items,
 * while the widget is shown.
 */
#include "app/features/notices/kayanyazi.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSet>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <cmath>
#include <memory>

namespace velun {
namespace {

// A pixmap holds at most 32767 pixels a side; a long news text is cut into tiles of this width.
constexpr int kTileWidth = 4096;

// One item laid out on the line: where it starts, how wide it is, how it draws itself at x.
struct Piece
{
    // Width in logical pixels; render places the next piece this far on, plus the gap.
    int width = 0;
    std::function<void(QPainter&, int x, int height)> draw;
};

QString singleLine(QString text)
{
    // Line breaks and tabs become spaces so each item stays on the single line.
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

Piece plainPiece(const QString& rawText, const QFont& font, const QColor& color)
{
    const QString text = singleLine(rawText);
    Piece piece;
    piece.width = QFontMetrics(font).horizontalAdvance(text);
    piece.draw = [text, font, color](QPainter& p, int x, int height) {
        p.setFont(font);
        p.setPen(color);
        // The text rectangle is one pixel wider than the measured advance and centres the text
        // vertically in the line height.
        p.drawText(QRect(x, 0, QFontMetrics(font).horizontalAdvance(text) + 1, height),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    return piece;
}

Piece htmlPiece(const QString& html, const QFont& font, const QPalette& palette, const QColor& color)
{
    // Shared so every copy of the draw function uses the one laid-out document.
    auto document = std::make_shared<QTextDocument>();
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setHtml(html);
    document->setTextWidth(-1); // one line, as wide as the text
    Piece piece;
    piece.width = static_cast<int>(std::ceil(document->size().width()));
    piece.draw = [document, palette, color](QPainter& p, int x, int height) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette;
        context.palette.setColor(QPalette::Text, color);
        p.save();
        // Centres the document vertically: with a line height of 30 and a document 20 high, it is
        // drawn 5 pixels down.
        p.translate(x, std::round((height - document->size().height()) / 2.0));
        document->documentLayout()->draw(&p, context);
        p.restore();
    };
    return piece;
}

} // namespace

KayanYazi::KayanYazi(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // Every pixel is painted here, so scrolling can move what is on screen instead of drawing it anew.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &KayanYazi::step);
}

bool KayanYazi::IsSimpleHtml(const QString& text)
{
    // Inline formatting tags only; any other tag fails, and so do comments and processing
    // instructions, which capture "!" or "?".
    static const QSet<QString> kSubset = {u"b"_qs,   u"strong"_qs, u"i"_qs,    u"em"_qs,   u"u"_qs,
                                          u"s"_qs,   u"strike"_qs, u"font"_qs, u"span"_qs, u"sub"_qs,
                                          u"sup"_qs, u"small"_qs,  u"big"_qs,  u"html"_qs, u"body"_qs};
    // A "<" followed by a letter, "/", "!" or "?" opens markup; "5 < 6" is text.
    static const QRegularExpression kTag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z][A-Za-z0-9]*|[!?])"));
    // Each tag found, opening or closing, is checked by its lower-cased name: "<B>bold</b>"
    // passes, "<br>" fails, and text without markup passes.
    for (auto match = kTag.globalMatch(text); match.hasNext();) {
        const QString name = match.next().captured(2).toLower();
        if (!kSubset.contains(name))
            return false;
    }
    return true;
}

void KayanYazi::Add(const QString& text, MarqueeStyle style)
{
    m_items.append({text, style});
    invalidate();
}

void KayanYazi::Clear()
{
    m_items.clear();
    invalidate();
}

void KayanYazi::Start()
{
    m_active = true;
    updateTimer();
}

void KayanYazi::Stop()
{
    m_active = false;
    updateTimer();
}

bool KayanYazi::scrolling() const
{
    return m_timer->isActive();
}

void KayanYazi::invalidate()
{
    m_dirty = true;
    m_scrolled = 0; // new content comes in from the right edge
    update();
    updateTimer();
}

void KayanYazi::updateTimer()
{
    // All three conditions are needed: Start without items, or items while hidden, leaves the
    // timer stopped.
    const bool run = m_active && !m_items.isEmpty() && m_shown;
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run && m_timer->isActive())
        m_timer->stop();
}

void KayanYazi::step()
{
    // Renders lazily before moving, so the offset is measured against the current content width.
    if (m_dirty)
        render();
    m_scrolled += kStepPixels;
    // Once the first copy has left on the left, the next one takes its place: nothing on screen moves.
    if (m_scrolled >= width() + m_contentWidth && m_scrolled >= period())
        m_scrolled -= period();
    if (isVisible())
        scroll(-kStepPixels, 0); // the rest is blitted; only the uncovered column is painted
}

void KayanYazi::render()
{
    const QFont itemFont = font();
    const QColor color = palette().color(foregroundRole());
    const QColor background = palette().color(backgroundRole());
    // At least 1 pixel high, so a widget with no height still gets tiles that can be created.
    const int lineHeight = std::max(height(), 1);

    std::vector<Piece> pieces;
    for (const MarqueeItem& item : m_items) {
        switch (item.style) {
        case MarqueeStyle::Html:
            // Markup outside the subset (line breaks, tables, pictures, scripts) is shown as its text alone.
            pieces.push_back(
                IsSimpleHtml(item.text)
                    ? htmlPiece(item.text, itemFont, palette(), color)
                    : plainPiece(QTextDocumentFragment::fromHtml(item.text).toPlainText().simplified(),
                                 itemFont, color));
            break;
        case MarqueeStyle::OwnerDraw:
            if (ownerDraw && ownerMeasure) {
                Piece piece;
                // A negative measurement counts as zero width.
                piece.width = std::max(0, ownerMeasure(item));
                piece.draw = [this, item, w = piece.width](QPainter& p, int x, int height) {
                    p.save();
                    ownerDraw(p, QRect(x, 0, w, height), item);
                    p.restore();
                };
                pieces.push_back(std::move(piece));
                break;
            }
            // Without both callbacks, an owner-drawn item is shown as its plain text.
            [[fallthrough]];
        case MarqueeStyle::PlainText:
            pieces.push_back(plainPiece(item.text, itemFont, color));
            break;
        }
    }

    std::vector<int> starts;
    int width = 0;
    // A gap goes between pieces, not before the first. Widths 100 and 50 with gap g start at 0 and
    // 100 + g, and the content is 150 + g wide.
    for (const Piece& piece : pieces) {
        if (!starts.empty())
            width += kItemGap;
        starts.push_back(width);
        width += piece.width;
    }
    m_contentWidth = width;

    m_tiles.clear();
    const qreal ratio = devicePixelRatioF();
    // Cut into tiles of at most kTileWidth logical pixels: content 9000 wide gives tiles of 4096,
    // 4096 and 808.
    for (int tileX = 0; tileX < width; tileX += kTileWidth) {
        const int tileWidth = std::min(kTileWidth, width - tileX);
        // Sized in device pixels and marked with the ratio, so text stays sharp on high-density
        // screens while positions stay logical.
        QPixmap tile(QSize(static_cast<int>(std::ceil(tileWidth * ratio)),
                           static_cast<int>(std::ceil(lineHeight * ratio))));
        tile.setDevicePixelRatio(ratio);
        tile.fill(background);
        QPainter p(&tile);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Shifted so pieces draw at their overall x; only pieces overlapping this tile are drawn
        // into it.
        p.translate(-tileX, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (starts[i] + pieces[i].width <= tileX || starts[i] >= tileX + tileWidth)
                continue;
            pieces[i].draw(p, starts[i], lineHeight);
        }
        p.end();
        m_tiles.push_back(std::move(tile));
    }
    m_dirty = false;
    ++m_renderCount;
}

int KayanYazi::contentWidth() const
{
    if (m_dirty)
        const_cast<KayanYazi*>(this)->render(); // the width is known once the items are drawn
    return m_contentWidth;
}

QImage KayanYazi::renderedContent() const
{
    if (m_dirty)
        const_cast<KayanYazi*>(this)->render();
    // At least one pixel each way, so empty content still yields a valid image in the background
    // colour.
    QImage image(QSize(std::max(m_contentWidth, 1), std::max(height(), 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(backgroundRole()));
    QPainter p(&image);
    int x = 0;
    for (const QPixmap& tile : m_tiles) {
        p.drawPixmap(QRect(x, 0, static_cast<int>(tile.width() / tile.devicePixelRatio()), image.height()),
                     tile);
        // Every tile but the last is kTileWidth wide, so each next tile starts kTileWidth further
        // on.
        x += kTileWidth;
    }
    return image;
}

void KayanYazi::paintEvent(QPaintEvent* event)
{
    if (m_dirty)
        render();
    QPainter p(this);
    const QRect exposed = event->rect();
    // The exposed strip is filled first, because with the opaque-paint attribute nothing else
    // clears it.
    p.fillRect(exposed, palette().color(backgroundRole()));
    // With no content, only the background shows.
    if (m_contentWidth <= 0)
        return;
    for (int copyX = firstCopyX(); copyX <= exposed.right(); copyX += period()) {
        // Copies that end left of the exposed area are skipped, and so are tiles outside it.
        if (copyX + m_contentWidth <= exposed.left())
            continue;
        int tileX = copyX;
        for (const QPixmap& tile : m_tiles) {
            const int tileWidth = static_cast<int>(tile.width() / tile.devicePixelRatio());
            if (tileX + tileWidth > exposed.left() && tileX <= exposed.right())
                p.drawPixmap(QPoint(tileX, 0), tile);
            tileX += kTileWidth;
        }
    }
}

void KayanYazi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    updateTimer();
}

void KayanYazi::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Also when the window is minimised, while isVisible() still holds; restoring it shows the line again.
    m_shown = false;
    updateTimer();
}

void KayanYazi::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Tiles are as high as the widget, so only a height change needs a new render; a width change
    // just repaints.
    if (event->oldSize().height() != height())
        m_dirty = true;
    update();
}

void KayanYazi::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The tiles carry the old font and colours, so they are drawn again at the next paint.
        m_dirty = true;
        update();
        break;
    default:
        break;
    }
}

} // namespace velun
