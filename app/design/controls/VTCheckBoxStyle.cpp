/*
 * Replaces the platform's check box indicator with the app's own and passes other elements on to
 * the platform style. pixelMetric fixes the indicator's size, polish registers the widget for the
 * focus ring, and drawPrimitive paints box, mark and ring. The style keeps no state per widget:
 * what it draws comes from the option and widget passed in, which lets check boxes share one
 * instance.
 */
#include "app/design/controls/VTCheckBoxStyle.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTSharedStyle.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

VTCheckBoxStyle* VTCheckBoxStyle::shared()
{
    return vtSharedStyle<VTCheckBoxStyle>();
}

// QProxyStyle takes ownership of the style it is given, so it must get one that nothing else owns.
VTCheckBoxStyle::VTCheckBoxStyle()
    : QProxyStyle(vtPlatformStyleCopy())
{ }

int VTCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return indicatorSide;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void VTCheckBoxStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    VTFocusRing::track(widget);
}

void VTCheckBoxStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The box shows keyboard focus with the app's ring, and a click none.
    if (element == PE_FrameFocusRect)
        return;
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    // Inside the room of the focus ring, which goes round it.
    const QRectF box = QRectF(option->rect).adjusted(2, 2, -2, -2);
    // The halved opacity of a disabled box lasts until restore, so it dims box and mark but not
    // the ring painted afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option->state & State_Enabled))
        painter->setOpacity(0.5);
    const QColor accent = VTPalette::amber.resolved();
    vtPaintShape(*painter, box, 3, on || partly ? accent : VTPalette::controlBackground.resolved(),
        on || partly ? accent : VTPalette::secondaryText.resolved(), 1);
    QPen mark(QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    // The mark's points are fractions of the box, so it scales along. In a box of 10 by 10 the
    // check runs from (2.2, 5.2) through (4.2, 7.2) to (7.8, 3).
    const qreal w = box.width(), h = box.height();
    if (on) {
        QPainterPath check(box.topLeft() + QPointF(w * 0.22, h * 0.52));
        check.lineTo(box.topLeft() + QPointF(w * 0.42, h * 0.72));
        check.lineTo(box.topLeft() + QPointF(w * 0.78, h * 0.3));
        painter->drawPath(check);
    } else if (partly) {
        painter->drawLine(
            box.topLeft() + QPointF(w * 0.25, h * 0.5), box.topLeft() + QPointF(w * 0.75, h * 0.5));
    }
    painter->restore();
    // The ring takes the full option rect, 2 outside the box on each side.
    if ((option->state & State_HasFocus) && VTFocusRing::isVisible(widget))
        VTFocusRing::paint(*painter, QRectF(option->rect), 5);
}
