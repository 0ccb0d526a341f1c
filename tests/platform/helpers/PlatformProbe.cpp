// Runs one platform service in a process of its own for tests that need a
// real process boundary (signals, a second launch).
//   qm_platform_probe terminate            prints "ready", then "willTerminate" when quitting
//   qm_platform_probe instance <folder>    prints the claim's outcome; a primary then
//                                          prints "raised" per raise request and runs
//                                          until stdin closes
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/system/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {
void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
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
        QSocketNotifier stdinWatch(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&stdinWatch, &QSocketNotifier::activated, &app, [&] {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                app.quit();
        });
        return app.exec();
    }
    return 2;
}
