/*
 * Shows one centred line and, when it changes, moves the old ending out and the new one in.
 * setText() keeps the old text beside the new and sends m_roll from 0 to 1; paintEvent() reads
 * that progress to place and fade the two endings. At 1 the line is at rest and only the current
 * text is drawn.
 */
#include "app/design/controls/VTRollingText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

VTRollingText::VTRollingText(const QFont& font, VTColor color, QWidget* parent)
    : VTWidget(parent)
    , m_font(font)
    , m_color(color)
    , m_roll(new VTNumberTransition(this, rollMs, QEasingCurve::InOutQuad))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Starts at rest, so that nothing counts as rolling before the first text.
    m_roll->setValueNow(1);
}

// Going from "10:42" to "10:49" gives 4, so only the last digit rolls. The shorter text sets the
// limit, which keeps at() in range; an empty text gives 0.
qsizetype VTRollingText::sharedPrefixLength(const QString& before, const QString& after)
{
    qsizetype n = 0;
    const qsizetype limit = std::min(before.size(), after.size());
    while (n < limit && before.at(n) == after.at(n))
        ++n;
    return n;
}

void VTRollingText::setText(const QString& text)
{
    // Setting the same text again must not restart a roll under way or replace the old text it
    // needs.
    if (text == m_text)
        return;
    // Has to come before m_text is overwritten. A change in mid-roll starts from the last full
    // text, not from the picture half way.
    m_previous = m_text;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    // Starting from 0 rolls; without motion (or when hidden) it jumps to 1.
    m_roll->setValueNow(m_previous.isEmpty() ? 1 : 0);
    m_roll->setValue(1);
    update();
}

bool VTRollingText::isRolling() const
{
    return m_roll->current() < 1.0;
}

QSize VTRollingText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
        static_cast<int>(std::ceil(metrics.height()))};
}

QSize VTRollingText::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void VTRollingText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const QColor color = m_color.resolved();
    const qreal lineHeight = metrics.height();
    const qreal baseline = vtCentredBaseline(metrics, height());
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    const qreal x = (width() - metrics.horizontalAdvance(shown)) / 2;
    const qreal t = m_roll->current();
    // A shortened line is drawn at rest even during a roll: the prefix and tails below are cut
    // from the full text and would not fit the elided one.
    if (t >= 1.0 || shown != m_text) {
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), shown);
        return;
    }
    const qsizetype shared = sharedPrefixLength(m_previous, m_text);
    const QString prefix = m_text.left(shared);
    const qreal tailX = x + metrics.horizontalAdvance(prefix);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), prefix);
    // Holds the moving tails within the widget and off the shared part to their left.
    painter.setClipRect(QRectF(tailX, 0, width() - tailX, height()));
    // Counting up: the old tail leaves upwards, the new one comes from below.
    QColor leaving = color;
    leaving.setAlphaF(color.alphaF() * (1 - t));
    painter.setPen(leaving);
    painter.drawText(QPointF(tailX, baseline - t * lineHeight), m_previous.mid(shared));
    // The tails stay one line height apart. With a line height of 20 and t at 0.25, the old one is
    // 5 above the baseline at 75 percent of the colour's opacity, the new one 15 below it at 25
    // percent.
    QColor arriving = color;
    arriving.setAlphaF(color.alphaF() * t);
    painter.setPen(arriving);
    painter.drawText(QPointF(tailX, baseline + (1 - t) * lineHeight), m_text.mid(shared));
}
