#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/interfaces/SystemEventProviding.h"
#include "app/platform/linux/LinuxPlatformServices.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"
#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"
#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"
#include "app/platform/linux/idle/X11IdleTimeProvider.h"
#include "app/platform/linux/windows/X11FrameFollower.h"
#include "app/platform/linux/windows/X11WorkArea.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11Properties.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/KeyboardFocus.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// clang-format off
// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

using namespace platform;

namespace {

std::optional<QString> missingX11Tool()
{
    return qmtest::missingTool({"Xvfb", "openbox", "xdotool"});
}

#define REQUIRE_X11_TOOLS()                                                                                  \
    do {                                                                                                     \
        if (auto missing = missingX11Tool())                                                                 \
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)"; \
    } while (0)

} // namespace

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_X11_TOOLS();
        ASSERT_TRUE(server.start()) << "Xvfb did not start";
        qmtest::writeAll(apps.filePath("applications/google-chrome.desktop"),
            "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=/opt/google/chrome/google-chrome "
            "%U\n"
            "StartupWMClass=Google-chrome\n");
        qmtest::writeAll(apps.filePath("applications/org.example.Notes.desktop"),
            "[Desktop Entry]\nType=Application\nName=Example Notes\nExec=example-notes\n");
    }

    std::unique_ptr<X11Connection> connect()
    {
        auto connection = std::make_unique<X11Connection>(server.displayName());
        connection->setReconnectIntervalMs(50);
        return connection;
    }

    // The frontmost provider over a connection of its own, resolving with
    // the test's desktop entries.
    struct Watching
    {
        std::unique_ptr<X11Connection> connection;
        std::unique_ptr<DesktopEntryIndex> index;
        std::unique_ptr<ApplicationResolver> resolver;
        std::unique_ptr<X11FrontmostApplicationProvider> provider;
    };
    Watching watch()
    {
        Watching w;
        w.connection = connect();
        w.index = std::make_unique<DesktopEntryIndex>(QStringList {apps.path()});
        w.resolver = std::make_unique<ApplicationResolver>(*w.index);
        w.provider = std::make_unique<X11FrontmostApplicationProvider>(*w.connection, *w.resolver);
        return w;
    }

    qmtest::XServer server;
    qmtest::TemporaryFolder apps;
};

TEST_F(X11Test, FollowsTheActiveWindowAndResolvesItsApplication)
{
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    ASSERT_TRUE(watching.connection->isConnected());
    auto& provider = *watching.provider;
    EXPECT_TRUE(provider.isAvailable());
    QSignalSpy changed(&provider, &FrontmostApplicationProviding::frontmostApplicationChanged);

    const unsigned long chrome = server.openWindow("google-chrome", "Google-chrome");
    const unsigned long notes = server.openWindow("example-notes", "org.example.Notes");
    ASSERT_NE(chrome, 0u);
    ASSERT_NE(notes, 0u);

    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(chrome)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == chrome; }));
    auto current = provider.frontmostApplication();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(current->name, "Google Chrome");
    EXPECT_EQ(current->processId, server.windowProcessId(chrome));

    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(notes)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == notes; }));
    EXPECT_EQ(provider.frontmostApplication()->bundleIdentifier, "org.example.Notes");
    EXPECT_EQ(provider.frontmostApplication()->name, "Example Notes");
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).value<FrontmostApplication>().bundleIdentifier, "org.example.Notes");
}

TEST_F(X11Test, ASecondWindowOfTheSameApplicationIsNoNewActivation)
{
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    auto& provider = *watching.provider;
    QSignalSpy changed(&provider, &FrontmostApplicationProviding::frontmostApplicationChanged);

    // Two windows of one process: our own, made on a connection of this test.
    Display* own = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(own);
    Window windows[2];
    for (Window& window : windows) {
        window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 100, 100, 0, 0, 0);
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(own, window, XInternAtom(own, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(own, window);
    }
    XSync(own, False);
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(windows[0])}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == windows[0]; }));
    EXPECT_EQ(provider.frontmostApplication()->bundleIdentifier, "com.quellmarch.Quellmarch");
    EXPECT_EQ(provider.frontmostApplication()->name, "Vantorelle");
    const int activations = changed.count();
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(windows[1])}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == windows[1]; }));
    EXPECT_EQ(changed.count(), activations);
    XCloseDisplay(own);
}

TEST_F(X11Test, AWindowActiveAgainIsNotReadAgainUntilTheClientListChanges)
{
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    auto& provider = *watching.provider;
    ASSERT_TRUE(provider.isAvailable());
    const QByteArray name = server.displayName().toLocal8Bit();
    // A window of a client of its own, with the class given.
    const auto open = [&](Display* client, const char* instanceAndClass) {
        const Window window = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 100, 100, 0, 0, 0);
        XClassHint hint {const_cast<char*>(instanceAndClass), const_cast<char*>(instanceAndClass)};
        XSetClassHint(client, window, &hint);
        XMapWindow(client, window);
        XSync(client, False);
        return window;
    };
    const auto activate = [&](Window window) {
        EXPECT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(window)}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == window; }));
    };
    Display* first = XOpenDisplay(name.constData());
    Display* other = XOpenDisplay(name.constData());
    ASSERT_TRUE(first && other);
    const Window notes = open(first, "org.example.Notes");
    const Window chrome = open(other, "Google-chrome");
    activate(notes);
    activate(chrome);
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.frontmostApplication()->name == "Google Chrome"; }));

    // Back to a window read before: only the active window is asked for.
    const unsigned long before = provider.requestsSent();
    activate(notes);
    EXPECT_EQ(provider.frontmostApplication()->bundleIdentifier, "org.example.Notes");
    EXPECT_LE(provider.requestsSent() - before, 2u);

    // The window goes with its client; the next client may be given the same
    // ids, and its window is read as what it is.
    activate(chrome);
    XCloseDisplay(first);
    Display* next = XOpenDisplay(name.constData());
    ASSERT_TRUE(next);
    const Window reused = open(next, "Google-chrome");
    activate(reused);
    EXPECT_EQ(provider.frontmostApplication()->name, "Google Chrome");
    XCloseDisplay(next);
    XCloseDisplay(other);
}

