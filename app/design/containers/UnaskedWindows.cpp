#include "app/design/containers/UnaskedWindows.h"

#include "app/design/containers/VTSheet.h"
#include "app/design/containers/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Where a window that opens by itself opened, and why (debug).
Q_LOGGING_CATEGORY(lcUnasked, "quellmarch.unasked", QtInfoMsg)

// Marks a sheet that opened by itself and waits for the student.
constexpr char waitsProperty[] = "_vt_waitsForTheStudent";

VTActiveWindowReader& activeWindowReader()
{
    static VTActiveWindowReader read;
    return read;
}

VTActiveWindowReader& focusedWindowReader()
{
    static VTActiveWindowReader read;
    return read;
}

// The window that has the keyboard now: the window system's focus where it
// tells one, else the desktop's active window.
std::optional<unsigned long> keyboardWindowNow()
{
    if (const VTActiveWindowReader& focused = focusedWindowReader()) {
        if (const std::optional<unsigned long> window = focused())
            return window;
    }
    if (const VTActiveWindowReader& read = activeWindowReader())
        return read();
    return std::nullopt;
}

VTWindowRaiser& windowRaiser()
{
    static VTWindowRaiser raise;
    return raise;
}

VTAttentionAsker& attentionAsker()
{
    static VTAttentionAsker ask;
    return ask;
}

VTWindowManagerSync& windowManagerSync()
{
    static VTWindowManagerSync sync;
    return sync;
}

VTStandingReader& standingReader()
{
    static VTStandingReader read;
    return read;
}

VTUnseenWaitingListener& unseenWaitingListener()
{
    static VTUnseenWaitingListener listen;
    return listen;
}

VTMapDecider& mapDecider()
{
    static VTMapDecider decide;
    return decide;
}

} // namespace

namespace {

// A window of the app that the app has shown, or handed the keyboard, and
// that the desktop has not yet given it: until it does, the desktop still
// tells the window the student is leaving.
QPointer<QWidget>& windowComingForward()
{
    static QPointer<QWidget> coming;
    return coming;
}

void comesForward(QWidget* window)
{
    windowComingForward() = window;
}

bool sheetsWait();

// While a sheet that opened by itself waits, every dialog of the app hands
// the keyboard on as it closes with it: the window manager would hand it to
// a window of its own choice, which may be the waiting sheet, and the keys
// meant for the window under the one closing (the template library under
// its editor) would answer the sheet.
void handKeyboardOnClosingWhileSheetsWait(QDialog* dialog)
{
    constexpr char handsProperty[] = "_vt_handsKeyboardOnClosing";
    if (!dialog->windowHandle() || dialog->property(handsProperty).toBool())
        return;
    dialog->setProperty(handsProperty, true);
    vtReturnKeyboardToOwnerOnClose(dialog, [] { return sheetsWait(); });
}

// Watches the app's top-level windows being shown, and the desktop handing
// the keyboard to the one coming forward.
class ComingForwardWatch final : public QObject
{
public:
    ComingForwardWatch()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow* focus) {
            QPointer<QWidget>& coming = windowComingForward();
            if (coming && focus && coming->windowHandle() == focus)
                coming = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isWindow())
                handKeyboardOnClosingWhileSheetsWait(dialog);
            // Pop-ups (menus, lists, the tray's panel) are followed by the
            // toolkit's own pop-up state; a window shown without taking the
            // keyboard does not take it.
            if (window->isWindow() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip
                && !window->testAttribute(Qt::WA_ShowWithoutActivating)
                && !(window->windowHandle()
                    && window->windowHandle()->property("_q_showWithoutActivating").toBool()))
                comesForward(window);
        } else if (event->type() == QEvent::Hide && watched == windowComingForward().data()) {
            windowComingForward() = nullptr;
        }
        return false;
    }
};

