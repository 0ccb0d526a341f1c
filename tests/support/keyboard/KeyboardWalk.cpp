#include "tests/support/keyboard/KeyboardWalk.h"

#include "tests/support/KeyboardFocus.h"
#include "tests/support/Waiting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <X11/Xlib.h>
#include <cstdlib>
#include <map>

namespace qmtest {

namespace {

// xdotool's name of a key.
QString keyName(Qt::Key key)
{
    static const std::map<int, const char*> names {
        {Qt::Key_Tab, "Tab"},
        {Qt::Key_Backtab, "Tab"},
        {Qt::Key_Space, "space"},
        {Qt::Key_Return, "Return"},
        {Qt::Key_Enter, "KP_Enter"},
        {Qt::Key_Escape, "Escape"},
        {Qt::Key_Delete, "Delete"},
        {Qt::Key_Backspace, "BackSpace"},
        {Qt::Key_Up, "Up"},
        {Qt::Key_Down, "Down"},
        {Qt::Key_Left, "Left"},
        {Qt::Key_Right, "Right"},
        {Qt::Key_Home, "Home"},
        {Qt::Key_End, "End"},
        {Qt::Key_PageUp, "Prior"},
        {Qt::Key_PageDown, "Next"},
        {Qt::Key_Menu, "Menu"},
        {Qt::Key_Comma, "comma"},
        {Qt::Key_Period, "period"},
    };
    if (const auto it = names.find(key); it != names.end())
        return QString::fromLatin1(it->second);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    return {};
}

// Lets the program handle what came in: the X server delivered the keys
// before xdotool's last request returned, so they are on the way already.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
    }
}

QRect rectInWindow(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A change of a few levels in a colour (a scroll bar's shade following the
// focus of its area) is not one a person sees; a ring is.
constexpr int visibleColourStep = 24;
// The fewest such pixels a ring round the smallest control changes.
constexpr int minimumRingPixels = 16;

int visiblyDifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            if (std::abs(qRed(left[x]) - qRed(right[x])) >= visibleColourStep
                || std::abs(qGreen(left[x]) - qGreen(right[x])) >= visibleColourStep
                || std::abs(qBlue(left[x]) - qBlue(right[x])) >= visibleColourStep)
                ++count;
        }
    }
    return count;
}

// Pixels in the ring's colour in `focused` that stand apart from every pixel
// of that colour in `unfocused`: a ring laid over, or right against, a part
// of its own colour (a switch that is on) cannot be told from that part.
int ringPixelsAdded(const QImage& focused, const QImage& unfocused, const QColor& ring)
{
    if (focused.size() != unfocused.size())
        return 0;
    const QImage first = focused.convertToFormat(QImage::Format_ARGB32);
    const QImage second = unfocused.convertToFormat(QImage::Format_ARGB32);
    const auto isRing = [&ring](QRgb c) {
        return std::abs(qRed(c) - ring.red()) <= 8 && std::abs(qGreen(c) - ring.green()) <= 8
            && std::abs(qBlue(c) - ring.blue()) <= 8;
    };
    constexpr int apart = 2;
    const auto nearRingBefore = [&](int x, int y) {
        for (int dy = -apart; dy <= apart; ++dy) {
            for (int dx = -apart; dx <= apart; ++dx) {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && py >= 0 && px < second.width() && py < second.height()
                    && isRing(second.pixel(px, py)))
                    return true;
            }
        }
        return false;
    };
    int count = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            if (isRing(line[x]) && !nearRingBefore(x, y))
                ++count;
        }
    }
    return count;
}

// Whether the window looks different around `stop` with the keyboard on it
// than with the keyboard nowhere (by a ring of `ring`'s colour, when given).
// Leaves the keyboard on it.
bool showsFocus(QWidget* window, QWidget* stop, const std::optional<QColor>& ring = std::nullopt)
{
    const QRect around = rectInWindow(stop, window).adjusted(-4, -4, 4, 4) & window->rect();
    if (around.isEmpty())
        return false;
    const QImage focused = window->grab(around).toImage();
    stop->clearFocus();
    settle();
    const QImage unfocused = window->grab(around).toImage();
    stop->setFocus(Qt::TabFocusReason);
    settle();
    if (ring)
        return ringPixelsAdded(focused, unfocused, *ring) >= minimumRingPixels;
    return visiblyDifferentPixels(focused, unfocused) >= minimumRingPixels;
}

// A control's inner part (a spin box's or a box's field, a field's clear
// button) or an entry of the menu bar: reached through its owner.
bool isInnerPart(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up)
            || qobject_cast<const QLineEdit*>(up) || qobject_cast<const QMenuBar*>(up)
            || qobject_cast<const QMenu*>(up))
            return true;
        if (up->isWindow())
            break;
    }
    return false;
}

