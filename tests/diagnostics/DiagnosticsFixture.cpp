/*
 * Builds and drives the world the browser diagnostics tests run in. The constructor wires
 * receiver, status service and coordinator in that order, since the coordinator is given the other
 * two, and lays out an installed app on disk. Registration checkers are created afresh where
 * needed, but on the same "home" folder, so what registerChrome() writes is what manifestPath()
 * and the view model look at. Ages are counted from the fake wall clock, not from real time.
 */
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace diagnosticstest {

DiagnosticsWorld::DiagnosticsWorld()
    : store(dir.filePath(QStringLiteral("Bridge")))
{
    BrowserEventReceiver::Options options;
    options.bridgeStore = store;
    options.applicationProcessIdentifier = ::getpid();
    options.startsPresenceRefresh = false;
    options.observesTermination = false;
    receiver = std::make_unique<BrowserEventReceiver>(options, wall, monotonic);
    status = std::make_unique<BrowserExtensionStatusService>(
        wall, store, NativeHostRegistrationChecker(dir.filePath(QStringLiteral("home"))));
    coordinator = std::make_unique<BrowserTrackingCoordinator>(
        bridge::BrowserEventValidator {}, *receiver, BrowserActivityResolver {}, *status, wall);

    // An installed app: its program and the host program beside it.
    const QString root = dir.filePath(QStringLiteral("app"));
    // Opening a file for writing does not create its parent folders, so they have to be there
    // before the host program is written.
    QDir().mkpath(root + QStringLiteral("/bin"));
    QDir().mkpath(root + QStringLiteral("/libexec/quellmarch"));
    bundle.rootPath = root;
    bundle.executablePath = root + QStringLiteral("/bin/Quellmarch");
    bundle.hostProgramPath = root + QStringLiteral("/libexec/quellmarch/QuellmarchBrowserHost");
    QFile host(bundle.hostProgramPath);
    host.open(QIODevice::WriteOnly);
    host.write("#!/bin/sh\n");
    host.close();
    // A newly written file has no execute permission; it is added here so that the host counts as
    // a program that can run.
    host.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

DiagnosticsWorld::~DiagnosticsWorld()
{
    // The coordinator was built on the receiver and the status service, so it has to go before
    // them.
    coordinator.reset();
    status.reset();
    receiver.reset();
}

BrowserDiagnosticsViewModel::Environment DiagnosticsWorld::environment()
{
    return BrowserDiagnosticsViewModel::Environment {
        .catalog = catalog,
        .wallClock = wall,
        .clipboard = clipboard,
        .bundle = bundle,
        .appVersion = QStringLiteral("1.4.0"),
        .system = system,
        .registration = NativeHostRegistrationChecker(dir.filePath(QStringLiteral("home"))),
    };
}

std::unique_ptr<BrowserDiagnosticsViewModel> DiagnosticsWorld::makeModel()
{
    return std::make_unique<BrowserDiagnosticsViewModel>(*coordinator, environment());
}

void DiagnosticsWorld::installChrome(std::optional<QString> version)
{
    platform::ApplicationInfo info;
    info.bundleIdentifier = QStringLiteral("com.google.Chrome");
    info.desktopEntryId = QStringLiteral("google-chrome");
    info.displayName = QStringLiteral("Google Chrome");
    info.executable = QStringLiteral("/usr/bin/google-chrome-stable");
    info.version = std::move(version);
    catalog.install(info);
}

void DiagnosticsWorld::writeState(std::int32_t pid, double age, bool sessionRunning, bool paused)
{
    bridge::BrowserBridgeState state;
    state.appProcessIdentifier = pid;
    state.sessionRunning = sessionRunning;
    state.browserTrackingPaused = paused;
    // An age of 30 dates the state 30 seconds before the fake present; a negative age would date
    // it in the future.
    state.updatedAt = wall.now().addingSeconds(-age);
    ASSERT_TRUE(store.writeState(state).ok());
}

void DiagnosticsWorld::registerChrome()
{
    ASSERT_TRUE(NativeHostRegistrationChecker(dir.filePath(QStringLiteral("home")))
                    .registerHost(bridge::SupportedBrowser::googleChrome, bundle)
                    .ok());
}

QString DiagnosticsWorld::manifestPath() const
{
    // Dereferenced without a check: this relies on Chrome having a manifest path for the given
    // home.
    return *NativeHostRegistrationChecker(dir.filePath(QStringLiteral("home")))
                .manifestPath(bridge::SupportedBrowser::googleChrome);
}

std::int32_t deadProcessIdentifier()
{
    const pid_t child = ::fork();
    // _exit leaves the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test process.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an exited child remains as a zombie and its pid still exists.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QStringList linesOf(const QString& text)
{
    // Empty parts are kept, so blank lines hold their index and a trailing newline shows up as a
    // last empty entry.
    return text.split(QLatin1Char('\n'));
}

} // namespace diagnosticstest