TEST_F(X11Test, ASwitchBetweenTicksWaitsForTheNextTickAndSaysHowLateItIsTold)
{
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    auto& provider = *watching.provider;
    const unsigned long chrome = server.openWindow("google-chrome", "Google-chrome");
    const unsigned long notes = server.openWindow("example-notes", "org.example.Notes");
    const auto pause = [](int ms) { qmtest::waitUntil([] { return false; }, ms); };

    // With no tick to wait for, a switch is told at once: not by the timer
    // that tells it when no tick comes (the provider counts those).
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(chrome)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == chrome; }));
    EXPECT_EQ(provider.overdueDeliveries(), 0u);

    // Between ticks it waits for the next one.
    QSignalSpy changed(&provider, &FrontmostApplicationProviding::frontmostApplicationChanged);
    QElapsedTimer sinceTick;
    provider.deliverPendingChanges();
    sinceTick.start();
    pause(150);
    const unsigned long requestsBefore = provider.requestsSent();
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(notes)}));
    // The watcher has seen the switch once it has read the window.
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.requestsSent() != requestsBefore; }))
        << "the watcher's reading of the window switched to";
    pause(300);
    const bool toldDuringThePause = changed.count() > 0;
    // (Told anyway once a tick is overdue, past a second.)
    if (sinceTick.elapsed() < 1000) {
        EXPECT_EQ(provider.activeWindow(), chrome);
        EXPECT_EQ(changed.count(), 0);
    }
    ASSERT_TRUE(qmtest::waitUntil([&] {
        provider.deliverPendingChanges();
        return provider.activeWindow() == notes;
    }));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).value<FrontmostApplication>().bundleIdentifier, "org.example.Notes");
    // How late it is told: since the watcher saw it, at least the pause
    // where it was told with the tick after it, and no more than since
    // the switch.
    if (!toldDuringThePause) {
        EXPECT_GE(provider.secondsSinceLatestChange(), 0.25);
    }
    EXPECT_LE(provider.secondsSinceLatestChange(), double(sinceSwitch.elapsed()) / 1000.0);

    // Ticks that stop leave no switch untold.
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(chrome)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == chrome; }));
}

TEST_F(X11Test, QtsConnectionFollowsTheWorkAreaOnlyWhenToldWhileTheRootsChangesAreTakenFromIt)
{
    // A work area of our own on the root, as a panel's manager would publish it.
    Display* panel = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(panel);
    const int width = DisplayWidth(panel, DefaultScreen(panel));
    const int height = DisplayHeight(panel, DefaultScreen(panel));
    const auto publish = [&](long top) {
        const long area[4] = {0, top, width, height - top};
        XChangeProperty(panel, DefaultRootWindow(panel), XInternAtom(panel, "_NET_WORKAREA", False),
            XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
        XSync(panel, False);
    };
    const auto area
        = [&](long top) { return QStringLiteral("0 %1 %2 %3").arg(top).arg(width).arg(height - top); };
    publish(24);

    QProcess probe;
    QProcessEnvironment environment = server.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QM_PLATFORM_PROBE), {QStringLiteral("toolkit-root")});
    ASSERT_TRUE(probe.waitForStarted(qmtest::patientWaitMs));
    const auto line = [&] {
        qmtest::waitUntil([&] { return probe.canReadLine() || probe.state() == QProcess::NotRunning; });
        return QString::fromUtf8(probe.readLine()).trimmed();
    };
    // Qt read the area at start; its connection no longer selects the root's changes.
    EXPECT_EQ(line(), QStringLiteral("ready 0 ") + area(24)) << probe.readAllStandardError().toStdString();

    // A change Qt is not told of does not reach it: no wake-up for it.
    publish(48);
    probe.write("look\n");
    EXPECT_EQ(line(), QStringLiteral("area ") + area(24));
    // Told, it reads the new area as it would have on its own; and no other
    // client hears of the telling, so a watcher of the root that answers
    // each notice by telling Qt is not told again.
    XSelectInput(panel, DefaultRootWindow(panel), PropertyChangeMask);
    XSync(panel, False);
    probe.write("pass\n");
    EXPECT_EQ(line(), QStringLiteral("area ") + area(48));
    XSync(panel, False);
    int notices = 0;
    while (XPending(panel) > 0) {
        XEvent event;
        XNextEvent(panel, &event);
        if (event.type == PropertyNotify)
            ++notices;
    }
    EXPECT_EQ(notices, 0);

    probe.write("end\n");
    EXPECT_EQ(line(), QStringLiteral("selected 1"));
    probe.closeWriteChannel();
    if (!probe.waitForFinished(qmtest::patientWaitMs))
        probe.kill();
    XCloseDisplay(panel);
}

