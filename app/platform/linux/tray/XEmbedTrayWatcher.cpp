#include "app/platform/linux/tray/XEmbedTrayWatcher.h"

#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QByteArray>
#include <QCoreApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace platform {

XEmbedTrayWatcher::XEmbedTrayWatcher(QObject* parent)
    : QObject(parent)
{
    Display* display = x11::toolkitDisplay();
    if (!display)
        return;
    m_display = display;
    m_root = DefaultRootWindow(display);
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    m_selection = XInternAtom(display, selection.constData(), False);
    m_managerMessage = XInternAtom(display, "MANAGER", False);
    QCoreApplication::instance()->installNativeEventFilter(this);
    lookUpManager();
}

XEmbedTrayWatcher::~XEmbedTrayWatcher()
{
    if (m_display)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XEmbedTrayWatcher::lookUpManager()
{
    const bool wasPresent = isPresent();
    Window manager = XGetSelectionOwner(m_display, m_selection);
    if (manager != None && !watchManager(manager))
        manager = None;
    m_manager = manager;
    if (isPresent() != wasPresent)
        emit presenceChanged(isPresent());
}

bool XEmbedTrayWatcher::watchManager(unsigned long manager)
{
    // Its destruction is how a tray that stops is seen. The window's other
    // events, selected on this connection by Qt's own tray icon, are kept.
    // A manager gone meanwhile leaves no attributes to read.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, manager, &attributes))
        return false;
    if (m_interruption)
        m_interruption();
    XSelectInput(m_display, manager, attributes.your_event_mask | StructureNotifyMask);
    // A tray that stopped before the selection took effect sends no
    // DestroyNotify: the window must still be there after it. Should the
    // selection fail on a window gone, the error goes to the toolkit's
    // handler, and this read, a round trip after it, fails as well.
    return XGetWindowAttributes(m_display, manager, &attributes) != 0;
}

bool XEmbedTrayWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window == m_root && client->type == m_managerMessage && client->format == 32
            && client->data.data32[1] == m_selection)
            lookUpManager();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (m_manager != 0 && destroyed->window == m_manager)
            lookUpManager();
        break;
    }
    default:
        break;
    }
    // Qt's own tray icon hears the same events.
    return false;
}

} // namespace platform
