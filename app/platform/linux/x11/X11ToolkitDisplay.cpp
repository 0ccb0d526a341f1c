#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

QNativeInterface::QX11Application* toolkitX11()
{
    // qobject_cast: qGuiApp is a plain cast, wrong under a QCoreApplication.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

_XDisplay* toolkitDisplay()
{
    const auto* x11 = toolkitX11();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* toolkitConnection()
{
    const auto* x11 = toolkitX11();
    return x11 ? x11->connection() : nullptr;
}

std::optional<unsigned long> toolkitActiveWindow()
{
    Display* display = toolkitDisplay();
    if (!display)
        return std::nullopt;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == 0)
        return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> window;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type,
            &format, &items, &remaining, &data)
            == 0
        && data && type == XA_WINDOW && format == 32 && items == 1)
        window = *reinterpret_cast<const unsigned long*>(data);
    if (data)
        XFree(data);
    return window;
}

void raiseToolkitWindow(unsigned long window)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0)
        return;
    // A window the window manager has framed is not a child of the root
    // window: the request goes to the window manager, which stacks its frame.
    XRaiseWindow(display, window);
    XFlush(display);
}

void askToolkitAttention(unsigned long window)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0)
        return;
    // As a mapped window's state is changed: a message to the root window
    // (the first 1 adds, the last says an application asks).
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;
    message.xclient.data.l[1]
        = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
    message.xclient.data.l[2] = 0;
    message.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &message);
    XFlush(display);
}

} // namespace platform::x11