// A sheet that opened by itself and waits for the student to come to the
// window it belongs to, and what brings it forward.
struct WaitingSheet
{
    QPointer<QDialog> sheet;
    QPointer<QWidget> home;
    std::function<void()> comeForward;
    // Not on the screen while it waits (see vtOpenUnasked).
    bool unseen = false;
};

std::vector<WaitingSheet>& waitingSheets()
{
    static std::vector<WaitingSheet> waiting;
    return waiting;
}

// Tells the listener whether a sheet waits unseen, where that changed.
void tellUnseenWaiting()
{
    static bool told = false;
    const std::vector<WaitingSheet>& waiting = waitingSheets();
    const bool unseen = std::any_of(waiting.begin(), waiting.end(),
        [](const WaitingSheet& entry) { return entry.sheet && entry.unseen; });
    if (unseen == told)
        return;
    told = unseen;
    if (const VTUnseenWaitingListener& listen = unseenWaitingListener())
        listen(unseen);
}

// Asks for attention on `window`, one of the app's top-level windows, the
// way the desktop offers.
void askAttention(QWidget* window)
{
    if (!window)
        return;
    if (attentionAsker() && window->isVisible() && window->windowHandle() && window->windowHandle()->handle())
        attentionAsker()(static_cast<unsigned long>(window->winId()));
    else
        QApplication::alert(window);
}

bool sheetsWait()
{
    const std::vector<WaitingSheet>& waiting = waitingSheets();
    return std::any_of(
        waiting.begin(), waiting.end(), [](const WaitingSheet& entry) { return entry.sheet && entry.home; });
}

// Brings forward every sheet waiting for `window` (each takes itself off
// the list as it comes).
void bringWaitingSheetsForward(QWidget* window)
{
    std::vector<std::function<void()>> due;
    for (const WaitingSheet& entry : waitingSheets()) {
        if (entry.sheet && entry.home == window)
            due.push_back(entry.comeForward);
    }
    for (const std::function<void()>& comeForward : due)
        comeForward();
}

} // namespace

void vtFollowWindowsComingForward()
{
    static ComingForwardWatch* watch = nullptr;
    if (!watch && qApp)
        watch = new ComingForwardWatch;
}

namespace {

// The window in front as the desktop tells it (the toolkit where the
// desktop cannot): one of the app's own, or else another program's.
struct WindowInFront
{
    QPointer<QWidget> own;
    unsigned long other = 0;
};

// `now`: the window system's focus counts first (keyboardWindowNow).
WindowInFront windowInFront(bool now = false)
{
    WindowInFront front;
    std::optional<unsigned long> active;
    if (now)
        active = keyboardWindowNow();
    else if (const VTActiveWindowReader& read = activeWindowReader())
        active = read();
    if (!active) {
        front.own = QApplication::activeWindow();
        return front;
    }
    if (*active == 0)
        return front;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isWindow() && top->internalWinId() == WId(*active)) {
            front.own = top;
            return front;
        }
    }
    front.other = *active;
    return front;
}

// Whether the keyboard is in another program's window as the window system
// tells it now: the student has gone back there while the app was bringing
// one of its windows forward (late, on a busy machine). The window system's
// focus, not the desktop's active window, which the window manager names a
// moment after the focus has moved. Where neither a window of the app nor
// another program's has it (between two windows), or the focus cannot be
// read, they have not left.
bool studentLeftTheApp()
{
    const VTActiveWindowReader& focused = focusedWindowReader();
    if (!focused)
        return false;
    const std::optional<unsigned long> window = focused();
    if (!window || *window == 0)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isWindow() && top->internalWinId() == WId(*window))
            return false;
    }
    return true;
}

bool sameWindow(const WindowInFront& one, const WindowInFront& other)
{
    return (one.own && one.own == other.own) || (one.other != 0 && one.other == other.other);
}