TEST_F(X11Test, AnXEmbedTrayThatStopsWhileTheWatcherLooksItUpIsNotTakenAsThere)
{
    QProcess probe;
    QProcessEnvironment environment = server.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QM_PLATFORM_PROBE), {QStringLiteral("xembed-tray")});
    ASSERT_TRUE(probe.waitForStarted(qmtest::patientWaitMs));
    const auto line = [&] {
        qmtest::waitUntil([&] { return probe.canReadLine() || probe.state() == QProcess::NotRunning; });
        return QString::fromUtf8(probe.readLine()).trimmed();
    };
    EXPECT_EQ(line(), QStringLiteral("ready 0")) << probe.readAllStandardError().toStdString();
    // Gone between finding the tray's window and asking for its destruction:
    // no destruction will be told, so the look-up itself must notice.
    EXPECT_EQ(line(), QStringLiteral("interrupted 0"));
    // A tray that starts and stops is followed as before.
    EXPECT_EQ(line(), QStringLiteral("started 1"));
    EXPECT_EQ(line(), QStringLiteral("stopped 0"));
    if (!probe.waitForFinished(qmtest::patientWaitMs))
        probe.kill();
    EXPECT_EQ(probe.exitCode(), 0);
}

TEST_F(X11Test, AChangeOfTheWorkAreaOnTheRootIsToldForQtsSake)
{
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    auto& provider = *watching.provider;
    QSignalSpy workArea(&provider, &X11FrontmostApplicationProvider::workAreaChanged);
    // Another window of the manager's stacking changes nothing of it.
    const unsigned long window = server.openWindow("example-notes", "org.example.Notes");
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.activeWindow() == window; }));
    EXPECT_EQ(workArea.count(), 0);

    Display* panel = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(panel);
    const long area[4] = {0, 30, 200, 200};
    XChangeProperty(panel, DefaultRootWindow(panel), XInternAtom(panel, "_NET_WORKAREA", False), XA_CARDINAL,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(panel, False);
    EXPECT_TRUE(qmtest::waitUntil([&] { return workArea.count() == 1; }));
    XCloseDisplay(panel);
}

// Where the window manager publishes no work area, the area it leaves
// windows is the screen less the room its shown docks reserve, each side
// along the stretch of the edge it names.
TEST_F(X11Test, TheAreaLeftByDocksIsTheScreenLessTheRoomTheirShownWindowsReserve)
{
    Display* docks = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(docks);
    const auto closeDocks = qScopeGuard([&] { XCloseDisplay(docks); });
    xcb_connection_t* asking = xcb_connect(server.displayName().toLocal8Bit().constData(), nullptr);
    const auto closeAsking = qScopeGuard([&] { xcb_disconnect(asking); });
    ASSERT_FALSE(xcb_connection_has_error(asking));
    const int width = DisplayWidth(docks, DefaultScreen(docks));
    const int height = DisplayHeight(docks, DefaultScreen(docks));
    const QRect screen(0, 0, width, height);
    const Atom partial = XInternAtom(docks, "_NET_WM_STRUT_PARTIAL", False);
    const Atom whole = XInternAtom(docks, "_NET_WM_STRUT", False);

    struct Case
    {
        const char* name;
        std::vector<long> partialStrut;
        std::vector<long> wholeStrut;
        bool shown;
        QRect asked;
        std::optional<QRect> left;
    };
    const std::vector<Case> cases = {
        {"a bar along the bottom", {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, width - 1}, {}, true, screen,
            QRect(0, 0, width, height - 24)},
        {"a panel along the top, told for the whole edge", {}, {0, 0, 30, 0}, true, screen,
            QRect(0, 30, width, height - 30)},
        {"a dock on the left of the upper half", {40, 0, 0, 0, 0, height / 2, 0, 0, 0, 0, 0, 0}, {}, true,
            screen, QRect(40, 0, width - 40, height)},
        {"a bar below another part of the screen", {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 99}, {}, true,
            QRect(200, 0, width - 200, height), std::nullopt},
        {"a hidden bar", {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, width - 1}, {}, false, screen, std::nullopt},
        {"no dock", {}, {}, true, screen, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Window dock = XCreateSimpleWindow(docks, DefaultRootWindow(docks), 0, 0, 50, 20, 0, 0, 0);
        if (!row.partialStrut.empty())
            XChangeProperty(docks, dock, partial, XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(row.partialStrut.data()),
                int(row.partialStrut.size()));
        if (!row.wholeStrut.empty())
            XChangeProperty(docks, dock, whole, XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(row.wholeStrut.data()), int(row.wholeStrut.size()));
        if (row.shown)
            XMapWindow(docks, dock);
        XSync(docks, False);
        const std::optional<QRect> left = areaLeftByDocks(row.asked, asking);
        EXPECT_EQ(left, row.left) << (left ? left->bottom() : -1);
        XDestroyWindow(docks, dock);
        XSync(docks, False);
    }

    SCOPED_TRACE("a work area published on the root");
    const Window dock = XCreateSimpleWindow(docks, DefaultRootWindow(docks), 0, 0, 50, 20, 0, 0, 0);
    const long bottom[12] = {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(docks, dock, partial, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(bottom), 12);
    XMapWindow(docks, dock);
    const long area[4] = {0, 0, width, height - 24};
    XChangeProperty(docks, DefaultRootWindow(docks), XInternAtom(docks, "_NET_WORKAREA", False), XA_CARDINAL,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(docks, False);
    EXPECT_EQ(areaLeftByDocks(screen, asking), std::nullopt) << "Qt reads that one";
}

// i3 publishes no work area and puts its bar, a dock, in a frame of its own:
// the area left is the screen above the bar.
TEST_F(X11Test, TheAreaI3LeavesIsTheScreenAboveItsBar)
{
    if (const auto missing = qmtest::missingTool({"i3", "i3bar"}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    ASSERT_TRUE(server.startWindowManager(qmtest::XServer::WindowManager::i3WithBar));
    xcb_connection_t* asking = xcb_connect(server.displayName().toLocal8Bit().constData(), nullptr);
    const auto closeAsking = qScopeGuard([&] { xcb_disconnect(asking); });
    ASSERT_FALSE(xcb_connection_has_error(asking));
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(asking)).data;
    const QRect screen(0, 0, root->width_in_pixels, root->height_in_pixels);
    std::optional<QRect> left;
    ASSERT_TRUE(qmtest::waitUntil([&] { return (left = areaLeftByDocks(screen, asking)).has_value(); }))
        << "no room kept for the bar";
    EXPECT_EQ(left->top(), 0);
    EXPECT_EQ(left->width(), screen.width());
    EXPECT_GT(left->bottom(), screen.bottom() - 60);
    EXPECT_LT(left->bottom(), screen.bottom());
}

TEST_F(X11Test, InAWaylandSessionTheXServicesStandDown)
{
    ASSERT_TRUE(server.startWindowManager());
    qmtest::ScopedEnv waylandSession("XDG_SESSION_TYPE", QStringLiteral("wayland"));
    qmtest::ScopedEnv dataHome("XDG_DATA_HOME", apps.path());
    qmtest::ScopedEnv dataDirs("XDG_DATA_DIRS", apps.path());
    LinuxPlatformOptions options;
    options.x11Display = server.displayName();
    options.systemBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.handleTerminationSignals = false;
    LinuxPlatformServices services(options);
    QSignalSpy activated(&services.systemEvents(), &SystemEventProviding::applicationActivated);
    // Xwayland's manager publishes only X windows: the provider must not
    // claim to know what is in front.
    const unsigned long window = server.openWindow("example-notes", "org.example.Notes");
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(window)}));
    services.x11Connection().processPendingEvents();
    EXPECT_FALSE(services.frontmostApplication().isAvailable());
    EXPECT_FALSE(services.frontmostApplication().frontmostApplication());
    EXPECT_EQ(activated.count(), 0);
    EXPECT_FALSE(services.idleTime().secondsSinceLastInput()); // no desktop idle query on this bus
    EXPECT_EQ(services.globalHotkey().registerHotkey(1, 0x300), HotkeyRegistrationResult::unavailable);
}

TEST_F(X11Test, WithoutAWindowManagerItIsUnavailableUntilOneStarts)
{
    auto watching = watch();
    auto& provider = *watching.provider;
    EXPECT_FALSE(provider.isAvailable());
    EXPECT_FALSE(provider.frontmostApplication());
    QSignalSpy availability(&provider, &FrontmostApplicationProviding::availabilityChanged);

    ASSERT_TRUE(server.startWindowManager());
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.isAvailable(); }));
    server.stopWindowManager();
    ASSERT_TRUE(qmtest::waitUntil([&] { return !provider.isAvailable(); }));
    EXPECT_FALSE(provider.frontmostApplication());
    EXPECT_GE(availability.count(), 2);
}

