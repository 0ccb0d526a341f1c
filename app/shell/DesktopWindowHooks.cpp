#include "app/shell/DesktopWindowHooks.h"

#include "app/design/containers/UnaskedWindows.h"
#include "app/design/containers/VTSheet.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

QWidget* topLevelOf(unsigned long window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isWindow() && top->internalWinId() == WId(window))
            return top;
    }
    return nullptr;
}

// Every window the X server gives the keyboard to, and every window Qt
// counts as having it, passes it on to the sheet that holds it, however
// the student came back to it. Qt relays it on its side only by asking the
// window manager, which openbox and i3 answer by focusing the held window
// again, or not at all; and Qt takes its own request to activate the held
// window (sent for a click on it) for the keyboard arriving there, after
// the keyboard went on to the sheet: the request is kept from it.
void handTheKeyboardOnToSheets()
{
    static platform::x11::ToolkitFocusNotices* notices = nullptr;
    if (notices)
        return;
    vtSetKeyboardMover([](QWidget* from, QWidget* to) {
        return platform::x11::moveToolkitKeyboard(
            from ? static_cast<unsigned long>(from->winId()) : 0, static_cast<unsigned long>(to->winId()));
    });
    notices = new platform::x11::ToolkitFocusNotices(
        [](unsigned long window) {
            if (QWidget* top = topLevelOf(window))
                vtGiveKeyboardToTheSheetHolding(top);
        },
        [](unsigned long window) {
            QWidget* top = topLevelOf(window);
            return top && vtSheetHolding(top) != nullptr;
        });
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focus) {
        // Once for each time Qt takes a held window for the active one.
        static QPointer<QWindow> handedOn;
        if (!focus || focus == handedOn)
            return;
        handedOn = nullptr;
        QWidget* top = focus->handle() ? topLevelOf(static_cast<unsigned long>(focus->winId())) : nullptr;
        if (top && vtGiveKeyboardToTheSheetHolding(top))
            handedOn = focus;
    });
}

} // namespace

void connectUnaskedWindowsToTheDesktop()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Whether the app is in front is the window manager's to tell.
    vtSetActiveWindowReader([] { return platform::x11::toolkitActiveWindow(); });
    vtSetFocusedWindowReader([] { return platform::x11::toolkitFocusedClient(); });
    vtSetWindowRaiser([](unsigned long window) { platform::x11::raiseToolkitWindow(window); });
    vtSetAttentionAsker([](unsigned long window) { platform::x11::askToolkitAttention(window); });
    vtSetWindowManagerSync([](unsigned long window, QObject* context, std::function<void()> then) {
        platform::x11::afterWindowManagerAnswers(window, context, std::move(then));
    });
    vtSetStandingReader([](unsigned long window, unsigned long other) -> std::optional<VTStanding> {
        const std::optional<platform::x11::ToolkitStanding> standing
            = platform::x11::toolkitWindowStanding(window, other);
        if (!standing)
            return std::nullopt;
        return VTStanding {standing->above, standing->overlaps};
    });
    vtSetMapDecider([](unsigned long window, QObject* context, std::function<bool()> stays,
                        std::function<void()> withdrawn) {
        platform::x11::decideOnNextMap(window, context, std::move(stays), std::move(withdrawn));
    });
    handTheKeyboardOnToSheets();
}
