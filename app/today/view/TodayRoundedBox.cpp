/*
 * Paints a rounded, outlined card behind its child widgets, resolving both colours at each paint
 * so that a repaint after an appearance change shows the new ones.
 */
#include "app/today/view/TodayRoundedBox.h"

#include "app/design/controls/VTWidget.h"

#include <QPainter>

TodayRoundedBox::TodayRoundedBox(qreal radius, VTColor fill, VTColor stroke, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_stroke(stroke)
{
    vtFollowAppearance(this);
}

void TodayRoundedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    vtPaintShape(p, QRectF(rect()), m_radius, m_fill.resolved(), m_stroke.resolved(), 1);
}
