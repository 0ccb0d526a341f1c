/*
 * Builds a fixed-size button that paints itself: hover fill first, then the symbol, then the focus
 * ring on top. Enter and leave events flip one hover flag and ask for a repaint, and painting
 * reads that flag together with the enabled and pressed states.
 */
#include "app/insights/view/InsightsSymbolButton.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTSymbol.h"

#include <QPainter>

InsightsSymbolButton::InsightsSymbolButton(
    const QString& label, const QString& systemImage, VTColor color, int size, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_color(color)
    , m_size(size)
{
    VTAccessibleElement::installFactory();
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    VTFocusRing::track(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    vtFollowAppearance(this);
}

QSize InsightsSymbolButton::sizeHint() const
{
    // Six points of room on each side of the symbol: a size of 11 asks for 23 by 23.
    return {m_size + 12, m_size + 12};
}

void InsightsSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && isEnabled())
        vtPaintShape(painter, QRectF(rect()), 6, VTPalette::hoverFill.resolved(), Qt::transparent, 0);
    QColor color = m_color.resolved();
    // Disabled is tested before pressed, so only one factor applies. It multiplies the colour's
    // own alpha: 0.5 becomes 0.175 when disabled.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.35f);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    VTSymbol::paint(painter, QRectF(rect()), m_systemImage, color, m_size, VTFont::Weight::semibold);
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, QRectF(rect()), 6);
}

void InsightsSymbolButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InsightsSymbolButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
