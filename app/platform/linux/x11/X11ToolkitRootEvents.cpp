/*
 * Takes property changes out of the toolkit connection's selection on the root window while the
 * object lives. The constructor saves the present mask, makes a helper window on the same
 * connection and then narrows the selection; the destructor puts the saved mask back. A null
 * m_display marks an inactive object, for which the other methods do nothing.
 */
#include "app/platform/linux/x11/X11ToolkitRootEvents.h"

#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <X11/Xlib.h>

namespace platform {

X11ToolkitRootEvents::X11ToolkitRootEvents(QObject* parent)
    : QObject(parent)
{
    Display* display = x11::toolkitDisplay();
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    // your_event_mask is this connection's own selection, not that of other clients; without
    // PropertyChangeMask in it there is nothing to take away.
    if (!XGetWindowAttributes(display, root, &attributes)
        || !(attributes.your_event_mask & PropertyChangeMask))
        return;
    m_display = display;
    m_root = root;
    m_toolkitMask = attributes.your_event_mask;
    m_workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
    m_recipient = XCreateWindow(
        m_display, m_root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    // XSelectInput replaces the connection's whole mask for the window, so the remaining bits must
    // be passed again.
    XSelectInput(m_display, m_root, m_toolkitMask & ~PropertyChangeMask);
    XFlush(m_display);
}

X11ToolkitRootEvents::~X11ToolkitRootEvents()
{
    if (!m_display)
        return;
    XSelectInput(m_display, m_root, m_toolkitMask);
    XDestroyWindow(m_display, m_recipient);
    XFlush(m_display);
}

void X11ToolkitRootEvents::passOnWorkAreaChange()
{
    if (!m_display)
        return;
    XEvent notice {};
    notice.xproperty.type = PropertyNotify;
    notice.xproperty.display = m_display;
    // Qt finds its screen by the root named here, not by the window the
    // event was sent to.
    notice.xproperty.window = m_root;
    notice.xproperty.atom = m_workArea;
    notice.xproperty.time = CurrentTime;
    notice.xproperty.state = PropertyNewValue;
    XSendEvent(m_display, m_recipient, False, NoEventMask, &notice);
    XFlush(m_display);
}

} // namespace platform