// Gives `window`, shown and not yet on the screen, the keyboard once it is
// there: unless the desktop has given it already, or the student has gone
// to another window since (the window in front then is another than when
// the window was asked for, and a window at all).
class ActivationOnceOnScreen final : public QObject
{
public:
    ActivationOnceOnScreen(QWidget* window, QWindow* handle, const WindowInFront& before)
        : QObject(handle)
        , m_window(window)
        , m_before(before)
    {
        handle->installEventFilter(this);
        // Given the keyboard by the desktop as it maps the window (as most
        // window managers do), the window asks for nothing: the student may
        // have left it since.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, handle](QWindow* focus) {
            if (focus == handle)
                m_hadKeyboard = true;
        });
        // A window the desktop never puts on the screen asks for nothing later.
        QTimer::singleShot(std::chrono::seconds(30), this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            const auto decide = [this] {
                activateIfTheStudentStayed();
                deleteLater();
            };
            // Once the window manager has answered a question asked now that
            // the window is on the screen: what it did as it took the window
            // on (most give it the keyboard) has reached the app by then,
            // however late a busy app reads its events. Decided earlier, the
            // student's going back to the window they were in meanwhile
            // looked like no move at all, and the window asked for the
            // keyboard and took them away again.
            if (const VTWindowManagerSync& sync = windowManagerSync(); sync && m_window)
                sync(static_cast<unsigned long>(m_window->winId()), this, decide);
            else
                QTimer::singleShot(0, this, decide);
        }
        return false;
    }

private:
    void activateIfTheStudentStayed()
    {
        if (!m_window || !m_window->isVisible() || m_hadKeyboard)
            return;
        const WindowInFront now = windowInFront(true);
        if (now.own && now.own->window() == m_window)
            return;
        const bool beforeIsWindow
            = (m_before.own && m_before.own->windowType() != Qt::Popup) || m_before.other != 0;
        const bool nowIsWindow = now.own || now.other != 0;
        if (beforeIsWindow && nowIsWindow && !sameWindow(now, m_before)) {
            qCDebug(lcUnasked, "%s came on the screen after the student went to another window: left behind",
                qPrintable(m_window->objectName()));
            if (windowComingForward() == m_window)
                windowComingForward() = nullptr;
            return;
        }
        m_window->activateWindow();
    }

    QPointer<QWidget> m_window;
    WindowInFront m_before;
    bool m_hadKeyboard = false;
};

void activateOnceOnScreen(QWidget* window, const WindowInFront& before)
{
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed()) {
        window->activateWindow();
        return;
    }
    for (auto* pending : handle->findChildren<ActivationOnceOnScreen*>(Qt::FindDirectChildrenOnly))
        delete pending;
    new ActivationOnceOnScreen(window, handle, before);
}

} // namespace

void vtBringForward(QWidget* window)
{
    if (!window)
        return;
    QWindow* handle = window->windowHandle();
    const bool onScreen = window->isVisible() && !(window->windowState() & Qt::WindowMinimized) && handle
        && handle->isExposed();
    if (onScreen) {
        window->setWindowState(window->windowState() | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    } else {
        // Asked for before the window is mapped, the keyboard would be asked
        // for when the toolkit reads that it is, however late a busy machine
        // lets it: by then the student may have gone to another window, and
        // the window manager would take them back. It is asked for once the
        // window is on the screen, and only where the student has not moved.
        const WindowInFront before = windowInFront(true);
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive));
        window->show();
        window->raise();
        activateOnceOnScreen(window, before);
    }
    comesForward(window);
    bringWaitingSheetsForward(window);
}

namespace {

// The modal sheets open over `home` and over one another, outermost first,
// but those that wait for the student.
std::vector<QWidget*> openSheetsOver(QWidget* home)
{
    std::vector<QWidget*> sheets;
    QWidget* holder = home;
    for (bool found = true; found && holder;) {
        found = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (!sheet || !sheet->isVisible() || sheet->windowModality() == Qt::NonModal
                || vtWaitsForTheStudent(sheet) || vtSheetOwnerWindow(sheet) != holder
                || std::find(sheets.begin(), sheets.end(), sheet) != sheets.end())
                continue;
            sheets.push_back(sheet);
            holder = sheet;
            found = true;
            break;
        }
    }
    return sheets;
}

