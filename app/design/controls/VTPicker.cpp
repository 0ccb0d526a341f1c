#include "app/design/controls/VTPicker.h"

#include <QKeyEvent>
#include <QWheelEvent>

VTPicker::VTPicker(QWidget* parent)
    : QComboBox(parent)
{
    // Qt's lists take the keyboard from the wheel too.
    setFocusPolicy(Qt::StrongFocus);
}

void VTPicker::wheelEvent(QWheelEvent* event)
{
    // Ignored, the event goes on to the parent.
    event->ignore();
}

void VTPicker::keyPressEvent(QKeyEvent* event)
{
    if (isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        if (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) {
            showPopup();
            event->accept();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->ignore();
        return;
    default:
        break;
    }
    // A typed letter would choose the next option that starts with it.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
