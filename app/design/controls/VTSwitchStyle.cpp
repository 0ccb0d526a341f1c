#include "app/design/controls/VTSwitchStyle.h"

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
        return trackWidth;
    case PM_IndicatorHeight:
        return trackHeight;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void VTSwitchStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    const QRectF track = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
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
    if (option->state & State_HasFocus) {
        painter->setPen(QPen(VTPalette::amber.withOpacity(0.5f).resolved(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(
            QRectF(option->rect).adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
    }
    painter->restore();
}