// Once the window manager has answered: where the student went to another
// window as `raised` (the window in front, 0 for none) was raised again, and
// that raise put it over the window they chose, the chosen one is raised
// over it; else, where the window manager keeps `window` over the window the
// student is in (not the window it belongs to), calls `covering`.
void checkCovering(QWidget* window, unsigned long raised, const std::function<void()>& covering)
{
    if (!window || !window->isVisible() || !standingReader())
        return;
    const std::optional<unsigned long> active = keyboardWindowNow();
    if (!active || *active == 0 || *active == static_cast<unsigned long>(window->winId()))
        return;
    QWidget* home = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (home && home->windowHandle() && home->windowHandle()->handle()
        && static_cast<unsigned long>(home->winId()) == *active)
        return;
    if (raised != 0 && raised != *active) {
        const std::optional<VTStanding> standing = standingReader()(raised, *active);
        if (windowRaiser() && standing && standing->above) {
            qCDebug(lcUnasked, "the student went to %#lx as %#lx was raised again: raised over it", *active,
                raised);
            windowRaiser()(*active);
        }
        return;
    }
    if (!covering)
        return;
    const std::optional<VTStanding> standing
        = standingReader()(static_cast<unsigned long>(window->winId()), *active);
    const std::optional<bool> covers
        = standing ? std::optional<bool>(standing->above && standing->overlaps) : std::nullopt;
    qCDebug(lcUnasked, "%s over the window in front, %#lx: %s", qUtf8Printable(window->objectName()), *active,
        !covers ? "cannot tell" : (*covers ? "covers part of it" : "covers none of it"));
    if (covers.value_or(false))
        covering();
}

// Once the window manager has taken a window shown by itself on (the window
// is exposed: the window manager has framed, stacked and mapped it), raises
// the window that was in front again, where the window manager may have
// stacked the new one over it and it is still in front, and asks for
// attention on the new one. Where the window manager keeps the new window
// over the window in front even so, calls `covering`.
class FrontKeeper final : public QObject
{
public:
    // `front`: the window to raise again, none to leave the stacking alone.
    FrontKeeper(QWidget* window, QWindow* handle, WindowInFront front, std::function<void()> covering)
        : QObject(handle)
        , m_window(window)
        , m_front(std::move(front))
        , m_covering(std::move(covering))
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            taken();
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    void taken()
    {
        if (!m_window || m_done)
            return;
        m_done = true;
        // The student may have gone to another window since the new one was
        // shown (a click into another program): that choice stands.
        const bool stillInFront = sameWindow(m_front, windowInFront(true));
        unsigned long raised = 0;
        if (!stillInFront && (m_front.own || m_front.other != 0)) {
            qCDebug(lcUnasked, "the window in front changed as %s came: nothing raised again",
                qUtf8Printable(m_window->objectName()));
        } else if (m_front.own && m_front.own->isVisible()) {
            qCDebug(lcUnasked, "%s raised again over %s", qUtf8Printable(m_front.own->objectName()),
                qUtf8Printable(m_window->objectName()));
            // The sheets open over the new window's own window stay over it
            // too, outermost first (a window manager may have put it between
            // them, over the template library and under its editor).
            QWidget* home = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
            if (home) {
                for (QWidget* sheet : openSheetsOver(home)) {
                    if (sheet != m_front.own)
                        sheet->raise();
                }
            }
            m_front.own->raise();
            raised = static_cast<unsigned long>(m_front.own->winId());
        } else if (m_front.other != 0 && windowRaiser()) {
            qCDebug(lcUnasked, "the window in front, %#lx, raised again over %s", m_front.other,
                qUtf8Printable(m_window->objectName()));
            windowRaiser()(m_front.other);
            raised = m_front.other;
        }
        if (attentionAsker())
            attentionAsker()(static_cast<unsigned long>(m_window->winId()));
        else
            QApplication::alert(m_window);
        // The desktop may have handed the keyboard on between reading the
        // window in front and raising it; and the window manager may keep
        // the new window over it.
        if ((m_covering || raised != 0) && windowManagerSync() && standingReader()) {
            QWidget* window = m_window;
            windowManagerSync()(static_cast<unsigned long>(window->winId()), window,
                [window = QPointer<QWidget>(window), raised, covering = m_covering] {
                    checkCovering(window, raised, covering);
                });
        }
    }

