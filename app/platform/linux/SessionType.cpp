/*
 * Tells Wayland from X11 by the environment: a recognised XDG_SESSION_TYPE wins, otherwise a
 * non-empty WAYLAND_DISPLAY decides.
 */
#include "app/platform/linux/SessionType.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

bool isWaylandSession()
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    if (type == "wayland")
        return true;
    if (type == "x11")
        return false;
    return !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

} // namespace platform
