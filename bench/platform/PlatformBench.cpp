// The platform layer's hot path and its idle cost, against a private Xvfb
// with openbox (started here, stopped at exit).
//   BM_IdleQueryAndFrontmostLookup: what the one-second tick asks of the layer.
//   BM_IdleEventLoopCpu: CPU time of a running event loop with the X services,
//   the system-event source and a one-second DeadlineTimer, no input; reported
//   as CPU seconds per minute.
//   BM_IconFileLookup: a desktop entry's icon found by name in a theme that
//   inherits hicolor, both laid out as installed desktops have them; the worst
//   case, found only among the pixmaps. Arg 0: the first lookup of a fresh
//   lookup (folders listed), 1: the same name asked again (kept answer).
#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/applications/IconFileLookup.h"
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"
#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"
#include "app/platform/linux/idle/X11IdleTimeProvider.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace {

// Both child processes live as long as this object. `ok` stays false unless Xvfb has reported its
// display and openbox has started, so a caller must check it before using `name`, which can still
// be empty.
struct PrivateDisplay
{
    QProcess server;
    QProcess windowManager;
    QString name;
    bool ok = false;

    PrivateDisplay()
    {
        // Looking for both programs first leaves `ok` false without starting anything when one is
        // not installed; the benchmarks then report an error instead of a time.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("openbox").isEmpty())
            return;
        // With `-displayfd 1` Xvfb picks a free display number itself and writes it to its
        // standard output once it accepts connections. No number is fixed here, so a display
        // already in use on the machine does not get in the way.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        if (!server.waitForStarted() || !server.waitForReadyRead(5000))
            return;
        // The server writes the bare number and a newline: "99\n" becomes ":99".
        name = ":" + QString::fromLatin1(server.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DISPLAY is changed for openbox alone. This process keeps its own environment, which is
        // why the benchmarks pass `name` to X11Connection explicitly.
        env.insert("DISPLAY", name);
        windowManager.setProcessEnvironment(env);
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start("openbox", {"--sm-disable"});
        ok = windowManager.waitForStarted();
    }
    ~PrivateDisplay()
    {
        // The window manager is a client of the server, so it is stopped first, while its display
        // still exists. Each gets up to two seconds to end. For a process that was not started
        // both calls return at once, which covers the early returns of the constructor.
        for (QProcess* p : {&windowManager, &server}) {
            p->terminate();
            p->waitForFinished(2000);
        }
    }
};

PrivateDisplay* display()
{
    // Started by the first benchmark that asks and shared by the later ones, so the cost of
    // starting the servers falls outside their timed loops. A failed start is kept as well and is
    // not tried again.
    static PrivateDisplay instance;
    return &instance;
}

// Adds user and system time of this process over its threads. Xvfb and openbox are separate
// processes and are not counted. User time of 1 s 250,000 µs and system time of 0 s 500,000 µs
// give 1.75.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, blocking in it, for `ms` milliseconds.
void spin(int ms)
{
    // The timer can fire only once `exec` runs the loop, so the quit cannot come too early, even
    // for 0 ms. The thread sleeps between events, which keeps the waiting itself nearly free of
    // CPU time.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_IdleQueryAndFrontmostLookup(benchmark::State& state)
{
    if (!display()->ok) {
        state.SkipWithError("Xvfb and openbox are needed");
        return;
    }
    platform::X11Connection connection(display()->name);
    // An empty folder as the index's one root keeps the applications installed on this machine out
    // of the result.
    QTemporaryDir apps;
    platform::DesktopEntryIndex index({apps.path()});
    platform::ApplicationResolver resolver(index);
    platform::X11FrontmostApplicationProvider frontmost(connection, resolver);
    platform::X11IdleTimeProvider idle(connection);
    spin(300); // let the window manager settle
    double sink = 0;
    for (auto _ : state) {
        // An idle time that could not be read counts as 0. The sum and the size below exist so
        // that the results of both queries are used and the calls stay in the loop.
        sink += idle.secondsSinceLastInput().value_or(0);
        const auto app = frontmost.frontmostApplication();
        sink += app ? app->bundleIdentifier.size() : 0;
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_IdleQueryAndFrontmostLookup)->Unit(benchmark::kMicrosecond);

// Times a window of the running loop by CPU seconds instead of wall time: the wall time is about
// the window's length whatever the services cost, so the counters carry the result.
void BM_IdleEventLoopCpu(benchmark::State& state)
{
    if (!display()->ok) {
        state.SkipWithError("Xvfb and openbox are needed");
        return;
    }
    platform::X11Connection connection(display()->name);
    QTemporaryDir apps;
    platform::DesktopEntryIndex index({apps.path()});
    platform::ApplicationResolver resolver(index);
    platform::X11FrontmostApplicationProvider frontmost(connection, resolver);
    platform::X11IdleTimeProvider idle(connection);
    platform::LinuxSystemEventSourceOptions options;
    // No connection is opened under this name, so Qt hands back a disconnected one. The real
    // system and session buses then cannot wake the loop and add to the idle cost.
    options.logindBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.handleTerminationSignals = false;
    platform::LinuxSystemEventSource events(&frontmost, options);
    platform::SystemMonotonicTimeProvider clock;
    platform::DeadlineTimer ticker(clock);
    int ticks = 0;
    // The session ticker's pattern: one idle query per second.
    QObject::connect(&ticker, &platform::DeadlineTimer::timeout, [&] {
        // The handler arms the next second itself, so each interval starts when the previous tick
        // was handled. A 10-second window therefore sees nine or ten ticks; a `ticks` counter far
        // below that means the measured loop did not do its usual work.
        ++ticks;
        benchmark::DoNotOptimize(idle.secondsSinceLastInput());
        ticker.startAfter(1.0);
    });
    // QM_BENCH_IDLE_WINDOW_MS=60000 measures a full minute.
    const int windowMs = qEnvironmentVariableIntValue("QM_BENCH_IDLE_WINDOW_MS") > 0
        ? qEnvironmentVariableIntValue("QM_BENCH_IDLE_WINDOW_MS")
        : int(state.range(0));
    for (auto _ : state) {
        ticker.startAfter(1.0);
        const double before = cpuSeconds();
        spin(windowMs);
        const double used = cpuSeconds() - before;
        // Scales the window to a minute: 0.02 CPU seconds in 10,000 ms give 0.02 * 60000 / 10000 =
        // 0.12.
        state.counters["cpu_s_per_min"] = used * 60000.0 / windowMs;
        state.counters["ticks"] = ticks;
    }
}
// The argument is the window in milliseconds, used when the environment variable is unset or not
// positive. One iteration is enough because the window sets the length, and `ticks`, which is not
// reset, then belongs to that one window.
BENCHMARK(BM_IdleEventLoopCpu)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Looks up an application whose version has to come from a dpkg database laid out here. With 3,000
// packages of 150 lines each, the file lists hold 450,000 lines besides the one that names the
// desktop file.
void BM_ApplicationLookupWithVersion(benchmark::State& state)
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString dpkg = root.filePath("dpkg");
    QDir().mkpath(data + "/applications");
    QDir().mkpath(dpkg + "/info");
    const QString desktopFile = data + "/applications/org.example.Notes.desktop";
    auto write = [](const QString& path, const QByteArray& contents) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    write(desktopFile, "[Desktop Entry]\nType=Application\nName=Notes\nExec=/bin/sh\n");
    QByteArray status;
    const int packages = int(state.range(0));
    for (int i = 0; i < packages; ++i) {
        QByteArray list;
        for (int line = 0; line < 150; ++line)
            list
                += "/usr/share/package-" + QByteArray::number(i) + "/file-" + QByteArray::number(line) + "\n";
        if (i == packages - 1) // the worst case: the owner is the last list read
            list += desktopFile.toUtf8() + "\n";
        write(dpkg + "/info/package-" + QString::number(i) + ".list", list);
        // The empty line ends a package's stanza. The last package, package-2999, owns the desktop
        // file, and its version is 1.2999-1.
        status += "Package: package-" + QByteArray::number(i) + "\nVersion: 1." + QByteArray::number(i)
            + "-1\n\n";
    }
    write(dpkg + "/status", status);
    // Index and catalog are built once, after the files are in place and outside the timed loop,
    // so the repeated lookups go through the same two objects.
    platform::DesktopEntryIndex index({data});
    platform::DesktopApplicationCatalog catalog(index, dpkg);
    for (auto _ : state) {
        const auto info = catalog.application("org.example.Notes");
        // A lookup without a version would have skipped the part measured here, so it is reported
        // as an error and not as a fast time.
        if (!info || !info->version)
            state.SkipWithError("the lookup found no version");
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ApplicationLookupWithVersion)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_IconFileLookup(benchmark::State& state)
{
    QTemporaryDir root;
    const QString icons = root.path() + "/icons";
    // 16 sizes with 8 contexts make 128 folders a theme. With 40 icons in each, the two themes
    // hold 256 folders and 10,240 files.
    const QStringList sizes {"16x16", "22x22", "24x24", "32x32", "36x36", "48x48", "64x64", "72x72", "96x96",
        "128x128", "192x192", "256x256", "512x512", "scalable", "symbolic", "16x16@2"};
    const QStringList contexts {
        "actions", "apps", "categories", "devices", "emblems", "mimetypes", "places", "status"};
    auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    for (const QString& theme : {QStringLiteral("hicolor"), QStringLiteral("Current")}) {
        for (const QString& size : sizes) {
            for (const QString& context : contexts) {
                const QString folder = icons + "/" + theme + "/" + size + "/" + context;
                QDir().mkpath(folder);
                for (int i = 0; i < 40; ++i)
                    touch(folder + "/icon-" + QString::number(i) + ".png");
            }
        }
    }
    QFile index(icons + "/Current/index.theme");
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=Current\nInherits=hicolor\n");
    // `index` lives to the end of the function, so it is closed here to get its buffered text to
    // disk before a lookup reads the theme.
    index.close();
    QDir().mkpath(root.path() + "/pixmaps");
    // The themes hold just names of the form icon-0 to icon-39, so "legacy" is in neither of them.
    touch(root.path() + "/pixmaps/legacy.xpm");
    const platform::IconFileLookup::Roots roots {{icons}, {root.path() + "/pixmaps"}};
    const bool again = state.range(0) == 1;
    platform::IconFileLookup kept(roots);
    // Asked once before the loop, so that with Arg 1 the first timed call already finds a kept
    // answer.
    kept.find("legacy", "Current");
    for (auto _ : state) {
        if (again) {
            benchmark::DoNotOptimize(kept.find("legacy", "Current"));
            continue;
        }
        // Built inside the loop on purpose: a lookup reused between iterations would turn Arg 0
        // into the case of Arg 1.
        platform::IconFileLookup fresh(roots);
        const QString path = fresh.find("legacy", "Current");
        if (path.isEmpty())
            state.SkipWithError("the icon was not found");
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_IconFileLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
