#pragma once

#include "app/shell/QuellmarchApp.h"

#include <QString>
#include <QStringList>
#include <memory>

class WallClockProviding;

namespace platform {
class ApplicationIdentityProviding;
class ApplicationCatalogProviding;
class FrontmostApplicationProviding;
class GlobalHotkeyRegistering;
class IdleTimeProviding;
class LinuxPlatformServices;
class LoginItemRegistering;
class MonotonicTimeProviding;
class NotificationPosting;
class SystemClockChangeProviding;
class SystemEventProviding;
} // namespace platform

// Every system service the app is built over. None is optional: an app
// without, say, its source of system events would run and record nothing of
// what the user switches to, so composeApp() refuses to build it instead.
struct AppCollaborators
{
    platform::MonotonicTimeProviding* monotonicClock = nullptr;
    const WallClockProviding* wallClock = nullptr;
    platform::IdleTimeProviding* idleTime = nullptr;
    platform::FrontmostApplicationProviding* frontmostApplication = nullptr;
    platform::SystemEventProviding* systemEvents = nullptr;
    platform::NotificationPosting* notifications = nullptr;
    platform::GlobalHotkeyRegistering* globalHotkey = nullptr;
    platform::ApplicationCatalogProviding* applications = nullptr;
    // Which identifiers name one program (a window's and its desktop entry's).
    platform::ApplicationIdentityProviding* applicationIdentity = nullptr;
    platform::SystemClockChangeProviding* clockChanges = nullptr;
    platform::LoginItemRegistering* loginItem = nullptr;
};

// The services of this Linux desktop session.
AppCollaborators linuxCollaborators(
    platform::LinuxPlatformServices& services, platform::SystemClockChangeProviding& clockChanges);

// What is missing, in the order of the fields above ("the clock that counts
// during suspend", "the system events", ...); empty when nothing is.
QStringList missingCollaborators(const AppCollaborators& collaborators);

// "Vantorelle cannot start: it was built without " + the missing ones + ".".
QString missingCollaboratorsText(const QStringList& missing);

struct ComposedApp
{
    // Absent when a collaborator was missing.
    std::unique_ptr<QuellmarchApp> app;
    // Why nothing was built; empty when the app was.
    QString failure;
};

// Builds the application object over the collaborators, the one way the app
// is put together (main() and the tests of the whole app call it), or
// nothing when any collaborator is missing.
ComposedApp composeApp(const AppCollaborators& collaborators, QuellmarchAppOptions options = {});