TEST_F(X11Test, SurvivesTheServerGoingAwayAndReconnects)
{
    // A number of our own, so that no parallel test takes it while the
    // server is down.
    server.stop();
    ASSERT_TRUE(server.start(qmtest::XServer::unusedDisplayNumber()));
    ASSERT_TRUE(server.startWindowManager());
    auto watching = watch();
    auto& connection = watching.connection;
    auto& provider = *watching.provider;
    X11IdleTimeProvider idle(*connection);
    ASSERT_TRUE(provider.isAvailable());
    QSignalSpy disconnected(connection.get(), &X11Connection::disconnected);
    const int number = server.displayNumber();

    server.stopWindowManager();
    server.stop();
    ASSERT_TRUE(qmtest::waitUntil([&] { return disconnected.count() == 1; }));
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(provider.isAvailable());
    EXPECT_FALSE(idle.secondsSinceLastInput());

    qmtest::XServer again;
    ASSERT_TRUE(again.start(number));
    ASSERT_TRUE(again.startWindowManager());
    ASSERT_TRUE(qmtest::waitUntil([&] { return provider.isAvailable(); }));
    EXPECT_TRUE(idle.secondsSinceLastInput());
}

TEST_F(X11Test, IdleTimeGrowsAndInputResetsIt)
{
    auto connection = connect();
    X11IdleTimeProvider idle(*connection);
    ASSERT_TRUE(idle.secondsSinceLastInput());
    ASSERT_TRUE(qmtest::waitUntil([&] { return idle.secondsSinceLastInput().value_or(0) >= 0.3; }));
    const double before = *idle.secondsSinceLastInput();
    // Asked only whether a far limit is reached: an answer below it that is
    // never less than the idle time itself.
    const auto bounded = idle.secondsSinceLastInputUpTo(1000);
    ASSERT_TRUE(bounded);
    EXPECT_GE(*bounded, before);
    EXPECT_LT(*bounded, 1000);
    ASSERT_TRUE(server.xdotool({"key", "shift"}));
    // xdotool has exited, but a loaded server may still serve our query before
    // the key it sent: wait for the key to count rather than assume it has.
    // A limit the last reading already reached asks the server each time.
    EXPECT_TRUE(qmtest::waitUntil([&] {
        const auto after = idle.secondsSinceLastInputUpTo(0.3);
        return after && *after < before && *after < 0.3;
    }));
}

