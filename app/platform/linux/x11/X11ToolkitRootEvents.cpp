#include "app/platform/linux/x11/X11ToolkitRootEvents.h"

#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

X11ToolkitRootEvents::X11ToolkitRootEvents(QObject* parent)
    : QObject(parent)
{
    // A QCoreApplication (tests, tools) has no toolkit connection to spare.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11
        = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes)
        || !(attributes.your_event_mask & PropertyChangeMask))
        return;
    m_display = display;
    m_root = root;
    m_toolkitMask = attributes.your_event_mask;
    XSelectInput(m_display, m_root, m_toolkitMask & ~PropertyChangeMask);
    XFlush(m_display);
}

X11ToolkitRootEvents::~X11ToolkitRootEvents()
{
    if (!m_display)
        return;
    XSelectInput(m_display, m_root, m_toolkitMask);
    XFlush(m_display);
}

void X11ToolkitRootEvents::passOnWorkAreaChange()
{
    if (!m_display)
        return;
    const Atom workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
    // The append must name the property's own type and format; without the
    // property there is nothing to follow (Qt keeps what it read).
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        m_display, m_root, workArea, 0, 0, False, AnyPropertyType, &type, &format, &items, &remaining, &data);
    if (data)
        XFree(data);
    if (status != Success || type == None)
        return;
    XSelectInput(m_display, m_root, m_toolkitMask);
    XChangeProperty(m_display, m_root, workArea, type, format, PropModeAppend, nullptr, 0);
    XSelectInput(m_display, m_root, m_toolkitMask & ~PropertyChangeMask);
    XFlush(m_display);
}

} // namespace platform
