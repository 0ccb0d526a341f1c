// The app program. It reads no command-line arguments. Before anything is
// built it makes sure it is the only copy: a second launch asks the first
// to show its window and exits with 0 before touching the store, the bridge
// folder or the checkpoint.
#include "app/design/containers/VTSheet.h"
#include "app/design/panels/FileChooser.h"
#include "app/engine/SessionManager.h"
#include "app/platform/linux/LinuxPlatformServices.h"
#include "app/platform/linux/appearance/DesktopSettingsPortal.h"
#include "app/platform/linux/clock/LinuxSystemClockChangeSource.h"
#include "app/platform/linux/events/TerminationSignals.h"
#include "app/platform/linux/windows/X11FrameExtents.h"
#include "app/platform/linux/windows/X11FrameFollower.h"
#include "app/platform/linux/windows/X11WorkArea.h"
#include "app/platform/linux/x11/X11Threads.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"
#include "app/platform/system/SingleInstanceGuard.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/shell/AppComposition.h"
#include "app/shell/AppDependencies.h"
#include "app/shell/DesktopWindowHooks.h"
#include "app/shell/QuellmarchApp.h"
#include "app/shell/ShellAppearance.h"
#include "app/shell/ShellIcons.h"
#include "app/shell/WindowTitleFallback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QScreen>
#include <QTextStream>
#include <optional>

