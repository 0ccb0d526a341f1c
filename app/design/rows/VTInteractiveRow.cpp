/*
 * Frames a content widget with a fill and border that follow selection, hover and focus. The
 * setters and the enter and leave handlers store a flag and call refresh, which hands the
 * resulting look to the transition; paintEvent draws whatever look the transition has reached.
 */
#include "app/design/rows/VTInteractiveRow.h"

#include <QPainter>
#include <QVBoxLayout>

VTInteractiveRow::VTInteractiveRow(
    bool isSelected, bool isFocused, qreal cornerRadius, QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_selected(isSelected)
    , m_focused(isFocused)
    , m_radius(cornerRadius)
    , m_layout(new QVBoxLayout(this))
    , m_transition(new VTLookTransition(this, animationMs))
{
    // Without margins the content can cover the whole row, so the background shows only where the
    // content leaves it unpainted.
    m_layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_Hover);
    setContent(content);
    refresh();
}

// Fill and border are chosen separately: a row both selected and focused gets the selected fill
// with the accent border, 2 wide.
VTLook VTInteractiveRow::look(bool selected, bool hovering, bool focused, bool increasedContrast)
{
    VTLook look;
    if (selected)
        look.fill = VTPalette::hoverFill;
    else if (hovering)
        look.fill = VTPalette::mutedFill.withOpacity(0.7f);
    if (focused)
        look.border = VTPalette::accent;
    else if (selected)
        look.border = VTPalette::hairline;
    else if (increasedContrast)
        look.border = VTPalette::hairline.withOpacity(0.6f);
    look.borderWidth = focused ? 2 : 1;
    return look;
}

void VTInteractiveRow::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
}

void VTInteractiveRow::setFocused(bool focused)
{
    m_focused = focused;
    refresh();
}

void VTInteractiveRow::setCornerRadius(qreal radius)
{
    // The radius is not part of the look, so it changes at the next paint without a transition.
    m_radius = radius;
    update();
}

void VTInteractiveRow::setContent(QWidget* content)
{
    vtReplaceContent(m_layout, m_content, content);
}

void VTInteractiveRow::refresh()
{
    m_transition->setLook(
        look(m_selected, m_hovering, m_focused, VTAppearance::instance().increasedContrast()));
}

void VTInteractiveRow::appearanceChanged()
{
    // Contrast is an input of the look, so the look is worked out again.
    refresh();
    update();
}

void VTInteractiveRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    refresh();
    VTWidget::enterEvent(event);
}

void VTInteractiveRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    refresh();
    VTWidget::leaveEvent(event);
}

void VTInteractiveRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    vtPaintShape(painter, rect(), m_radius, m_transition->current());
}
