#include "app/design/controls/VTFocusRing.h"

#include "app/design/controls/VTWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr char keyboardFocusProperty[] = "_vt_keyboardFocus";
// Set while a control keeps the focus of a window that lost the keyboard.
constexpr char leftWithWindowProperty[] = "_vt_focusLeftWithWindow";
// Set while a control's keyboard is with a popup it opened (its menu, its
// list).
constexpr char leftForPopupProperty[] = "_vt_focusLeftForPopup";

// Watches the application for the user's last kind of input, and tracked
// widgets for the reason of each focus they get.
class FocusWatcher final : public QObject
{
public:
    static FocusWatcher& instance()
    {
        static QPointer<FocusWatcher> watcher;
        if (!watcher) {
            watcher = new FocusWatcher;
            if (QCoreApplication* app = QCoreApplication::instance()) {
                watcher->setParent(app);
                app->installEventFilter(watcher);
            }
        }
        return *watcher;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            m_lastInput = Input::keyboard;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            m_lastInput = Input::pointer;
            break;
        case QEvent::FocusIn:
            if (watched->property(keyboardFocusProperty).isValid())
                focusIn(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            if (watched->property(keyboardFocusProperty).isValid()) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                watched->setProperty(leftWithWindowProperty, reason == Qt::ActiveWindowFocusReason);
                watched->setProperty(leftForPopupProperty, reason == Qt::PopupFocusReason);
                static_cast<QWidget*>(watched)->update();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void focusIn(QWidget* widget, Qt::FocusReason reason)
    {
        bool shows = widget->property(keyboardFocusProperty).toBool();
        // A dialog being shown announces its focus widget with a Tab reason
        // before its window has the keyboard: that is the program's choice.
        if (!widget->hasFocus())
            reason = Qt::OtherFocusReason;
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // Qt moves focus "by Tab" also when the control that had it is
            // hidden or removed, as a click on it may do: not after a click.
            shows = m_lastInput != Input::pointer;
            break;
        case Qt::MouseFocusReason:
            shows = false;
            break;
        case Qt::ActiveWindowFocusReason:
            // Focus coming back with its window looks as it did. A control
            // the program focused while the window was behind (an answer in
            // a sheet over it) was never seen: it shows as after that answer.
            if (!widget->property(leftWithWindowProperty).toBool())
                shows = m_lastInput != Input::pointer;
            break;
        case Qt::PopupFocusReason:
            // Focus coming back from a popup looks as it did. A control the
            // program gave focus to while the popup was open (one built anew
            // by the choice made there) takes it as from the program.
            if (!widget->property(leftForPopupProperty).toBool())
                shows = m_lastInput != Input::pointer;
            break;
        case Qt::MenuBarFocusReason:
            // Back from the menus: after a key there (Escape, or an item
            // chosen by keyboard) the ring shows where the keyboard is now.
            shows = shows || m_lastInput == Input::keyboard;
            break;
        default:
            // Also before any input at all: the keyboard is somewhere from
            // the start, and the student must see where.
            shows = m_lastInput != Input::pointer;
            break;
        }
        widget->setProperty(keyboardFocusProperty, shows);
        widget->setProperty(leftWithWindowProperty, false);
        widget->setProperty(leftForPopupProperty, false);
        widget->update();
    }

    enum class Input { none, keyboard, pointer };
    Input m_lastInput = Input::none;
};

// Lies over a control, as large as it, and draws the ring there: children
// are painted after their parent, so the ring comes over what it drew.
const QString overlayName = QStringLiteral("vtFocusRingOverlay");

class RingOverlay final : public QWidget
{
public:
    RingOverlay(QWidget* control, qreal radius)
        : QWidget(control)
        , m_radius(radius)
    {
        setObjectName(overlayName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        setGeometry(control->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded)
                raise();
            else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
                update();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!VTFocusRing::isVisible(parentWidget()))
            return;
        QPainter painter(this);
        VTFocusRing::paint(painter, rect(), m_radius);
    }

private:
    qreal m_radius;
};

} // namespace

void VTFocusRing::drawOver(QWidget* control, qreal radius)
{
    if (!control || control->findChild<QWidget*>(overlayName, Qt::FindDirectChildrenOnly))
        return;
    track(control);
    new RingOverlay(control, radius);
}

void VTFocusRing::track(QWidget* widget)
{
    if (!widget || widget->property(keyboardFocusProperty).isValid())
        return;
    FocusWatcher::instance();
    widget->setProperty(keyboardFocusProperty, false);
}

bool VTFocusRing::isVisible(const QWidget* widget)
{
    if (!widget || !widget->hasFocus())
        return false;
    // A field with the caret shows it whatever put the caret there, a
    // click included: typing goes where the ring is.
    return widget->property(keyboardFocusProperty).toBool() || takesTyping(widget);
}

bool VTFocusRing::takesTyping(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

void VTFocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    vtPaintShape(painter, rect, radius, Qt::transparent, color.resolved(), width);
    painter.restore();
}