TEST_F(X11Test, OnceIdleTheReturnOfInputIsToldByTheServerWithoutReadingsInBetween)
{
    auto connection = connect();
    X11IdleTimeProvider idle(*connection);
    ASSERT_TRUE(qmtest::waitUntil([&] { return idle.secondsSinceLastInput().value_or(0) >= 0.3; }));
    const auto reading = idle.secondsSinceLastInputFrom(0.3);
    ASSERT_TRUE(reading);
    ASSERT_GE(*reading, 0.3);
    // No input since: answered from that reading plus the time passed, with
    // no request to the server.
    Display* display = connection->display();
    const unsigned long requests = NextRequest(display);
    QThread::msleep(50);
    const auto later = idle.secondsSinceLastInputFrom(0.3);
    ASSERT_TRUE(later);
    EXPECT_GE(*later, *reading + 0.04);
    EXPECT_EQ(NextRequest(display), requests);
    // Input resets the server's counter; its alarm makes the next answer a reading.
    ASSERT_TRUE(server.xdotool({"key", "shift"}));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        const auto after = idle.secondsSinceLastInputFrom(0.3);
        return after && *after < 0.3;
    }));
    // A reading below the limit watches nothing: the next question reads again.
    const unsigned long before = NextRequest(connection->display());
    idle.secondsSinceLastInputFrom(1000);
    EXPECT_GT(NextRequest(connection->display()), before);
}

TEST_F(X11Test, WithoutADisplayEverythingIsUnavailable)
{
    qmtest::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    X11Connection connection;
    EXPECT_FALSE(connection.isConnected());
    DesktopEntryIndex index({apps.path()});
    ApplicationResolver resolver(index);
    X11FrontmostApplicationProvider provider(connection, resolver);
    X11IdleTimeProvider idle(connection);
    X11GlobalHotkeyRegistrar hotkey(connection, false);
    EXPECT_FALSE(provider.isAvailable());
    EXPECT_FALSE(idle.secondsSinceLastInput());
    EXPECT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::unavailable);
}

TEST_F(X11Test, HotkeyPressesArriveOncePerPress)
{
    auto connection = connect();
    X11GlobalHotkeyRegistrar hotkey(*connection, false);
    QSignalSpy pressed(&hotkey, &GlobalHotkeyRegistering::pressed);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered); // command-shift-S
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return pressed.count() == 1; }));
    // With Caps Lock on the binding still works.
    ASSERT_TRUE(server.xdotool({"key", "Caps_Lock", "ctrl+shift+s", "Caps_Lock"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return pressed.count() == 2; }));
    // Another key or another modifier set is not ours.
    ASSERT_TRUE(server.xdotool({"key", "ctrl+s", "ctrl+shift+d"}));
    QCoreApplication::processEvents();
    connection->processPendingEvents();
    EXPECT_EQ(pressed.count(), 2);
    hotkey.unregisterHotkey();
    EXPECT_FALSE(hotkey.isRegistered());
}

TEST_F(X11Test, AKeyHeldByAnotherClientIsAConflict)
{
    Display* other = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(other);
    const KeyCode t = XKeysymToKeycode(other, XK_t);
    ASSERT_NE(t, 0);
    XGrabKey(other, t, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto connection = connect();
    X11GlobalHotkeyRegistrar hotkey(*connection, false);
    // Command-option-T is Ctrl+Alt+T here.
    EXPECT_EQ(hotkey.registerHotkey(17, 0x0900), HotkeyRegistrationResult::conflict);
    EXPECT_FALSE(hotkey.isRegistered());
    // The connection is still usable after the refused grab.
    EXPECT_EQ(hotkey.registerHotkey(20, 0x0900), HotkeyRegistrationResult::registered);

    XCloseDisplay(other);
    EXPECT_EQ(hotkey.registerHotkey(17, 0x0900), HotkeyRegistrationResult::registered);
}

TEST_F(X11Test, APressCountsWithAButtonHeldOrAnotherLayoutActive)
{
    auto connection = connect();
    X11GlobalHotkeyRegistrar hotkey(*connection, false);
    QSignalSpy pressed(&hotkey, &GlobalHotkeyRegistering::pressed);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);
    Display* display = connection->display();
    // What the server delivers for the grab when the core state carries more
    // than modifiers: a pointer button (0x100) or the XKB group of a second
    // layout (bits 13 and 14), with Num Lock (Mod2) on as well.
    const unsigned int extras[] = {0u, Button1Mask, 1u << 13, (1u << 13) | Mod2Mask | Button1Mask};
    for (unsigned int extra : extras) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event {};
            event.xkey.type = type;
            event.xkey.display = display;
            event.xkey.root = event.xkey.window = DefaultRootWindow(display);
            event.xkey.keycode = XKeysymToKeycode(display, XK_s);
            event.xkey.state = ControlMask | ShiftMask | extra;
            emit connection->eventReceived(&event);
        }
    }
    EXPECT_EQ(pressed.count(), 4);
}

TEST_F(X11Test, AKeyTheKeyboardLacksIsRefusedAsNotOnTheKeyboard)
{
    // Take P off the server's keyboard, as on a keyboard (or layout) without it.
    Display* other = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(other);
    const KeyCode p = XKeysymToKeycode(other, XK_p);
    ASSERT_NE(p, 0);
    int perKeycode = 0;
    KeySym* old = XGetKeyboardMapping(other, p, 1, &perKeycode);
    std::vector<KeySym> none(size_t(perKeycode), NoSymbol);
    XChangeKeyboardMapping(other, p, perKeycode, none.data(), 1);
    XSync(other, False);

    auto connection = connect();
    X11GlobalHotkeyRegistrar hotkey(*connection, false);
    EXPECT_EQ(hotkey.registerHotkey(35, 0x100), HotkeyRegistrationResult::keyNotOnKeyboard); // command-P
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(hotkey.registerHotkey(15, 0x100), HotkeyRegistrationResult::registered); // command-R

    XChangeKeyboardMapping(other, p, perKeycode, old, 1);
    XFree(old);
    XCloseDisplay(other);
}

