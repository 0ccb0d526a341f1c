#include "app/shell/DesktopWindowHooks.h"

#include "app/design/containers/UnaskedWindows.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QGuiApplication>
#include <utility>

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
}
