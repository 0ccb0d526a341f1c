#include "app/platform/linux/idle/X11IdleTimeProvider.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

X11IdleTimeProvider::X11IdleTimeProvider(X11Connection& connection)
    : m_connection(connection)
{
    // A reading says nothing about the server of a later connection.
    m_lossObserver = QObject::connect(&connection, &X11Connection::disconnected, [this] {
        m_bound.forget();
        m_checkedDisplay = nullptr;
    });
}

X11IdleTimeProvider::~X11IdleTimeProvider()
{
    QObject::disconnect(m_lossObserver);
    if (m_info)
        XFree(m_info);
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInputUpTo(double limit)
{
    if (m_connection.display() && m_connection.display() == m_checkedDisplay) {
        if (const auto bound = m_bound.below(limit, SystemMonotonicTimeProvider::bootTimeNow()))
            return bound;
    }
    return secondsSinceLastInput();
}

std::optional<double> X11IdleTimeProvider::secondsSinceLastInput()
{
    const double askedAt = SystemMonotonicTimeProvider::bootTimeNow();
    const std::optional<double> idle = query();
    m_bound.note(idle, askedAt);
    return idle;
}

std::optional<double> X11IdleTimeProvider::query()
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