// Whether `stop` is the only widget of the window that Tab could stop on.
bool takesTabAlone(const QWidget* window, const QWidget* stop)
{
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    return std::none_of(all.begin(), all.end(), [&](const QWidget* w) {
        return w != stop && !w->isWindow() && w->isVisibleTo(window) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    });
}

// Where a stop lies: in the content of the innermost scrolling area that
// holds it (whose rows move together), else in its window.
std::pair<const QWidget*, QRect> placeOf(const QWidget* stop)
{
    const QWidget* holder = stop->window();
    for (const QWidget* up = stop->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        const auto* scroll = qobject_cast<const QScrollArea*>(up);
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(stop)) {
            holder = scroll->widget();
            break;
        }
    }
    return {holder, QRect(stop->mapTo(holder, QPoint(0, 0)), stop->size())};
}

// Controls of one line differ a little in height.
constexpr int lineSlack = 8;

// Whether Tab from `from` to `to` goes back up the screen: `to` lies above
// `from` in the same scrolling area and shares some of its width.
bool stepsUpwards(const QWidget* from, const QWidget* to)
{
    const auto [fromHolder, fromPlace] = placeOf(from);
    const auto [toHolder, toPlace] = placeOf(to);
    if (fromHolder != toHolder)
        return false;
    const bool above = toPlace.top() < fromPlace.top() - lineSlack && toPlace.bottom() < fromPlace.bottom();
    const bool sameColumn = toPlace.left() <= fromPlace.right() && fromPlace.left() <= toPlace.right();
    return above && sameColumn;
}

// The place of `widget` in its window's focus chain, counted from the
// window; Tab goes forward along it and, past its end, round to its start.
int chainPlace(const QWidget* window, const QWidget* widget)
{
    int place = 0;
    for (const QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w == widget)
            return place;
        ++place;
    }
    return -1;
}

bool reaches(const TabStop& stop, const QWidget* control)
{
    const QWidget* s = stop.widget;
    if (!s)
        return false;
    if (s == control || s->isAncestorOf(control))
        return true;
    for (const QWidget* proxy = control->focusProxy(); proxy; proxy = proxy->focusProxy()) {
        if (proxy == s)
            return true;
    }
    return false;
}

// The longest a key waits for the keyboard to reach the window the program
// counts active; a test that means to type while the keyboard is elsewhere
// still gets its key, only later, and the wait is told.
constexpr int keyboardHandOverMs = 10000;

void waitForKeyboardOnActiveWindow()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    if (!waitForKeyboardOn(QString(), window->winId(), keyboardHandOverMs))
        qWarning("the keyboard never came to %s (%s); the key goes where the X server sends it",
            qPrintable(describeWidget(window)), qPrintable(describeKeyboard(QString())));
}

} // namespace

bool runsOnXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

namespace {

// The xdotool name of `key` with `modifiers`, as "ctrl+shift+Tab".
QString xdotoolKeyName(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QString name = keyName(key);
    if (name.isEmpty()) {
        qWarning("no xdotool name for key %d", int(key));
        return name;
    }
    if (modifiers & Qt::ShiftModifier)
        name.prepend(QStringLiteral("shift+"));
    if (modifiers & Qt::AltModifier)
        name.prepend(QStringLiteral("alt+"));
    if (modifiers & Qt::ControlModifier)
        name.prepend(QStringLiteral("ctrl+"));
    if (modifiers & Qt::MetaModifier)
        name.prepend(QStringLiteral("super+"));
    return name;
}

// Runs xdotool's `command` ("key", "keydown", "keyup") for `name` and
// returns once the program has handled what the X server sent it.
void sendKey(const QString& command, const QString& name)
{
    // The key goes where the X server sends it, which is where the program
    // counts the keyboard only once the window manager's handing over is done.
    waitForKeyboardOnActiveWindow();
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {command, name});
    waitUntil([&] { return xdotool.state() == QProcess::NotRunning; });
    // The server has sent the key to the program once xdotool is done; a
    // round trip on the program's own connection brings it in before its
    // answer, however late a busy machine lets the program read.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->display())
        XSync(x11->display(), False);
    settle();
}

} // namespace

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    if (!runsOnXcb()) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (target)
            QTest::keyClick(target, key, modifiers);
        settle();
        return;
    }
    const QString name = xdotoolKeyName(key, modifiers);
    if (!name.isEmpty())
        sendKey(QStringLiteral("key"), name);
}

bool holdKey(Qt::Key key)
{
    const QString name = xdotoolKeyName(key, Qt::NoModifier);
    if (!runsOnXcb() || name.isEmpty())
        return false;
    setKeyRepeat(QString(), true);
    sendKey(QStringLiteral("keydown"), name);
    return true;
}

void releaseKey(Qt::Key key)
{
    const QString name = xdotoolKeyName(key, Qt::NoModifier);
    if (runsOnXcb() && !name.isEmpty()) {
        sendKey(QStringLiteral("keyup"), name);
        setKeyRepeat(QString(), false);
    }
}

