// Runs one platform service in a process of its own for tests that need a
// real process boundary (signals, a second launch).
//   qm_platform_probe terminate            prints "ready", then "willTerminate" when quitting
//   qm_platform_probe instance <folder>    prints the claim's outcome; a primary then
//                                          prints "raised" per raise request and runs
//                                          until stdin closes
//   qm_platform_probe toolkit-root         on Qt's xcb platform: takes the root's property
//                                          changes from Qt's connection, prints
//                                          "ready <selected> <work area>", then answers
//                                          stdin's lines "look" (the work area after a
//                                          moment), "pass" (passes a work area change on
//                                          and prints the area Qt reads) and "end" (gives
//                                          the selection back, prints it and quits)
//   qm_platform_probe xembed-tray          on Qt's xcb platform: follows XEmbed trays with the
//                                          app's watcher and prints "ready", "interrupted",
//                                          "started" and "stopped", each with whether a tray
//                                          is taken as there (0 or 1), as a tray that stops
//                                          amid the watcher's look-up, then one that starts
//                                          and stops, come and go
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/tray/XEmbedTrayWatcher.h"
#include "app/platform/linux/x11/X11ToolkitRootEvents.h"
#include "app/platform/system/SingleInstanceGuard.h"
#include "tests/support/ProbeProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <X11/Xlib.h>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
// Whether Qt's connection selects the root's property changes (0 or 1).
int toolkitSelectsRootProperties()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    XWindowAttributes attributes;
    if (!x11 || !XGetWindowAttributes(x11->display(), DefaultRootWindow(x11->display()), &attributes))
        return -1;
    return (attributes.your_event_mask & PropertyChangeMask) ? 1 : 0;
}

void sayWorkArea(const char* prefix, int selected = -1)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QByteArray line = prefix;
    if (selected >= 0)
        line += ' ' + QByteArray::number(selected);
    line += ' ' + QByteArray::number(area.x()) + ' ' + QByteArray::number(area.y()) + ' '
        + QByteArray::number(area.width()) + ' ' + QByteArray::number(area.height());
    say(line.constData());
}

int toolkitRoot(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto events = std::make_unique<platform::X11ToolkitRootEvents>();
    if (!events->isActive())
        return 3;
    sayWorkArea("ready", toolkitSelectsRootProperties());
    const auto settle = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        const QRect before = QGuiApplication::primaryScreen()->availableGeometry();
        while (waited.elapsed() < ms && QGuiApplication::primaryScreen()->availableGeometry() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    qmtest::readStandardInputLines(
        &app,
        [&](const QByteArray& command) {
            const QByteArray line = command.trimmed();
            if (line == "look") {
                settle(500);
                sayWorkArea("area");
            } else if (line == "pass") {
                events->passOnWorkAreaChange();
                settle(3000);
                sayWorkArea("area");
            } else if (line == "end") {
                events.reset();
                say(QByteArray("selected " + QByteArray::number(toolkitSelectsRootProperties())).constData());
                app.quit();
            }
        },
        [&] { app.quit(); });
    return app.exec();
}

// A tray's window on a connection of its own, owning the screen's tray
// selection and announced to the root as trays do.
Window startTray(Display* tray)
{
    const Window root = DefaultRootWindow(tray);
    const Window window = XCreateSimpleWindow(tray, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(tray, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(tray, selection, window, CurrentTime);
    XEvent manager {};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(tray, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(window);
    XSendEvent(tray, root, False, StructureNotifyMask, &manager);
    XFlush(tray);
    return window;
}

int xembedTray(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* tray = XOpenDisplay(nullptr);
    if (!x11 || !tray)
        return 3;
    platform::XEmbedTrayWatcher watcher;
    const auto sayPresence = [&](const char* what) {
        say((QByteArray(what) + ' ' + QByteArray::number(watcher.isPresent() ? 1 : 0)).constData());
    };
    const auto settle = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms && !done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    sayPresence("ready");

    // The tray stops while the watcher looks it up: after its window was
    // found, before its destruction was asked for.
    Window window = 0;
    bool interrupted = false;
    watcher.setLookUpInterruption([&] {
        XDestroyWindow(tray, window);
        XSync(tray, False);
        interrupted = true;
    });
    window = startTray(tray);
    settle([&] { return interrupted; }, 5000);
    watcher.setLookUpInterruption({});
    // Whatever the server has to say about it reaches the watcher meanwhile.
    settle([] { return false; }, 300);
    sayPresence(interrupted ? "interrupted" : "not-interrupted");

    // One that starts and stops.
    window = startTray(tray);
    settle([&] { return watcher.isPresent(); }, 5000);
    sayPresence("started");
    XDestroyWindow(tray, window);
    XSync(tray, False);
    settle([&] { return !watcher.isPresent(); }, 5000);
    sayPresence("stopped");
    XCloseDisplay(tray);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "toolkit-root")
        return toolkitRoot(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "xembed-tray")
        return xembedTray(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("terminate")) {
        platform::LinuxSystemEventSourceOptions options;
        options.logindBus = QDBusConnection(QStringLiteral("qm-no-bus"));
        options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
        platform::LinuxSystemEventSource source(nullptr, options);
        QObject::connect(
            &source, &platform::SystemEventProviding::willTerminate, [] { say("willTerminate"); });
        say("ready");
        return app.exec();
    }
    if (args.value(1) == QLatin1String("instance")) {
        // The data folder is the third argument, else one beside the runtime folder.
        platform::SingleInstanceGuard guard(
            args.value(2), args.value(3, args.value(2) + QStringLiteral("-data")));
        using Outcome = platform::SingleInstanceGuard::Outcome;
        const Outcome outcome = guard.claim();
        switch (outcome) {
        case Outcome::primary:
            say("primary");
            break;
        case Outcome::alreadyRunning:
            say("alreadyRunning");
            return 0;
        case Outcome::alreadyRunningUnreachable:
            say("alreadyRunningUnreachable");
            return 0;
        case Outcome::unavailable:
            say("unavailable");
            return 0;
        }
        QObject::connect(&guard, &platform::SingleInstanceGuard::raiseRequested, [] { say("raised"); });
        qmtest::readStandardInputLines(
            &app, [](const QByteArray&) {}, [&] { app.quit(); });
        return app.exec();
    }
    return 2;
}
