#include "app/platform/linux/windows/X11FrameExtents.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11Properties.h"

#include <QDeadlineTimer>
#include <X11/Xlib.h>
#include <algorithm>
#include <poll.h>

namespace platform {

namespace {

// _NET_FRAME_EXTENTS: left, right, top and bottom.
std::optional<QMargins> frameExtents(X11Connection& connection, Window window, Atom property)
{
    const QList<unsigned long> items = x11::cardinalListProperty(connection, window, property, 4);
    if (items.size() != 4)
        return std::nullopt;
    return QMargins(int(items[0]), int(items[2]), int(items[1]), int(items[3]));
}

} // namespace

std::optional<QMargins> requestFrameExtents(unsigned long window, int timeoutMs)
{
    if (window == 0)
        return std::nullopt;
    X11Connection connection;
    if (!connection.isConnected())
        return std::nullopt;
    Display* display = connection.display();
    const Atom request = connection.atom("_NET_REQUEST_FRAME_EXTENTS");
    const Atom extents = connection.atom("_NET_FRAME_EXTENTS");
    if (!x11::atomListProperty(connection, connection.rootWindow(), connection.atom("_NET_SUPPORTED"))
             .contains(request))
        return std::nullopt;
    if (const auto known = frameExtents(connection, window, extents))
        return known;

    // The answer is a change of the window's property, which this connection
    // hears of once it listens to the window's properties.
    connection.beginErrorTrap();
    XSelectInput(display, window, PropertyChangeMask);
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    XSendEvent(
        display, connection.rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    if (connection.endErrorTrap() != 0)
        return std::nullopt;

    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == window
                && event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue)
                return frameExtents(connection, window, extents);
        }
        pollfd socket {ConnectionNumber(display), POLLIN, 0};
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return std::nullopt;
}

} // namespace platform