TEST_F(X11Test, WaylandAndInvalidBindingsAreRefused)
{
    auto connection = connect();
    X11GlobalHotkeyRegistrar wayland(*connection, true);
    EXPECT_EQ(wayland.registerHotkey(1, 0x300), HotkeyRegistrationResult::unavailable);
    X11GlobalHotkeyRegistrar x11(*connection, false);
    EXPECT_EQ(x11.registerHotkey(1, 0x400), HotkeyRegistrationResult::invalidBinding);
    EXPECT_EQ(x11.registerHotkey(0, 0x100), HotkeyRegistrationResult::invalidBinding);
}

TEST_F(X11Test, ReadingAVanishedWindowIsHarmless)
{
    auto connection = connect();
    // A window id that does not exist: BadWindow is trapped, not fatal.
    const auto wmClass = x11::wmClass(*connection, 0x7FFFFF0);
    EXPECT_TRUE(wmClass.first.isEmpty());
    EXPECT_FALSE(x11::cardinalProperty(*connection, 0x7FFFFF0, connection->atom("_NET_WM_PID")));
    Display* display = connection->display();
    XUnmapWindow(display, 0x7FFFFF1); // an untrapped error goes to the handler too
    XSync(display, False);
    EXPECT_TRUE(connection->isConnected());
}

TEST_F(X11Test, AnErrorTrapWaitsForTheServerOnlyWhenARequestIsUnanswered)
{
    auto connection = connect();
    Display* display = connection->display();
    ASSERT_NE(display, nullptr);
    const Window missing = 0x7FFFFF2;
    const Atom pid = connection->atom("_NET_WM_PID");
    // Each trap's requests, and whether the trap reports BadWindow.
    struct Case
    {
        const char* name;
        std::function<void()> requests;
        int error;
        // The trap sent a request of its own to reach the server (a sync).
        bool synced;
    };
    const auto property = [&](Window window) {
        return [&, window] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(
                display, window, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
            if (data)
                XFree(data);
        };
    };
    const std::vector<Case> cases {
        // The reply (or the error in its place) has come: nothing is unanswered.
        {"a property of the root", property(connection->rootWindow()), 0, false},
        {"a property of a missing window", property(missing), BadWindow, false},
        // No reply comes for these: only a round trip tells their errors.
        {"a request without a reply on a missing window",
            [&] { XSelectInput(display, missing, StructureNotifyMask); }, BadWindow, true},
        {"a reply, then a request without one",
            [&] {
                property(connection->rootWindow())();
                XUnmapWindow(display, missing);
            },
            BadWindow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->beginErrorTrap();
        c.requests();
        const unsigned long next = NextRequest(display);
        EXPECT_EQ(connection->endErrorTrap(), c.error);
        EXPECT_EQ(NextRequest(display) != next, c.synced);
    }
    EXPECT_TRUE(connection->isConnected());
}

// A window the follower is told of, on the test's own connection. No
// window manager runs: the test sets the frame as one would, and the window
// stays unmapped, where only the follower and the test move it.
struct FollowedWindows
{
    explicit FollowedWindows(const QString& displayName)
        : display(XOpenDisplay(displayName.toLocal8Bit().constData()))
    { }
    ~FollowedWindows()
    {
        if (display)
            XCloseDisplay(display);
    }

    Window open(const QRect& inside)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), inside.x(), inside.y(),
            unsigned(inside.width()), unsigned(inside.height()), 0, 0, 0);
        XSync(display, False);
        return window;
    }

    void frame(Window window, const QMargins& frame)
    {
        const long extents[] = {frame.left(), frame.right(), frame.top(), frame.bottom()};
        XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
        XSync(display, False);
    }

    QPoint place(Window window)
    {
        Window root = 0;
        int x = 0;
        int y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
        return {x, y};
    }

    Display* display = nullptr;
};

// Once the window manager has framed a window placed with an assumed frame,
// the window is moved so that its real frame stands centred where the
// assumed one would have, and its follow ends.
TEST_F(X11Test, AFollowedWindowIsCentredWithItsRealFrameAndItsFollowEnds)
{
    FollowedWindows windows(server.displayName());
    ASSERT_NE(windows.display, nullptr);
    const QRect inside(100, 100, 300, 200);
    const Window window = windows.open(inside);
    FrameFollower follower(server.displayName());
    follower.recentreWhenFramed(window, QMargins(0, 32, 0, 0), inside, 600000);
    EXPECT_EQ(follower.following(), 1);
    windows.frame(window, QMargins(4, 24, 4, 4));
    ASSERT_TRUE(qmtest::waitUntil([&] { return follower.following() == 0; }));
    // 32 px assumed above, 24 + 4 real: the frame's middle stays where it was.
    EXPECT_EQ(windows.place(window), QPoint(100, 94));
}

