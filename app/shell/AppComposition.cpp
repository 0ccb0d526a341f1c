/*
 * Turns a set of service pointers into a running application object, or into a message saying why
 * that was impossible. The pointers are gathered from the Linux services, checked for gaps, and
 * then mostly converted to references for the application's constructor. The check has to come
 * before the conversion, because a null pointer must not be dereferenced.
 */
#include "app/shell/AppComposition.h"

#include "app/platform/linux/LinuxPlatformServices.h"

// Only addresses are stored and no ownership passes, so the services and the clock change source
// must outlive whatever is built from the result.
AppCollaborators linuxCollaborators(
    platform::LinuxPlatformServices& services, platform::SystemClockChangeProviding& clockChanges)
{
    return AppCollaborators {
        .monotonicClock = &services.monotonicClock(),
        .wallClock = &services.wallClock(),
        .idleTime = &services.idleTime(),
        .frontmostApplication = &services.frontmostApplication(),
        .systemEvents = &services.systemEvents(),
        .notifications = &services.notifications(),
        .globalHotkey = &services.globalHotkey(),
        .applications = &services.applications(),
        .applicationIdentity = &services.applicationIdentity(),
        .clockChanges = &clockChanges,
        .loginItem = &services.loginItem(),
    };
}

QStringList missingCollaborators(const AppCollaborators& c)
{
    QStringList missing;
    // Taking a const void pointer lets one helper test services of unrelated types.
    const auto need = [&missing](const void* service, const char* what) {
        if (!service)
            missing << QString::fromUtf8(what);
    };
    need(c.monotonicClock, "the clock that counts during suspend");
    need(c.wallClock, "the wall clock");
    need(c.idleTime, "the idle time");
    need(c.frontmostApplication, "the frontmost application");
    need(c.systemEvents, "the system events (application switches, sleep and wake)");
    need(c.notifications, "the notifications");
    need(c.globalHotkey, "the global hot key");
    need(c.applications, "the installed applications");
    need(c.applicationIdentity, "the programs' identities");
    need(c.clockChanges, "the clock and time zone changes");
    need(c.loginItem, "the login item");
    return missing;
}

// With the wall clock and the login item absent, the text ends "without the wall clock, the login
// item."
QString missingCollaboratorsText(const QStringList& missing)
{
    return QStringLiteral("Vantorelle cannot start: it was built without ")
        + missing.join(QStringLiteral(", ")) + QStringLiteral(".");
}

ComposedApp composeApp(const AppCollaborators& c, QuellmarchAppOptions options)
{
    // All gaps are reported at once, and returning here keeps the dereferences below from being
    // reached with a null.
    if (const QStringList missing = missingCollaborators(c); !missing.isEmpty())
        return ComposedApp {.app = nullptr, .failure = missingCollaboratorsText(missing)};
    // Three members remain pointers, but the check above has covered them too.
    const ShellPlatform platform {
        .monotonicClock = *c.monotonicClock,
        .wallClock = *c.wallClock,
        .idleTime = *c.idleTime,
        .frontmostApplication = *c.frontmostApplication,
        .systemEvents = *c.systemEvents,
        .notifications = *c.notifications,
        .globalHotkey = *c.globalHotkey,
        .applications = c.applications,
        .applicationIdentity = *c.applicationIdentity,
        .clockChanges = c.clockChanges,
        .loginItem = c.loginItem,
    };
    return ComposedApp {.app = std::make_unique<QuellmarchApp>(platform, std::move(options)), .failure = {}};
}