    QPointer<QWidget> m_window;
    WindowInFront m_front;
    std::function<void()> m_covering;
    bool m_done = false;
};

// Shows `window` as vtShowUnasked does; `covering`: what to do where the
// window manager keeps it over the window the student is in.
void showUnasked(QWidget* window, std::function<void()> covering)
{
    if (!window)
        return;
    WindowInFront front = windowInFront();
    // The window in front is raised again unless it is the new one's own
    // window: the student is leaving that one for another of the app's
    // (the settings coming forward), and the new window is to stand over it.
    QWidget* home = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (front.own && (front.own == window || front.own == home))
        front = {};
    // The attribute reaches the platform when the native window is made;
    // a window shown before is told through its native window's property,
    // which the platform reads at each showing (on X11: a user time of 0,
    // which keeps the window manager from focusing it).
    const bool attribute = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->winId();
    QWindow* handle = window->windowHandle();
    handle->setProperty("_q_showWithoutActivating", true);
    new FrontKeeper(window, handle, std::move(front), std::move(covering));
    window->show();
    handle->setProperty("_q_showWithoutActivating", QVariant());
    window->setAttribute(Qt::WA_ShowWithoutActivating, attribute);
}

// Calls `then` once `window` is on the screen (at once where it is), unless
// it is gone by then.
class AfterMapped final : public QObject
{
public:
    static void call(QWidget* window, std::function<void()> then)
    {
        if (window->testAttribute(Qt::WA_Mapped) || !window->windowHandle()) {
            then();
            return;
        }
        new AfterMapped(window->windowHandle(), std::move(then));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // After the window itself has taken the notice.
            QTimer::singleShot(0, parent(), std::move(m_then));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    AfterMapped(QWindow* handle, std::function<void()> then)
        : QObject(handle)
        , m_then(std::move(then))
    {
        handle->installEventFilter(this);
    }

    std::function<void()> m_then;
};

} // namespace

void vtShowUnasked(QWidget* window)
{
    showUnasked(window, {});
}

namespace {

// The window a sheet that opens by itself belongs to.
QWidget* homeWindowOf(const QDialog* sheet)
{
    return sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
}

// Whether the student is in `window` itself: it has the keyboard as the
// desktop tells it (where it can; else as the toolkit does), no pop-up of
// the app (a menu, a list, the tray's panel) holds the keyboard, and the
// app is not bringing another of its windows forward. A sheet over the
// window, another window of the app or another program all count as
// elsewhere.
bool studentIsIn(const QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized() || !window->windowHandle()) {
        qCDebug(lcUnasked, "its window is not shown");
        return false;
    }
    if (QApplication::activePopupWidget()) {
        qCDebug(lcUnasked, "a pop-up of the app holds the keyboard");
        return false;
    }
    if (const QPointer<QWidget>& coming = windowComingForward(); coming && coming != window) {
        qCDebug(lcUnasked, "the app is bringing %s forward", qUtf8Printable(coming->objectName()));
        return false;
    }
    if (const VTActiveWindowReader& read = activeWindowReader()) {
        if (const std::optional<unsigned long> active = read()) {
            const bool in
                = *active != 0 && window->windowHandle()->handle() && window->winId() == WId(*active);
            qCDebug(lcUnasked, "the desktop's active window is %#lx, its window %#llx", *active,
                static_cast<unsigned long long>(window->winId()));
            return in;
        }
    }
    qCDebug(lcUnasked, "the toolkit's focus window: %s",
        QGuiApplication::focusWindow() ? qUtf8Printable(QGuiApplication::focusWindow()->objectName())
                                       : "none");
    return QGuiApplication::applicationState() == Qt::ApplicationActive
        && QGuiApplication::focusWindow() == window->windowHandle();
}

} // namespace

