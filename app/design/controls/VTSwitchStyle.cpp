#include "app/design/controls/VTSwitchStyle.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTPalette.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

VTSwitchStyle* VTSwitchStyle::shared()
{
    static QPointer<VTSwitchStyle> style;
    if (!style) {
        style = new VTSwitchStyle;
        style->setParent(qApp);
    }
    return style;
}

VTSwitchStyle::VTSwitchStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{ }

int VTSwitchStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
        return trackWidth + 2 * focusMarginX;
    case PM_IndicatorHeight:
        return trackHeight + 2 * focusMarginY;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void VTSwitchStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    VTFocusRing::track(widget);
}

void VTSwitchStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The switch shows keyboard focus with its own ring, and a click shows none.
    if (element == PE_FrameFocusRect)
        return;
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    const QRectF outer = QRectF(option->rect);
    const QRectF track
        = outer.adjusted(focusMarginX + 0.5, focusMarginY + 0.5, -focusMarginX - 0.5, -focusMarginY - 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.5);
    const QColor trackFill = on ? VTPalette::amber.resolved() : VTPalette::mutedFill.resolved();
    const QColor trackBorder = on ? VTPalette::amber.resolved() : VTPalette::strongBorder.resolved();
    vtPaintShape(*painter, track, track.height() / 2, trackFill, trackBorder, 1);
    const qreal knob = track.height() - 3;
    const qreal x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(x, track.top() + 1.5, knob, knob);
    painter->setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter->setBrush(QColor(Qt::white));
    painter->drawEllipse(knobRect);
    painter->restore();
    if ((option->state & State_HasFocus) && VTFocusRing::isVisible(widget)) {
        VTFocusRing::paint(*painter, outer, outer.height() / 2);
        // A line of the card's colour inside the ring keeps it apart from a
        // track that is in the accent colour itself.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF gap = outer.adjusted(2.5, 2.5, -2.5, -2.5);
        painter->setPen(QPen(VTPalette::cardBackground.resolved(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(vtRoundedPath(gap, gap.height() / 2));
        painter->restore();
    }
}
