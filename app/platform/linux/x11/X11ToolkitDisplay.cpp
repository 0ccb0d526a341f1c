#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

namespace platform::x11 {

_XDisplay* toolkitDisplay()
{
    // qobject_cast: qGuiApp is a plain cast, wrong under a QCoreApplication.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11
        = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace platform::x11
