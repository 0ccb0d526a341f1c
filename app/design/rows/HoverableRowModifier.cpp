/*
 * Paints a hover and selection background behind a widget without subclassing it, by filtering
 * that widget's events. Enter, Leave and the setters change two flags, refresh turns the flags
 * into a look for the transition, and each Paint event draws the transition's current look.
 * Pointer events animate the change; the setters jump straight to the new look.
 */
#include "app/design/rows/HoverableRowModifier.h"

#include "app/design/controls/VTWidget.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

HoverableRowModifier* HoverableRowModifier::apply(QWidget* row, bool isSelected)
{
    // A second call on the same row adds a second filter, which paints its own background as well.
    return new HoverableRowModifier(row, isSelected);
}

HoverableRowModifier::HoverableRowModifier(QWidget* row, bool isSelected)
    : QObject(row)
    , m_row(row)
    , m_selected(isSelected)
    , m_transition(new VTLookTransition(row, animationMs))
{
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
    vtFollowAppearance(row);
    refresh(false);
}

VTLook HoverableRowModifier::look(bool selected, bool hovered)
{
    VTLook look;
    look.borderWidth = 1;
    // Selection wins over hover, so a selected row looks the same with or without the pointer on
    // it.
    if (selected) {
        look.fill = VTPalette::amber.withOpacity(0.11f);
        look.border = VTPalette::amber.withOpacity(0.38f);
    } else if (hovered) {
        look.fill = VTPalette::platformUnemphasizedSelection.withOpacity(0.7f);
    }
    return look;
}

void HoverableRowModifier::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Selection changes are not animated by this modifier.
    refresh(false);
}

void HoverableRowModifier::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    refresh(false);
}

void HoverableRowModifier::refresh(bool animateHover)
{
    if (animateHover)
        m_transition->setLook(look(m_selected, m_hovered));
    else
        m_transition->setLookNow(look(m_selected, m_hovered));
}

bool HoverableRowModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row) {
        switch (event->type()) {
        case QEvent::Enter:
            m_hovered = true;
            refresh(true);
            break;
        case QEvent::Leave:
            m_hovered = false;
            refresh(true);
            break;
        // The braces end this painter before the row's own paint handler opens one on the same
        // widget.
        case QEvent::Paint: {
            // Drawn first; the row then paints its own content over it.
            QPainter painter(m_row);
            vtPaintShape(painter, m_row->rect(), cornerRadius, m_transition->current());
            break;
        }
        default:
            break;
        }
    }
    // The row still needs the event: swallowing Paint here would leave only the background.
    return QObject::eventFilter(watched, event);
}
