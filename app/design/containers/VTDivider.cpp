/*
 * Pins a widget to a height of one and fills it with the palette's divider colour, resolved at
 * each paint.
 */
#include "app/design/containers/VTDivider.h"

#include "app/design/tokens/VTPalette.h"

#include <QPainter>

VTDivider::VTDivider(QWidget* parent)
    : VTWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VTDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::divider.resolved());
}
