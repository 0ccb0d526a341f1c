#include "app/design/controls/VTFocusRing.h"

#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr char keyboardFocusProperty[] = "_vt_keyboardFocus";
// Set while a control keeps the focus of a window that lost the keyboard.
constexpr char leftWithWindowProperty[] = "_vt_focusLeftWithWindow";
// Set while a control's keyboard is with a popup it opened (its menu, its
// list).
constexpr char leftForPopupProperty[] = "_vt_focusLeftForPopup";

// Return or keypad Enter with no other key held.
bool isReturn(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

// A control that Space presses: a button of any look (a menu button opens its
// menu, a row that is a button acts) or a pop-up list (opens its list). A
// check box or switch is no button: Return there is the window's default.
bool pressedBySpace(const QWidget* widget)
{
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return !list->isEditable();
    return qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QCheckBox*>(widget)
        && !qobject_cast<const QRadioButton*>(widget);
}

// Whether the keyboard focus of `widget` shows: the ring of a tracked
// control, else the platform's focus frame, which its style draws once the
// keyboard has moved focus in the window.
bool showsFocus(const QWidget* widget)
{
    const QVariant ring = widget->property(keyboardFocusProperty);
    return widget->hasFocus()
        && (ring.isValid() ? ring.toBool() : widget->window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

// Return and keypad Enter go to the control with the keyboard, before any
// shortcut or default of its window, when that control shows the focus and
// Space would press it.
bool takesReturn(QObject* watched, const QKeyEvent* key)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return isReturn(key) && widget && widget == QApplication::focusWidget() && widget->isEnabled()
        && pressedBySpace(widget) && showsFocus(widget);
}

// Escape, with no other key held, while a pop-up is open.
bool closesPopup(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && QApplication::activePopupWidget();
}

// A menu that opens from the keyboard (Space or Return on a menu button,
// the menu key, a control's own key) shows its first item highlighted, as
// Down there does, so that the next Return chooses it. A submenu is left to
// the menu it opens from (Right highlights its first item, the pointer
// none); a menu opened by the pointer shows none.
void highlightFirstItemOnceShown(QMenu* menu)
{
    if (!menu->isWindow() || qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return;
    // After the menu's own handling of its showing, which would open the
    // submenu of an item made current before it.
    QMetaObject::invokeMethod(
        menu,
        [menu] {
            if (!menu->isVisible() || menu->activeAction())
                return;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &down);
        },
        Qt::QueuedConnection);
}

// What Space does on `control`, pressed and released.
void pressAsSpaceDoes(QWidget* control)
{
    const QPointer<QWidget> alive(control);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(control, &press);
    // A menu or list it opened ran until it closed; the press may have
    // removed the control.
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(control, &release);
}

// Watches the application for the user's last kind of input, and tracked
// widgets for the reason of each focus they get. It also gives Return to the
// control with the keyboard where it shows the focus, as Space.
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

    // What the student did last is unknown again: the app left the front.
    void leftTheFront() { m_lastInput = Input::none; }
    void pointerUsed() { m_lastInput = Input::pointer; }
    void keyUsed() { m_lastInput = Input::keyboard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Escape in an open pop-up list or menu closes that pop-up only:
            // the window under it must not take it as its own shortcut (the
            // settings window closing, the keyboard going to another window).
            if (closesPopup(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            // Taken before the window's shortcuts (a default action on
            // Return) see it.
            if (takesReturn(watched, static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            m_lastInput = Input::keyboard;
            if (auto* key = static_cast<QKeyEvent*>(event); takesReturn(watched, key)) {
                if (!key->isAutoRepeat())
                    pressAsSpaceDoes(static_cast<QWidget*>(watched));
                key->accept();
                return true;
            } else {
                showOnKey(watched, key);
            }
            break;
        case QEvent::Shortcut:
            // A key that a shortcut takes (Delete in History, Ctrl+, or
            // Ctrl+Q) never reaches a control as a key press, but it is the
            // keyboard's input all the same: what it opens shows the ring
            // where its keyboard is, as after any other key.
            m_lastInput = Input::keyboard;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            m_lastInput = Input::pointer;
            hideOnClick(watched);
            break;
        case QEvent::ApplicationStateChange:
            // What the student did in another program is unknown, and the
            // window manager brings the app back without telling how (Alt+Tab
            // is a key the app never sees): a control that gets the keyboard
            // then shows it, as before any input at all, until the pointer is
            // used here again.
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState()
                != Qt::ApplicationActive)
                m_lastInput = Input::none;
            break;
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && m_lastInput == Input::keyboard)
                highlightFirstItemOnceShown(menu);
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
    // A key pressed on the control that has the keyboard shows its ring, so
    // that what the key does is seen where it is done (Space on a
    // disclosure clicked before). Return and Enter the control does not
    // take go to its window, and a modifier alone does nothing: neither
    // shows it.
    static void showOnKey(QObject* watched, const QKeyEvent* key)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != QApplication::focusWidget() || isReturn(key))
            return;
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_unknown:
            return;
        default:
            break;
        }
        const QVariant ring = widget->property(keyboardFocusProperty);
        if (!ring.isValid() || ring.toBool())
            return;
        widget->setProperty(keyboardFocusProperty, true);
        widget->update();
    }

    // A click on the control that has the keyboard, or on a part of it (a
    // row's control in a list that is one Tab stop), gives it no new focus,
    // so no focus reason tells of the pointer: its ring goes until a key, as
    // on a control that the click gives the keyboard to.
    static void hideOnClick(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (!widget || !focus || (widget != focus && !focus->isAncestorOf(widget)))
            return;
        if (!focus->property(keyboardFocusProperty).toBool())
            return;
        focus->setProperty(keyboardFocusProperty, false);
        focus->update();
    }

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

void VTFocusRing::appLeftTheFront()
{
    FocusWatcher::instance().leftTheFront();
}

void VTFocusRing::pointerUsedElsewhere()
{
    FocusWatcher::instance().pointerUsed();
}

void VTFocusRing::keyUsedElsewhere()
{
    FocusWatcher::instance().keyUsed();
}

void VTFocusRing::showAsLastInputOnReturn(QWidget* widget)
{
    if (widget && widget->property(keyboardFocusProperty).isValid()) {
        widget->setProperty(leftWithWindowProperty, false);
        widget->setProperty(leftForPopupProperty, false);
    }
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
