#include "app/platform/linux/idle/X11IdleTimeProvider.h"

#include "app/platform/linux/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

X11IdleTimeProvider::X11IdleTimeProvider(X11Connection& connection)
    : m_connection(connection)
{ }

X11IdleTimeProvider::~X11IdleTimeProvider()
{
    if (m_info)
        XFree(m_info);
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInput()
{
    Display* display = m_connection.display();
    if (!display)
        return std::nullopt;
    if (m_checkedDisplay != display) {
        // A new connection (first use or after a reconnect): the server may differ.
        int eventBase = 0, errorBase = 0;
        m_extensionPresent = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
        m_checkedDisplay = display;
    }
    if (!m_extensionPresent)
        return std::nullopt;
    if (!m_info)
        m_info = XScreenSaverAllocInfo();
    if (!m_info)
        return std::nullopt;
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(display, m_connection.rootWindow(), info) || !m_connection.isConnected())
        return std::nullopt;
    return double(info->idle) / 1000.0;
}

} // namespace platform