void turnWheel(const QPoint& at, int notches)
{
    if (!runsOnXcb() || notches == 0)
        return;
    // Buttons 4 and 5 are the wheel's steps up and down.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(notches)),
            QStringLiteral("--delay"), QStringLiteral("40"),
            notches > 0 ? QStringLiteral("5") : QStringLiteral("4")});
    waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000);
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->display())
        XSync(x11->display(), False);
    settle();
}

bool activate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, qmtest::patientWaitMs))
        return false;
    // Qt counts the window active on the focus it was told of; the X server
    // may still be sending keys elsewhere while the window manager hands the
    // keyboard over.
    return !runsOnXcb() || waitForKeyboardOn(QString(), window->winId());
}

QString describeWidget(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    // The nearest named ancestors say where it is.
    QStringList path;
    for (const QWidget* up = widget->parentWidget(); up && path.size() < 2; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            path.prepend(up->objectName());
    }
    if (!path.isEmpty())
        name += QStringLiteral(" in ") + path.join(QStringLiteral(" > "));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    return name;
}

bool isControl(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTabBar*>(widget))
        return true;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    // A drawn widget that tells assistive technologies it is a control.
    if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget))) {
        switch (element->role()) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::EditableText:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::Link:
        case QAccessible::HotkeyField:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString KeyboardWalk::report() const
{
    QStringList lines;
    lines << QStringLiteral("Tab stops in order:");
    for (std::size_t i = 0; i < stops.size(); ++i) {
        lines << QStringLiteral("  %1. %2%3")
                     .arg(i + 1)
                     .arg(stops[i].name,
                         stops[i].showsFocus ? QString() : QStringLiteral("  <- shows nothing"));
    }
    if (!closedLoop)
        lines << QStringLiteral("Tab did not come back to the first stop: ") + problem;
    for (const QString& control : unreachedControls)
        lines << QStringLiteral("never reached: ") + control;
    for (const QString& step : upwardSteps)
        lines << QStringLiteral("back up the screen: ") + step;
    return lines.join(QLatin1Char('\n'));
}

KeyboardWalk walkTabStops(QWidget* window, const KeyboardWalkOptions& options)
{
    KeyboardWalk walk;
    QWidget* scope = options.scope ? options.scope : window;
    QWidget* first = nullptr;
    QWidget* previous = QApplication::focusWidget();
    for (int i = 0; i <= options.maximumStops; ++i) {
        pressKey(Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        if (!stop || stop->window() != window) {
            walk.problem = QStringLiteral("the keyboard left the window, to ") + describeWidget(stop);
            break;
        }
        if (stop == previous) {
            // Tab keeps the keyboard where it is: the window's one stop, or a
            // control that holds on to Tab.
            if (takesTabAlone(window, stop))
                walk.closedLoop = true;
            else
                walk.problem = QStringLiteral("Tab stays on ") + describeWidget(stop);
            if (walk.stops.empty()) {
                walk.stops.push_back(TabStop {stop, describeWidget(stop),
                    !options.looks || showsFocus(window, stop, options.ringColour)});
                if (!walk.stops.back().showsFocus)
                    walk.blankStops << walk.stops.back().name;
            }
            break;
        }
        if (stop == first) {
            walk.closedLoop = true;
            break;
        }
        if (i == options.maximumStops) {
            walk.problem = QStringLiteral("more than %1 stops").arg(options.maximumStops);
            break;
        }
        TabStop entry {
            stop, describeWidget(stop), !options.looks || showsFocus(window, stop, options.ringColour)};
        if (!entry.showsFocus)
            walk.blankStops << entry.name;
        // Round from the window's last stop to its first is no step back.
        if (const QWidget* before = walk.stops.empty() ? nullptr : walk.stops.back().widget.data();
            before && chainPlace(window, stop) > chainPlace(window, before) && stepsUpwards(before, stop))
            walk.upwardSteps << walk.stops.back().name + QStringLiteral(" then ") + entry.name;
        walk.stops.push_back(entry);
        if (!first)
            first = stop;
        previous = stop;
    }

    QList<QWidget*> candidates = scope->findChildren<QWidget*>();
    candidates.prepend(scope);
    for (QWidget* widget : std::as_const(candidates)) {
        if (widget->isWindow() && widget != window)
            continue;
        if (widget->window() != window || !widget->isVisibleTo(window) || !widget->isEnabled()
            || widget->width() <= 0 || widget->height() <= 0 || !isControl(widget) || isInnerPart(widget))
            continue;
        if (options.exempt && options.exempt(widget))
            continue;
        const bool reached = std::any_of(
            walk.stops.begin(), walk.stops.end(), [&](const TabStop& s) { return reaches(s, widget); });
        if (!reached)
            walk.unreachedControls << describeWidget(widget);
    }
    return walk;
}

} // namespace qmtest