namespace {

// How the app's own threads ended as it quit, in debug lines that are off
// unless asked for (QT_LOGGING_RULES="quellmarch.quit.debug=true").
Q_LOGGING_CATEGORY(lcQuit, "quellmarch.quit", QtInfoMsg)

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    // Before any use of Xlib: Qt's connection and the frontmost watcher's
    // thread both use it.
    platform::x11::enableThreads();
    if (!hasDisplay()) {
        QTextStream(stderr)
            << "Vantorelle needs a graphical desktop session, and none was found (DISPLAY and "
               "WAYLAND_DISPLAY are not set)."
            << Qt::endl;
        return 1;
    }
    // Painted areas go to the X server through the socket, not shared memory.
    // With shared memory Qt waits for the server (a round trip, a wake-up)
    // before painting again where it last sent, which the running clock does
    // every second; a second of it sends a digit's few kilobytes. A value the
    // user set is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellmarch"));
    // No display name: the windows carry the titles the app gives them.
    WindowTitleFallback untitledWindows(QStringLiteral("Vantorelle"));
    app.installEventFilter(&untitledWindows);
    QApplication::setDesktopFileName(QStringLiteral("com.quellmarch.Quellmarch"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("com.quellmarch.Quellmarch"), ShellIcons::appIcon()));
    // Windows open wholly on the screen, title bars included: the window
    // manager tells how it will frame each one before it first shows it.
    // Where it tells nothing beforehand, each window opening is placed again
    // once the window manager has framed it.
    std::optional<platform::FrameExtentsNotices> frameNotices;
    std::optional<platform::SizeNotices> sizeNotices;
    // Its threads end before main returns, whichever way it returns: the
    // program's clean-up after main destroys what they would use.
    platform::FrameFollower frameFollower;
    const auto unhookFrameFollower = qScopeGuard([] { vtSetFrameGuessFollower({}); });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        vtSetFrameEstimator([](QWidget* window, QList<QRect>& placesWhileAnswering) {
            return platform::requestFrameExtents(
                static_cast<unsigned long>(window->winId()), &placesWhileAnswering);
        });
        vtSetFrameProbe([](QWidget* window) {
            return platform::probeFrameExtents(static_cast<unsigned long>(window->winId()));
        });
        vtSetTakenOnReader([](const QWidget* window) {
            return platform::takenOnByWindowManager(static_cast<unsigned long>(window->winId()));
        });
        vtSetFrameGuessFollower([&frameFollower](
                                    QWidget* window, const QMargins& assumed, const QRect& inside) {
            frameFollower.recentreWhenFramed(static_cast<unsigned long>(window->winId()), assumed, inside);
        });
        connectUnaskedWindowsToTheDesktop();
        frameNotices.emplace([](unsigned long framed) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->internalWinId() == WId(framed))
                    vtWindowFrameChanged(window);
            }
        });
        // A window manager that holds a window to the size it chose (a
        // tiling one) has the last word on its size.
        sizeNotices.emplace([](unsigned long configured) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->internalWinId() == WId(configured))
                    vtWindowSizeTold(window);
            }
        });
        // Where the window manager publishes no work area, its bar's room
        // is kept free all the same.
        vtSetFreeAreaReader([](const QScreen* screen) -> std::optional<QRect> {
            const qreal ratio = screen->devicePixelRatio();
            const QRect logical = screen->geometry();
            const QRect native(logical.topLeft(), logical.size() * ratio);
            // Asked of the X server at most once a second: a window asks
            // many times as it opens, and a busy server answers slowly.
            static QElapsedTimer asked;
            static QRect askedFor;
            static std::optional<QRect> left;
            if (!asked.isValid() || asked.hasExpired(1000) || askedFor != native) {
                left = platform::areaLeftByDocks(native);
                askedFor = native;
                asked.start();
            }
            if (!left)
                return std::nullopt;
            return QRect(
                logical.topLeft() + (left->topLeft() - logical.topLeft()) / ratio, left->size() / ratio);
        });
    }

    platform::SingleInstanceGuard guard;
    switch (guard.claim()) {
    case platform::SingleInstanceGuard::Outcome::alreadyRunning:
    case platform::SingleInstanceGuard::Outcome::alreadyRunningUnreachable:
        return 0;
    case platform::SingleInstanceGuard::Outcome::primary:
    case platform::SingleInstanceGuard::Outcome::unavailable:
        break;
    }

    // SIGTERM, SIGINT and SIGHUP end the event loop in order: no dialog, the
    // active session is finished as interrupted on the way out.
    platform::TerminationSignals::install();

    platform::LinuxPlatformOptions options;
    options.handleTerminationSignals = false;
    platform::LinuxPlatformServices services(options);
    platform::DesktopSettingsPortal portal;
    ShellAppearance appearance(&portal);
    platform::LinuxSystemClockChangeSource clockChanges;

    ComposedApp composed = composeApp(linuxCollaborators(services, clockChanges));
    if (!composed.app) {
        QTextStream(stderr) << composed.failure << Qt::endl;
        return 1;
    }
    QuellmarchApp& quellmarch = *composed.app;
    if (PreferencesStore* preferences = quellmarch.dependencies().preferences()) {
        // Tests of the real program wait through time without input in
        // seconds ("inactivity,prompt"), not the minutes a person may choose.
        const QStringList thresholds
            = qEnvironmentVariable("QUELLMARCH_TEST_NO_INPUT_THRESHOLDS").split(u',');
        if (thresholds.size() == 2)
            preferences->setNoInputThresholdsForTesting(
                thresholds.at(0).toDouble(), thresholds.at(1).toDouble());
        // The save and open panels start where the student last chose a
        // file, also after the app was started again.
        UserDefaults& defaults = preferences->defaults();
        setFileChooserFolderMemory({
            .recall =
                [&defaults] {
                    return defaults.stringValue(preferenceKeys::lastChosenFolder).value_or(QString());
                },
            .keep
            = [&defaults](
                  const QString& folder) { defaults.setString(preferenceKeys::lastChosenFolder, folder); },
        });
    }
    if (SessionManager* sessions = quellmarch.dependencies().sessionManager()) {
        // Tests of the real program see a timer end after seconds, not the
        // minute a person may choose at the least.
        bool given = false;
        const double seconds = qEnvironmentVariable("QUELLMARCH_TEST_TIMER_SECONDS").toDouble(&given);
        if (given)
            sessions->setTimerLengthForTesting(seconds);
    }
    QObject::connect(&guard, &platform::SingleInstanceGuard::raiseRequested, &quellmarch,
        [&quellmarch] { quellmarch.delegate().handleReopen(); });
    quellmarch.start();
    app.exec();
    // A window opened in the last seconds may still be followed: those
    // threads end now, before the app's objects go.
    const int followsEnded = frameFollower.end();
    qCDebug(lcQuit) << "frame follows ended at quit:" << followsEnded;
    return 0;
}
