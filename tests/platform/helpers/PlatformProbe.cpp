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
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/x11/X11ToolkitRootEvents.h"
#include "app/platform/system/SingleInstanceGuard.h"
#include "tests/support/ProbeProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <X11/Xlib.h>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "toolkit-root")
        return toolkitRoot(argc, argv);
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
