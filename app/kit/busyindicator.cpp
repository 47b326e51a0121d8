/*
 * Draws a spinner of twelve spokes around the widget's centre and moves it on a timer. Every 80 ms
 * the timer's slot advances m_step to the next spoke and schedules a repaint. paintEvent then
 * fades each spoke by how far it lies behind m_step. start() shows the widget and starts the timer
 * only if it is idle, while stop() stops it and hides the widget. The widget starts hidden and
 * lets mouse events pass through.
 */
#include "app/kit/busyindicator.h"

#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace velun {
namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
const QColor kSpokeColour(0xF2, 0x8C, 0x28);
} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    hide();
}

void BusyIndicator::start()
{
    show();
    if (!m_timer->isActive())
        m_timer->start();
}

void BusyIndicator::stop()
{
    m_timer->stop();
    hide();
}

bool BusyIndicator::isRunning() const
{
    return m_timer->isActive();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 1.0;
    const qreal inner = outer * 0.45;
    QPen pen(kSpokeColour, std::max(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is solid; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = kSpokeColour;
        // Age 0 gives alpha 1.0 and age 11 gives 1.0 − 0.8 = 0.2, so the oldest spoke stays
        // faintly visible.
        c.setAlphaF(1.0f - 0.8f * static_cast<float>(age) / (kSpokes - 1));
        pen.setColor(c);
        painter.setPen(pen);
        // Subtracting π/2 puts spoke 0 at twelve o'clock, and because y grows downward, higher i
        // runs clockwise.
        const qreal angle = 2.0 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2.0;
        painter.drawLine(QPointF(inner * std::cos(angle), inner * std::sin(angle)),
                         QPointF(outer * std::cos(angle), outer * std::sin(angle)));
    }
}

} // namespace velun