// No follow outlives the follower: ending it wakes each one still waiting
// for its frame and returns once every thread has finished, however long
// they meant to wait; none starts after. A window destroyed ends its own.
TEST_F(X11Test, EndingTheFrameFollowerEndsEveryFollowBeforeItReturns)
{
    FollowedWindows windows(server.displayName());
    ASSERT_NE(windows.display, nullptr);
    const QRect inside(50, 60, 200, 100);
    FrameFollower follower(server.displayName());
    const Window destroyed = windows.open(inside);
    follower.recentreWhenFramed(destroyed, QMargins(0, 32, 0, 0), inside, 600000);
    ASSERT_EQ(follower.following(), 1);
    XDestroyWindow(windows.display, destroyed);
    XSync(windows.display, False);
    ASSERT_TRUE(qmtest::waitUntil([&] { return follower.following() == 0; }));

    const Window first = windows.open(inside);
    const Window second = windows.open(inside.translated(300, 0));
    follower.recentreWhenFramed(first, QMargins(0, 32, 0, 0), inside, 600000);
    follower.recentreWhenFramed(second, QMargins(0, 32, 0, 0), inside.translated(300, 0), 600000);
    // The same window again is the same follow, at its latest place.
    follower.recentreWhenFramed(first, QMargins(0, 32, 0, 0), inside, 600000);
    EXPECT_EQ(follower.following(), 2);
    EXPECT_EQ(follower.end(), 2);
    EXPECT_EQ(follower.following(), 0);

    const Window late = windows.open(inside);
    follower.recentreWhenFramed(late, QMargins(0, 32, 0, 0), inside, 600000);
    EXPECT_EQ(follower.following(), 0);
    // Nobody moves a window once its follow has ended.
    windows.frame(first, QMargins(4, 24, 4, 4));
    windows.frame(late, QMargins(4, 24, 4, 4));
    EXPECT_EQ(windows.place(first), inside.topLeft());
    EXPECT_EQ(windows.place(late), inside.topLeft());
    EXPECT_EQ(follower.end(), 0);
}

TEST_F(X11Test, TheAssembledServicesAnswerOnTheDisplay)
{
    ASSERT_TRUE(server.startWindowManager());
    qmtest::ScopedEnv x11Session("XDG_SESSION_TYPE", QStringLiteral("x11"));
    qmtest::ScopedEnv dataHome("XDG_DATA_HOME", apps.path());
    qmtest::ScopedEnv dataDirs("XDG_DATA_DIRS", apps.path());
    LinuxPlatformOptions options;
    options.x11Display = server.displayName();
    options.systemBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.handleTerminationSignals = false;
    LinuxPlatformServices services(options);
    EXPECT_TRUE(services.x11Connection().isConnected());
    EXPECT_TRUE(services.frontmostApplication().isAvailable());
    EXPECT_TRUE(services.idleTime().secondsSinceLastInput());
    EXPECT_EQ(services.globalHotkey().registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);
    QSignalSpy activated(&services.systemEvents(), &SystemEventProviding::applicationActivated);
    const unsigned long window = server.openWindow("example-notes", "org.example.Notes");
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return activated.count() >= 1; }));
    EXPECT_EQ(activated.last(), (QVariantList {"Example Notes", "org.example.Notes"}));
}

// A program whose desktop entry is installed while its window is in front:
// the window is named anew from the entry and told as an activation, so the
// live card shows the program's name (and icon) without a restart; its
// identifier stays the one its window gives, so its rules keep applying.
TEST_F(X11Test, AWindowInFrontIsNamedAnewWhenItsDesktopEntryArrives)
{
    ASSERT_TRUE(server.startWindowManager());
    qmtest::TemporaryFolder home;
    qmtest::ScopedEnv x11Session("XDG_SESSION_TYPE", QStringLiteral("x11"));
    // The user's own applications folder does not exist yet.
    qmtest::ScopedEnv dataHome("XDG_DATA_HOME", home.filePath(QStringLiteral("share")));
    qmtest::ScopedEnv dataDirs("XDG_DATA_DIRS", apps.path());
    LinuxPlatformOptions options;
    options.x11Display = server.displayName();
    options.systemBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.sessionBus = QDBusConnection(QStringLiteral("qm-no-bus"));
    options.handleTerminationSignals = false;
    LinuxPlatformServices services(options);
    QSignalSpy activated(&services.systemEvents(), &SystemEventProviding::applicationActivated);
    const unsigned long window = server.openWindow("example-later", "Example-later");
    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return activated.count() >= 1; }));
    ASSERT_NE(activated.last().at(0).toString(), QStringLiteral("Example Later"));
    EXPECT_EQ(activated.last().at(1).toString(), QStringLiteral("example-later"));
    EXPECT_FALSE(services.applications().isInstalled(QStringLiteral("org.example.Later")));

    ASSERT_TRUE(qmtest::writeAll(
        home.filePath(QStringLiteral("share/applications/org.example.Later.desktop")),
        "[Desktop Entry]\nType=Application\nName=Example Later\nExec=sh\nStartupWMClass=Example-later\n"));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return activated.last()
            == QVariantList {QStringLiteral("Example Later"), QStringLiteral("example-later")};
    }));
    EXPECT_EQ(services.frontmostApplication().frontmostApplication()->entryBundleIdentifier,
        QStringLiteral("org.example.Later"));
    EXPECT_TRUE(services.applications().isInstalled(QStringLiteral("org.example.Later")));
    EXPECT_TRUE(services.applications().isInstalled(QStringLiteral("example-later")));
}

