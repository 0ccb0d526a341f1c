#pragma once

#include "common/time/WallClockProviding.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class MonotonicTimeProviding;
class IdleTimeProviding;
class FrontmostApplicationProviding;
class SystemEventProviding;
class ApplicationCatalogProviding;
class ApplicationIconProviding;
class ApplicationIdentityProviding;
class DesktopApplicationCatalog;
class NotificationPosting;
class LoginItemRegistering;
class GlobalHotkeyRegistering;
class X11Connection;
class X11FrontmostApplicationProvider;
class X11ToolkitRootEvents;
class DesktopEntryIndex;
class ApplicationResolver;

struct LinuxPlatformOptions
{
    // Empty: $DISPLAY.
    QString x11Display;
    QDBusConnection systemBus = QDBusConnection::systemBus();
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    bool handleTerminationSignals = true;
    // The program the login item starts; empty: the running one.
    QString executablePath;
};

// The real services of a Linux desktop, built once at launch on the main
// thread and sharing one X connection and one desktop-entry index (the
// frontmost watcher keeps a connection of its own on its own thread).
class LinuxPlatformServices final : public QObject
{
    Q_OBJECT
public:
    explicit LinuxPlatformServices(LinuxPlatformOptions options = {}, QObject* parent = nullptr);
    ~LinuxPlatformServices() override;

    MonotonicTimeProviding& monotonicClock() { return *m_monotonic; }
    WallClockProviding& wallClock() { return *m_wall; }
    IdleTimeProviding& idleTime() { return *m_idle; }
    FrontmostApplicationProviding& frontmostApplication();
    SystemEventProviding& systemEvents() { return *m_events; }
    ApplicationCatalogProviding& applications();
    ApplicationIconProviding& applicationIcons();
    ApplicationIdentityProviding& applicationIdentity();
    NotificationPosting& notifications() { return *m_notifications; }
    LoginItemRegistering& loginItem() { return *m_loginItem; }
    GlobalHotkeyRegistering& globalHotkey() { return *m_hotkey; }
    X11Connection& x11Connection() { return *m_x11; }

private:
    std::unique_ptr<MonotonicTimeProviding> m_monotonic;
    std::unique_ptr<WallClockProviding> m_wall;
    X11Connection* m_x11 = nullptr;
    DesktopEntryIndex* m_index = nullptr;
    std::unique_ptr<ApplicationResolver> m_resolver;
    std::unique_ptr<IdleTimeProviding> m_idle;
    X11FrontmostApplicationProvider* m_frontmost = nullptr;
    // Qt's connection without the root's property changes; absent off xcb.
    X11ToolkitRootEvents* m_toolkitRootEvents = nullptr;
    SystemEventProviding* m_events = nullptr;
    std::unique_ptr<DesktopApplicationCatalog> m_catalog;
    std::unique_ptr<NotificationPosting> m_notifications;
    std::unique_ptr<LoginItemRegistering> m_loginItem;
    GlobalHotkeyRegistering* m_hotkey = nullptr;
};

} // namespace platform
