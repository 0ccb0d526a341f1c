/*
 * Builds the desktop services in dependency order and hands them out by reference. One X
 * connection and one desktop-entry index feed the others: a changed index makes the frontmost
 * provider resolve again, and that provider in turn is passed to the system event source. The
 * session type, read once in the constructor, decides where idle time comes from and whether
 * toolkit root events are handled.
 */
#include "app/platform/linux/LinuxPlatformServices.h"

#include "app/platform/linux/SessionType.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"
#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"
#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"
#include "app/platform/linux/idle/DBusIdleTimeProvider.h"
#include "app/platform/linux/idle/X11IdleTimeProvider.h"
#include "app/platform/linux/loginitem/XdgAutostartLoginItem.h"
#include "app/platform/linux/notifications/DBusNotificationPoster.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11ToolkitRootEvents.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"
#include "common/time/SystemWallClock.h"

namespace platform {

LinuxPlatformServices::LinuxPlatformServices(LinuxPlatformOptions options, QObject* parent)
    : QObject(parent)
    , m_monotonic(std::make_unique<SystemMonotonicTimeProvider>())
    , m_wall(std::make_unique<SystemWallClock>())
{
    const bool wayland = isWaylandSession();
    m_x11 = new X11Connection(options.x11Display, this);
    m_index = new DesktopEntryIndex({}, this);
    m_resolver = std::make_unique<ApplicationResolver>(*m_index);
    // On Wayland the X server only sees Xwayland clients, so its idle counter
    // would claim inactivity while the user types into native windows.
    if (wayland)
        m_idle = std::make_unique<DBusIdleTimeProvider>(options.sessionBus);
    else
        m_idle = std::make_unique<X11IdleTimeProvider>(*m_x11);
    m_frontmost = new X11FrontmostApplicationProvider(*m_x11, *m_resolver, wayland, this);
    connect(
        m_index, &DesktopEntryIndex::changed, m_frontmost, &X11FrontmostApplicationProvider::resolveAgain);
    // Under Wayland m_toolkitRootEvents stays null and work area changes are not passed on.
    if (!wayland) {
        m_toolkitRootEvents = new X11ToolkitRootEvents(this);
        connect(m_frontmost, &X11FrontmostApplicationProvider::workAreaChanged, m_toolkitRootEvents,
            &X11ToolkitRootEvents::passOnWorkAreaChange);
    }

    LinuxSystemEventSourceOptions eventOptions;
    eventOptions.logindBus = options.systemBus;
    eventOptions.sessionBus = options.sessionBus;
    eventOptions.handleTerminationSignals = options.handleTerminationSignals;
    m_events = new LinuxSystemEventSource(m_frontmost, eventOptions, this);

    m_catalog = std::make_unique<DesktopApplicationCatalog>(*m_index);
    m_notifications = std::make_unique<DBusNotificationPoster>(options.sessionBus);
    m_loginItem = std::make_unique<XdgAutostartLoginItem>(options.executablePath);
    m_hotkey = new X11GlobalHotkeyRegistrar(*m_x11, wayland, this);
}

LinuxPlatformServices::~LinuxPlatformServices()
{
    // The X services refer to the connection; take them down first.
    delete m_hotkey;
    // The event source was given m_frontmost, so it goes before it.
    delete m_events;
    // This one was built on *m_resolver, a member destroyed right after this body. Left to the
    // QObject base destructor, which deletes the remaining children later still, it would outlive
    // the resolver.
    delete m_frontmost;
    m_idle.reset();
}

FrontmostApplicationProviding& LinuxPlatformServices::frontmostApplication()
{
    // The conversion to the interface needs the complete class, which the header only
    // forward-declares; hence no inline body there.
    return *m_frontmost;
}

ApplicationIdentityProviding& LinuxPlatformServices::applicationIdentity()
{
    // One catalog object stands behind three accessors, so identity, application and icon queries
    // share its caches.
    return *m_catalog;
}

ApplicationCatalogProviding& LinuxPlatformServices::applications()
{
    return *m_catalog;
}

ApplicationIconProviding& LinuxPlatformServices::applicationIcons()
{
    return *m_catalog;
}

} // namespace platform
