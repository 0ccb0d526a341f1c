#pragma once

class WallClockProviding;

namespace platform {
class ApplicationCatalogProviding;
class ApplicationIdentityProviding;
class FrontmostApplicationProviding;
class GlobalHotkeyRegistering;
class IdleTimeProviding;
class LoginItemRegistering;
class MonotonicTimeProviding;
class NotificationPosting;
class SystemClockChangeProviding;
class SystemEventProviding;
} // namespace platform

// The system services the shell builds its long-lived objects over: the
// Linux ones in the app, fakes in tests. All must outlive the shell.
struct ShellPlatform
{
    platform::MonotonicTimeProviding& monotonicClock;
    const WallClockProviding& wallClock;
    platform::IdleTimeProviding& idleTime;
    platform::FrontmostApplicationProviding& frontmostApplication;
    // Activation, sleep and wake, screens, session switches, focus loss, quitting.
    platform::SystemEventProviding& systemEvents;
    platform::NotificationPosting& notifications;
    platform::GlobalHotkeyRegistering& globalHotkey;
    // Whether an application is installed, for the sidebar's browser line;
    // absent: nothing counts as installed.
    platform::ApplicationCatalogProviding* applications = nullptr;
    // Which identifiers name one program, for the engine's rules and groups.
    platform::ApplicationIdentityProviding& applicationIdentity;
    // Notices of a set clock or a new time zone; absent: none are followed.
    platform::SystemClockChangeProviding* clockChanges = nullptr;
    // Launch at login for the settings; absent: the settings report it unavailable.
    platform::LoginItemRegistering* loginItem = nullptr;
};
