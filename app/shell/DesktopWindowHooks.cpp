#include "app/shell/DesktopWindowHooks.h"

#include "app/design/containers/UnaskedWindows.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QGuiApplication>

void connectUnaskedWindowsToTheDesktop()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Whether the app is in front is the window manager's to tell.
    vtSetActiveWindowReader([] { return platform::x11::toolkitActiveWindow(); });
    vtSetWindowRaiser([](unsigned long window) { platform::x11::raiseToolkitWindow(window); });
    vtSetAttentionAsker([](unsigned long window) { platform::x11::askToolkitAttention(window); });
}