// The tests look for windows on a connection of their own instead of running
// xdotool and xprop each time; they must find what those programs find.
TEST_F(X11Test, TheTestsFindTheWindowsXdotoolAndXpropFind)
{
    ASSERT_TRUE(server.startWindowManager());
    xcb_connection_t* c = xcb_connect(server.displayName().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto closeConnection = qScopeGuard([&] { xcb_disconnect(c); });
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply->atom;
        free(reply);
        return found;
    };
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t netName = atom("_NET_WM_NAME");
    const auto window = [&](xcb_window_t parent, const QByteArray& name, xcb_atom_t type, bool mapped) {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, 10, 10, 120, 80, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (type != XCB_ATOM_NONE)
            xcb_change_property(
                c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, type, 8, uint32_t(name.size()), name.constData());
        if (mapped)
            xcb_map_window(c, id);
        return id;
    };
    // A title as Qt sets it (both names, UTF-8), one in Latin-1 text with
    // other letter case, one never shown, one without a name, a window
    // inside a shown one, a title of two words and one beyond ASCII.
    const xcb_window_t utf8Title = window(root, "Vantorelle", utf8, true);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, utf8Title, netName, utf8, 8, 10, "Vantorelle");
    const xcb_window_t latinTitle = window(root, "VANTORELLE", XCB_ATOM_STRING, true);
    window(root, "Vantorelle", utf8, false);
    window(root, {}, XCB_ATOM_NONE, true);
    window(utf8Title, "Vantorelle", utf8, true);
    window(root, "Session Receipt", utf8, true);
    const xcb_window_t other = window(root, "Caf\xc3\xa9 Notes", utf8, true);
    xcb_flush(c);
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return qmtest::shownWindowsNamed(server.displayName(), QStringLiteral("^Session Receipt$")).size() == 1
            && qmtest::clientStacking(server.displayName()).size() >= 5;
    }));

    const auto xdotoolFinds = [&](const QString& pattern) {
        QList<unsigned long> ids;
        for (const QString& id :
            server.outputOf(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern})
                .split(u'\n', Qt::SkipEmptyParts))
            ids << id.toULong();
        return ids;
    };
    for (const QString& pattern : {QStringLiteral("^Vantorelle$"), QStringLiteral("vant"), QStringLiteral("."),
             QStringLiteral("^$"), QStringLiteral("^Session Receipt$"), QStringLiteral("Notes$"),
             QStringLiteral("^(Session|Caf)")}) {
        SCOPED_TRACE(pattern.toStdString());
        const QList<unsigned long> found = qmtest::shownWindowsNamed(server.displayName(), pattern);
        EXPECT_EQ(found, xdotoolFinds(pattern));
        EXPECT_FALSE(found.isEmpty());
    }
    EXPECT_EQ(qmtest::shownWindowsNamed(server.displayName(), QStringLiteral("^Vantorelle$")).size(), 3);
    EXPECT_TRUE(qmtest::shownWindowsNamed(server.displayName(), QStringLiteral("(")).isEmpty());

    for (const unsigned long id : qmtest::shownWindowsNamed(server.displayName(), QStringLiteral("."))) {
        EXPECT_EQ(qmtest::windowName(server.displayName(), id),
            server.outputOf(QStringLiteral("xdotool"), {"getwindowname", QString::number(id)}))
            << id;
    }
    EXPECT_EQ(qmtest::windowName(server.displayName(), other), QStringLiteral("Caf\u00e9 Notes"));
    EXPECT_EQ(qmtest::windowName(server.displayName(), latinTitle), QStringLiteral("VANTORELLE"));

    ASSERT_TRUE(server.xdotool({"windowactivate", "--sync", QString::number(latinTitle)}));
    EXPECT_EQ(server.activeWindow(), latinTitle);
    EXPECT_EQ(server.activeWindow(),
        server.outputOf(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULong());
    const QString stacking = server.outputOf(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    QStringList listed;
    for (const unsigned long id : server.stacking())
        listed << QStringLiteral("0x%1").arg(id, 0, 16);
    EXPECT_TRUE(stacking.endsWith(listed.join(QStringLiteral(", ")))) << stacking.toStdString();
    EXPECT_EQ(server.stacking().constLast(), latinTitle);

    // Asked of the window manager as a program asks it (add ABOVE).
    xcb_client_message_event_t above {};
    above.response_type = XCB_CLIENT_MESSAGE;
    above.format = 32;
    above.window = other;
    above.type = atom("_NET_WM_STATE");
    above.data.data32[0] = 1;
    above.data.data32[1] = atom("_NET_WM_STATE_ABOVE");
    above.data.data32[3] = 1;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&above));
    xcb_flush(c);
    ASSERT_TRUE(qmtest::waitUntil([&] { return server.windowState(other).contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(server.outputOf(QStringLiteral("xprop"), {"-id", QString::number(other), "_NET_WM_STATE"})
                    .contains("_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(server.windowState(utf8Title).contains("_NET_WM_STATE_ABOVE"));
}

// The window manager's start-up check (a window it must manage) is over
// before a test goes on. The first window a test opens next takes the ids
// the check's window had, a new client being handed those of the last one
// to leave: here a panel's bar. It keeps its place and stays on the screen
// however late the manager gets to the end of the check, held up as on a
// busy machine.
TEST_F(X11Test, AWindowOpenedRightAfterTheWindowManagerStartedKeepsItsPlace)
{
    ASSERT_TRUE(server.startWindowManager());
    const auto manager = pid_t(server.windowManagerProcessId());
    ASSERT_GT(manager, 0);
    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(manager, SIGCONT); });
    const unsigned long bar = server.openBar(QRect(0, 570, 800, 30));
    ASSERT_NE(bar, 0u);
    ASSERT_EQ(::kill(manager, SIGCONT), 0);
    // The manager reads its events in order: once it has shown a window
    // opened now, it has done all it had to do before.
    ASSERT_NE(server.openWindow(QStringLiteral("editor"), QStringLiteral("Editor")), 0u);
    EXPECT_EQ(qmtest::describeWindow(server.displayName(), bar),
        QStringLiteral("0x%1 viewable at 0,570 800x30, override-redirect").arg(bar, 0, 16));
}