namespace {

// Calls `then` once `popup` has hidden or gone, unless `context` is gone
// by then.
class AfterPopup final : public QObject
{
public:
    AfterPopup(QWidget* popup, QObject* context, std::function<void()> then)
        : QObject(popup)
        , m_context(context)
        , m_then(std::move(then))
    {
        popup->installEventFilter(this);
        connect(popup, &QObject::destroyed, this, &AfterPopup::done);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            done();
        return false;
    }

private:
    void done()
    {
        if (m_called)
            return;
        m_called = true;
        // After the pop-up has finished closing (the keyboard back where it
        // was), and not inside its hiding.
        QTimer::singleShot(0, qApp, [context = m_context, then = std::move(m_then)] {
            if (context)
                then();
        });
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_then;
    bool m_called = false;
};

bool openUnasked(QDialog* sheet, bool placed, bool elsewhere = false);

// Shows `sheet`, which waited for the student and whom they came to, modal
// and with the keyboard. Where they have gone back to another program
// before it is shown, or by the time the window system puts it on the
// screen (a busy app reads that late, and the toolkit asks for its
// activation only then), it waits for them again.
void showComeForward(QDialog* sheet, Qt::WindowModality modality, const char* when)
{
    sheet->setWindowModality(modality);
    if (studentLeftTheApp()) {
        qCDebug(lcUnasked, "sheet %s: the student left %s: it waits again",
            qUtf8Printable(sheet->objectName()), when);
        openUnasked(sheet, true, true);
        return;
    }
    // What it does as it closes is the student's answer, not its waiting
    // again.
    const QPointer<QDialog> guarded(sheet);
    const auto answered = [guarded] { return guarded && !vtWaitsForTheStudent(guarded); };
    if (const VTMapDecider& decide = mapDecider()) {
        // Decided for this showing only: a sheet that waits again, or was
        // answered, before the window system put it on the screen stays
        // as it is then.
        const auto comeForward = [guarded] {
            return guarded && guarded->isVisible() && !vtWaitsForTheStudent(guarded)
                && guarded->windowModality() != Qt::NonModal;
        };
        decide(
            static_cast<unsigned long>(sheet->winId()), sheet,
            [comeForward] { return !comeForward() || !studentLeftTheApp(); },
            [guarded] {
                if (!guarded || !guarded->isVisible() || vtWaitsForTheStudent(guarded))
                    return;
                qCDebug(lcUnasked, "sheet %s: the student left as it came on the screen: it waits again",
                    qUtf8Printable(guarded->objectName()));
                guarded->setProperty(waitsProperty, true);
                guarded->hide();
                guarded->setProperty(waitsProperty, QVariant());
                openUnasked(guarded, true, true);
            });
    }
    sheet->show();
    sheet->raise();
    if (QWindow* handle = sheet->windowHandle())
        handle->requestActivate();
    vtReturnKeyboardToOwnerOnClose(sheet, answered);
}

// `placed`: the page the sheet was made for has had the time to go into
// its window. `elsewhere`: the window system has just told that the student
// is in another program, which the desktop's active window and the
// toolkit may not tell yet: it waits without asking them.
bool openUnasked(QDialog* sheet, bool placed, bool elsewhere)
{
    if (!sheet)
        return false;
    // Showing a window closes the app's open pop-ups: a list or a menu the
    // student is choosing from, the tray's panel they are typing in. The
    // sheet waits until the last of them has gone, and opens then as the
    // student's place tells.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        qCDebug(lcUnasked, "sheet %s waits for a pop-up to close", qUtf8Printable(sheet->objectName()));
        new AfterPopup(popup, sheet, [sheet] { openUnasked(sheet, true); });
        return true;
    }
    const QPointer<QWidget> home = homeWindowOf(sheet);
    // A page being made may ask for it before it stands in its window.
    if (!placed && home && !home->isVisible()) {
        QTimer::singleShot(0, sheet, [sheet, elsewhere] { openUnasked(sheet, true, elsewhere); });
        return true;
    }
    if (!elsewhere && studentIsIn(home)) {
        qCDebug(lcUnasked, "sheet %s opened at once", qUtf8Printable(sheet->objectName()));
        sheet->open();
        return false;
    }
    qCDebug(lcUnasked, "sheet %s waits for the student", qUtf8Printable(sheet->objectName()));
    // A modal window is activated when it is shown, which would take the
    // keyboard from the window in front: until the student comes to the
    // window it belongs to, the sheet is an ordinary window shown without
    // activation, under the window in front.
    const Qt::WindowModality modality
        = sheet->windowModality() == Qt::NonModal ? Qt::WindowModal : sheet->windowModality();
    sheet->setProperty(waitsProperty, true);
    // While its window is minimised or hidden (to the tray), it is not
    // shown: it would stand alone on the desktop, without the window it
    // belongs to. It comes, at its size, with that window.
    const bool homeAway = home && (!home->isVisible() || home->isMinimized());
    // Where the window manager keeps it over the window the student is in
    // (a tiling one floats it over their tile or tab), it goes off the
    // screen and waits unseen for its window.
    const auto covering = [sheet] {
        if (!sheet->isVisible() || !vtWaitsForTheStudent(sheet))
            return;
        qCDebug(lcUnasked, "sheet %s waits unseen: it would cover the window in front",
            qUtf8Printable(sheet->objectName()));
        sheet->hide();
        for (WaitingSheet& entry : waitingSheets()) {
            if (entry.sheet == sheet) {
                entry.unseen = true;
                askAttention(entry.home);
            }
        }
        tellUnseenWaiting();
    };
    if (homeAway) {
        qCDebug(lcUnasked, "sheet %s waits unseen: its window is %s", qUtf8Printable(sheet->objectName()),
            home->isVisible() ? "minimised" : "hidden");
        sheet->setWindowModality(Qt::NonModal);
        askAttention(home);
    } else {
        sheet->setWindowModality(Qt::NonModal);
        showUnasked(sheet, covering);
        if (home)
            QApplication::alert(home);
    }
    auto waiting = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    const auto cameForward = [sheet, waiting, modality] {
        for (const QMetaObject::Connection& connection : *waiting)
            QObject::disconnect(connection);
        std::erase_if(waitingSheets(), [sheet](const WaitingSheet& entry) { return entry.sheet == sheet; });
        tellUnseenWaiting();
        sheet->setProperty(waitsProperty, QVariant());
        if (!sheet->isVisible()) {
            // It waited unseen: it opens as any sheet does, once its window
            // is on the screen.
            QWidget* home = homeWindowOf(sheet);
            const auto open = [sheet = QPointer<QDialog>(sheet), modality] {
                if (!sheet || sheet->isVisible())
                    return;
                showComeForward(sheet, modality, "before it came");
            };
            if (home)
                AfterMapped::call(home, open);
            else
                open();
            return;
        }
        // Modality takes effect when a window is shown: the sheet is shown
        // anew. Hiding emits no answer; one given while it is hidden (the
        // session's summary dismissed elsewhere) keeps it closed.
        struct Reshowing
        {
            bool answered = false;
            QMetaObject::Connection answer;
        };
        auto reshowing = std::make_shared<Reshowing>();
        const auto beforeHiding = [sheet, reshowing] {
            QPointer<QWidget> owner = vtSheetOwnerWindow(sheet);
            const bool focused = QGuiApplication::focusWindow() == sheet->windowHandle();
            // The window it belongs to comes forward and takes the keyboard
            // first, as if the student had come to it, so that hiding the
            // sheet does not drop the keyboard to the program in front
            // before. Not where the student has gone back to that program
            // already: it would take them away from it. The keyboard is
            // moved by the app itself from where the window system holds
            // it, which the toolkit may not have heard yet: asked of the
            // window manager, the move would come after a switch the
            // student made meanwhile.
            if (owner && !studentLeftTheApp()) {
                owner->raise();
                if (vtMoveKeyboard(sheet, owner))
                    comesForward(owner);
                else if (focused)
                    vtHandKeyboardWithinApp(owner);
            }
            reshowing->answer = QObject::connect(
                sheet, &QDialog::finished, sheet, [reshowing] { reshowing->answered = true; });
        };
        vtShowAnew(sheet, beforeHiding, [sheet, modality, reshowing] {
            QObject::disconnect(reshowing->answer);
            if (reshowing->answered || sheet->isVisible())
                return;
            // Shown modal, it would take the keyboard, from the program the
            // student has gone back to meanwhile: it waits for them again.
            // An answer in it leaves the student in the app (they may have
            // gone to the other program and come back to the sheet alone
            // meanwhile).
            showComeForward(sheet, modality, "as it came forward");
        });
    };
    // The student comes to the window it belongs to, or to the sheet itself
    // (a click on it): the toolkit tells that one of them got the keyboard,
    // or that the app became active with one of them holding it (the
    // toolkit may have counted the app as active all along). Another window
    // of the app getting the keyboard (the settings, a sheet over the same
    // window, a pop-up) is not the student coming to it. Nor is word of it
    // that a busy app reads after the student has gone back to the other
    // program.
    const auto cameHome = [sheet, home](QWindow* focus) {
        if (!focus || (focus != sheet->windowHandle() && (!home || focus != home->windowHandle())))
            return false;
        if (studentLeftTheApp()) {
            qCDebug(lcUnasked, "sheet %s: the student came and went before the app caught up: it waits",
                qUtf8Printable(sheet->objectName()));
            return false;
        }
        return true;
    };
    (*waiting)[0] = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, sheet,
        [cameForward, cameHome](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && cameHome(QGuiApplication::focusWindow()))
                cameForward();
        });
    (*waiting)[1] = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, sheet, [cameForward, cameHome](QWindow* window) {
            if (cameHome(window))
                cameForward();
        });
    std::erase_if(waitingSheets(), [](const WaitingSheet& entry) { return !entry.sheet; });
    waitingSheets().push_back({sheet, home, cameForward, homeAway});
    tellUnseenWaiting();
    return true;
}

} // namespace

