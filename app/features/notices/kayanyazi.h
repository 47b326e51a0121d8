#pragma once
// The news line: a marquee that moves its items from right to left, 1 pixel every 10 ms, 5 pixels
// between items and 100 pixels after the last item before the first comes again. The items are
// drawn once into cached tiles; scrolling blits them, so an idle line costs no more than its timer,
// and the timer only runs while the line has items and is shown.

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTimer;

namespace velun {

enum class MarqueeStyle
{
    PlainText,
    Html,     // the simple subset: b, strong, i, em, u, s, strike, font, span, sub, sup, small, big
    OwnerDraw // drawn by ownerDraw; plain text while there is none
};

struct MarqueeItem
{
    QString text;
    MarqueeStyle style = MarqueeStyle::PlainText;
};

class KayanYazi : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStepPixels = 1;
    static constexpr int kIntervalMs = 10;
    static constexpr int kItemGap = 5;
    static constexpr int kRestartGap = 100;

    explicit KayanYazi(QWidget* parent = nullptr);

    void Add(const QString& text, MarqueeStyle style);
    void Clear();
    QList<MarqueeItem> items() const { return m_items; }
    // Start lets the line move whenever it has items and is shown; Stop holds it where it is.
    void Start();
    void Stop();
    bool active() const { return m_active; }
    // Whether the timer runs now: active, with items, shown.
    bool scrolling() const;
    // How far the line has moved since its text last started over, in pixels.
    int scrolled() const { return m_scrolled; }
    // Moves the line by one step, as the timer does.
    void step();

    // Width of all items with their gaps, as drawn.
    int contentWidth() const;
    // The picture the line scrolls, rendered again only when the items, the font, the palette or the
    // height change. Tests look at it.
    QImage renderedContent() const;
    int renderCount() const { return m_renderCount; }

    // True when every tag of the text belongs to the simple HTML subset.
    static bool IsSimpleHtml(const QString& text);

    // Draws an OwnerDraw item into rect (the line's height, the width measure gave).
    std::function<int(const MarqueeItem& item)> ownerMeasure;
    std::function<void(QPainter& painter, const QRect& rect, const MarqueeItem& item)> ownerDraw;

    QSize sizeHint() const override { return {400, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void invalidate();
    void render();
    void updateTimer();
    // The x of the first copy of the content; further copies follow every period.
    int firstCopyX() const { return width() - m_scrolled; }
    int period() const { return m_contentWidth + kRestartGap; }

    QList<MarqueeItem> m_items;
    QTimer* m_timer;
    bool m_active = false;
    bool m_shown = false; // between a show and a hide event (a minimised window's line is hidden)
    bool m_dirty = true;
    int m_scrolled = 0;
    int m_contentWidth = 0;
    int m_renderCount = 0;
    std::vector<QPixmap> m_tiles; // the content cut into tiles a pixmap can hold
};

} // namespace velun