bool vtOpenUnasked(QDialog* sheet)
{
    return openUnasked(sheet, false);
}

bool vtWaitsForTheStudent(const QDialog* sheet)
{
    return sheet && sheet->property(waitsProperty).toBool();
}

void vtSetActiveWindowReader(VTActiveWindowReader read)
{
    activeWindowReader() = std::move(read);
}

void vtSetFocusedWindowReader(VTActiveWindowReader read)
{
    focusedWindowReader() = std::move(read);
}

void vtSetWindowRaiser(VTWindowRaiser raise)
{
    windowRaiser() = std::move(raise);
}

void vtSetAttentionAsker(VTAttentionAsker ask)
{
    attentionAsker() = std::move(ask);
}

void vtSetWindowManagerSync(VTWindowManagerSync sync)
{
    windowManagerSync() = std::move(sync);
}

void vtSetStandingReader(VTStandingReader read)
{
    standingReader() = std::move(read);
}

void vtSetUnseenWaitingListener(VTUnseenWaitingListener listen)
{
    unseenWaitingListener() = std::move(listen);
}

void vtSetMapDecider(VTMapDecider decide)
{
    mapDecider() = std::move(decide);
}

void vtHandKeyboardWithinApp(QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    if (QWindow* handle = window->windowHandle()) {
        handle->requestActivate();
        comesForward(window);
    }
}
