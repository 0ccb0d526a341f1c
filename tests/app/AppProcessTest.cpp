// The real program under Xvfb and openbox: it shows its window, quits in
// order on a signal, lets a second launch raise it and go, shows the failure
// screen when its store cannot be opened, leaves the main window in front
// when the setup assistant closes after a visit elsewhere, and records what
// the user does during a session: the windows switched to, sleep and wake,
// a crash.
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "tests/data/BackupDocuments.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/HeldStill.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>
// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#undef Bool
#undef None
#undef Status
#undef True
#undef False
#undef Success
#undef Unsorted
#undef CursorShape
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef Expose

namespace {

// How long the X server has had no input from any device, in milliseconds;
// defined with the tests of the question about time without input.
long serverIdleMs(const QString& display);

// org.kde.StatusNotifierWatcher as a desktop's panel offers it: it records
// the items that register.
class FakeStatusNotifierWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // The bus name of each item, as registered.
    QStringList registered;

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item registers with its object path or with its bus name.
        registered << (service.startsWith(u'/') ? message.service() : service);
        m_items << service;
    }
    void RegisterStatusNotifierHost(const QString&) { }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

// The labels an item sent with XAyatanaNewLabel, in order.
class LabelRecorder final : public QObject
{
    Q_OBJECT

public:
    QStringList labels;
    QStringList guides;

public slots:
    void newLabel(const QString& label, const QString& guide)
    {
        labels << label;
        guides << guide;
    }
};

// One entry of an exported menu as GetLayout gives it: its identifier and
// properties, children left out.
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
};

// A window's pixels as the X server holds them, or a part of them.
struct WindowPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;

    static WindowPicture of(const QString& display, unsigned long window)
    {
        WindowPicture picture;
        // A window that goes away or off the screen meanwhile gives no picture.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        ::Display* connection = XOpenDisplay(display.toUtf8().constData());
        if (!connection)
            return picture;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable) {
            if (XImage* image = XGetImage(
                    connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
                picture.width = attributes.width;
                picture.height = attributes.height;
                picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
                for (int y = 0; y < picture.height; ++y) {
                    for (int x = 0; x < picture.width; ++x)
                        picture.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
                }
                XDestroyImage(image);
            }
        }
        XCloseDisplay(connection);
        return picture;
    }

    // The picture once two readings a little apart agree (a repaint done).
    static WindowPicture settled(const QString& display, unsigned long window)
    {
        WindowPicture last = of(display, window);
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(100);
            WindowPicture next = of(display, window);
            if (next == last)
                return next;
            last = std::move(next);
        }
        return last;
    }

    WindowPicture part(int left, int top, int w, int h) const
    {
        WindowPicture out;
        out.width = std::max(0, std::min(w, width - left));
        out.height = std::max(0, std::min(h, height - top));
        for (int y = top; y < top + out.height; ++y) {
            for (int x = left; x < left + out.width; ++x)
                out.pixels.push_back(pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
        }
        return out;
    }

    friend bool operator==(const WindowPicture&, const WindowPicture&) = default;
};

// An XEmbed system tray as trayer or stalonetray runs one: it owns the
// screen's tray selection, announces itself to the root window, and hears
// the icons that ask to dock. It embeds nothing.
class FakeXEmbedTray
{
public:
    ~FakeXEmbedTray() { stop(); }

    bool start(const QString& display)
    {
        m_display = XOpenDisplay(display.toUtf8().constData());
        if (!m_display)
            return false;
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", 0);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", 0);
        XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
        if (XGetSelectionOwner(m_display, selection) != m_window)
            return false;
        XEvent manager {};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(m_display, "MANAGER", 0);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = long(selection);
        manager.xclient.data.l[2] = long(m_window);
        XSendEvent(m_display, root, 0, StructureNotifyMask, &manager);
        XFlush(m_display);
        return true;
    }

    // The window of the first icon that asks to dock (0 when none did).
    unsigned long waitForDockRequest(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_display && timer.elapsed() < timeoutMs) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
                if (event.type == ClientMessage && event.xclient.message_type == m_opcode
                    && event.xclient.data.l[1] == 0)
                    return (unsigned long)event.xclient.data.l[2];
            }
            QThread::msleep(20);
        }
        return 0;
    }

    // The tray stops: its window, and with it the selection, goes.
    void stop()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
        m_display = nullptr;
    }

private:
    ::Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_opcode = 0;
};

// The assistant's footer: its buttons with 16 above and below.
constexpr int footerHeight = 70;

void PrintTo(const WindowPicture& picture, std::ostream* out)
{
    *out << picture.width << "x" << picture.height << " picture";
}

// Where a window lies with the frame the window manager drew around it
// (_NET_FRAME_EXTENTS), its title bar included, read from the X server
// itself (xdotool's getwindowgeometry counts the title bar twice); empty
// while it has no frame.
QRect framedWindowGeometry(::Display* display, unsigned long window)
{
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    QRect framed;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", 0), 0, 4, 0,
            XA_CARDINAL, &type, &format, &items, &remaining, &data)
            == 0
        && data && format == 32 && items == 4) {
        // left, right, top, bottom
        const auto* extents = reinterpret_cast<const long*>(data);
        framed = QRect(x, y, attributes.width, attributes.height)
                     .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    }
    if (data)
        XFree(data);
    return framed;
}

// The framed place once three readings a little apart agree, else the last
// of `readings`.
QRect settledFramedWindowGeometry(::Display* display, unsigned long window, int readings)
{
    QRect last;
    int same = 0;
    for (int i = 0; i < readings && same < 3; ++i) {
        QThread::msleep(100);
        const QRect now = framedWindowGeometry(display, window);
        same = now == last && !now.isEmpty() ? same + 1 : 0;
        last = now;
    }
    return last;
}

class AppProcess : public ::testing::Test
{
protected:
    // The desktop's session bus, started in a runtime folder of this test's
    // own, and the address of the accessibility bus it starts on the first
    // question; the test is skipped where the desktop has none.
    void startAccessibilityBus(qmtest::FakeDesktopBus& bus, QString& address)
    {
        const QString runtime = m_home.path() + u"/bus-run"_qs;
        QDir().mkpath(runtime);
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        {
            qmtest::ScopedEnv busRuntime("XDG_RUNTIME_DIR", runtime);
            ASSERT_TRUE(bus.start());
        }
        const QDBusMessage a11yBus
            = bus.connection().call(QDBusMessage::createMethodCall(u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs,
                                        u"org.a11y.Bus"_qs, u"GetAddress"_qs),
                QDBus::Block, qmtest::patientWaitMs);
        if (a11yBus.type() != QDBusMessage::ReplyMessage)
            GTEST_SKIP() << "no accessibility bus (at-spi2-core): " << a11yBus.errorMessage().toStdString();
        address = a11yBus.arguments().value(0).toString();
    }

    void SetUp() override
    {
        if (const auto missing = qmtest::missingTool({u"Xvfb"_qs, u"openbox"_qs, u"xdotool"_qs}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        // A laptop's screen, on which a window opened too tall ran off the bottom.
        m_x.setScreenSize(1440, 900);
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_x.startWindowManager());
        m_env = m_x.environment();
        m_env.insert(u"XDG_DATA_HOME"_qs, m_home.path() + u"/data"_qs);
        m_env.insert(u"XDG_CONFIG_HOME"_qs, m_home.path() + u"/config"_qs);
        m_env.insert(u"XDG_RUNTIME_DIR"_qs, m_home.path() + u"/run"_qs);
        m_env.insert(u"QUELLMARCH_BRIDGE_DIR"_qs, m_home.path() + u"/bridge"_qs);
        m_env.remove(u"QT_QPA_PLATFORM"_qs);
        m_env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        QDir().mkpath(m_home.path() + u"/run"_qs);
        QFile::setPermissions(m_home.path() + u"/run"_qs,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The first run's assistant is done, so that only the main window shows.
        QDir().mkpath(m_home.path() + u"/config/Quellmarch"_qs);
        QFile defaults(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"formatVersion":1,"values":{"onboarding.completedVersion":1}})");
    }

    // The hot key (Ctrl+Shift+S) turned on for the next start, as Settings
    // stores it.
    void turnOnTheHotKey()
    {
        QFile defaults(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
        defaults.write(R"({"formatVersion":1,"values":{"onboarding.completedVersion":1,)"
                       R"("shortcuts.globalHotkeyEnabled":true}})");
    }

    // `channels`: QProcess::ForwardedOutputChannel to read what the program
    // tells on its standard error (its debug lines, where asked for).
    void start(QProcess& process, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(channels);
        process.start(QStringLiteral(QM_APP_PROGRAM), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // A start of the program took over ten seconds when it was built with the
    // sanitizers and ran beside the rest of the suite; the waits end as soon
    // as it is done.
    static constexpr int programStartMs = 30000;

    // A first launch makes the store, so that what an earlier launch would
    // have left there (rules) can go in while the app is closed.
    void makeTheStore()
    {
        QProcess first;
        start(first);
        ASSERT_TRUE(windowShown());
        quitOnSigterm(first);
    }

    bool windowShown(int timeoutMs = programStartMs)
    {
        return qmtest::waitUntil([&] { return !visibleWindows().isEmpty(); }, timeoutMs);
    }

    // Starts a session as a person does: the subject field has the keyboard
    // when the window opens, so the subject is typed and Return pressed.
    bool typeSubjectAndReturn(const QString& subject)
    {
        if (!m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
                u"windowactivate"_qs, u"--sync"_qs}))
            return false;
        QThread::msleep(300);
        return m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, subject})
            && m_x.xdotool({u"key"_qs, u"Return"_qs});
    }

    // The ids of the shown windows whose title matches `title`.
    QList<unsigned long> shownWindowsTitled(const QString& title)
    {
        return qmtest::shownWindowsNamed(m_x.displayName(), title);
    }

    // The ids of the shown windows titled "Vantorelle".
    QList<unsigned long> visibleWindows() { return shownWindowsTitled(u"^Vantorelle$"_qs); }

    // The window titled "Vantorelle" shown besides `before` (a summary, an
    // alert), once the window manager has given it the keyboard; 0 when none
    // opened or it never got the keyboard.
    unsigned long openedWithTheKeyboard(const QList<unsigned long>& before)
    {
        unsigned long opened = 0;
        if (!qmtest::waitUntil([&] {
                for (const unsigned long id : visibleWindows()) {
                    if (!before.contains(id))
                        opened = id;
                }
                return opened != 0;
            }))
            return 0;
        return m_x.waitForKeyboardOn(opened) ? opened : 0;
    }

    // History shown with Ctrl+3 in the main window `main`, which has the
    // keyboard, once its page is drawn where the row to be clicked lies
    // (`row`, inside the window): what the window shows round it has
    // changed from Today's and holds still for over a second (longer than
    // a running session's clock on Today stays the same). A click before
    // would reach Today's form, whose field opens a menu of its own.
    void showHistory(unsigned long main, const QPoint& row)
    {
        const auto shown = [&] {
            return WindowPicture::of(m_x.displayName(), main).part(row.x() - 100, row.y() - 10, 200, 20);
        };
        const WindowPicture today = shown();
        ASSERT_GT(today.width, 0) << "the main window is not shown";
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+3"_qs}));
        WindowPicture last = today;
        int same = 0;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            QThread::msleep(250);
            WindowPicture now = shown();
            same = now.width > 0 && now == last && !(now == today) ? same + 1 : 0;
            last = std::move(now);
            return same >= 5;
        })) << "History's row was not drawn";
    }

    // A session of `subject` started in the main window `main`, ended a
    // moment later with the shortcut, and its summary closed: a row for
    // History.
    void recordEndedSession(unsigned long main, const QString& subject)
    {
        ASSERT_TRUE(typeSubjectAndReturn(subject));
        QThread::msleep(2500);
        ASSERT_NO_FATAL_FAILURE(endTheSessionWithTheShortcut(main));
    }

    // The running session ended with the shortcut from the main window
    // `main`, which has the keyboard, and its summary closed.
    void endTheSessionWithTheShortcut(unsigned long main)
    {
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+shift+e"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 2; }));
        for (const unsigned long id : visibleWindows()) {
            if (id != main) {
                ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(id)}));
            }
        }
        QThread::msleep(300);
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 1; }));
    }

    // How many windows titled "Vantorelle" are shown (the main window, alerts).
    int visibleWindowCount() { return int(visibleWindows().size()); }

    // Ends the program as the session's end does, and expects it to quit
    // cleanly.
    void quitOnSigterm(QProcess& app)
    {
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }

    // The names of the shown windows as the window manager reads them
    // (_NET_WM_NAME, else WM_NAME).
    QStringList windowNames()
    {
        QStringList names;
        for (const unsigned long id : shownWindowsTitled(u"."_qs))
            names << qmtest::windowName(m_x.displayName(), id);
        return names;
    }

    // Where the shown window of this title lies (its inside, without the
    // window manager's frame); empty when none is shown.
    QRect windowGeometry(const QString& title)
    {
        QProcess search;
        search.setProcessEnvironment(m_x.environment());
        search.start(u"xdotool"_qs,
            {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, title, u"getwindowgeometry"_qs, u"--shell"_qs});
        search.waitForFinished(qmtest::patientWaitMs);
        QMap<QString, int> values;
        for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split(u'\n')) {
            const auto parts = line.split(u'=');
            if (parts.size() == 2)
                values.insert(parts.at(0), parts.at(1).toInt());
        }
        if (!values.contains(u"WIDTH"_qs))
            return {};
        return {values.value(u"X"_qs), values.value(u"Y"_qs), values.value(u"WIDTH"_qs),
            values.value(u"HEIGHT"_qs)};
    }

    // Where the shown window of this title lies with the frame the window
    // manager drew around it (_NET_FRAME_EXTENTS), its title bar included;
    // empty when none is shown or it has no frame yet.
    QRect framedGeometry(const QString& title)
    {
        const QList<unsigned long> ids = shownWindowsTitled(title);
        if (ids.isEmpty())
            return {};
        const auto window = ::Window(ids.constLast());
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        ::Display* connection = XOpenDisplay(m_x.displayName().toUtf8().constData());
        if (!connection)
            return {};
        const QRect framed = framedWindowGeometry(connection, window);
        XCloseDisplay(connection);
        return framed;
    }

    // Whether a pop-up window (override-redirect, such as a menu) is shown
    // right under `control`.
    bool popupBelow(const QRect& control)
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        if (!display)
            return false;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                found = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable
                    && a.override_redirect && a.height > 60 && std::abs(a.x - control.x()) < 40
                    && a.y >= control.bottom() - 10 && a.y <= control.bottom() + 40;
            }
            if (children)
                XFree(children);
        }
        XCloseDisplay(display);
        return found;
    }

    bool lockHeld() const
    {
        return QFile::exists(m_home.path() + u"/run/Quellmarch"_qs)
            && !QDir(m_home.path() + u"/run/Quellmarch"_qs)
                    .entryList(QDir::Files | QDir::Hidden | QDir::System)
                    .isEmpty();
    }

    // A panel's watcher on its own connection to `bus`, which the program
    // is given as its session bus.
    void serveWatcher(qmtest::FakeDesktopBus& bus, FakeStatusNotifierWatcher& watcher)
    {
        QDBusConnection watcherBus = QDBusConnection::connectToBus(bus.address(), u"watcher"_qs);
        ASSERT_TRUE(watcherBus.registerObject(u"/StatusNotifierWatcher"_qs, &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(watcherBus.registerService(u"org.kde.StatusNotifierWatcher"_qs));
        m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    }

    static QDBusConnection watcherBus() { return QDBusConnection(u"watcher"_qs); }

    // The app started on `bus` as its session bus, its window shown; beside
    // a panel where `watcher` is given: the watcher on `bus`, and the item
    // registered with it.
    void startOnDesktopBus(
        qmtest::FakeDesktopBus& bus, QProcess& app, FakeStatusNotifierWatcher* watcher = nullptr)
    {
        ASSERT_TRUE(bus.start({u"--notifications"_qs}));
        if (watcher) {
            ASSERT_NO_FATAL_FAILURE(serveWatcher(bus, *watcher));
        } else {
            m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
        }
        start(app);
        ASSERT_TRUE(windowShown());
        if (watcher) {
            ASSERT_TRUE(qmtest::waitUntil([&] { return !watcher->registered.isEmpty(); }));
        }
    }

    // Calls one of the item's activation methods as a panel does; true when
    // the call was answered and one more window of the app then showed.
    bool activationShowsAWindow(const QString& item, const QString& method, const QVariantList& arguments)
    {
        const int before = visibleWindowCount();
        QDBusMessage call = QDBusMessage::createMethodCall(
            item, u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, method);
        call.setArguments(arguments);
        if (watcherBus().call(call, QDBus::Block, qmtest::patientWaitMs).type() != QDBusMessage::ReplyMessage)
            return false;
        return qmtest::waitUntil([&] { return visibleWindowCount() > before; });
    }

    // With a session running: `program` in front with the pointer over it,
    // the tray's panel opened from the item (at the screen's foot, away from
    // the program) and closed by Escape or by a click into the program; then
    // no input well past both of the question's thresholds (set before the
    // app started), so that the app's ticks have seen the stretch begin
    // however busy the machine, and a click into the program, which puts the
    // question about that time.
    void askTheNoInputQuestionAfterThePanel(
        FakeStatusNotifierWatcher& watcher, unsigned long program, bool closedByClick)
    {
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
        ASSERT_TRUE(
            m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(program), u"100"_qs, u"50"_qs}));
        // (The app may be a while answering: it may be reading a new entry.)
        QDBusMessage activate = QDBusMessage::createMethodCall(watcher.registered.constFirst(),
            u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
        activate.setArguments({1300, 885});
        ASSERT_EQ(watcherBus().call(activate, QDBus::Block, qmtest::patientWaitMs).type(),
            QDBusMessage::ReplyMessage);
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 2; }))
            << windowNames().join(u" | "_qs).toStdString();
        ASSERT_TRUE(
            closedByClick ? m_x.xdotool({u"click"_qs, u"1"_qs}) : m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 1; })) << "the panel stayed open";
        ASSERT_EQ(m_x.activeWindow(), program);

        ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 9000; }));
        ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return !shownWindowsTitled(noInputQuestionTitle).isEmpty(); }))
            << "no question about the time without input";
    }

    static inline const QString noInputQuestionTitle = u"^What were you doing\\?$"_qs;

    // Types `subject` and Return into the shown panel, which starts a
    // session of it (`started` tells when it is stored); the program gets
    // none of it but the hot key's modifiers, pressed first. Escape then
    // closes the panel (`before`: how many windows show without it), and
    // the program has the keyboard again.
    void typeIntoThePanelThenEscape(
        unsigned long program, int before, const QString& subject, const std::function<bool()>& started)
    {
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, subject}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        ASSERT_NO_FATAL_FAILURE(expectThePanelGotTheKeysThenEscape(program, before, started, 5000));
    }

    // The hot key's modifiers reach the program in front before its grab
    // starts; nothing else typed may.
    void expectNoKeysButTheHotKeysModifiersIn(unsigned long program, const char* meantFor)
    {
        const QStringList modifiers {u"Control_L"_qs, u"Shift_L"_qs};
        const QStringList typed = m_x.keysPressedIn(program);
        EXPECT_TRUE(std::all_of(
            typed.begin(), typed.end(), [&](const QString& key) { return modifiers.contains(key); }))
            << "the program got keys meant for " << meantFor << ": " << typed.join(u' ').toStdString();
    }

    // The subject and Return typed into the panel started a session within
    // `ms`, the program got none of it, and Escape gives it the keyboard back.
    void expectThePanelGotTheKeysThenEscape(
        unsigned long program, int before, const std::function<bool()>& started, int ms)
    {
        EXPECT_TRUE(qmtest::waitUntil(started, ms)) << "the panel did not get the keys";
        expectNoKeysButTheHotKeysModifiersIn(program, "the panel");

        if (visibleWindowCount() > before) {
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
            ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == before; }));
        }
        EXPECT_EQ(m_x.activeWindow(), program);
        m_x.keysPressedIn(program);
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"b"_qs}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.keysPressedIn(program).contains(u"b"_qs); }))
            << "the keyboard did not come back to the program";
    }

    // The running session ended from the tray item's menu; its summary takes
    // the keyboard and Escape closes it, leaving `before` windows shown.
    void endTheSessionFromTheTrayMenu(const QString& item, int before)
    {
        const QList<unsigned long> shownBefore = visibleWindows();
        const std::optional<int> endSession = listedMenuEntry(item, u"End Session"_qs);
        ASSERT_TRUE(endSession);
        ASSERT_TRUE(clickMenuEntry(item, *endSession));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const unsigned long active = m_x.activeWindow();
            return !shownBefore.contains(active) && visibleWindows().contains(active);
        })) << "the summary did not take the keyboard";
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == before; }));
    }

    // Presses End Session in the shown panel `panel`: by keyboard (the third
    // Tab stop of a running session's panel, after "Study away from
    // computer" and Pause, then Return), or by a click on its label, the
    // panel's one amber text then.
    void pressThePanelsEndSession(unsigned long panel, bool byKeyboard)
    {
        if (byKeyboard) {
            ASSERT_TRUE(m_x.xdotool(
                {u"key"_qs, u"--delay"_qs, u"80"_qs, u"Tab"_qs, u"Tab"_qs, u"Tab"_qs, u"Return"_qs}));
            return;
        }
        const WindowPicture picture = WindowPicture::settled(m_x.displayName(), panel);
        const QColor amber = VTPalette::amber.resolved(VTColorScheme::light);
        QRect label;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const QColor pixel = QColor::fromRgb(
                    QRgb(picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)]));
                if (std::abs(pixel.red() - amber.red()) < 24 && std::abs(pixel.green() - amber.green()) < 24
                    && std::abs(pixel.blue() - amber.blue()) < 24)
                    label |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_TRUE(label.isValid()) << "no amber label in the panel";
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        ASSERT_TRUE(display);
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, ::Window(panel), DefaultRootWindow(display), label.center().x(),
            label.center().y(), &x, &y, &child);
        XCloseDisplay(display);
        ASSERT_TRUE(
            m_x.xdotool({u"mousemove"_qs, QString::number(x), QString::number(y), u"click"_qs, u"1"_qs}));
    }

    // The window manager's close button on a window: WM_DELETE_WINDOW.
    bool closeWindow(unsigned long window)
    {
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        if (!display)
            return false;
        XEvent close {};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", 0));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, 0, NoEventMask, &close);
        XCloseDisplay(display);
        return true;
    }

    // Whether the window is on the screen (mapped, and so are its parents).
    bool isViewable(unsigned long window)
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        if (!display)
            return false;
        XWindowAttributes attributes;
        const bool viewable
            = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        XCloseDisplay(display);
        return viewable;
    }

    // The labels of the item's menu entries, separators left out, with
    // their identifiers.
    static std::map<QString, int> menuLabels(const QString& item)
    {
        const QString menuPath = qvariant_cast<QDBusObjectPath>(itemProperty(item, u"Menu"_qs)).path();
        std::map<QString, int> ids;
        for (const MenuEntry& entry : menuEntries(item, menuPath)) {
            if (entry.properties.contains(u"label"_qs))
                ids[entry.properties.value(u"label"_qs).toString()] = entry.id;
        }
        return ids;
    }

    // The identifier of the item's menu entry of this label once the menu
    // lists it, else nothing.
    static std::optional<int> listedMenuEntry(const QString& item, const QString& label)
    {
        std::map<QString, int> entries;
        if (!qmtest::waitUntil([&] {
                entries = menuLabels(item);
                return entries.contains(label);
            }))
            return std::nullopt;
        return entries.at(label);
    }

    static bool clickMenuEntry(const QString& item, int id)
    {
        const QString menuPath = qvariant_cast<QDBusObjectPath>(itemProperty(item, u"Menu"_qs)).path();
        QDBusMessage event
            = QDBusMessage::createMethodCall(item, menuPath, u"com.canonical.dbusmenu"_qs, u"Event"_qs);
        event << id << u"clicked"_qs << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return watcherBus().call(event, QDBus::Block, qmtest::patientWaitMs).type()
            == QDBusMessage::ReplyMessage;
    }

    // A property of the item registered as `service`, read as a panel does.
    static QVariant itemProperty(const QString& service, const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, u"/StatusNotifierItem"_qs, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
        get << u"org.kde.StatusNotifierItem"_qs << name;
        const QDBusMessage reply = watcherBus().call(get, QDBus::Block, qmtest::patientWaitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }

    // The entries under the root of the item's menu, from GetLayout.
    static std::vector<MenuEntry> menuEntries(const QString& service, const QString& menuPath)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, menuPath, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs);
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = watcherBus().call(call, QDBus::Block, qmtest::patientWaitMs);
        std::vector<MenuEntry> entries;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return entries;
        const auto root = qvariant_cast<QDBusArgument>(reply.arguments().at(1));
        int rootId = -1;
        QVariantMap rootProperties;
        root.beginStructure();
        root >> rootId >> rootProperties;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const auto entry = qvariant_cast<QDBusArgument>(child.variant());
            MenuEntry read;
            entry.beginStructure();
            entry >> read.id >> read.properties;
            entry.endStructure();
            entries.push_back(read);
        }
        root.endArray();
        root.endStructure();
        return entries;
    }

    qmtest::TemporaryFolder m_home;
    qmtest::XServer m_x;
    QProcessEnvironment m_env;
};

} // namespace

TEST_F(AppProcess, showsItsWindowAndQuitsInOrderOnSigterm)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    EXPECT_TRUE(QFile::exists(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs));
    const QString state = m_home.path() + u"/bridge/state.json"_qs;
    EXPECT_TRUE(qmtest::waitUntil([&] { return QFile::exists(state); }));
    // Chrome's manifest in the configuration home names this build's host
    // program and allows the one extension.
    const QString manifest
        = m_home.path() + u"/config/google-chrome/NativeMessagingHosts/com.quellmarch.browser_host.json"_qs;
    ASSERT_TRUE(qmtest::waitUntil([&] { return QFile::exists(manifest); }));
    {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(json.is_object());
        EXPECT_EQ(json.value("name", ""), "com.quellmarch.browser_host");
        const QString host = QString::fromStdString(json.value("path", ""));
        EXPECT_TRUE(host.endsWith(u"/QuellmarchBrowserHost"_qs)) << host.toStdString();
        EXPECT_TRUE(QFileInfo(host).isExecutable()) << host.toStdString();
        ASSERT_TRUE(json.contains("allowed_origins"));
        EXPECT_EQ(json["allowed_origins"].size(), 1u);
    }
    // The window manager shows each window's own title, with nothing added.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    EXPECT_TRUE(qmtest::waitUntil([&] { return windowNames().contains(u"Vantorelle Settings"_qs); }))
        << windowNames().join(u" | "_qs).toStdString();
    EXPECT_TRUE(windowNames().contains(u"Vantorelle"_qs));
    for (const QString& name : windowNames())
        EXPECT_FALSE(name.endsWith(u" — Vantorelle"_qs)) << name.toStdString();
    quitOnSigterm(app);
    // The bridge no longer says that the app runs.
    EXPECT_FALSE(QFile::exists(state));
    // The lock is released: a new copy starts as the first one.
    QProcess again;
    start(again);
    ASSERT_TRUE(windowShown());
    ::kill(pid_t(again.processId()), SIGINT);
    ASSERT_TRUE(again.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(again.exitCode(), 0);
}

TEST_F(AppProcess, aSecondLaunchRaisesTheFirstAndExits)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(
        m_x.xdotool({u"search"_qs, u"--name"_qs, u"^Vantorelle$"_qs, u"windowminimize"_qs, u"%@"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindows().isEmpty(); }));

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(programStartMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(first.state(), QProcess::Running);
    ::kill(pid_t(first.processId()), SIGHUP);
    ASSERT_TRUE(first.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(AppProcess, anUnopenableStoreShowsTheFailureScreenAndQuitsAtOnce)
{
    QDir().mkpath(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    // File ▸ Quit (Ctrl+Q) needs no answer without a store.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+q"_qs}));
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

namespace {

// How many pixels of the picture take the colour of the app's focus ring,
// in the light or the dark look.
int ringPixels(const WindowPicture& picture)
{
    const QColor looks[] {
        VTPalette::accent.resolved(VTColorScheme::light), VTPalette::accent.resolved(VTColorScheme::dark)};
    int count = 0;
    for (const unsigned long value : picture.pixels) {
        const QColor pixel = QColor::fromRgb(QRgb(value));
        for (const QColor& ring : looks) {
            if (std::abs(pixel.red() - ring.red()) <= 4 && std::abs(pixel.green() - ring.green()) <= 4
                && std::abs(pixel.blue() - ring.blue()) <= 4) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

// A store that cannot be opened, a file of random bytes or a store whose
// metadata is gone: the failure screen in the main window, in the settings
// window (Ctrl+,) and in the tray's panel opens with the keyboard on Quit,
// its ring shown, and Return or keypad Enter quit as Space does. After a
// click (the panel opened by a click on the tray's item) the ring does not
// show, and Return still quits: Quit is the screen's default.
TEST_F(AppProcess, theFailureScreenOpensWithTheRingOnQuitAndReturnOrKeypadEnterQuits)
{
    enum class Place { mainWindow, settings, panel };
    struct Case
    {
        const char* name;
        Place place;
        bool randomBytes;
        QString key;
        bool clickedFirst = false;
    };
    const Case cases[] {
        {"main window, random bytes, Return", Place::mainWindow, true, u"Return"_qs},
        {"main window, no metadata, keypad Enter", Place::mainWindow, false, u"KP_Enter"_qs},
        {"settings, random bytes, keypad Enter", Place::settings, true, u"KP_Enter"_qs},
        {"settings, no metadata, Return", Place::settings, false, u"Return"_qs},
        {"panel, random bytes, Return", Place::panel, true, u"Return"_qs},
        {"panel, no metadata, keypad Enter", Place::panel, false, u"KP_Enter"_qs},
        {"panel after a click in the main window, Return", Place::panel, true, u"Return"_qs, true},
    };
    const QString storePath = m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs;
    // A store the app made, its metadata table dropped, kept aside for each
    // case that starts over it.
    const QString withoutMetadata = m_home.path() + u"/without-metadata.store"_qs;
    ASSERT_NO_FATAL_FAILURE(makeTheStore());
    {
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
            db.setDatabaseName(storePath);
            ASSERT_TRUE(db.open());
            QSqlQuery drop(db);
            ASSERT_TRUE(drop.exec(u"DROP TABLE StoreMetadata"_qs)) << drop.lastError().text().toStdString();
            drop.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    ASSERT_TRUE(QFile::rename(storePath, withoutMetadata));
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char& byte : noise)
        byte = char(random.bounded(256));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& part : {QString(), u"-wal"_qs, u"-shm"_qs})
            QFile::remove(storePath + part);
        if (c.randomBytes) {
            QFile store(storePath);
            ASSERT_TRUE(store.open(QIODevice::WriteOnly));
            ASSERT_EQ(store.write(noise), noise.size());
        } else {
            ASSERT_TRUE(QFile::copy(withoutMetadata, storePath));
        }
        m_env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        qmtest::FakeDesktopBus bus;
        FakeStatusNotifierWatcher watcher;
        QProcess app;
        const auto stop = qScopeGuard([&] {
            if (app.state() != QProcess::NotRunning) {
                ::kill(pid_t(app.processId()), SIGKILL);
                app.waitForFinished(qmtest::patientWaitMs);
            }
            if (c.place == Place::panel)
                QDBusConnection::disconnectFromBus(u"watcher"_qs);
        });
        if (c.place == Place::panel) {
            ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
        } else {
            start(app);
            ASSERT_TRUE(windowShown());
        }
        const unsigned long main = visibleWindows().value(0);
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == main; }))
            << "the main window did not take the keyboard";
        unsigned long shown = main;
        if (c.place == Place::settings) {
            QThread::msleep(300);
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
            ASSERT_TRUE(qmtest::waitUntil([&] {
                shown = shownWindowsTitled(u"^Vantorelle Settings$"_qs).value(0);
                return shown != 0 && m_x.activeWindow() == shown;
            })) << "the settings did not take the keyboard";
        } else if (c.place == Place::panel) {
            if (c.clickedFirst) {
                ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(main), u"40"_qs,
                    u"200"_qs, u"click"_qs, u"1"_qs}));
                QThread::msleep(300);
            }
            ASSERT_TRUE(activationShowsAWindow(watcher.registered.constFirst(), u"Activate"_qs, {10, 10}));
            for (const unsigned long id : visibleWindows()) {
                if (id != main)
                    shown = id;
            }
            ASSERT_NE(shown, main);
        }
        // Nothing pressed yet: in a window the keyboard brought, the ring is
        // on Quit as the screen opens. The panel comes by a click on the
        // tray item, after which no ring shows until a key is pressed; Quit
        // has the keyboard all the same.
        if (c.place != Place::panel) {
            EXPECT_TRUE(qmtest::waitUntil([&] {
                return ringPixels(WindowPicture::of(m_x.displayName(), shown)) >= 40;
            })) << "no focus ring as the failure screen opened";
        } else {
            QThread::msleep(300);
            EXPECT_EQ(ringPixels(WindowPicture::of(m_x.displayName(), shown)), 0)
                << "a ring on the panel opened by a click on the tray item";
        }
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, c.key}));
        EXPECT_TRUE(app.waitForFinished(qmtest::patientWaitMs)) << "the app is still running";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }
}

TEST_F(AppProcess, theTrayItemRegistersWithTheWatcherAndActivateOpensThePanel)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    EXPECT_TRUE(activationShowsAWindow(watcher.registered.constFirst(), u"Activate"_qs, {10, 10}));

    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// On a panel with a StatusNotifierWatcher the item is the app's own: titled
// "Vantorelle", with the running clock as its Ayatana label (sent only when
// the text changes, on the engine's tick), the paused clock while paused and
// nothing without a session; its menu lists the tray's actions and runs them.
TEST_F(AppProcess, theTrayItemIsTitledVantorelleAndCarriesTheSessionClockAsItsLabel)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    // One item: the app's own, not Qt's beside it.
    QThread::msleep(300);
    ASSERT_EQ(watcher.registered.size(), 1) << watcher.registered.join(u", "_qs).toStdString();
    const QString item = watcher.registered.constFirst();
    LabelRecorder recorder;
    ASSERT_TRUE(watcherBus().connect(item, u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs,
        u"XAyatanaNewLabel"_qs, &recorder, SLOT(newLabel(QString, QString))));

    EXPECT_EQ(itemProperty(item, u"Title"_qs).toString(), u"Vantorelle"_qs);
    EXPECT_EQ(itemProperty(item, u"Category"_qs).toString(), u"ApplicationStatus"_qs);
    EXPECT_EQ(itemProperty(item, u"Status"_qs).toString(), u"Active"_qs);
    EXPECT_EQ(itemProperty(item, u"ItemIsMenu"_qs), QVariant(false));
    EXPECT_EQ(itemProperty(item, u"XAyatanaLabel"_qs).toString(), QString());
    // The symbol comes as pixels drawn by the app, whatever the icon theme.
    {
        const auto pixmaps = qvariant_cast<QDBusArgument>(itemProperty(item, u"IconPixmap"_qs));
        int sizes = 0;
        bool drawn = false;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> bytes;
            pixmaps.endStructure();
            ++sizes;
            EXPECT_EQ(bytes.size(), width * height * 4);
            for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
                drawn = drawn || bytes.at(i) != 0; // the alpha of an ARGB pixel
        }
        pixmaps.endArray();
        EXPECT_GE(sizes, 1);
        EXPECT_TRUE(drawn);
    }

    const QRegularExpression runningClock(u"^ 0:0[0-9]$"_qs);
    ASSERT_TRUE(typeSubjectAndReturn(u"Thermodynamics"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return runningClock.match(itemProperty(item, u"XAyatanaLabel"_qs).toString()).hasMatch();
    })) << itemProperty(item, u"XAyatanaLabel"_qs).toString().toStdString();
    const QString first = itemProperty(item, u"XAyatanaLabel"_qs).toString();
    EXPECT_EQ(itemProperty(item, u"XAyatanaLabelGuide"_qs).toString().size(), first.size() + 1);
    // The clock moves with the engine's tick, one signal per new text.
    recorder.labels.clear();
    QElapsedTimer watched;
    watched.start();
    qmtest::waitUntil([] { return false; }, 3500);
    // Two ticks at least, however late a busy machine runs them.
    ASSERT_TRUE(qmtest::waitUntil([&] { return recorder.labels.size() >= 2; }))
        << "two new texts of the running clock: " << recorder.labels.join(u"|"_qs).toStdString();
    const QString later = itemProperty(item, u"XAyatanaLabel"_qs).toString();
    // A new text sent just before the property was read is delivered to the
    // recorder by the event loop, after the read's reply.
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return !recorder.labels.isEmpty() && recorder.labels.constLast() == later;
    })) << "the text read last sent last";
    EXPECT_TRUE(runningClock.match(later).hasMatch()) << later.toStdString();
    EXPECT_GT(later, first);
    // One text a second at most: the clock shows whole seconds.
    EXPECT_LE(recorder.labels.size(), watched.elapsed() / 1000 + 2);
    for (qsizetype i = 1; i < recorder.labels.size(); ++i)
        EXPECT_NE(recorder.labels.at(i), recorder.labels.at(i - 1));
    if (!recorder.labels.isEmpty()) {
        EXPECT_EQ(recorder.labels.constLast(), later);
    }

    // Paused: the clock where it stopped, sent once.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+period"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return menuLabels(item).contains(u"Resume"_qs); }))
        << "the session paused (Resume in the item's menu)";
    // Any text on its way when it paused has come.
    qmtest::waitUntil([] { return false; }, 1200);
    const QString paused = itemProperty(item, u"XAyatanaLabel"_qs).toString();
    EXPECT_TRUE(runningClock.match(paused).hasMatch()) << paused.toStdString();
    recorder.labels.clear();
    qmtest::waitUntil([] { return false; }, 2500);
    EXPECT_EQ(itemProperty(item, u"XAyatanaLabel"_qs).toString(), paused);
    EXPECT_TRUE(recorder.labels.isEmpty()) << recorder.labels.join(u"|"_qs).toStdString();

    // Ended: no label.
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+shift+e"_qs}));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return itemProperty(item, u"XAyatanaLabel"_qs).toString().isEmpty();
    })) << itemProperty(item, u"XAyatanaLabel"_qs).toString().toStdString();
    EXPECT_TRUE(qmtest::waitUntil([&] { return recorder.labels.contains(QString()); }));
    EXPECT_EQ(itemProperty(item, u"Title"_qs).toString(), u"Vantorelle"_qs);

    // The menu over dbusmenu: the clock's line, Open Vantorelle and Quit.
    const QString menuPath = qvariant_cast<QDBusObjectPath>(itemProperty(item, u"Menu"_qs)).path();
    ASSERT_FALSE(menuPath.isEmpty());
    const std::vector<MenuEntry> entries = menuEntries(item, menuPath);
    std::map<QString, int> ids;
    for (const MenuEntry& entry : entries) {
        if (entry.properties.contains(u"label"_qs))
            ids[entry.properties.value(u"label"_qs).toString()] = entry.id;
    }
    ASSERT_TRUE(ids.contains(u"No session running"_qs));
    ASSERT_TRUE(ids.contains(u"Open Vantorelle"_qs));
    ASSERT_TRUE(ids.contains(u"Quit"_qs));
    for (const MenuEntry& entry : entries) {
        if (entry.id == ids[u"No session running"_qs]) {
            EXPECT_EQ(entry.properties.value(u"enabled"_qs), QVariant(false));
        }
    }
    const auto click = [&](int id) {
        QDBusMessage event
            = QDBusMessage::createMethodCall(item, menuPath, u"com.canonical.dbusmenu"_qs, u"Event"_qs);
        event << id << u"clicked"_qs << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return watcherBus().call(event, QDBus::Block, qmtest::patientWaitMs).type()
            == QDBusMessage::ReplyMessage;
    };
    // Open Vantorelle brings the window back from the taskbar.
    ASSERT_TRUE(
        m_x.xdotool({u"search"_qs, u"--name"_qs, u"^Vantorelle$"_qs, u"windowminimize"_qs, u"%@"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 0; }));
    EXPECT_TRUE(click(ids[u"Open Vantorelle"_qs]));
    EXPECT_TRUE(windowShown(5000));
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(click(ids[u"Quit"_qs]));
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// Started before the panel (as at login), the app shows its item in the
// panel once the panel's watcher runs: the symbol by name in the app's own
// icon folder for the indicator areas, and a menu with the panel's session
// actions, since their click opens the menu; their middle click opens the
// panel.
TEST_F(AppProcess, theTrayItemShowsInAPanelThatStartsLaterWithItsSymbolByNameAndTheSessionsActions)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    FakeStatusNotifierWatcher watcher;
    serveWatcher(bus, watcher);
    ASSERT_TRUE(qmtest::waitUntil([&] { return !watcher.registered.isEmpty(); }));
    const QString item = watcher.registered.constFirst();

    const QString folder = itemProperty(item, u"IconThemePath"_qs).toString();
    const auto iconName = [&] { return itemProperty(item, u"IconName"_qs).toString(); };
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(iconName(), u"quellmarch-status-idle"_qs);
    for (const QString& name : {u"quellmarch-status-idle"_qs, u"quellmarch-status-recording"_qs,
             u"quellmarch-status-away"_qs, u"quellmarch-status-paused"_qs}) {
        EXPECT_EQ(QImage(folder + u'/' + name + u".png"_qs).size(), QSize(22, 22)) << name.toStdString();
        EXPECT_EQ(QImage(folder + u"/hicolor/16x16/status/"_qs + name + u".png"_qs).size(), QSize(16, 16))
            << name.toStdString();
    }
    EXPECT_EQ(menuLabels(item).size(), 3u);

    ASSERT_TRUE(typeSubjectAndReturn(u"Thermodynamics"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return iconName() == u"quellmarch-status-recording"_qs; }))
        << iconName().toStdString();
    std::map<QString, int> entries = menuLabels(item);
    for (const QString& label :
        {u"Pause"_qs, u"Study away from computer"_qs, u"End Session"_qs, u"Open Vantorelle"_qs, u"Quit"_qs})
        EXPECT_TRUE(entries.contains(label)) << label.toStdString();
    EXPECT_FALSE(entries.contains(u"Resume"_qs));

    ASSERT_TRUE(clickMenuEntry(item, entries[u"Pause"_qs]));
    ASSERT_TRUE(qmtest::waitUntil([&] { return iconName() == u"quellmarch-status-paused"_qs; }))
        << iconName().toStdString();
    entries = menuLabels(item);
    EXPECT_TRUE(entries.contains(u"Resume"_qs));
    EXPECT_FALSE(entries.contains(u"Pause"_qs));
    EXPECT_FALSE(entries.contains(u"Study away from computer"_qs));

    // The indicator areas' middle click opens the panel.
    EXPECT_TRUE(activationShowsAWindow(item, u"XAyatanaSecondaryActivate"_qs, {0u}));

    ASSERT_TRUE(clickMenuEntry(item, entries[u"End Session"_qs]));
    EXPECT_TRUE(qmtest::waitUntil([&] { return iconName() == u"quellmarch-status-idle"_qs; }))
        << iconName().toStdString();
    EXPECT_EQ(itemProperty(item, u"XAyatanaLabel"_qs).toString(), QString());
    EXPECT_FALSE(menuLabels(item).contains(u"End Session"_qs));

    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// Closed while a panel shows the item, the window hides and the app runs
// on; when the panel goes, the window comes back, and closing it now quits:
// the app is never left running with nothing of it to see.
TEST_F(AppProcess, whenThePanelGoesTheHiddenWindowReturnsAndClosingItQuits)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QList<unsigned long> windows = visibleWindows();
    ASSERT_EQ(windows.size(), 1);
    const unsigned long window = windows.constFirst();

    ASSERT_TRUE(closeWindow(window));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !isViewable(window); }));
    qmtest::waitUntil([] { return false; });
    EXPECT_EQ(app.state(), QProcess::Running);

    ASSERT_TRUE(watcherBus().unregisterService(u"org.kde.StatusNotifierWatcher"_qs));
    EXPECT_TRUE(qmtest::waitUntil([&] { return isViewable(window); }));
    ASSERT_TRUE(closeWindow(window));
    EXPECT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// On a desktop whose only tray is an XEmbed one (trayer, stalonetray) that
// starts after the app, the item docks there; when that tray stops, the
// hidden window comes back and closing it quits.
TEST_F(AppProcess, anXEmbedTrayThatStartsLaterGetsTheItemAndNothingStaysHiddenWhenItStops)
{
    qmtest::FakeDesktopBus bus;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app));
    const QList<unsigned long> windows = visibleWindows();
    ASSERT_EQ(windows.size(), 1);
    const unsigned long window = windows.constFirst();

    FakeXEmbedTray tray;
    ASSERT_TRUE(tray.start(m_x.displayName()));
    EXPECT_NE(tray.waitForDockRequest(10000), 0u);
    ASSERT_TRUE(closeWindow(window));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !isViewable(window); }));
    qmtest::waitUntil([] { return false; });
    EXPECT_EQ(app.state(), QProcess::Running);

    tray.stop();
    EXPECT_TRUE(qmtest::waitUntil([&] { return isViewable(window); }));
    ASSERT_TRUE(closeWindow(window));
    EXPECT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(app.exitCode(), 0);
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
}

namespace {

// One stored activity segment, as a second reader of the store sees it.
struct StoredSegment
{
    QString bundleIdentifier;
    QString applicationName;
    double duration = 0;
    QString session;
};

// The store read through a connection of its own, read-only, as another
// program would (the app keeps its own open).
class StoreReader
{
public:
    explicit StoreReader(const QString& path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"_qs);
        db.open();
    }
    ~StoreReader()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    std::vector<StoredSegment> segments() const
    {
        std::vector<StoredSegment> out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(u"SELECT bundleIdentifier, applicationName, duration, session FROM ActivitySegment "
                    u"ORDER BY startDate"_qs))
            return out;
        while (q.next())
            out.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString()});
        return out;
    }

    // Each stored session's subject and status.
    std::vector<std::pair<QString, QString>> sessions() const
    {
        std::vector<std::pair<QString, QString>> out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(u"SELECT subject, statusRawValue FROM StudySession ORDER BY startDate"_qs))
            return out;
        while (q.next())
            out.emplace_back(q.value(0).toString(), q.value(1).toString());
        return out;
    }

    // The first stored session's end minus its start, in seconds.
    double firstSessionLength() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(u"SELECT endDate - startDate FROM StudySession ORDER BY startDate LIMIT 1"_qs)
            || !q.next())
            return -1;
        return q.value(0).toDouble();
    }

    // The classification of each stored segment of this application, in order.
    QStringList classifications(const QString& bundleIdentifier) const
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(u"SELECT classificationRawValue FROM ActivitySegment WHERE bundleIdentifier = ? "
                  u"ORDER BY startDate"_qs);
        q.addBindValue(bundleIdentifier);
        if (!q.exec())
            return out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    bool hasApplicationRule(const QString& bundleIdentifier) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(u"SELECT COUNT(*) FROM AppClassification WHERE bundleIdentifier = ?"_qs);
        q.addBindValue(bundleIdentifier);
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    }

    double recordedSeconds(const QString& bundleIdentifier) const
    {
        double total = 0;
        for (const StoredSegment& segment : segments())
            if (segment.bundleIdentifier == bundleIdentifier)
                total += segment.duration;
        return total;
    }

    // The bundle identifier of the newest segment: the activity the app
    // records right now (the live card shows the same).
    QString current() const
    {
        const auto all = segments();
        return all.empty() ? QString() : all.back().bundleIdentifier;
    }

    // How many answers to the question about time without input it holds
    // (studying away, a break); leaving it unconfirmed stores none.
    int noInputAnswers() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(u"SELECT COUNT(*) FROM ConfirmedNoInputInterval"_qs) && q.next() ? q.value(0).toInt()
                                                                                       : -1;
    }

    // Whether the app has recorded a return from time without input: the
    // newest stretch has input, the one before it none.
    bool recordedAReturnFromNoInput() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        return q.exec(u"SELECT isInactive FROM ActivitySegment ORDER BY startDate DESC LIMIT 2"_qs)
            && q.next() && q.value(0).toInt() == 0 && q.next() && q.value(0).toInt() == 1;
    }

private:
    QString m_name;
};

// Stores a rule as an earlier launch (or a restored backup) left it, while
// the app is closed. Empty when stored, else the store's error.
QString storeApplicationRule(
    const QString& storePath, const QString& bundleIdentifier, const QString& classification)
{
    const QString name = QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, name);
        db.setDatabaseName(storePath);
        QSqlQuery insert(db);
        if (!db.open())
            error = db.lastError().text();
        else if (!insert.prepare(u"INSERT INTO AppClassification (bundleIdentifier, applicationName, "
                                 u"classificationRawValue, updatedAt) VALUES (?, ?, ?, 0)"_qs))
            error = insert.lastError().text();
        else {
            insert.addBindValue(bundleIdentifier);
            insert.addBindValue(bundleIdentifier);
            insert.addBindValue(classification);
            if (!insert.exec())
                error = insert.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

TEST_F(AppProcess, recordsTheWindowsSwitchedToSleepAndWakeAndOffersTheSessionAfterACrash)
{
    // A desktop session: logind on the system bus, notifications and the
    // screen saver on the session bus (one private bus serves as both).
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_qs, bus.address());
    // Two ordinary applications with desktop entries of their own: Notes's
    // window gives its entry's id, Sketch's only a window class its entry
    // names, so it is recorded under the window's name with the entry's.
    const QString applications = m_home.path() + u"/data/applications"_qs;
    QDir().mkpath(applications);
    qmtest::writeAll(applications + u"/org.example.Notes.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Example Notes\nExec=example-notes\n");
    qmtest::writeAll(applications + u"/org.example.Sketch.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Example Sketch\nExec=example-sketch\n"
        "StartupWMClass=Example-sketch\n");
    const unsigned long notes = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    const unsigned long sketch = m_x.openWindow(u"example-sketch"_qs, u"Example-sketch"_qs);
    ASSERT_NE(notes, 0u);
    ASSERT_NE(sketch, 0u);

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const QString storePath = m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs;
    StoreReader store(storePath);

    ASSERT_TRUE(typeSubjectAndReturn(u"Calculus revision"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));
    EXPECT_EQ(store.sessions().front().first, u"Calculus revision"_qs);
    EXPECT_EQ(store.sessions().front().second, u"running"_qs);

    // Back and forth between the two applications: each switch is a stored
    // segment of the application in front within a second or so.
    const auto bringToFront = [&](unsigned long window, const QString& bundleIdentifier) {
        EXPECT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return store.current() == bundleIdentifier; }))
            << "the newest segment is " << store.current().toStdString() << ", not "
            << bundleIdentifier.toStdString();
        QThread::msleep(1500);
    };
    for (int round = 0; round < 2; ++round) {
        bringToFront(notes, u"org.example.Notes"_qs);
        bringToFront(sketch, u"example-sketch"_qs);
    }
    bringToFront(notes, u"org.example.Notes"_qs);
    // Each application's time is what it was in front (three stretches of
    // about 1.5 s for Notes, two closed ones for Sketch).
    EXPECT_GT(store.recordedSeconds(u"org.example.Notes"_qs), 2.0);
    EXPECT_GT(store.recordedSeconds(u"example-sketch"_qs), 2.0);
    bool namesKept = false;
    for (const StoredSegment& segment : store.segments())
        namesKept = namesKept || segment.applicationName == u"Example Sketch"_qs;
    EXPECT_TRUE(namesKept);

    // The machine sleeps and wakes: a sleep segment, then the application again.
    EXPECT_EQ(bus.control(u"EmitPrepareForSleep"_qs, {true}), QVariant());
    EXPECT_TRUE(qmtest::waitUntil([&] { return store.current() == u"com.apple.system.sleep"_qs; }));
    QThread::msleep(1200);
    EXPECT_EQ(bus.control(u"EmitPrepareForSleep"_qs, {false}), QVariant());
    EXPECT_TRUE(qmtest::waitUntil([&] { return store.current() != u"com.apple.system.sleep"_qs; }));
    EXPECT_GT(store.recordedSeconds(u"com.apple.system.sleep"_qs), 0.5);

    // A crash: nothing is finished on the way out.
    const std::size_t recorded = store.segments().size();
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    QFile::remove(m_home.path() + u"/bridge/state.json"_qs);

    // The next launch closes the session as interrupted with every segment
    // it had and offers it in the recovery panel.
    QProcess again;
    start(again);
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return !store.sessions().empty() && store.sessions().front().second == u"interrupted"_qs; }));
    EXPECT_GE(store.segments().size(), recorded);
    EXPECT_GT(store.recordedSeconds(u"example-sketch"_qs), 2.0);
    quitOnSigterm(again);
}

namespace {

// The program's widgets as an assistive technology sees them (AT-SPI), over
// the bus the program is given as its accessibility bus: found by their
// spoken names, with where they lie on the screen.
class AccessibleWidgets
{
public:
    explicit AccessibleWidgets(QDBusConnection connection)
        : m_connection(std::move(connection))
    { }

    struct Found
    {
        QRect extents;
        bool focused = false;
        // Where the widget is on the bus.
        std::pair<QString, QString> ref;
    };

    // The first widget named `name`, searched from every top-level window of
    // the program.
    std::optional<Found> find(const QString& name)
    {
        for (const Ref& root : roots()) {
            if (auto found = search(root, name, 0))
                return found;
        }
        return std::nullopt;
    }

    // Presses the first widget named `name` as an assistive technology
    // does (its first action), wherever it lies in a scrolled page.
    bool press(const QString& name)
    {
        const auto found = find(name);
        if (!found)
            return false;
        const QDBusMessage reply
            = call(found->ref, u"org.a11y.atspi.Action"_qs, u"DoAction"_qs, {QVariant::fromValue(0)});
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

private:
    using Ref = std::pair<QString, QString>;

    QDBusMessage call(
        const Ref& ref, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(ref.first, ref.second, interface, method);
        message.setArguments(arguments);
        return m_connection.call(message, QDBus::Block, qmtest::patientWaitMs);
    }

    QList<Ref> children(const Ref& ref)
    {
        const QDBusMessage reply = call(ref, u"org.a11y.atspi.Accessible"_qs, u"GetChildren"_qs);
        QList<Ref> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const auto list = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            out << Ref {service.isEmpty() ? ref.first : service, path.path()};
        }
        list.endArray();
        return out;
    }

    // The application objects on the bus: every connection's root that has children.
    QList<Ref> roots()
    {
        const QDBusMessage names = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_qs,
            u"/org/freedesktop/DBus"_qs, u"org.freedesktop.DBus"_qs, u"ListNames"_qs);
        const QDBusMessage reply = m_connection.call(names, QDBus::Block, qmtest::patientWaitMs);
        QList<Ref> windows;
        for (const QString& name : reply.arguments().value(0).toStringList()) {
            if (name.startsWith(u':') && name != m_connection.baseService())
                windows << children({name, u"/org/a11y/atspi/accessible/root"_qs});
        }
        return windows;
    }

    std::optional<Found> search(const Ref& ref, const QString& name, int depth)
    {
        const QDBusMessage got = call(ref, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs,
            {u"org.a11y.atspi.Accessible"_qs, u"Name"_qs});
        const QString own = got.arguments().isEmpty()
            ? QString()
            : qvariant_cast<QDBusVariant>(got.arguments().constFirst()).variant().toString();
        if (own == name) {
            Found found;
            found.ref = ref;
            const QDBusMessage extents
                = call(ref, u"org.a11y.atspi.Component"_qs, u"GetExtents"_qs, {QVariant::fromValue(0u)});
            if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
                int x = 0, y = 0, w = 0, h = 0;
                const auto box = qvariant_cast<QDBusArgument>(extents.arguments().constFirst());
                box.beginStructure();
                box >> x >> y >> w >> h;
                box.endStructure();
                found.extents = QRect(x, y, w, h);
            }
            const QDBusMessage state = call(ref, u"org.a11y.atspi.Accessible"_qs, u"GetState"_qs);
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                QList<uint> bits;
                const auto words = qvariant_cast<QDBusArgument>(state.arguments().constFirst());
                words >> bits;
                // ATSPI_STATE_FOCUSED is state 12.
                found.focused = !bits.isEmpty() && (bits.constFirst() & (1u << 12));
            }
            if (!found.extents.isEmpty())
                return found;
        }
        if (depth > 40)
            return std::nullopt;
        for (const Ref& child : children(ref)) {
            if (auto found = search(child, name, depth + 1))
                return found;
        }
        return std::nullopt;
    }

    QDBusConnection m_connection;
};

} // namespace

// The live card's Classify, clicked while another program is in front: the
// click brings the app forward (and the app records itself, ignored), and
// the choice still classifies the program the student came from, for this
// session only: its segments relabelled, no rule stored. The keyboard is
// then on a control that can be seen.
TEST_F(AppProcess, theCardsClassifyClassifiesTheProgramThatWasInFrontWhenTheCardWasClicked)
{
    qmtest::FakeDesktopBus bus;
    QString a11yAddress;
    startAccessibilityBus(bus, a11yAddress);
    if (HasFatalFailure() || IsSkipped())
        return;
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, u"a11y-reader"_qs);
    ASSERT_TRUE(a11y.isConnected());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_qs, u"1"_qs);
    const QString applications = m_home.path() + u"/data/applications"_qs;
    QDir().mkpath(applications);
    qmtest::writeAll(applications + u"/org.example.Notes.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Example Notes\nExec=example-notes\n");
    const unsigned long notes = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(notes, 0u);
    // In a corner, clear of the card.
    ASSERT_TRUE(m_x.xdotool({u"windowsize"_qs, u"--sync"_qs, QString::number(notes), u"160"_qs, u"120"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"windowmove"_qs, u"--sync"_qs, QString::number(notes), u"0"_qs, u"760"_qs}));

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const QString storePath = m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs;
    StoreReader store(storePath);
    ASSERT_TRUE(typeSubjectAndReturn(u"Calculus revision"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));

    // Notes in front, the card beside it reads "Example Notes · Unclassified".
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(notes)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.current() == u"org.example.Notes"_qs; }));
    AccessibleWidgets widgets(a11y);
    std::optional<AccessibleWidgets::Found> classify;
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return (classify = widgets.find(u"Classify Example Notes"_qs)).has_value(); }));
    QThread::msleep(1200);

    const QPoint at = classify->extents.center();
    ASSERT_TRUE(m_x.xdotool(
        {u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"1"_qs}));
    // The app came forward and records itself; the menu is open all the same.
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.current() == u"com.quellmarch.Quellmarch"_qs; }));
    // The menu (a pop-up, which assistive technologies reach only through the
    // keyboard) shows under the button; its first item is Focused.
    ASSERT_TRUE(qmtest::waitUntil([&] { return popupBelow(classify->extents); }));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Down"_qs, u"Return"_qs}));

    // Every Notes stretch of this session is focused; the app stays ignored;
    // no rule was stored.
    const auto labels = [&](const QString& bundle) { return store.classifications(bundle); };
    EXPECT_TRUE(qmtest::waitUntil([&] {
        const QStringList notesLabels = labels(u"org.example.Notes"_qs);
        return !notesLabels.isEmpty() && notesLabels.count(u"focused"_qs) == notesLabels.size();
    })) << labels(u"org.example.Notes"_qs).join(u' ').toStdString();
    const QStringList own = labels(u"com.quellmarch.Quellmarch"_qs);
    EXPECT_EQ(own.count(u"ignored"_qs), own.size());
    EXPECT_FALSE(store.hasApplicationRule(u"org.example.Notes"_qs));
    // The menu is gone with the choice, and the keyboard is on Pause.
    EXPECT_FALSE(widgets.find(u"Classify Example Notes"_qs));
    const auto pause = widgets.find(u"Pause"_qs);
    ASSERT_TRUE(pause);
    EXPECT_TRUE(pause->focused);
    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"a11y-reader"_qs);
}

// Programs known by two identifiers, as xcalc is: a window's class names
// the program without telling its process, and its desktop entry, under
// another name, appears while the app runs (one names the program only on
// its Exec line, one names the window's class). The student's rules were
// stored under the entries' identifiers, as earlier builds stored them. Each
// window is matched to its entry, so its rule classifies it; clearing the
// application rules in Settings then takes every stretch of both back to
// Unclassified.
TEST_F(AppProcess, clearingTheApplicationRulesReachesAProgramRuledUnderItsDesktopEntrysIdentifier)
{
    qmtest::FakeDesktopBus bus;
    QString a11yAddress;
    startAccessibilityBus(bus, a11yAddress);
    if (HasFatalFailure() || IsSkipped())
        return;
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, u"a11y-rules"_qs);
    ASSERT_TRUE(a11y.isConnected());
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"a11y-rules"_qs); });
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_qs, u"1"_qs);
    const QString applications = m_home.path() + u"/data/applications"_qs;
    QDir().mkpath(applications);
    const QString storePath = m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs;

    // A first launch makes the store; the rules go in while the app is closed.
    ASSERT_NO_FATAL_FAILURE(makeTheStore());
    // Two calculators whose windows do not tell their process: one whose
    // entry names it only on its Exec line, one whose entry names its
    // window's class.
    struct Calculator
    {
        QString window;
        QString entry;
        QString file;
        unsigned long id = 0;
    };
    std::vector<Calculator> calculators {
        {u"examplecalc"_qs, u"pocketcalc"_qs,
            u"[Desktop Entry]\nType=Application\nName=Pocket Calculator\nExec=examplecalc %f\n"_qs},
        {u"othercalc"_qs, u"handcalc"_qs,
            u"[Desktop Entry]\nType=Application\nName=Hand Calculator\nExec=hand-calculator\n"
            u"StartupWMClass=Othercalc\n"_qs},
    };
    for (const Calculator& calculator : calculators)
        ASSERT_EQ(storeApplicationRule(storePath, calculator.entry, u"focused"_qs), QString());
    for (Calculator& calculator : calculators) {
        QString windowClass = calculator.window;
        windowClass[0] = windowClass[0].toUpper();
        calculator.id = m_x.openWindow(calculator.window, windowClass, false);
        ASSERT_NE(calculator.id, 0u);
    }
    const unsigned long notes = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(notes, 0u);
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    StoreReader store(storePath);
    ASSERT_TRUE(typeSubjectAndReturn(u"Calculus revision"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));
    const auto bringToFront = [&](unsigned long window, const QString& bundleIdentifier) {
        EXPECT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return store.current() == bundleIdentifier; }))
            << "the newest segment is " << store.current().toStdString();
        QThread::msleep(1200);
    };
    for (const Calculator& calculator : calculators)
        bringToFront(calculator.id, calculator.window);

    // The entries appear; the next time a calculator comes to the front the
    // rule under its entry's identifier classifies it.
    for (const Calculator& calculator : calculators)
        qmtest::writeAll(applications + u'/' + calculator.entry + u".desktop"_qs, calculator.file.toUtf8());
    const auto ruled = [&](const Calculator& calculator) {
        return store.classifications(calculator.window).count(u"focused"_qs);
    };
    for (int tries = 0; tries < 3; ++tries) {
        for (const Calculator& calculator : calculators) {
            bringToFront(notes, u"org.example.Notes"_qs);
            bringToFront(calculator.id, calculator.window);
        }
        if (std::all_of(calculators.begin(), calculators.end(), [&](const auto& c) { return ruled(c) > 0; }))
            break;
    }
    bringToFront(notes, u"org.example.Notes"_qs);
    for (const Calculator& calculator : calculators)
        EXPECT_GE(ruled(calculator), 1) << calculator.window.toStdString() << ": "
                                        << store.classifications(calculator.window).join(u' ').toStdString();

    // Settings, Classifications, Application rules: Clear.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !windowGeometry(u"^Vantorelle Settings$"_qs).isEmpty(); }));
    AccessibleWidgets widgets(a11y);
    ASSERT_TRUE(qmtest::waitUntil([&] { return widgets.press(u"Classifications settings"_qs); }));
    // The first of the page's Clear buttons is the application rules' one.
    ASSERT_TRUE(qmtest::waitUntil([&] { return widgets.press(u"Clear"_qs); }));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !store.hasApplicationRule(u"pocketcalc"_qs); }));

    // Every stretch of each calculator reads unclassified, those before its
    // entry appeared and those the rule classified.
    for (const Calculator& calculator : calculators) {
        const QStringList after = store.classifications(calculator.window);
        EXPECT_GE(after.size(), 2) << calculator.window.toStdString();
        EXPECT_EQ(after.count(u"unclassified"_qs), after.size())
            << calculator.window.toStdString() << ": " << after.join(u' ').toStdString();
    }
    quitOnSigterm(app);
}

// "End Session and Quit" completes the session and its completion
// notification reaches the notification service before the process is gone.
// Two programs whose windows share a class (as web apps share their
// browser's, and Wine programs "Wine") are told apart by their instance, as
// desktop shells tell them apart through their entries' StartupWMClass: each
// keeps its own name, identifier and rule, and switching between them never
// renames the stretches of one after the other.
TEST_F(AppProcess, twoProgramsWhoseWindowsShareAClassAreRecordedAsTwoPrograms)
{
    const QString applications = m_home.path() + u"/data/applications"_qs;
    QDir().mkpath(applications);
    const QString storePath = m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs;
    ASSERT_NO_FATAL_FAILURE(makeTheStore());
    // A rule for Lectures under its entry's identifier; none for Notebook.
    ASSERT_EQ(storeApplicationRule(storePath, u"lectures"_qs, u"distracting"_qs), QString());
    qmtest::writeAll(applications + u"/Notebook.desktop"_qs,
        "[Desktop "
        "Entry]\nType=Application\nName=Notebook\nExec=/opt/study/Notebook\nStartupWMClass=Notebook\n");
    qmtest::writeAll(applications + u"/lectures.desktop"_qs,
        "[Desktop "
        "Entry]\nType=Application\nName=Lectures\nExec=/opt/study/Lectures\nStartupWMClass=Lectures\n");
    const unsigned long notebook = m_x.openWindow(u"Notebook"_qs, u"Xmessage"_qs, false);
    const unsigned long lectures = m_x.openWindow(u"Lectures"_qs, u"Xmessage"_qs, false);
    ASSERT_NE(notebook, 0u);
    ASSERT_NE(lectures, 0u);

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    StoreReader store(storePath);
    ASSERT_TRUE(typeSubjectAndReturn(u"Anatomy"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }, 30000))
        << "the session was never stored";
    for (int round = 0; round < 2; ++round) {
        for (const auto& [window, program] :
            {std::pair {notebook, u"Notebook"_qs}, std::pair {lectures, u"Lectures"_qs}}) {
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
            ASSERT_TRUE(
                qmtest::waitUntil([&, program = program] { return store.current() == program; }, 30000))
                << "waiting for " << program.toStdString() << " to be recorded; the newest segment is "
                << store.current().toStdString();
            QThread::msleep(1100);
        }
    }
    // Back to the app: the last stretch of Lectures is closed and stored.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.current() == u"com.quellmarch.Quellmarch"_qs; }, 30000))
        << "the app's own window was never recorded; the newest segment is " << store.current().toStdString();

    int notebookStretches = 0;
    int lecturesStretches = 0;
    for (const StoredSegment& segment : store.segments()) {
        EXPECT_NE(segment.bundleIdentifier, u"Xmessage"_qs) << "a stretch was stored under the shared class";
        if (segment.bundleIdentifier == u"Notebook"_qs) {
            ++notebookStretches;
            EXPECT_EQ(segment.applicationName, u"Notebook"_qs);
        } else if (segment.bundleIdentifier == u"Lectures"_qs) {
            ++lecturesStretches;
            EXPECT_EQ(segment.applicationName, u"Lectures"_qs);
        }
    }
    EXPECT_GE(notebookStretches, 2);
    EXPECT_GE(lecturesStretches, 2);
    const QStringList notebookRules = store.classifications(u"Notebook"_qs);
    const QStringList lecturesRules = store.classifications(u"Lectures"_qs);
    EXPECT_EQ(notebookRules.count(u"unclassified"_qs), notebookRules.size())
        << notebookRules.join(u' ').toStdString();
    EXPECT_EQ(lecturesRules.count(u"distracting"_qs), lecturesRules.size())
        << lecturesRules.join(u' ').toStdString();
    EXPECT_GT(store.recordedSeconds(u"Notebook"_qs), 1.0);
    EXPECT_GT(store.recordedSeconds(u"Lectures"_qs), 1.0);
    quitOnSigterm(app);
}

TEST_F(AppProcess, endSessionAndQuitSendsTheCompletionNotificationBeforeExiting)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_qs, bus.address());
    QFile defaults(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
    defaults.write(R"({"formatVersion":1,"values":{"onboarding.completedVersion":1,)"
                   R"("notifications.enabled":true,"notifications.includeSubject":true}})");
    defaults.close();

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    // The session starts after this clock and before the next one.
    QElapsedTimer beforeStart;
    beforeStart.start();
    ASSERT_TRUE(typeSubjectAndReturn(u"Organic chemistry"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Another window in front for a while, then back to the app.
    const unsigned long other = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(other)}));
    QThread::msleep(4000);
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    QThread::msleep(300);

    // Ctrl+Q asks what to do with the session; Return takes the default,
    // "End Session and Quit".
    const double endedAfter = double(sinceStart.elapsed()) / 1000.0;
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+q"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() >= 2; }));
    QThread::msleep(300);
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    const double endedBefore = double(beforeStart.elapsed()) / 1000.0;
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(store.sessions().front().second, u"completed"_qs);
    // Ended by the user: stored as ending when it was ended, which lies
    // between the keys and the program's end, however late a busy machine
    // takes them.
    EXPECT_GE(store.firstSessionLength(), endedAfter);
    EXPECT_LE(store.firstSessionLength(), endedBefore);
    EXPECT_EQ(bus.control(u"ReceivedNotifications"_qs).toStringList(),
        QStringList {
            u"Vantorelle|com.quellmarch.Quellmarch|Vantorelle|Your \u2066Organic chemistry\u2069 Vantorelle "
            u"session is complete."_qs});
}

TEST_F(AppProcess, theMainAndTheSettingsWindowOpenWhollyOnAScreenOf1440By900)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const QRect screen(0, 0, 1440, 900);
    // The window manager's title bar stands above the window's inside.
    constexpr int titleBar = 16;
    const QRect main = windowGeometry(u"^Vantorelle$"_qs);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_TRUE(screen.contains(main.adjusted(0, -titleBar, 0, 0)))
        << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();

    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !windowGeometry(u"^Vantorelle Settings$"_qs).isEmpty(); }));
    // Once its layout has settled.
    QThread::msleep(1000);
    const QRect settings = windowGeometry(u"^Vantorelle Settings$"_qs);
    EXPECT_TRUE(screen.contains(settings.adjusted(0, -titleBar, 0, 0)))
        << settings.x() << "," << settings.y() << " " << settings.width() << "x" << settings.height();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
}

// Laptop screens lower than the main window's opening size: the main window,
// the settings and the receipt preview (reached by keyboard from a session
// just ended) each open with their frames, title bars included, wholly on
// the screen, and the receipt preview shows its action bar with Save PNG.
TEST_F(AppProcess, everyWindowOpensWithItsTitleBarOnScreensOf1280By720And1366By768)
{
    const QColor savePNG = VTPalette::primaryButtonFill.resolved(VTColorScheme::light);
    for (const QSize size : {QSize(1280, 720), QSize(1366, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        m_x.stopWindowManager();
        m_x.stop();
        m_x.setScreenSize(size.width(), size.height());
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_x.startWindowManager());
        m_env.insert(u"DISPLAY"_qs, m_x.displayName());
        const QRect screen(QPoint(0, 0), size);
        const auto expectOnScreen = [&](const QString& title) {
            SCOPED_TRACE(title.toStdString());
            QRect framed;
            // Once the window manager has framed it and its layout has settled.
            EXPECT_TRUE(qmtest::waitUntil([&] { return !(framed = framedGeometry(title)).isEmpty(); }));
            QThread::msleep(1000);
            framed = framedGeometry(title);
            EXPECT_TRUE(screen.contains(framed))
                << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
            return framed;
        };

        QProcess app;
        start(app);
        ASSERT_TRUE(windowShown());
        expectOnScreen(u"^Vantorelle$"_qs);

        ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
            u"windowactivate"_qs, u"--sync"_qs}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
        expectOnScreen(u"^Vantorelle Settings$"_qs);

        // A session started and ended at once; the summary opens with the
        // keyboard on Create Receipt.
        ASSERT_TRUE(typeSubjectAndReturn(u"Organic chemistry"_qs));
        QThread::msleep(2500);
        const QList<unsigned long> before = visibleWindows();
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+shift+e"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 2; }));
        ASSERT_TRUE(openedWithTheKeyboard(before))
            << qmtest::describeKeyboard(m_x.displayName()).toStdString();
        QThread::msleep(1000);
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        const QRect receipt = expectOnScreen(u"^Session Receipt$"_qs);
        ASSERT_FALSE(receipt.isEmpty());
        // The action bar, the bottom 60 pixels of the window's inside, holds
        // the dark Save PNG button.
        const unsigned long id = shownWindowsTitled(u"^Session Receipt$"_qs).value(0);
        const WindowPicture whole = WindowPicture::settled(m_x.displayName(), id);
        const WindowPicture bar = whole.part(0, whole.height - 60, whole.width, 60);
        const auto button = std::count(bar.pixels.begin(), bar.pixels.end(), savePNG.rgb() & 0xffffff);
        EXPECT_GT(button, 1500) << "no Save PNG in the window's last 60 pixels";

        app.terminate();
        ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
    }
}

// A first launch driven by the keyboard alone: Ctrl+Q quits through the quit
// guard while the setup assistant is open; at the next launch every step
// opens with the keyboard on its field or its primary button, Tab and
// Shift+Tab move a visible ring between the footer's buttons, the name typed
// on the name step lands in its field, and Return goes on to the end.
TEST_F(AppProcess, theSetupAssistantRunsByKeyboardAloneWithAFocusRingOnEachButton)
{
    // A screen that holds the main window and the assistant whole.
    m_x.stopWindowManager();
    m_x.stop();
    m_x.setScreenSize(1440, 900);
    ASSERT_TRUE(m_x.start());
    ASSERT_TRUE(m_x.startWindowManager());
    m_env.insert(u"DISPLAY"_qs, m_x.displayName());
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_qs, bus.address());
    const QString defaultsPath = m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs;
    QFile::remove(defaultsPath);
    const auto stored = [&](const char* key) {
        QFile file(defaultsPath);
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::json();
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!json.is_object() || !json.contains("values") || !json["values"].contains(key))
            return nlohmann::json();
        return json["values"][key];
    };
    // The assistant's sheet: the shown "Vantorelle" window narrower than the
    // main window.
    const auto findSheet = [&]() -> unsigned long {
        for (const unsigned long id : visibleWindows()) {
            const WindowPicture picture = WindowPicture::of(m_x.displayName(), id);
            if (picture.width > 0 && picture.width < 1000)
                return id;
        }
        return 0;
    };

    QProcess first;
    start(first);
    unsigned long sheet = 0;
    ASSERT_TRUE(qmtest::waitUntil([&] { return (sheet = findSheet()) != 0; }, programStartMs));
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(sheet)}));
    QThread::msleep(300);
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+q"_qs}));
    ASSERT_TRUE(first.waitForFinished(qmtest::patientWaitMs))
        << "Ctrl+Q did not quit while the assistant was open";
    EXPECT_EQ(first.exitCode(), 0);

    QProcess app;
    start(app);
    ASSERT_TRUE(qmtest::waitUntil([&] { return (sheet = findSheet()) != 0; }, programStartMs));
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(sheet)}));
    QThread::msleep(300);

    // The footer: its links at the leading side, the primary button at the
    // trailing side.
    const auto footer = [&] {
        const WindowPicture whole = WindowPicture::settled(m_x.displayName(), sheet);
        return whole.part(0, whole.height - footerHeight, whole.width, footerHeight);
    };
    const auto links = [](const WindowPicture& p) { return p.part(0, 0, p.width * 2 / 5, p.height); };
    const auto primary = [](const WindowPicture& p) {
        return p.part(p.width * 3 / 5, 0, p.width - p.width * 3 / 5, p.height);
    };
    const auto press = [&](const QString& key) {
        EXPECT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, key}));
        QThread::msleep(250);
    };

    struct Step
    {
        const char* name;
        int rawValue;
        bool hasField;
    };
    const Step steps[]
        = {{"welcome", 0, false}, {"name", 8, true}, {"privacy", 1, false}, {"study modes", 9, false},
            {"notifications", 2, false}, {"browsers", 3, false}, {"preferences", 4, false},
            {"test session", 5, false}, {"classification", 6, false}, {"complete", 7, false}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        if (i > 0) {
            ASSERT_TRUE(qmtest::waitUntil([&] { return stored("onboarding.lastStep") == step.rawValue; }))
                << stored("onboarding.lastStep").dump();
        }
        QThread::msleep(400);
        if (step.hasField) {
            // The field has the keyboard: typing goes there. Shift+Tab from
            // it comes round to the primary button.
            ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"Ada"_qs}));
            press(u"shift+Tab"_qs);
        }
        const WindowPicture opened = footer();
        press(u"shift+Tab"_qs);
        const WindowPicture onLink = footer();
        press(u"Tab"_qs);
        const WindowPicture onPrimary = footer();
        EXPECT_NE(primary(onPrimary), primary(onLink)) << "no ring on the focused primary button";
        EXPECT_NE(links(onLink), links(onPrimary)) << "no ring on the focused link";
        // A step reached with the keyboard opens with the ring on its
        // primary button (the first one opens by itself, with no key pressed).
        if (i > 0 && !step.hasField) {
            EXPECT_EQ(primary(opened), primary(onPrimary)) << "the step did not open on its primary button";
        }
        press(u"Return"_qs);
    }
    ASSERT_TRUE(qmtest::waitUntil([&] { return stored("onboarding.completedVersion") == 1; }));
    EXPECT_TRUE(qmtest::waitUntil([&] { return findSheet() == 0; }));
    EXPECT_EQ(stored("personalisation.firstName"), "Ada");
    quitOnSigterm(app);
}

// The assistant's test session sends the student to another program;
// back in the assistant with Alt+Tab, leaving it (Escape, as "Set Up
// Later") or finishing it ("Start Studying", in an assistant run again)
// leaves the main window active and over the other program.
TEST_F(AppProcess, leavingTheSetupAssistantAfterAVisitToAnotherProgramLeavesTheMainWindowInFront)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    m_env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_qs, bus.address());
    const QString defaultsPath = m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs;
    QFile::remove(defaultsPath);
    // The assistant's sheet is the shown "Vantorelle" window narrower than
    // the main window.
    const auto shown = [&](bool sheet) -> unsigned long {
        for (const unsigned long id : visibleWindows()) {
            const WindowPicture picture = WindowPicture::of(m_x.displayName(), id);
            if (picture.width > 0 && (picture.width < 1000) == sheet)
                return id;
        }
        return 0;
    };
    const auto key = [&](const QString& name) {
        EXPECT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, name}));
        QThread::msleep(250);
    };

    QProcess app;
    start(app);
    unsigned long sheet = 0;
    ASSERT_TRUE(qmtest::waitUntil([&] { return (sheet = shown(true)) != 0; }, programStartMs));
    const unsigned long window = shown(false);
    ASSERT_NE(window, 0u);
    const unsigned long editor = m_x.openWindow(u"editor"_qs, u"Editor"_qs);
    ASSERT_NE(editor, 0u);
    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "Start Studying" : "Escape");
        if (finish) {
            // Run again from the main window's Help menu.
            key(u"ctrl+shift+o"_qs);
            ASSERT_TRUE(qmtest::waitUntil([&] { return (sheet = shown(true)) != 0; }));
        }
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(sheet)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == sheet; }));
        QThread::msleep(300);
        if (finish) {
            // Continue to the last step.
            for (int i = 0; i < 9; ++i)
                key(u"Return"_qs);
        }
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(editor)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
        QThread::msleep(300);
        key(u"alt+Tab"_qs);
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == sheet; }))
            << "active: " << m_x.activeWindow();
        QThread::msleep(300);
        key(finish ? u"Return"_qs : u"Escape"_qs);
        ASSERT_TRUE(qmtest::waitUntil([&] { return shown(true) == 0; }));
        EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == window; }))
            << "active: " << m_x.activeWindow() << ", the editor is " << editor;
        QThread::msleep(500);
        EXPECT_EQ(m_x.activeWindow(), window);
        const QList<unsigned long> order = m_x.stacking();
        EXPECT_GT(order.indexOf(window), order.indexOf(editor)) << "the main window stayed under the editor";
        if (!finish) {
            // Set up later and still in front: the main window answers keys.
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        }
    }
    quitOnSigterm(app);
}

TEST_F(AppProcess, closingTheSettingsReachedFromAnotherProgramLeavesTheKeyboardInTheMainWindow)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start());
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long window = visibleWindows().value(0);
    ASSERT_NE(window, 0u);
    const unsigned long editor = m_x.openWindow(u"editor"_qs, u"Editor"_qs);
    ASSERT_NE(editor, 0u);
    const auto settings = [&] { return shownWindowsTitled(u"^Vantorelle Settings$"_qs).value(0); };
    // Escape and Ctrl+W, and the window manager's close button.
    for (const QString& close : {u"Escape"_qs, u"ctrl+w"_qs, QString()}) {
        SCOPED_TRACE(close.isEmpty() ? "close button" : close.toStdString());
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == window; }));
        QThread::msleep(300);
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
        unsigned long shown = 0;
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return (shown = settings()) != 0 && m_x.activeWindow() == shown; }, 10000))
            << "the settings did not take the keyboard";
        // To the other program, and back to the settings with Alt+Tab.
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(editor)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
        QThread::msleep(300);
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+Tab"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == shown; }))
            << "active: " << m_x.activeWindow();
        QThread::msleep(300);
        if (close.isEmpty())
            ASSERT_TRUE(closeWindow(shown));
        else
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, close}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return settings() == 0; })) << "the settings stayed";
        EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == window; }))
            << "active: " << m_x.activeWindow() << ", the editor is " << editor;
        QThread::msleep(500);
        EXPECT_EQ(m_x.activeWindow(), window);
        m_x.keysPressedIn(editor);
        // A key goes to the main window (Ctrl+, opens the settings again), none to the editor.
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return settings() != 0; }))
            << "the main window did not get the key";
        EXPECT_TRUE(m_x.keysPressedIn(editor).isEmpty());
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return settings() == 0; }));
    }
    quitOnSigterm(app);
}

TEST_F(AppProcess, everyWindowAndSheetShowsItsWholeContentOnARealDisplay)
{
    // The screenshot program shows each window and sheet as the app opens
    // it and at its minimum size, on xcb with Qt's own theme, and reports
    // whatever the layout check finds cut.
    m_env.remove(u"QT_QPA_PLATFORMTHEME"_qs);
    m_env.remove(u"QT_STYLE_OVERRIDE"_qs);
    m_env.remove(u"XDG_CURRENT_DESKTOP"_qs);
    m_env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    QProcess screens;
    screens.setProcessEnvironment(m_env);
    screens.start(QStringLiteral(QM_SCREENSHOTS_PROGRAM), {u"--check"_qs, m_home.path() + u"/screens"_qs});
    ASSERT_TRUE(screens.waitForStarted());
    // Minutes on a quiet machine; on a loaded one up to the test's limit.
    ASSERT_TRUE(screens.waitForFinished(1100 * 1000)) << "the layout check's end";
    const QString output = QString::fromUtf8(screens.readAllStandardOutput());
    const QString findings = QString::fromUtf8(screens.readAllStandardError());
    EXPECT_EQ(screens.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(screens.exitCode(), 0) << findings.toStdString();
    EXPECT_TRUE(output.contains(u" layouts checked, 0 findings"_qs)) << output.toStdString();
}

namespace {

// How often a thread of `pid` has gone to sleep and been woken (the main
// thread's id is the process's); -1 when it cannot be read.
long wakeUps(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

// The work area the root publishes for the first desktop.
QRect publishedWorkArea(::Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QRect area;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", 0), 0,
            4, 0, XA_CARDINAL, &type, &format, &items, &remaining, &data)
            == 0
        && data && format == 32 && items == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        area = QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
    }
    if (data)
        XFree(data);
    return area;
}

// A panel along the top of the screen, `height` tall, that reserves its
// strip as docks do; the window manager takes it off the work area.
unsigned long mapDock(::Display* display, int width, int height)
{
    const ::Window root = DefaultRootWindow(display);
    const ::Window dock
        = XCreateSimpleWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
    const Atom dockType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", 0);
    XChangeProperty(display, dock, XInternAtom(display, "_NET_WM_WINDOW_TYPE", 0), XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&dockType), 1);
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(display, dock, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", 0), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, dock, XInternAtom(display, "_NET_WM_STRUT", 0), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, dock);
    XSync(display, 0);
    return dock;
}

} // namespace

// A panel appearing and leaving, a screen resized, a window manager
// restarting: each is one change of the root's _NET_WORKAREA. The program
// passes it on to its toolkit and does nothing the desktop hears of: the
// root falls quiet at once, the main thread is back to its idle wake-ups, and
// the windows it opens and maximises afterwards lie inside the new work area.
TEST_F(AppProcess, aChangeOfTheWorkAreaReachesTheToolkitAndCausesNoOtherChange)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const qint64 pid = app.processId();
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    const ::Window root = DefaultRootWindow(desktop);
    const Atom workAreaAtom = XInternAtom(desktop, "_NET_WORKAREA", 0);
    XSelectInput(desktop, root, PropertyChangeMask);
    XSync(desktop, 0);
    // Notices of the work area on the root since the last call.
    const auto workAreaNotices = [&] {
        XSync(desktop, 0);
        int notices = 0;
        while (XPending(desktop) > 0) {
            XEvent event;
            XNextEvent(desktop, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == workAreaAtom)
                ++notices;
        }
        return notices;
    };

    // The idle level, once the window has settled.
    QThread::msleep(2000);
    const long idleStart = wakeUps(pid);
    QThread::msleep(10000);
    const long idle = wakeUps(pid) - idleStart;
    ASSERT_GE(idleStart, 0);

    // As `xprop -root -set _NET_WORKAREA` does, three times.
    for (const long top : {30L, 50L, 0L}) {
        const long area[4] = {0, top, 1400, 850 - top};
        XChangeProperty(desktop, root, workAreaAtom, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(area), 4);
        XSync(desktop, 0);
        QThread::msleep(200);
    }
    // A dock mapped, unmapped and mapped again: the window manager publishes
    // the area without it, with it, and without it.
    constexpr int dockHeight = 60;
    const QRect withDock(0, dockHeight, 1440, 900 - dockHeight);
    unsigned long dock = mapDock(desktop, 1440, dockHeight);
    ASSERT_TRUE(qmtest::waitUntil([&] { return publishedWorkArea(desktop) == withDock; }))
        << publishedWorkArea(desktop).y();
    XDestroyWindow(desktop, dock);
    XSync(desktop, 0);
    ASSERT_TRUE(qmtest::waitUntil([&] { return publishedWorkArea(desktop).y() == 0; }));
    dock = mapDock(desktop, 1440, dockHeight);
    ASSERT_TRUE(qmtest::waitUntil([&] { return publishedWorkArea(desktop) == withDock; }));

    // Within two seconds the root is quiet, and stays so.
    QThread::msleep(2000);
    workAreaNotices();
    const long quietStart = wakeUps(pid);
    QThread::msleep(10000);
    const long afterwards = wakeUps(pid) - quietStart;
    EXPECT_EQ(workAreaNotices(), 0);
    EXPECT_LE(afterwards, 2 * idle + 40) << "idle: " << idle << " in 10 s";

    // Windows opened and maximised now lie inside the area without the dock,
    // their frames included.
    const auto printed = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    const QList<unsigned long> mains = visibleWindows();
    ASSERT_FALSE(mains.isEmpty());
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !windowGeometry(u"^Vantorelle Settings$"_qs).isEmpty(); }));
    QThread::msleep(1000);
    const QRect settings = framedGeometry(u"^Vantorelle Settings$"_qs);
    EXPECT_TRUE(withDock.contains(settings)) << printed(settings);
    XEvent maximise {};
    maximise.xclient.type = ClientMessage;
    maximise.xclient.window = mains.constFirst();
    maximise.xclient.message_type = XInternAtom(desktop, "_NET_WM_STATE", 0);
    maximise.xclient.format = 32;
    maximise.xclient.data.l[0] = 1; // add
    maximise.xclient.data.l[1] = long(XInternAtom(desktop, "_NET_WM_STATE_MAXIMIZED_VERT", 0));
    maximise.xclient.data.l[2] = long(XInternAtom(desktop, "_NET_WM_STATE_MAXIMIZED_HORZ", 0));
    maximise.xclient.data.l[3] = 1;
    XSendEvent(desktop, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &maximise);
    XSync(desktop, 0);
    ASSERT_TRUE(
        qmtest::waitUntil([&] { return framedGeometry(u"^Vantorelle$"_qs).width() == withDock.width(); }));
    QThread::msleep(500);
    const QRect maximised = framedGeometry(u"^Vantorelle$"_qs);
    EXPECT_TRUE(withDock.contains(maximised)) << printed(maximised);
    EXPECT_EQ(workAreaNotices(), 0);

    XDestroyWindow(desktop, dock);
    XCloseDisplay(desktop);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
}

namespace {

// Takes the frame request (_NET_REQUEST_FRAME_EXTENTS) out of the list of
// what the window manager supports (_NET_SUPPORTED), as a window manager
// that does not offer it has it, or puts it back; false where the window
// manager never offered it.
bool announceFrameRequest(::Display* display, bool announced)
{
    const ::Window root = DefaultRootWindow(display);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", 0);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", 0);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, root, supported, 0, 4096, 0, XA_ATOM, &type, &format, &items, &remaining, &data)
        != 0)
        return false;
    std::vector<Atom> kept;
    for (unsigned long i = 0; data && i < items; ++i) {
        const Atom atom = reinterpret_cast<const Atom*>(data)[i];
        if (atom != request)
            kept.push_back(atom);
    }
    if (data)
        XFree(data);
    const bool offered = kept.size() < std::size_t(items);
    if (announced)
        kept.push_back(request);
    XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(kept.data()), int(kept.size()));
    XSync(display, 0);
    return offered || announced;
}

// Where a window's inside lies on the root, read from the X server; empty
// when it is not shown.
QRect insideGeometry(::Display* display, unsigned long window)
{
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return {x, y, attributes.width, attributes.height};
}

// The windows the window manager manages, as it lists them
// (_NET_CLIENT_LIST).
QList<unsigned long> managedWindows(::Display* display)
{
    QList<unsigned long> clients;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", 0),
            0, 1024, 0, XA_WINDOW, &type, &format, &items, &remaining, &data)
            == 0
        && data && format == 32) {
        for (unsigned long i = 0; i < items; ++i)
            clients << reinterpret_cast<const ::Window*>(data)[i];
    }
    if (data)
        XFree(data);
    return clients;
}

std::string printed(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// The panel opened from the tray item, the first time after launch, at the
// foot of the screen where a bottom panel holds the item: it opens above the
// item, wholly on the screen, and stays there once its content is laid out.
TEST_F(AppProcess, theTrayPanelOpensWhollyOnTheScreenTheFirstTime)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QList<unsigned long> before = visibleWindows();
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"720"_qs, u"897"_qs}));
    ASSERT_TRUE(activationShowsAWindow(watcher.registered.constFirst(), u"Activate"_qs, {720, 897}));
    unsigned long panel = 0;
    for (const unsigned long id : visibleWindows()) {
        if (!before.contains(id))
            panel = id;
    }
    ASSERT_NE(panel, 0u);
    ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(display);
    // Once its layout has settled.
    QRect shown;
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(150);
        shown = insideGeometry(display, panel);
    }
    XCloseDisplay(display);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 1440, 900).contains(shown)) << printed(shown);
    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// Right after the main window was maximised or restored, the work area
// changed, or a panel left, each window and sheet (the settings, About, the
// quit question, History's Edit Session and receipt preview) opens over its owner
// (the settings, which have none, in the middle of the free area), wholly
// on the screen, and no smaller than when it opened with nothing going on.
// The window manager's notices of the window as it was before the app
// placed it came late about one opening in five.
TEST_F(AppProcess, windowsAndSheetsOpenOverTheirOwnerRightAfterTheDesktopChanged)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    // A session ended, for History's row, and one running, for the quit
    // question.
    ASSERT_NO_FATAL_FAILURE(recordEndedSession(main, u"Organic chemistry"_qs));
    ASSERT_TRUE(typeSubjectAndReturn(u"Physics"_qs));
    QThread::msleep(1000);
    ASSERT_NO_FATAL_FAILURE(showHistory(main, QPoint(380, 380)));
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    const ::Window root = DefaultRootWindow(desktop);
    const QRect screen(0, 0, 1440, 900);

    const auto maximise = [&](bool on) {
        XEvent state {};
        state.xclient.type = ClientMessage;
        state.xclient.window = main;
        state.xclient.message_type = XInternAtom(desktop, "_NET_WM_STATE", 0);
        state.xclient.format = 32;
        state.xclient.data.l[0] = on ? 1 : 0;
        state.xclient.data.l[1] = long(XInternAtom(desktop, "_NET_WM_STATE_MAXIMIZED_VERT", 0));
        state.xclient.data.l[2] = long(XInternAtom(desktop, "_NET_WM_STATE_MAXIMIZED_HORZ", 0));
        state.xclient.data.l[3] = 1;
        XSendEvent(desktop, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &state);
        XSync(desktop, 0);
    };
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    long workAreaTop = 0;
    const std::vector<Change> changes = {
        {"maximise", [&] { maximise(true); }},
        {"restore", [&] { maximise(false); }},
        {"work area",
            [&] {
                // As `xprop -root -set _NET_WORKAREA` does.
                workAreaTop = workAreaTop == 30 ? 10 : 30;
                const long area[4] = {0, workAreaTop, 1440, 900 - workAreaTop};
                XChangeProperty(desktop, root, XInternAtom(desktop, "_NET_WORKAREA", 0), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
                XSync(desktop, 0);
            }},
        {"panel leaving",
            [&] {
                const unsigned long dock = mapDock(desktop, 1440, 40);
                qmtest::waitUntil([&] { return publishedWorkArea(desktop).y() == 40; });
                XDestroyWindow(desktop, dock);
                XSync(desktop, 0);
            }},
    };
    struct Opening
    {
        const char* name;
        QString keys;
        QString title;
        QString closeKey;
        bool hasOwner;
        // Chosen from the menu of History's second row (the ended session).
        bool fromRow = false;
    };
    const std::vector<Opening> openings = {
        {"settings", u"ctrl+comma"_qs, u"^Vantorelle Settings$"_qs, u"Escape"_qs, false},
        {"about", u"alt+h Up Return"_qs, u"^About Vantorelle$"_qs, u"Return"_qs, true},
        {"quit question", u"ctrl+q"_qs, u"^Vantorelle$"_qs, u"Escape"_qs, true},
        {"edit session", u"Down Down Down Return"_qs, u"^Vantorelle$"_qs, u"Escape"_qs, true, true},
        {"receipt preview", u"Down Return"_qs, u"^Session Receipt$"_qs, u"Escape"_qs, true, true},
    };
    // The opened window of this title: not the main window.
    const auto opened = [&](const QString& title) -> unsigned long {
        for (const unsigned long id : shownWindowsTitled(title)) {
            if (id != main)
                return id;
        }
        return 0;
    };
    const auto settled
        = [&](unsigned long window) { return settledFramedWindowGeometry(desktop, window, 30); };
    const auto press = [&](const QString& keys) {
        QStringList arguments {u"key"_qs, u"--clearmodifiers"_qs};
        arguments << keys.split(u' ');
        return m_x.xdotool(arguments);
    };

    std::map<std::string, QSize> calmSizes;
    int misplaced = 0;
    // A calm round first, then the changes, twice each.
    constexpr int rounds = 2;
    for (int round = -1; round < rounds * int(changes.size()); ++round) {
        for (const Opening& opening : openings) {
            const Change* change = round < 0 ? nullptr : &changes[std::size_t(round) % changes.size()];
            SCOPED_TRACE(std::string(opening.name) + " after " + (change ? change->name : "nothing"));
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
            if (change)
                change->apply();
            if (opening.fromRow) {
                // The row's place in the window is the same at any size.
                ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(main), u"380"_qs,
                    u"380"_qs, u"click"_qs, u"3"_qs}));
                QThread::msleep(300);
            }
            ASSERT_TRUE(press(opening.keys));
            unsigned long window = 0;
            ASSERT_TRUE(qmtest::waitUntil([&] { return (window = opened(opening.title)) != 0; }));
            const QRect framed = settled(window);
            const QRect inside = insideGeometry(desktop, window);
            const QRect owner = framedWindowGeometry(desktop, main);
            QRect area = publishedWorkArea(desktop);
            if (area.isEmpty())
                area = screen;
            bool wrong = false;
            EXPECT_TRUE(screen.contains(framed)) << printed(framed), wrong |= !screen.contains(framed);
            if (round < 0) {
                calmSizes[opening.name] = inside.size();
            } else {
                // As large as then, where the free area holds it framed.
                const QSize calm
                    = calmSizes[opening.name].boundedTo(area.size() - (framed.size() - inside.size()));
                const bool smaller = inside.width() < calm.width() || inside.height() < calm.height();
                EXPECT_FALSE(smaller) << printed(inside) << " opened with nothing going on at "
                                      << calm.width() << "x" << calm.height();
                wrong |= smaller;
            }
            // Over the owner, as near its middle as the free area allows;
            // the settings keep the middle of the free area they first
            // opened in.
            QRect expected = framed;
            expected.moveCenter(opening.hasOwner ? owner.center() : area.center());
            expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()));
            expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()));
            const int slack = opening.hasOwner ? 4 : 45;
            const QPoint off = framed.center() - expected.center();
            const bool away = std::abs(off.x()) > slack || std::abs(off.y()) > slack;
            EXPECT_FALSE(away) << printed(framed) << " not over " << printed(opening.hasOwner ? owner : area);
            wrong |= away;
            misplaced += wrong ? 1 : 0;
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
            ASSERT_TRUE(press(opening.closeKey));
            ASSERT_TRUE(qmtest::waitUntil([&] { return opened(opening.title) == 0; }));
        }
    }
    EXPECT_EQ(misplaced, 0);
    XCloseDisplay(desktop);
    quitOnSigterm(app);
}

namespace {

// Whether a menu of the app is open: a window the window manager does not
// frame (override-redirect), other than a tooltip or the toolkit's one-pixel
// helpers.
bool menuShown(::Display* desktop)
{
    const Atom type = XInternAtom(desktop, "_NET_WM_WINDOW_TYPE", 0);
    const Atom tooltip = XInternAtom(desktop, "_NET_WM_WINDOW_TYPE_TOOLTIP", 0);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (!XQueryTree(desktop, DefaultRootWindow(desktop), &root, &parent, &children, &count))
        return false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(desktop, children[i], &attributes) || attributes.map_state != IsViewable
            || !attributes.override_redirect || attributes.width < 16 || attributes.height < 16)
            continue;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        bool isTooltip = false;
        if (XGetWindowProperty(
                desktop, children[i], type, 0, 16, 0, XA_ATOM, &actual, &format, &items, &remaining, &data)
                == 0
            && data && format == 32) {
            for (unsigned long n = 0; n < items; ++n)
                isTooltip = isTooltip || reinterpret_cast<const Atom*>(data)[n] == tooltip;
        }
        if (data)
            XFree(data);
        shown = !isTooltip;
    }
    if (children)
        XFree(children);
    return shown;
}

// Stops the window manager (SIGSTOP, then SIGCONT) for `pauseMs` as soon as
// a window that is made while it watches has its frame told
// (_NET_FRAME_EXTENTS), once for each window: a busy window manager that
// answers the app's question about a window's frame at once, and carries out
// the place the app then gives the window only a moment later.
class FramingStall
{
public:
    FramingStall(const QString& display, qint64 windowManager, int pauseMs)
        : m_windowManager(windowManager)
        , m_pauseMs(pauseMs)
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        m_display = XOpenDisplay(display.toUtf8().constData());
        if (!m_display || windowManager <= 0)
            return;
        m_extents = XInternAtom(m_display, "_NET_FRAME_EXTENTS", 0);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, 0);
        m_thread = std::thread([this] { watch(); });
    }

    ~FramingStall()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }

    FramingStall(const FramingStall&) = delete;
    FramingStall& operator=(const FramingStall&) = delete;

    // How many windows it stalled for, once it has heard everything the X
    // server told before this was asked: on a busy machine its thread may
    // not have run yet when the window it stalls for is already shown.
    // -1 where it did not catch up within `timeoutMs`.
    int stalls(int timeoutMs = 10000)
    {
        if (!m_thread.joinable())
            return m_stalls;
        const int asked = ++m_asked;
        if (!qmtest::waitUntil([&] { return m_caughtUp >= asked; }, timeoutMs))
            return -1;
        return m_stalls;
    }

private:
    void watch()
    {
        std::vector<::Window> stalled;
        const auto stall = [&](::Window window) {
            if (std::find(stalled.begin(), stalled.end(), window) != stalled.end())
                return;
            stalled.push_back(window);
            ::kill(pid_t(m_windowManager), SIGSTOP);
            QThread::msleep(std::uint64_t(m_pauseMs));
            ::kill(pid_t(m_windowManager), SIGCONT);
            ++m_stalls;
        };
        while (!m_stop) {
            // Asked to catch up: a round trip brings in every event the
            // server made before it.
            const int asked = m_asked;
            if (asked > m_caughtUp)
                XSync(m_display, 0);
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
                    const ::Window made = event.xcreatewindow.window;
                    XSelectInput(m_display, made, PropertyChangeMask);
                    XSync(m_display, 0);
                    // Told before this heard of the window: stalled at once.
                    Atom type = 0;
                    int format = 0;
                    unsigned long items = 0;
                    unsigned long remaining = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(m_display, made, m_extents, 0, 4, 0, XA_CARDINAL, &type, &format,
                            &items, &remaining, &data)
                            == 0
                        && data && items == 4)
                        stall(made);
                    if (data)
                        XFree(data);
                } else if (event.type == PropertyNotify && event.xproperty.atom == m_extents
                    && event.xproperty.state == PropertyNewValue) {
                    stall(event.xproperty.window);
                }
            }
            m_caughtUp = asked;
            pollfd socket {ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&socket, 1, 20);
        }
    }

    ::Display* m_display = nullptr;
    Atom m_extents = 0;
    std::atomic<int> m_asked {0};
    std::atomic<int> m_caughtUp {0};
    qint64 m_windowManager = 0;
    int m_pauseMs = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_stalls {0};
    std::thread m_thread;
};

} // namespace

// The window manager stalls for 0.2 s right after it has told the frame of
// a sheet that is opening, before it has carried out the place the app gave
// the sheet; to tell the frame, it moved the sheet into the screen's corner
// for a moment. Edit Session and the receipt preview (over the main window)
// and Restore Preview (over the settings) each still end centred over the
// window they belong to, wholly on the screen.
TEST_F(AppProcess, sheetsEndCentredOverTheirOwnerWhereTheWindowManagerStallsRightAfterTellingTheirFrame)
{
    const QString backup = m_home.path() + u"/History.quellmarchbackup"_qs;
    {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(backuptest::validDocument().dump()));
    }
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    // A session ended, for History's row.
    ASSERT_NO_FATAL_FAILURE(recordEndedSession(main, u"Organic chemistry"_qs));
    ASSERT_NO_FATAL_FAILURE(showHistory(main, QPoint(380, 325)));

    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    const QRect screen(0, 0, 1440, 900);
    const auto press = [&](const QString& keys) {
        QStringList arguments {u"key"_qs, u"--clearmodifiers"_qs};
        arguments << keys.split(u' ');
        return m_x.xdotool(arguments);
    };
    // The shown window of this title other than `besides`, 0 when none.
    const auto shownBesides = [&](const QString& title, unsigned long besides) -> unsigned long {
        for (const unsigned long id : shownWindowsTitled(title)) {
            if (id != besides)
                return id;
        }
        return 0;
    };
    // The menu of History's one row, open for the keys.
    const auto openFromRow = [&] {
        return m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)})
            && m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(main), u"380"_qs, u"325"_qs,
                u"click"_qs, u"3"_qs})
            && qmtest::waitUntil([&] { return menuShown(desktop); });
    };
    unsigned long settings = 0;

    struct Opening
    {
        const char* name;
        QString title;
        // Brings the app to the last step before the sheet opens; false
        // when it could not.
        std::function<bool()> prepare;
        // The last step, which opens the sheet.
        QString keys;
        std::function<unsigned long()> owner;
    };
    const std::vector<Opening> openings = {
        {"edit session", u"^Vantorelle$"_qs, openFromRow, u"Down Down Down Return"_qs, [&] { return main; }},
        {"receipt preview", u"^Session Receipt$"_qs, openFromRow, u"Down Return"_qs, [&] { return main; }},
        {"restore preview", u"^Restore Preview$"_qs,
            [&] {
                if (!m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)})
                    || !press(u"ctrl+comma"_qs) || !qmtest::waitUntil([&] {
                           return (settings = shownBesides(u"^Vantorelle Settings$"_qs, 0)) != 0;
                       }))
                    return false;
                QThread::msleep(500);
                // The sidebar's Data row; the pane scrolled to its end, where
                // its Restore… button stands (in the window's default size).
                const QString at = QString::number(settings);
                if (!m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, at})
                    || !m_x.xdotool(
                        {u"mousemove"_qs, u"--window"_qs, at, u"92"_qs, u"426"_qs, u"click"_qs, u"1"_qs}))
                    return false;
                QThread::msleep(500);
                if (!m_x.xdotool({u"mousemove"_qs, u"--window"_qs, at, u"600"_qs, u"300"_qs, u"click"_qs,
                        u"--repeat"_qs, u"15"_qs, u"5"_qs}))
                    return false;
                QThread::msleep(1000);
                if (!m_x.xdotool(
                        {u"mousemove"_qs, u"--window"_qs, at, u"753"_qs, u"177"_qs, u"click"_qs, u"1"_qs}))
                    return false;
                // The open panel, its name field holding the keyboard.
                if (!qmtest::waitUntil([&] {
                        const unsigned long panel
                            = shownWindowsTitled(u"^Restore Vantorelle History Backup$"_qs).value(0);
                        return panel != 0 && m_x.activeWindow() == panel;
                    }))
                    return false;
                QThread::msleep(500);
                return m_x.xdotool({u"type"_qs, u"--delay"_qs, u"10"_qs, backup});
            },
            u"Return"_qs, [&] { return settings; }},
    };
    const qint64 windowManager = m_x.windowManagerProcessId();
    ASSERT_GT(windowManager, 0);
    int misplaced = 0;
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        ASSERT_TRUE(opening.prepare());
        const unsigned long owner = opening.owner();
        unsigned long window = 0;
        int stalls = 0;
        {
            FramingStall stall(m_x.displayName(), windowManager, 200);
            QThread::msleep(100);
            ASSERT_TRUE(press(opening.keys));
            ASSERT_TRUE(
                qmtest::waitUntil([&] { return (window = shownBesides(opening.title, owner)) != 0; }));
            stalls = stall.stalls();
        }
        EXPECT_GE(stalls, 1) << "the window manager never told the sheet's frame";
        const QRect framed = settledFramedWindowGeometry(desktop, window, 30);
        const QRect over = framedWindowGeometry(desktop, owner);
        QRect area = publishedWorkArea(desktop);
        if (area.isEmpty())
            area = screen;
        EXPECT_TRUE(screen.contains(framed)) << printed(framed);
        // Over the owner, as near its middle as the free area allows.
        QRect expected = framed;
        expected.moveCenter(over.center());
        expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()));
        expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()));
        const QPoint off = framed.center() - expected.center();
        const bool away = std::abs(off.x()) > 4 || std::abs(off.y()) > 4;
        EXPECT_FALSE(away) << printed(framed) << " not over " << printed(over);
        misplaced += away || !screen.contains(framed) ? 1 : 0;
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        ASSERT_TRUE(press(u"Escape"_qs));
        ASSERT_TRUE(qmtest::waitUntil([&] { return shownBesides(opening.title, owner) == 0; }));
    }
    EXPECT_EQ(misplaced, 0);
    XCloseDisplay(desktop);
    quitOnSigterm(app);
}

TEST(DesktopEntry, passesDesktopFileValidate)
{
    if (qmtest::missingTool({u"desktop-file-validate"_qs}))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(u"desktop-file-validate"_qs, {QStringLiteral(QM_DESKTOP_ENTRY)});
    ASSERT_TRUE(validate.waitForFinished(qmtest::patientWaitMs));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    EXPECT_TRUE(validate.readAll().trimmed().isEmpty());
}

// The tray the window was hidden to goes (the panel's indicator area
// stopped, an XEmbed tray quit) while the student types in another program:
// the window comes back under that program, asking for attention, and the
// program keeps the keyboard; the window takes it once brought forward.
TEST_F(AppProcess, aTrayThatGoesBringsTheWindowBackUnderTheProgramInFrontAskingForAttention)
{
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "the panel's watcher goes" : "the XEmbed tray stops");
        qmtest::FakeDesktopBus bus;
        FakeStatusNotifierWatcher watcher;
        QProcess app;
        ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, panel ? &watcher : nullptr));
        const QList<unsigned long> windows = visibleWindows();
        ASSERT_EQ(windows.size(), 1);
        const unsigned long window = windows.constFirst();
        FakeXEmbedTray tray;
        if (!panel) {
            ASSERT_TRUE(tray.start(m_x.displayName()));
            ASSERT_NE(tray.waitForDockRequest(10000), 0u);
        }
        ASSERT_TRUE(closeWindow(window));
        ASSERT_TRUE(qmtest::waitUntil([&] { return !isViewable(window); }));

        // At work in another program, typing.
        const unsigned long editor = m_x.openWindow(u"editor"_qs, u"Editor"_qs);
        ASSERT_NE(editor, 0u);
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(editor)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"notes"_qs}));
        QThread::msleep(800);

        if (panel)
            ASSERT_TRUE(watcherBus().unregisterService(u"org.kde.StatusNotifierWatcher"_qs));
        else
            tray.stop();
        ASSERT_TRUE(qmtest::waitUntil([&] { return isViewable(window); }));
        // Long enough for the window manager to have focused or raised it.
        QThread::msleep(700);
        EXPECT_EQ(m_x.activeWindow(), editor) << "the window took the keyboard";
        const QList<unsigned long> order = m_x.stacking();
        ASSERT_TRUE(order.contains(window));
        EXPECT_LT(order.indexOf(window), order.indexOf(editor)) << "the window rose over the editor";
        EXPECT_TRUE(m_x.windowState(window).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"_qs))
            << m_x.windowState(window).toStdString();

        // Brought forward, it takes the keyboard.
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(window)}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == window; }));
        quitOnSigterm(app);
        if (panel)
            QDBusConnection::disconnectFromBus(u"watcher"_qs);
    }
}

// A window moved right after it opened stays where it was put: the settings
// moved by another program (as a placement rule or a script does, a
// ConfigureRequest) as they show and 0.1 s after, and again 0.6 s after, as
// the student may, and About dragged by its title bar as soon as it shows, each
// still there once it has settled.
TEST_F(AppProcess, aWindowMovedRightAfterItOpensStaysWhereItWasPut)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    // A window found while it is being replaced may be gone when it is read.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    const auto opened = [&](const QString& title) -> unsigned long {
        unsigned long found = 0;
        qmtest::waitUntil([&] {
            found = shownWindowsTitled(title).value(0);
            return found != 0 && !insideGeometry(desktop, found).isEmpty();
        });
        return found;
    };
    const auto openSettings = [&] {
        return m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)})
            && m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs});
    };
    // Past the time the app holds a window in place while it opens.
    constexpr int settledMs = 2000;

    struct Move
    {
        const char* name;
        int afterShownMs;
        QPoint put;
    };
    const Move moves[] = {
        {"as they show", 0, {70, 60}},
        {"0.1 s after they show", 100, {100, 120}},
        {"0.6 s after they show", 600, {130, 90}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        const QList<unsigned long> before = managedWindows(desktop);
        ASSERT_TRUE(openSettings());
        // Seen as soon as it shows: looked for every millisecond.
        unsigned long settings = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && (settings == 0 || insideGeometry(desktop, settings).isEmpty())) {
            for (const unsigned long client : managedWindows(desktop)) {
                if (!before.contains(client))
                    settings = client;
            }
            QThread::msleep(1);
        }
        ASSERT_NE(settings, 0u);
        QThread::msleep(move.afterShownMs);
        ASSERT_TRUE(m_x.xdotool({u"windowmove"_qs, QString::number(settings), QString::number(move.put.x()),
            QString::number(move.put.y())}));
        QThread::msleep(settledMs);
        const QRect moved = insideGeometry(desktop, settings);
        EXPECT_LE((moved.topLeft() - move.put).manhattanLength(), 2) << printed(moved);
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(settings)}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return insideGeometry(desktop, settings).isEmpty(); }));
    }

    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+h"_qs, u"Up"_qs, u"Return"_qs}));
    const unsigned long about = opened(u"^About Vantorelle$"_qs);
    ASSERT_NE(about, 0u);
    // Once it has grown to its content, as the student sees it: two
    // readings alike, well within the time it is held.
    QRect framed;
    QRect last;
    for (int i = 0; i < 20 && (framed.isEmpty() || framed != last); ++i) {
        last = framed;
        QThread::msleep(100);
        framed = framedWindowGeometry(desktop, about);
    }
    const QRect before = insideGeometry(desktop, about);
    ASSERT_FALSE(framed.isEmpty());
    // Grabbed in the middle of its title bar and dragged up and to the left.
    const QPoint grab(framed.center().x(), framed.top() + (before.top() - framed.top()) / 2);
    const QPoint by(-150, -120);
    const QString x = QString::number(grab.x());
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, x, QString::number(grab.y())}));
    ASSERT_TRUE(m_x.xdotool({u"mousedown"_qs, u"1"_qs}));
    for (int step = 1; step <= 3; ++step) {
        QThread::msleep(50);
        const QPoint to = grab + by * step / 3;
        ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, QString::number(to.x()), QString::number(to.y())}));
    }
    QThread::msleep(50);
    ASSERT_TRUE(m_x.xdotool({u"mouseup"_qs, u"1"_qs}));
    QThread::msleep(settledMs);
    const QRect movedAbout = insideGeometry(desktop, about);
    EXPECT_LE((movedAbout.topLeft() - (before.topLeft() + by)).manhattanLength(), 2)
        << printed(movedAbout) << " dragged from " << printed(before);
    XCloseDisplay(desktop);
    quitOnSigterm(app);
}

// An alert opens as one window: none of its parts shows for a moment as a
// window of its own, which a tiling window manager gives a tile of the
// screen for it and a stacking one frames. Whether the window manager took
// such a window on before it went depends on timing; that the app made a
// window of its own for it does not: the root hears of each window made on
// it, the app's ones first to last.
TEST_F(AppProcess, anAlertOpensWithoutAWindowOfItsPartsShowingFirst)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    const auto closeDesktop = qScopeGuard([&] { XCloseDisplay(desktop); });
    const ::Window root = DefaultRootWindow(desktop);
    XSelectInput(desktop, root, SubstructureNotifyMask);
    XSync(desktop, 0);
    // The app's windows carry the part of the identifier the X server gave
    // its connection (above the bits Xvfb leaves each client by default).
    constexpr unsigned long ownBits = 0x1fffff;
    const unsigned long clientPart = main & ~ownBits;

    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+h"_qs, u"Up"_qs, u"Return"_qs}));
    unsigned long about = 0;
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return (about = shownWindowsTitled(u"^About Vantorelle$"_qs).value(0)) != 0; }));
    // Windows for the window manager to take on (pop-up menus are not).
    QList<unsigned long> made;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        while (XPending(desktop) > 0) {
            XEvent event;
            XNextEvent(desktop, &event);
            const XCreateWindowEvent& created = event.xcreatewindow;
            if (event.type == CreateNotify && created.parent == root && !created.override_redirect
                && (created.window & ~ownBits) == clientPart)
                made << created.window;
        }
        return made.contains(about);
    }));
    EXPECT_EQ(made, QList<unsigned long> {about});
    quitOnSigterm(app);
}

// End Session from the tray item's menu, chosen while another program is in
// front, brings the session's summary forward with the keyboard, as the tray
// panel's End Session does: the student asked for it.
TEST_F(AppProcess, theTrayMenusEndSessionBringsTheSummaryForwardWithTheKeyboard)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const QList<unsigned long> before = visibleWindows();
    ASSERT_EQ(before.size(), 1);
    ASSERT_TRUE(typeSubjectAndReturn(u"Thermodynamics"_qs));
    const std::optional<int> endSession = listedMenuEntry(item, u"End Session"_qs);
    ASSERT_TRUE(endSession);

    // At work in another program.
    const unsigned long editor = m_x.openWindow(u"editor"_qs, u"Editor"_qs);
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(editor)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"notes"_qs}));

    ASSERT_TRUE(clickMenuEntry(item, *endSession));
    unsigned long summary = 0;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        for (const unsigned long window : visibleWindows()) {
            if (!before.contains(window))
                summary = window;
        }
        return summary != 0 && m_x.activeWindow() == summary;
    })) << "summary "
        << summary << ", active " << m_x.activeWindow() << ", editor " << editor;
    if (summary != 0) {
        const QList<unsigned long> order = m_x.stacking();
        EXPECT_GT(order.indexOf(summary), order.indexOf(editor)) << "the summary stays under the editor";
    }
    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// End Session in the tray's panel, by keyboard and by a click, while
// another program had the keyboard: as with the menu's, the session's
// summary comes in front of that program with the keyboard, over the main
// window, which comes forward with it.
TEST_F(AppProcess, theTrayPanelsEndSessionBringsTheSummaryForwardWithTheKeyboard)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    const unsigned long editor = m_x.openWindow(u"editor"_qs, u"Editor"_qs);
    ASSERT_NE(editor, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);

    for (const bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "by keyboard" : "by a click");
        const QString subject = byKeyboard ? u"Thermodynamics"_qs : u"Optics"_qs;
        ASSERT_TRUE(typeSubjectAndReturn(subject));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const auto all = store.sessions();
            return !all.empty() && all.back().first == subject;
        }));
        // Long enough for the session to count as studied.
        QThread::msleep(1500);
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(editor)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"notes"_qs}));

        const QList<unsigned long> before = visibleWindows();
        ASSERT_TRUE(activationShowsAWindow(item, u"Activate"_qs, {10, 10}));
        unsigned long panel = 0;
        for (const unsigned long window : visibleWindows()) {
            if (!before.contains(window))
                panel = window;
        }
        ASSERT_NE(panel, 0u);
        ASSERT_NO_FATAL_FAILURE(pressThePanelsEndSession(panel, byKeyboard));

        unsigned long summary = 0;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            summary = 0;
            for (const unsigned long window : visibleWindows()) {
                if (!before.contains(window) && window != panel)
                    summary = window;
            }
            return summary != 0 && m_x.activeWindow() == summary;
        })) << "summary "
            << summary << ", active " << m_x.activeWindow() << ", editor " << editor;
        ASSERT_NE(summary, 0u);
        const QList<unsigned long> order = m_x.stacking();
        EXPECT_GT(order.indexOf(summary), order.indexOf(editor)) << "the summary stays under the editor";
        EXPECT_GT(order.indexOf(mainWindow), order.indexOf(editor))
            << "the main window stays under the editor";
        // It answers the keys: Escape closes it, and the editor got none.
        m_x.keysPressedIn(editor);
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return !visibleWindows().contains(summary); }));
        EXPECT_TRUE(m_x.keysPressedIn(editor).isEmpty());
    }
    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// History's Edit Session open over the main window and typed in, the
// running session ended from the tray's menu: the summary comes over the
// sheet with the keyboard and Escape closes it; then the sheet has the
// keyboard again where the student left it, so what is typed next and the
// save reach it (the stored subject says so).
TEST_F(AppProcess, theSummaryOverHistorysEditSessionGivesTheKeyboardBackToTheSheet)
{
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    ASSERT_NO_FATAL_FAILURE(recordEndedSession(mainWindow, u"Organic chemistry"_qs));
    // A session running, Today's Subject having the keyboard.
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+1"_qs}));
    QThread::msleep(300);
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"Optics"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const auto all = store.sessions();
        return all.size() == 2 && all.back().first == u"Optics"_qs;
    }));

    // History, and Edit Session from the ended session's row menu (its
    // second row, under the running one): Create Receipt, Export, Edit
    // Session.
    ASSERT_NO_FATAL_FAILURE(showHistory(mainWindow, QPoint(380, 381)));
    const QRect inside = windowGeometry(u"^Vantorelle$"_qs);
    ASSERT_TRUE(inside.isValid());
    const QPoint row(inside.x() + 380, inside.y() + 381);
    ASSERT_TRUE(m_x.xdotool(
        {u"mousemove"_qs, QString::number(row.x()), QString::number(row.y()), u"click"_qs, u"3"_qs}));
    // The menu opens at the pointer; keys before it would go to the list.
    ASSERT_TRUE(qmtest::waitUntil([&] { return popupBelow(QRect(row, QSize(1, 1))); })) << "no row menu";
    QThread::msleep(200);
    ASSERT_TRUE(
        m_x.xdotool({u"key"_qs, u"--delay"_qs, u"100"_qs, u"Down"_qs, u"Down"_qs, u"Down"_qs, u"Return"_qs}));
    unsigned long sheet = 0;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const unsigned long active = m_x.activeWindow();
        sheet = active != mainWindow && visibleWindows().contains(active) ? active : 0;
        return sheet != 0;
    })) << "Edit Session did not open";
    // Its Subject has the keyboard, all of it chosen.
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"Lab"_qs}));

    ASSERT_NO_FATAL_FAILURE(endTheSessionFromTheTrayMenu(item, 2));
    EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == sheet; }))
        << "active " << m_x.activeWindow() << ", sheet " << sheet << ", main window " << mainWindow;
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u" notes"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+Return"_qs}));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        const auto all = store.sessions();
        return !all.empty() && all.front().first == u"Lab notes"_qs;
    })) << "stored: "
        << (store.sessions().empty() ? std::string() : store.sessions().front().first.toStdString());
    quitOnSigterm(app);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

// A window manager that does not tell beforehand how it will frame a window
// (openbox while it starts again has not yet listed
// _NET_REQUEST_FRAME_EXTENTS as supported): the main window, the settings
// and About still open centred, on the free area or over their owner, once
// the window manager has framed them.
TEST_F(AppProcess, windowsOpenCentredWhereTheWindowManagerDoesNotTellItsFrameBeforehand)
{
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(announceFrameRequest(desktop, false)) << "the window manager does not offer the request";

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    QRect area = publishedWorkArea(desktop);
    if (area.isEmpty())
        area = QRect(0, 0, 1440, 900);
    const auto settled
        = [&](unsigned long window) { return settledFramedWindowGeometry(desktop, window, 40); };
    const auto opened = [&](const QString& title) -> unsigned long {
        unsigned long found = 0;
        qmtest::waitUntil([&] {
            found = shownWindowsTitled(title).value(0);
            return found != 0;
        });
        return found;
    };
    const auto expectCentredOn = [](const QRect& framed, const QPoint& centre) {
        const QPoint off = framed.center() - centre;
        EXPECT_LE(std::abs(off.x()), 1) << printed(framed);
        EXPECT_LE(std::abs(off.y()), 1) << printed(framed) << " centred " << off.y() << " px off";
    };

    const QRect mainFramed = settled(main);
    {
        SCOPED_TRACE("main window");
        expectCentredOn(mainFramed, area.center());
    }
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    const unsigned long settings = opened(u"^Vantorelle Settings$"_qs);
    ASSERT_NE(settings, 0u);
    {
        SCOPED_TRACE("settings");
        expectCentredOn(settled(settings), area.center());
    }
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(settings)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+h"_qs, u"Up"_qs, u"Return"_qs}));
    const unsigned long about = opened(u"^About Vantorelle$"_qs);
    ASSERT_NE(about, 0u);
    {
        SCOPED_TRACE("about");
        expectCentredOn(settled(about), mainFramed.center());
    }
    XCloseDisplay(desktop);
    quitOnSigterm(app);
}

namespace {

// Watches, on a connection of its own and every few milliseconds, each
// window the window manager takes on after the watch began: the place of
// its frame (title bar included, as a person sees it) from the moment it
// first shows, and each place it moves or is resized to after that. The
// first place is the one the frame had as it was mapped, as the X server
// told it: a move a few milliseconds later falls between two looks.
class ShownPlaces
{
public:
    struct Place
    {
        QRect framed;
        // Since the window first showed.
        qint64 ms = 0;
    };
    struct Window
    {
        unsigned long id = 0;
        bool dialog = false;
        // When it first showed, since the watch began.
        qint64 shownMs = 0;
        std::vector<Place> places;
    };

    explicit ShownPlaces(const QString& display)
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        m_display = XOpenDisplay(display.toUtf8().constData());
        if (!m_display)
            return;
        m_before = managedWindows(m_display);
        // The window manager's frames are the root's children.
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, 0);
        m_clock.start();
        m_thread = std::thread([this] {
            while (!m_stop) {
                look();
                QThread::msleep(2);
            }
        });
    }

    ~ShownPlaces()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isWatching() const { return m_display != nullptr; }

    std::vector<Window> windows() const
    {
        std::lock_guard lock(m_mutex);
        return m_windows;
    }

    // Whether `count` windows have shown and none moved for `quietMs`.
    bool settled(std::size_t count, qint64 quietMs) const
    {
        std::lock_guard lock(m_mutex);
        return m_windows.size() >= count && m_clock.elapsed() - m_lastChange >= quietMs;
    }

private:
    bool isDialog(unsigned long window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        bool dialog = false;
        const Atom wanted = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", 0);
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", 0), 0, 16, 0,
                XA_ATOM, &type, &format, &items, &remaining, &data)
                == 0
            && data && format == 32) {
            for (unsigned long i = 0; i < items; ++i)
                dialog = dialog || reinterpret_cast<const Atom*>(data)[i] == wanted;
        }
        if (data)
            XFree(data);
        return dialog;
    }

    // Reads what the X server told of the root's children so far: where
    // each stands, and where each stood as it was mapped.
    void readNotices()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == CreateNotify) {
                const XCreateWindowEvent& created = event.xcreatewindow;
                m_children[created.window] = QRect(created.x, created.y, created.width, created.height);
            } else if (event.type == ConfigureNotify && event.xconfigure.event != event.xconfigure.window) {
                const XConfigureEvent& configured = event.xconfigure;
                m_children[configured.window]
                    = QRect(configured.x, configured.y, configured.width, configured.height);
            } else if (event.type == MapNotify && event.xmap.event != event.xmap.window) {
                const auto child = m_children.find(event.xmap.window);
                if (child != m_children.end() && !m_mappedAt.contains(event.xmap.window))
                    m_mappedAt[event.xmap.window] = child->second;
            }
        }
    }

    // The root's child that holds `window` (its frame).
    unsigned long frameOf(unsigned long window) const
    {
        ::Window current = window;
        for (int depth = 0; depth < 8; ++depth) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
                return 0;
            if (children)
                XFree(children);
            if (parent == root)
                return current;
            current = parent;
        }
        return 0;
    }

    void look()
    {
        readNotices();
        for (const unsigned long id : managedWindows(m_display)) {
            if (m_before.contains(id))
                continue;
            // Shown: mapped, and so is the frame the window manager put
            // it in.
            if (insideGeometry(m_display, id).isEmpty())
                continue;
            const unsigned long frame = frameOf(id);
            QRect framed = framedWindowGeometry(m_display, id);
            // A window manager that tells no frame (i3): the window it
            // framed the window with.
            if (framed.isEmpty() && frame != 0 && frame != id)
                framed = insideGeometry(m_display, frame);
            // The notice of the frame's map came before the replies that
            // told it is shown.
            readNotices();
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(
                m_windows.begin(), m_windows.end(), [id](const Window& window) { return window.id == id; });
            if (it == m_windows.end()) {
                m_windows.push_back({id, isDialog(id), m_clock.elapsed(), {}});
                it = std::prev(m_windows.end());
                m_shown[id] = m_clock.elapsed();
                if (const auto mapped = m_mappedAt.find(frame); mapped != m_mappedAt.end())
                    it->places.push_back({mapped->second, 0});
            }
            if (it->places.empty() || it->places.back().framed != framed) {
                it->places.push_back({framed, m_clock.elapsed() - m_shown[id]});
                m_lastChange = m_clock.elapsed();
            }
        }
    }

    ::Display* m_display = nullptr;
    QList<unsigned long> m_before;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    std::vector<Window> m_windows;
    std::map<unsigned long, qint64> m_shown;
    // Where each child of the root stands, and stood as it was first mapped.
    std::map<unsigned long, QRect> m_children;
    std::map<unsigned long, QRect> m_mappedAt;
    qint64 m_lastChange = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

std::string printed(const std::vector<ShownPlaces::Place>& places)
{
    std::string text;
    for (const ShownPlaces::Place& place : places)
        text += (text.empty() ? "" : ", then ") + printed(place.framed) + " at " + std::to_string(place.ms)
            + " ms";
    return text;
}

// Whether two places differ by at most a pixel on each side.
bool samePlace(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
        && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

} // namespace

// The windows the app opens by itself at launch, the main window and the
// sheet over it (the recovery panel after a crash, the setup assistant at
// a first launch), first show where they settle, at their size: the main
// window in the middle of the free area, the sheet centred over it. Both
// open together, before the window manager has framed either; where it
// does not tell a frame beforehand, each frame is known only once it is
// drawn.
TEST_F(AppProcess, theWindowsOpenedAtLaunchFirstShowWhereTheySettle)
{
    ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(desktop);
    struct Launch
    {
        const char* name;
        // A session was running when the app was killed: the recovery
        // panel opens; else the app starts for the first time: the setup
        // assistant opens.
        bool afterCrash;
        bool frameRequestAnnounced;
    };
    const std::vector<Launch> launches = {
        {"recovery panel after a crash", true, true},
        {"recovery panel after a crash, frame request not announced", true, false},
        {"setup assistant at a first launch", false, true},
        {"setup assistant at a first launch, frame request not announced", false, false},
    };
    const QProcessEnvironment base = m_env;
    for (const Launch& launch : launches) {
        SCOPED_TRACE(launch.name);
        qmtest::TemporaryFolder home;
        m_env = base;
        for (const char* folder : {"data", "config", "run", "bridge"})
            QDir().mkpath(home.path() + u'/' + QLatin1String(folder));
        QFile::setPermissions(home.path() + u"/run"_qs,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env.insert(u"XDG_DATA_HOME"_qs, home.path() + u"/data"_qs);
        m_env.insert(u"XDG_CONFIG_HOME"_qs, home.path() + u"/config"_qs);
        m_env.insert(u"XDG_RUNTIME_DIR"_qs, home.path() + u"/run"_qs);
        m_env.insert(u"QUELLMARCH_BRIDGE_DIR"_qs, home.path() + u"/bridge"_qs);
        if (launch.afterCrash) {
            QDir().mkpath(home.path() + u"/config/Quellmarch"_qs);
            qmtest::writeAll(home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs,
                R"({"formatVersion":1,"values":{"onboarding.completedVersion":1}})");
            QProcess first;
            start(first);
            ASSERT_TRUE(windowShown());
            StoreReader store(home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
            ASSERT_TRUE(typeSubjectAndReturn(u"Statistics"_qs));
            ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));
            ::kill(pid_t(first.processId()), SIGKILL);
            ASSERT_TRUE(first.waitForFinished(qmtest::patientWaitMs));
            QFile::remove(home.path() + u"/bridge/state.json"_qs);
            ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 0; }));
        }
        ASSERT_TRUE(announceFrameRequest(desktop, launch.frameRequestAnnounced));

        ShownPlaces shown(m_x.displayName());
        ASSERT_TRUE(shown.isWatching());
        QProcess app;
        start(app);
        // The recovery panel jumped as late as 0.9 s after it showed.
        ASSERT_TRUE(qmtest::waitUntil([&] { return shown.settled(2, 2500); }));
        const std::vector<ShownPlaces::Window> windows = shown.windows();
        const auto main = std::find_if(
            windows.begin(), windows.end(), [](const ShownPlaces::Window& window) { return !window.dialog; });
        const auto sheet = std::find_if(
            windows.begin(), windows.end(), [](const ShownPlaces::Window& window) { return window.dialog; });
        ASSERT_EQ(windows.size(), 2u);
        ASSERT_NE(main, windows.end());
        ASSERT_NE(sheet, windows.end());
        QRect area = publishedWorkArea(desktop);
        if (area.isEmpty())
            area = QRect(0, 0, 1440, 900);
        const QRect mainSettled = main->places.back().framed;
        const auto expectShownSettledAndCentred = [&](const ShownPlaces::Window& window, const QPoint& centre,
                                                      bool firstShownSettled) {
            const QRect first = window.places.front().framed;
            const QRect settled = window.places.back().framed;
            if (firstShownSettled) {
                EXPECT_TRUE(samePlace(first, settled)) << printed(window.places);
            }
            QRect expected = settled;
            expected.moveCenter(centre);
            expected = QRect(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()),
                std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()),
                expected.width(), expected.height());
            EXPECT_TRUE(samePlace(settled, expected))
                << printed(settled) << " not centred as " << printed(expected);
        };
        {
            SCOPED_TRACE("main window");
            // The app's first window: where the window manager does not
            // tell its frame beforehand, it still first shows where it
            // settles.
            expectShownSettledAndCentred(*main, area.center(), true);
        }
        {
            SCOPED_TRACE("sheet");
            expectShownSettledAndCentred(*sheet, mainSettled.center(), true);
        }
        quitOnSigterm(app);
    }
    ASSERT_TRUE(announceFrameRequest(desktop, true));
    XCloseDisplay(desktop);
}

// Under i3, which tiles the main window, floats dialogs in a frame of its
// own put where the window stood as it was mapped, and tells no frame: the
// setup assistant at a first launch and About first show where they stay,
// at their size.
TEST_F(AppProcess, aboutFirstShowsWhereItStaysUnderATilingWindowManager)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    {
        SCOPED_TRACE("setup assistant at a first launch");
        ASSERT_TRUE(QFile::remove(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs));
        ShownPlaces shown(m_x.displayName());
        ASSERT_TRUE(shown.isWatching());
        QProcess first;
        // The app tells how the assistant's wait for the main window's frame ended.
        m_env.insert(u"QT_LOGGING_RULES"_qs, u"quellmarch.placement.debug=true"_qs);
        start(first, QProcess::ForwardedOutputChannel);
        m_env.remove(u"QT_LOGGING_RULES"_qs);
        ASSERT_TRUE(qmtest::waitUntil([&] { return shown.settled(2, 1500); }))
            << "the main window and the assistant shown, and still for a moment";
        const std::vector<ShownPlaces::Window> windows = shown.windows();
        const auto assistant = std::find_if(
            windows.begin(), windows.end(), [](const ShownPlaces::Window& window) { return window.dialog; });
        const auto main = std::find_if(
            windows.begin(), windows.end(), [](const ShownPlaces::Window& window) { return !window.dialog; });
        ASSERT_NE(assistant, windows.end());
        ASSERT_NE(main, windows.end());
        EXPECT_TRUE(samePlace(assistant->places.front().framed, assistant->places.back().framed))
            << printed(assistant->places);
        // Over the main window as soon as i3 has tiled it: i3 tells no
        // frame, and nothing else will come to wait for. The app says
        // whether the assistant opened once the main window stood framed or
        // only when its longest wait for that ran out; how long it took
        // says nothing on a busy machine.
        const QString told = QString::fromUtf8(first.readAllStandardError());
        EXPECT_TRUE(told.contains(u"sheet sheet.onboarding opened over its framed owner"_qs)
            || told.contains(u"sheet sheet.onboarding opened at once"_qs))
            << told.toStdString();
        EXPECT_FALSE(told.contains(u"ran out"_qs)) << told.toStdString();
        EXPECT_GT(assistant->places.back().framed.top(), 50) << printed(assistant->places.back().framed);
        quitOnSigterm(first);
        qmtest::writeAll(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs,
            R"({"formatVersion":1,"values":{"onboarding.completedVersion":1}})");
    }
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    QThread::msleep(500);
    // Opened several times in a row: each opening is a new window, whose
    // layout may still grow after it was shown and before i3 has taken it on.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE("About, opening " + std::to_string(opening + 1));
        ShownPlaces shown(m_x.displayName());
        ASSERT_TRUE(shown.isWatching());
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+h"_qs, u"Up"_qs, u"Return"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return shown.settled(1, 1500); }));
        const std::vector<ShownPlaces::Window> windows = shown.windows();
        const auto about = std::find_if(
            windows.begin(), windows.end(), [](const ShownPlaces::Window& window) { return window.dialog; });
        ASSERT_NE(about, windows.end());
        const QRect first = about->places.front().framed;
        const QRect settled = about->places.back().framed;
        EXPECT_FALSE(first.isEmpty());
        EXPECT_TRUE(samePlace(first, settled)) << printed(about->places);
        // Away from the screen's corner, where a window nobody placed lands.
        EXPECT_GT(settled.left(), 100) << printed(settled);
        EXPECT_GT(settled.top(), 100) << printed(settled);
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(about->id)}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(
            qmtest::waitUntil([&] { return shownWindowsTitled(u"^About Vantorelle$"_qs).isEmpty(); }));
    }
    quitOnSigterm(app);
}

// Under i3, which tells no frame, a thread of the app follows each window
// opened until the window is framed, for up to ten seconds. Quitting within
// that time (a signal, as the session's end sends it; Ctrl+Q, with and
// without a session to end) ends those threads before the program's own
// clean-up, which destroys what they use, and the app exits cleanly. The
// app tells how many follows it ended as it quit: at least one quit must
// have come while a window was still followed, or the test proved nothing.
TEST_F(AppProcess, quittingRightAfterAWindowOpenedEndsTheAppsOwnThreadsFirstAndExitsCleanly)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    struct Way
    {
        const char* name;
        // A session runs as About opens.
        bool session;
        std::function<void(QProcess&)> quit;
    };
    const auto signal
        = [](int number) { return [number](QProcess& app) { ::kill(pid_t(app.processId()), number); }; };
    const auto ctrlQ = [&](bool asked) {
        return [&, asked](QProcess&) {
            // From the main window once About is closed (it holds the keys
            // while open).
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
            ASSERT_TRUE(
                qmtest::waitUntil([&] { return shownWindowsTitled(u"^About Vantorelle$"_qs).isEmpty(); }));
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+q"_qs}));
            if (asked) {
                // Return takes the question's default, "End Session and Quit".
                ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() >= 2; }));
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
            }
        };
    };
    const std::vector<Way> ways = {
        {"SIGTERM", false, signal(SIGTERM)},
        {"logout: SIGTERM, then SIGHUP", false,
            [](QProcess& app) {
                ::kill(pid_t(app.processId()), SIGTERM);
                ::kill(pid_t(app.processId()), SIGHUP);
            }},
        {"Ctrl+Q", false, ctrlQ(false)},
        {"SIGTERM during a session", true, signal(SIGTERM)},
        {"Ctrl+Q during a session", true, ctrlQ(true)},
    };
    const QRegularExpression told(u"frame follows ended at quit: (\\d+)"_qs);
    int endedWhileFollowed = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QProcess app;
        m_env.insert(u"QT_LOGGING_RULES"_qs, u"quellmarch.quit.debug=true"_qs);
        start(app, QProcess::ForwardedOutputChannel);
        m_env.remove(u"QT_LOGGING_RULES"_qs);
        const auto killLeftOver = qScopeGuard([&] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(qmtest::patientWaitMs);
            }
        });
        ASSERT_TRUE(windowShown());
        const unsigned long main = visibleWindows().value(0);
        ASSERT_NE(main, 0u);
        if (way.session) {
            ASSERT_TRUE(typeSubjectAndReturn(u"Thermodynamics"_qs));
        }
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"alt+h"_qs, u"Up"_qs, u"Return"_qs}));
        ASSERT_TRUE(
            qmtest::waitUntil([&] { return !shownWindowsTitled(u"^About Vantorelle$"_qs).isEmpty(); }));
        ASSERT_NO_FATAL_FAILURE(way.quit(app));
        ASSERT_TRUE(app.waitForFinished(qmtest::patientWaitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        const QString output = QString::fromUtf8(app.readAllStandardError());
        const QRegularExpressionMatch ended = told.match(output);
        ASSERT_TRUE(ended.hasMatch()) << output.toStdString();
        endedWhileFollowed += ended.captured(1).toInt() > 0 ? 1 : 0;
    }
    EXPECT_GT(endedWhileFollowed, 0);
}

// Under i3, which tiles windows whatever smallest size they ask for: the
// main window and Settings side by side, each narrower than its smallest
// size. A page chosen by a click in either sidebar shows over the whole
// window, its lower part included: the window lays out and paints the tile
// it was given, not the size it asked for.
TEST_F(AppProcess, windowsTiledNarrowerThanTheyAskForShowThePageChosenOverTheirWholeHeight)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
    const QString settingsTitle = u"^Vantorelle Settings$"_qs;
    // Side by side, each in half the screen.
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const QRect settings = windowGeometry(settingsTitle);
        const QRect shown = windowGeometry(u"^Vantorelle$"_qs);
        return !settings.isEmpty() && settings.width() < 820 && shown.width() < 980;
    })) << "not tiled side by side";
    const unsigned long settings = shownWindowsTitled(settingsTitle).value(0);
    ASSERT_NE(settings, 0u);

    // Below the height Settings opens at.
    const auto lowerPart
        = [](const WindowPicture& whole) { return whole.part(0, 560, whole.width, whole.height - 560); };
    struct Choice
    {
        const char* name;
        unsigned long window;
        // The sidebar row's place in the window.
        QPoint row;
    };
    const std::vector<Choice> choices = {
        {"Settings' About", settings, QPoint(97, 469)},
        {"Settings' Data", settings, QPoint(97, 427)},
        {"the main window's History", main, QPoint(79, 186)},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        const WindowPicture before = WindowPicture::settled(m_x.displayName(), choice.window);
        ASSERT_GT(before.height, 700);
        ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(choice.window),
            QString::number(choice.row.x()), QString::number(choice.row.y()), u"click"_qs, u"1"_qs}));
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return lowerPart(WindowPicture::of(m_x.displayName(), choice.window)) != lowerPart(before);
        })) << "the window's lower part still shows the page before";
    }
    quitOnSigterm(app);
}

namespace {

// Where the window manager's frame round `window` lies: the window's
// ancestor that stands on the root; empty when it is gone.
QRect outermostFrame(const QString& display, unsigned long window)
{
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::Display* connection = XOpenDisplay(display.toUtf8().constData());
    if (!connection)
        return {};
    QRect framed;
    ::Window at = window;
    for (int depth = 0; depth < 8 && at; ++depth) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(connection, at, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(connection, at, &attributes))
                framed = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
            break;
        }
        at = parent;
    }
    XCloseDisplay(connection);
    return framed;
}

} // namespace

// i3 publishes no work area and keeps room for its bar along the bottom: at
// 1280x720 the receipt preview, taller than that room, opens whole above
// the bar, centred over the main window's tile.
TEST_F(AppProcess, aSheetTallerThanTheRoomOpensAboveTheBarOfATilingWindowManager)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs, u"i3bar"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    m_x.stop();
    m_x.setScreenSize(1280, 720);
    ASSERT_TRUE(m_x.start());
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3WithBar));
    m_env.insert(u"DISPLAY"_qs, m_x.displayName());
    QRect bar;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const unsigned long shown = shownWindowsTitled(u"^i3bar for output"_qs).value(0);
        return shown && !(bar = outermostFrame(m_x.displayName(), shown)).isEmpty();
    })) << "i3 shows no bar";
    ASSERT_GT(bar.top(), 600);

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    // Not the app's icon in the bar's tray, a small window of the same title.
    QRect tile;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        for (const unsigned long shown : visibleWindows()) {
            const QRect framed = outermostFrame(m_x.displayName(), shown);
            if (framed.width() > 600 && framed.height() > 400)
                tile = framed;
        }
        return !tile.isEmpty();
    }));
    // A session started and ended at once; the summary opens with the
    // keyboard on Create Receipt. (The bar's tray shows the app's icon, a
    // window of the same title.)
    ASSERT_TRUE(typeSubjectAndReturn(u"Organic chemistry"_qs));
    QThread::msleep(2500);
    const QList<unsigned long> before = visibleWindows();
    const int shown = int(before.size());
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+shift+e"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == shown + 1; }));
    // i3 on a busy machine hands the summary the keyboard well after it shows.
    ASSERT_TRUE(openedWithTheKeyboard(before)) << qmtest::describeKeyboard(m_x.displayName()).toStdString();
    QThread::msleep(1000);
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
    const QString receiptTitle = u"^Session Receipt$"_qs;
    ASSERT_TRUE(qmtest::waitUntil([&] { return !shownWindowsTitled(receiptTitle).isEmpty(); }));
    // Once its place has settled.
    const unsigned long receipt = shownWindowsTitled(receiptTitle).value(0);
    QRect framed;
    int same = 0;
    for (int i = 0; i < 50 && same < 5; ++i) {
        QThread::msleep(100);
        const QRect now = outermostFrame(m_x.displayName(), receipt);
        same = now == framed && !now.isEmpty() ? same + 1 : 0;
        framed = now;
    }
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
            + std::to_string(r.height());
    };
    EXPECT_GE(framed.top(), 0) << text(framed);
    EXPECT_LT(framed.bottom(), bar.top()) << text(framed) << " over the bar at " << text(bar);
    EXPECT_LE(std::abs(framed.center().y() - tile.center().y()), 1) << text(framed) << " over " << text(tile);
    quitOnSigterm(app);
}

// i3 takes a window mapped at the screen's origin for one that asked for no
// place, and puts it in the middle of the screen. With its bar, and the
// settings tiled beside the main window, the receipt preview opened from
// History's row is wider than the main window's tile and as tall as the room
// above the bar: it opens over the main window's tile, as near its centre as
// the screen allows (against the screen's left edge), not in the middle of
// the screen over the settings.
TEST_F(AppProcess, aSheetWiderThanItsOwnersTileOpensOverItUnderATilingWindowManager)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs, u"i3bar"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    {
        // A session ended, for History's row.
        QProcess first;
        start(first);
        ASSERT_TRUE(windowShown());
        ASSERT_NO_FATAL_FAILURE(recordEndedSession(visibleWindows().value(0), u"Organic chemistry"_qs));
        quitOnSigterm(first);
    }
    for (const QSize screen : {QSize(1440, 900), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        m_x.stopWindowManager();
        m_x.stop();
        m_x.setScreenSize(screen.width(), screen.height());
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3WithBar));
        m_env.insert(u"DISPLAY"_qs, m_x.displayName());
        QRect bar;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const unsigned long shown = shownWindowsTitled(u"^i3bar for output"_qs).value(0);
            return shown && !(bar = outermostFrame(m_x.displayName(), shown)).isEmpty();
        })) << "i3 shows no bar";
        const QRect area(0, 0, screen.width(), bar.top());

        QProcess app;
        start(app);
        ASSERT_TRUE(windowShown());
        // Not the app's icon in the bar's tray, a small window of the same
        // title inside the bar.
        const auto mainWindow = [&]() -> unsigned long {
            for (const unsigned long shown : visibleWindows()) {
                const QRect framed = outermostFrame(m_x.displayName(), shown);
                if (framed.width() > 400 && framed.height() > 400)
                    return shown;
            }
            return 0;
        };
        unsigned long main = 0;
        ASSERT_TRUE(qmtest::waitUntil([&] { return (main = mainWindow()) != 0; }));
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+comma"_qs}));
        QRect tile;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            tile = outermostFrame(m_x.displayName(), main);
            return !shownWindowsTitled(u"^Vantorelle Settings$"_qs).isEmpty() && tile.left() == 0
                && tile.width() <= screen.width() / 2;
        })) << "the settings not tiled beside the main window";

        ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
        ASSERT_TRUE(desktop);
        const auto closeDesktop = qScopeGuard([&] { XCloseDisplay(desktop); });
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
        ASSERT_NO_FATAL_FAILURE(showHistory(main, QPoint(380, 325)));
        ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(main), u"380"_qs, u"325"_qs,
            u"click"_qs, u"3"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return menuShown(desktop); })) << "no menu on History's row";
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Down"_qs, u"Return"_qs}));
        const QString receiptTitle = u"^Session Receipt$"_qs;
        // What the desktop shows otherwise, should the preview not come.
        ASSERT_TRUE(qmtest::waitUntil([&] { return !shownWindowsTitled(receiptTitle).isEmpty(); }))
            << "no receipt preview; the windows shown: " << windowNames().join(u" | "_qs).toStdString()
            << (menuShown(desktop) ? ", a menu still open" : "");
        // Once its place has settled.
        const unsigned long receipt = shownWindowsTitled(receiptTitle).value(0);
        QRect framed;
        int same = 0;
        for (int i = 0; i < 50 && same < 5; ++i) {
            QThread::msleep(100);
            const QRect now = outermostFrame(m_x.displayName(), receipt);
            same = now == framed && !now.isEmpty() ? same + 1 : 0;
            framed = now;
        }
        ASSERT_GT(framed.width(), tile.width()) << printed(framed) << " fits the tile " << printed(tile);
        EXPECT_TRUE(area.contains(framed)) << printed(framed) << " not inside " << printed(area);
        // Over the main window's tile, as near its middle as the screen allows.
        QRect expected = framed;
        expected.moveCenter(tile.center());
        expected.moveLeft(std::clamp(expected.left(), area.left(), area.right() + 1 - expected.width()));
        expected.moveTop(std::clamp(expected.top(), area.top(), area.bottom() + 1 - expected.height()));
        const QPoint off = framed.center() - expected.center();
        EXPECT_TRUE(std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4)
            << printed(framed) << " not over " << printed(tile);
        quitOnSigterm(app);
    }
}

namespace {

// How long the X server has had no input from any device, in milliseconds
// (the screen saver extension's idle time); -1 where it cannot tell.
long serverIdleMs(const QString& display)
{
    ::Display* connection = XOpenDisplay(display.toUtf8().constData());
    if (!connection)
        return -1;
    long idle = -1;
    int event = 0;
    int error = 0;
    if (XScreenSaverQueryExtension(connection, &event, &error)) {
        if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(connection, DefaultRootWindow(connection), info))
                idle = long(info->idle);
            XFree(info);
        }
    }
    XCloseDisplay(connection);
    return idle;
}

// The window that has the X server's keyboard focus (0 when none).
unsigned long xFocusWindow(const QString& display)
{
    ::Display* connection = XOpenDisplay(display.toUtf8().constData());
    if (!connection)
        return 0;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection, &focus, &revert);
    XCloseDisplay(connection);
    return focus;
}

} // namespace

// Under a tiling window manager, which frames a window where it stands: the
// question about time without input opens by itself while another program
// has the keyboard, and is shown anew, with the keyboard, when the student
// comes to the app. It stays where it first showed.
TEST_F(AppProcess, aQuestionShownAnewStaysWhereItFirstShowedUnderATilingWindowManager)
{
    if (const auto missing = qmtest::missingTool({u"i3"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    m_env.insert(u"QUELLMARCH_TEST_NO_INPUT_THRESHOLDS"_qs, u"2,4"_qs);
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    ASSERT_TRUE(typeSubjectAndReturn(u"Reading"_qs));
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(program), u"20"_qs, u"20"_qs}));

    ShownPlaces shown(m_x.displayName());
    ASSERT_TRUE(shown.isWatching());
    ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 9000; }));
    ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
    const QString questionTitle = u"^What were you doing\\?$"_qs;
    ASSERT_TRUE(qmtest::waitUntil([&] { return shown.settled(1, 1000); }))
        << "no question about the time without input";
    ASSERT_EQ(m_x.activeWindow(), program) << "the question took the keyboard";

    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, QString::number(mainWindow)}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const QList<unsigned long> questions = shownWindowsTitled(questionTitle);
        return questions.size() == 1 && m_x.activeWindow() == questions.constFirst();
    })) << "the question did not take the keyboard when the student came to the app";
    ASSERT_TRUE(qmtest::waitUntil([&] { return shown.settled(1, 1500); }));
    const std::vector<ShownPlaces::Window> windows = shown.windows();
    const auto question
        = std::find_if(windows.begin(), windows.end(), [&](const ShownPlaces::Window& window) {
              return window.id == shownWindowsTitled(questionTitle).value(0);
          });
    ASSERT_NE(question, windows.end());
    // (Between its two showings, it stands nowhere.)
    for (const ShownPlaces::Place& place : question->places) {
        if (!place.framed.isEmpty()) {
            EXPECT_TRUE(samePlace(question->places.front().framed, place.framed))
                << printed(question->places);
        }
    }
    quitOnSigterm(app);
}

// A stretch without input ended by a click into another program, after the
// tray's panel was opened and closed with Escape: the question about that
// time opens below the program clicked into without taking its keyboard,
// and the main window stays below it too. (The toolkit may still count the
// app as active after its panel; the window manager knows better.)
TEST_F(AppProcess, theNoInputQuestionOpensBelowTheProgramClickedIntoAfterThePanelWasOpened)
{
    // Seconds instead of minutes: 2 without input is inactive, a stretch of
    // 4 earns the question.
    m_env.insert(u"QUELLMARCH_TEST_NO_INPUT_THRESHOLDS"_qs, u"2,4"_qs);
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    ASSERT_GE(serverIdleMs(m_x.displayName()), 0) << "the X server tells no idle time";
    const QList<unsigned long> shown = visibleWindows();
    ASSERT_EQ(shown.size(), 1);
    const unsigned long mainWindow = shown.constFirst();
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    ASSERT_TRUE(typeSubjectAndReturn(u"Reading"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));

    // A calculator, installed while the app runs.
    const QString applications = m_home.path() + u"/data/applications"_qs;
    QDir().mkpath(applications);
    qmtest::writeAll(applications + u"/org.example.Calculator.desktop"_qs,
        "[Desktop Entry]\nType=Application\nName=Calculator\nExec=xcalc\nStartupWMClass=XCalc\n");
    const unsigned long calculator = m_x.openWindow(u"xcalc"_qs, u"XCalc"_qs);
    ASSERT_NE(calculator, 0u);
    // The calculator in front; the panel opened and closed with Escape.
    ASSERT_NO_FATAL_FAILURE(askTheNoInputQuestionAfterThePanel(watcher, calculator, false));
    // openbox stacks a window shown without the keyboard over the window in
    // front; the app raises that window again once openbox has taken the
    // question on. Seen the moment it is shown, the question may still
    // stand over the calculator.
    const auto questionsBelowTheCalculator = [&] {
        const QList<unsigned long> order = m_x.stacking();
        for (const unsigned long question : shownWindowsTitled(noInputQuestionTitle))
            if (order.contains(question) && order.indexOf(question) > order.indexOf(calculator))
                return false;
        return true;
    };
    ASSERT_TRUE(qmtest::waitUntil(questionsBelowTheCalculator)) << "the question stayed over the calculator";
    // The window manager would have focused or raised it within that time.
    // (The question may be put anew as the engine settles the stretch.)
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 2500) {
        ASSERT_EQ(m_x.activeWindow(), calculator) << "an app window took the keyboard";
        ASSERT_EQ(xFocusWindow(m_x.displayName()), calculator) << "an app window took the X focus";
        const QList<unsigned long> order = m_x.stacking();
        ASSERT_TRUE(order.contains(mainWindow));
        EXPECT_LT(order.indexOf(mainWindow), order.indexOf(calculator))
            << "the main window rose over the calculator";
        for (const unsigned long question : shownWindowsTitled(noInputQuestionTitle)) {
            if (order.contains(question)) {
                EXPECT_LT(order.indexOf(question), order.indexOf(calculator))
                    << "the question rose over the calculator";
            }
        }
        QThread::msleep(100);
    }

    // The student comes to the app's window: the question comes forward
    // over it with the keyboard, whatever the toolkit thought was focused.
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, QString::number(mainWindow)}));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        const QList<unsigned long> questions = shownWindowsTitled(noInputQuestionTitle);
        return questions.size() == 1 && m_x.activeWindow() == questions.constFirst();
    })) << "the question did not take the keyboard when the student came to the app";
    quitOnSigterm(app);
}

// The tray's panel used with the pointer and closed by a click into another
// program, then a stretch without input: when the student comes to the app
// (the window manager activating its window, as Alt+Tab does), the question
// takes the keyboard and its ring shows on the choice that has it. The panel
// left the toolkit counting the app as active, its pointer as the last
// input: the ring stayed off.
TEST_F(AppProcess, theNoInputQuestionReachedAfterThePanelWasUsedWithThePointerShowsItsRing)
{
    m_env.insert(u"QUELLMARCH_TEST_NO_INPUT_THRESHOLDS"_qs, u"2,4"_qs);
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    ASSERT_GE(serverIdleMs(m_x.displayName()), 0) << "the X server tells no idle time";
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    ASSERT_TRUE(typeSubjectAndReturn(u"Geography"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));

    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    ASSERT_NO_FATAL_FAILURE(askTheNoInputQuestionAfterThePanel(watcher, program, true));

    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, QString::number(mainWindow)}));
    unsigned long question = 0;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        const QList<unsigned long> questions = shownWindowsTitled(noInputQuestionTitle);
        question = questions.size() == 1 ? questions.constFirst() : 0;
        return question != 0 && m_x.activeWindow() == question;
    })) << "the question did not take the keyboard when the student came to the app";
    // The ring, in the app's amber, around the choice with the keyboard:
    // nothing else in the question is drawn in it.
    const auto amberPixels = [](const WindowPicture& picture) {
        return std::count_if(picture.pixels.begin(), picture.pixels.end(), [](unsigned long pixel) {
            const int red = int((pixel >> 16) & 0xff);
            const int green = int((pixel >> 8) & 0xff);
            const int blue = int(pixel & 0xff);
            return red >= 150 && red - blue >= 80 && green > blue && green < red;
        });
    };
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return amberPixels(WindowPicture::settled(m_x.displayName(), question)) >= 100;
    })) << "no ring in the question with the keyboard";
    quitOnSigterm(app);
}

// The question about time without input waits below a terminal while the
// student stays in the terminal: for as long as it waits, the program in
// front is what the session records, never the app itself.
TEST_F(AppProcess, whileTheNoInputQuestionWaitsTheProgramInFrontStaysRecorded)
{
    m_env.insert(u"QUELLMARCH_TEST_NO_INPUT_THRESHOLDS"_qs, u"2,4"_qs);
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    ASSERT_GE(serverIdleMs(m_x.displayName()), 0) << "the X server tells no idle time";
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    ASSERT_TRUE(typeSubjectAndReturn(u"Reading"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));

    const unsigned long terminal = m_x.openWindow(u"xterm"_qs, u"XTerm"_qs);
    ASSERT_NE(terminal, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(terminal)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.current() == u"xterm"_qs; }));
    ASSERT_TRUE(
        m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(terminal), u"60"_qs, u"40"_qs}));
    const QString own = u"com.quellmarch.Quellmarch"_qs;
    const double ownBefore = store.recordedSeconds(own);

    // No input past both thresholds, then a click in the terminal.
    ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 7000; }));
    ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
    const QString questionTitle = u"^What were you doing\\?$"_qs;
    ASSERT_TRUE(qmtest::waitUntil([&] { return !shownWindowsTitled(questionTitle).isEmpty(); }))
        << "no question about the time without input";

    // The question waits; the student types in the terminal now and then.
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 30000) {
        ASSERT_EQ(m_x.activeWindow(), terminal) << "an app window became the active one";
        ASSERT_NE(store.current(), own)
            << "the app recorded itself in front after " << watched.elapsed() << " ms";
        if (watched.elapsed() % 5000 < 250) {
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"a"_qs}));
        }
        QThread::msleep(250);
    }
    EXPECT_EQ(store.recordedSeconds(own), ownBefore);
    quitOnSigterm(app);
}

// The hot key opens the tray's panel with the keyboard, whatever the app
// shows, pressed from another program as a person does (the keys held until
// the panel shows): what is typed next goes to the panel's subject, and
// Return starts that session; the program gets none of it. Escape hands the
// keyboard back to the program.
TEST_F(AppProcess, theHotKeyOpensThePanelWithTheKeyboardInEveryStateOfTheApp)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    FakeStatusNotifierWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(bus, watcher));
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    const auto toProgram = [&] {
        return m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)})
            && qmtest::waitUntil([&] { return m_x.activeWindow() == program; });
    };
    unsigned long mainWindow = 0;
    struct State
    {
        const char* name;
        std::function<void()> prepare;
    };
    const std::vector<State> states = {
        {"nothing else open", [] {}},
        {"a sheet open over the main window, typed into",
            [&] {
                ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(mainWindow)}));
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+shift+r"_qs}));
                ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 2; }));
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--delay"_qs, u"50"_qs, u"Tab"_qs, u"Tab"_qs}));
            }},
        {"the main window hidden to the tray",
            [&] {
                ASSERT_TRUE(closeWindow(mainWindow));
                ASSERT_TRUE(qmtest::waitUntil([&] { return !isViewable(mainWindow); }));
            }},
        {"the panel opened and closed before",
            [&] {
                ASSERT_TRUE(toProgram());
                const int before = visibleWindowCount();
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"ctrl+shift+s"_qs}));
                ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() > before; }));
                QThread::msleep(300);
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
                ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == before; }));
            }},
    };
    int started = 0;
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        QProcess app;
        start(app);
        ASSERT_TRUE(windowShown());
        ASSERT_TRUE(qmtest::waitUntil([&] { return watcher.registered.size() > started; }));
        ++started;
        mainWindow = visibleWindows().value(0);
        ASSERT_NE(mainWindow, 0u);
        StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
        const std::size_t sessions = store.sessions().size();
        ASSERT_NO_FATAL_FAILURE(state.prepare());

        ASSERT_TRUE(toProgram());
        m_x.keysPressedIn(program);
        const int before = visibleWindowCount();
        ASSERT_TRUE(m_x.xdotool({u"keydown"_qs, u"ctrl+shift+s"_qs}));
        const bool shown = qmtest::waitUntil([&] { return visibleWindowCount() > before; });
        ASSERT_TRUE(m_x.xdotool({u"keyup"_qs, u"ctrl+shift+s"_qs}));
        ASSERT_TRUE(shown) << "the hot key showed no panel";
        ASSERT_NO_FATAL_FAILURE(typeIntoThePanelThenEscape(program, before, u"zqx"_qs, [&] {
            const auto all = store.sessions();
            return all.size() == sessions + 1 && all.back().first == u"zqx"_qs;
        }));
        quitOnSigterm(app);
    }
}

// A session started in the tray's panel, which stays open: the keyboard is
// on the session card's Pause with its ring (Return presses the control
// whose ring shows, and nothing else in the panel answers Return), and the
// hot key pauses and resumes while the panel holds the keyboard. Escape
// then gives the keyboard back to the program in front.
TEST_F(AppProcess, afterStartInThePanelReturnPausesAndTheHotKeyPausesAndResumesWhileItIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    const auto status = [&] {
        const auto all = store.sessions();
        return all.empty() ? QString() : all.back().second;
    };
    const int before = visibleWindowCount();
    m_x.keysPressedIn(program);

    ASSERT_TRUE(m_x.xdotool({u"keydown"_qs, u"ctrl+shift+s"_qs}));
    const bool shown = qmtest::waitUntil([&] { return visibleWindowCount() > before; });
    ASSERT_TRUE(m_x.xdotool({u"keyup"_qs, u"ctrl+shift+s"_qs}));
    ASSERT_TRUE(shown) << "the hot key showed no panel";
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"zqx"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return status() == u"running"_qs; }))
        << "the panel did not start the session";
    ASSERT_GT(visibleWindowCount(), before) << "the panel closed";

    struct Step
    {
        const char* what;
        QStringList keys;
        const char* status;
    };
    const std::vector<Step> steps = {
        {"Return on the card's Pause", {u"Return"_qs}, "paused"},
        {"Return on Resume, which took Pause's place", {u"Return"_qs}, "running"},
        {"the hot key", {u"ctrl+shift+s"_qs}, "paused"},
        {"the hot key again", {u"ctrl+shift+s"_qs}, "running"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The rebuilt card is in place before the next key.
        QThread::msleep(300);
        ASSERT_TRUE(m_x.xdotool(QStringList {u"key"_qs} + step.keys));
        EXPECT_TRUE(qmtest::waitUntil([&] { return status() == QLatin1String(step.status); }))
            << "the session is " << status().toStdString();
        ASSERT_GT(visibleWindowCount(), before) << "the panel closed";
    }
    expectNoKeysButTheHotKeysModifiersIn(program, "the panel");
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == before; }));
    EXPECT_EQ(m_x.activeWindow(), program);
    quitOnSigterm(app);
}

// The hot key pressed and released, and a subject typed at once, while the
// app is too busy to answer (held still here, for the lateness to be the
// same every time): what was typed reaches the panel once it opens, however
// late, and the program in front gets none of it.
TEST_F(AppProcess, whatIsTypedRightAfterTheHotKeyWaitsForThePanelHoweverLateItOpens)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    qmtest::HeldStill held(app.processId());
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("time " + std::to_string(time));
        const QString subject = u"zqx"_qs + QChar(u'a' + time);
        const std::size_t sessions = store.sessions().size();
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
        const int before = visibleWindowCount();
        m_x.keysPressedIn(program);

        ASSERT_TRUE(held.hold());
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"ctrl+shift+s"_qs}));
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, subject}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        // Long enough for the program to have read whatever reached it.
        QThread::msleep(300);
        ASSERT_TRUE(held.letGo());

        ASSERT_NO_FATAL_FAILURE(expectThePanelGotTheKeysThenEscape(
            program, before,
            [&] {
                const auto all = store.sessions();
                return all.size() == sessions + 1 && all.back().first == subject;
            },
            10000));
        // The session ended from the tray's menu and its summary closed,
        // for the next round.
        ASSERT_NO_FATAL_FAILURE(endTheSessionFromTheTrayMenu(item, before));
    }
    quitOnSigterm(app);
}

// A page's shortcut and a subject typed at once while the app is too busy
// to answer (held still, for the lateness to be the same every time), as a
// quick typist does on a loaded machine: the keys read in one go with the
// shortcut reach the control the new page gives the keyboard to (Today's
// subject), not the sidebar's row that holds it on the way, and Return
// starts the session. From Today, then by way of History.
TEST_F(AppProcess, whatIsTypedRightAfterAPagesShortcutReachesTheControlThePageGivesTheKeyboardTo)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    const unsigned long main = visibleWindows().value(0);
    ASSERT_NE(main, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    qmtest::HeldStill held(app.processId());
    // Subjects that share no beginning, for the field to offer none.
    const QList<std::pair<QStringList, QString>> ways {
        {{u"ctrl+1"_qs}, u"Optics"_qs}, {{u"ctrl+3"_qs, u"ctrl+1"_qs}, u"Thermodynamics"_qs}};
    for (const auto& [shortcuts, subject] : ways) {
        SCOPED_TRACE(shortcuts.join(u", "_qs).toStdString());
        const std::size_t sessions = store.sessions().size();
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(main)}));
        ASSERT_TRUE(m_x.waitForKeyboardOn(main));

        ASSERT_TRUE(held.hold());
        for (const QString& keys : shortcuts)
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, keys}));
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, subject}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        // Long enough for the program to have read whatever reached it.
        QThread::msleep(300);
        ASSERT_TRUE(held.letGo());

        ASSERT_TRUE(qmtest::waitUntil([&, subject = subject] {
            const auto all = store.sessions();
            return all.size() == sessions + 1 && all.back().first == subject;
        })) << "no session of "
            << subject.toStdString() << " started; the last: "
            << (store.sessions().empty() ? std::string("none") : store.sessions().back().first.toStdString());
        ASSERT_NO_FATAL_FAILURE(endTheSessionWithTheShortcut(main));
    }
    quitOnSigterm(app);
}

// Where there is no tray, the hot key brings the main window forward, which
// the window manager gives the keyboard a moment later. The hot key pressed
// and a subject typed at once, with the app too busy to answer (held still):
// what was typed waits for the main window's subject field however late the
// window manager hands the keyboard over, and the program in front gets none
// of it. With the main window behind the program, then minimised.
TEST_F(AppProcess, withoutATrayWhatIsTypedRightAfterTheHotKeyReachesTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    qmtest::FakeDesktopBus bus;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app));
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    qmtest::HeldStill held(app.processId());
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    struct Round
    {
        const char* name;
        bool minimised;
    };
    const std::vector<Round> rounds = {{"behind the program", false}, {"minimised", true}};
    int round = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        const QString subject = u"zqx"_qs + QChar(u'a' + round++);
        const std::size_t sessions = store.sessions().size();
        if (r.minimised) {
            ASSERT_TRUE(m_x.xdotool({u"windowminimize"_qs, u"--sync"_qs, QString::number(mainWindow)}));
        }
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
        m_x.keysPressedIn(program);

        ASSERT_TRUE(held.hold());
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"ctrl+shift+s"_qs}));
        ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, subject}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        QThread::msleep(300);
        ASSERT_TRUE(held.letGo());

        EXPECT_TRUE(qmtest::waitUntil([&] {
            const auto all = store.sessions();
            return all.size() == sessions + 1 && all.back().first == subject;
        })) << "the main window did not get the keys";
        expectNoKeysButTheHotKeysModifiersIn(program, "the main window");
        EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == mainWindow; }));

        QThread::msleep(1500);
        ASSERT_NO_FATAL_FAILURE(endTheSessionWithTheShortcut(mainWindow));
    }
    quitOnSigterm(app);
}

// The tray's panel opened right after another program took the keyboard,
// before the app heard of that (the app is held still meanwhile, so that it
// hears of the loss only once the panel is open): the panel stays open with
// the keyboard, what is typed goes into its subject, and Escape closes it,
// giving the keyboard back to that program. Several times in a row, from
// the tray item and from the hot key.
TEST_F(AppProcess, thePanelOpenedRightAfterAnotherProgramTookTheKeyboardKeepsItUntilEscape)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    qmtest::HeldStill held(app.processId());
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);

    struct Opening
    {
        const char* name;
        // The program takes the keyboard by a click into it, else by the
        // window manager's activation.
        bool click;
        // The hot key opens the panel, else the item's Activate.
        bool hotKey;
    };
    const std::vector<Opening> openings = {
        {"Activate right after the program was activated", false, false},
        {"Activate right after a click into the program", true, false},
        {"the hot key right after the program was activated", false, true},
    };
    int round = 0;
    for (const Opening& opening : openings) {
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(std::string(opening.name) + ", time " + std::to_string(time));
            const QString subject = u"zqx"_qs + QChar(u'a' + round++);
            // The app's main window has the keyboard.
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(mainWindow)}));
            ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == mainWindow; }));
            const int before = visibleWindowCount();

            // The app held still while the program takes the keyboard and
            // the panel is asked for: it hears of both at once.
            ASSERT_TRUE(held.hold());
            if (opening.click) {
                ASSERT_TRUE(m_x.xdotool(
                    {u"mousemove"_qs, u"--window"_qs, QString::number(program), u"20"_qs, u"20"_qs}));
                ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
            } else {
                ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
            }
            ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
            m_x.keysPressedIn(program);
            std::optional<QDBusPendingCall> activated;
            if (opening.hotKey) {
                ASSERT_TRUE(m_x.xdotool({u"keydown"_qs, u"ctrl+shift+s"_qs}));
            } else {
                QDBusMessage activate = QDBusMessage::createMethodCall(
                    item, u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
                activate.setArguments({10, 10});
                activated = watcherBus().asyncCall(activate, 30000);
            }
            // Long enough for the call to reach the app's socket.
            QThread::msleep(200);
            ASSERT_TRUE(held.letGo());
            const bool shown = qmtest::waitUntil([&] { return visibleWindowCount() > before; });
            if (opening.hotKey) {
                ASSERT_TRUE(m_x.xdotool({u"keyup"_qs, u"ctrl+shift+s"_qs}));
            } else {
                activated->waitForFinished();
                ASSERT_FALSE(activated->isError()) << activated->error().message().toStdString();
            }
            ASSERT_TRUE(shown) << "no panel showed";

            // The panel stays while the app hears of what came before it.
            QElapsedTimer watched;
            watched.start();
            while (watched.elapsed() < 1500) {
                ASSERT_GT(visibleWindowCount(), before) << "the panel closed by itself";
                QThread::msleep(100);
            }
            ASSERT_NO_FATAL_FAILURE(typeIntoThePanelThenEscape(program, before, subject, [&] {
                const auto all = store.sessions();
                return !all.empty() && all.back().first == subject;
            }));

            // The session ended from the tray's menu and its summary closed,
            // for the next round.
            ASSERT_NO_FATAL_FAILURE(endTheSessionFromTheTrayMenu(item, before));
        }
    }
    quitOnSigterm(app);
}

#include "AppProcessTest.moc"

// With a panel's bar along the foot of the screen, whose tray holds the item
// at its right end: the tray's panel opened by the hot key stands by the
// item, above the bar, before the item was ever clicked and wherever the
// pointer is; once the item was clicked, the hot key opens it exactly where
// the click did. While it is open, a session started, paused and resumed in
// it change its content: it keeps its place, its foot by the item.
TEST_F(AppProcess, theHotKeyOpensThePanelWhereAClickOnTheItemDoesAndItStaysThere)
{
    ASSERT_NO_FATAL_FAILURE(turnOnTheHotKey());
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_TRUE(display);
    const auto closeDisplay = qScopeGuard([&] { XCloseDisplay(display); });
    // The bar: 30 pixels along the bottom, its strip kept off the work area.
    constexpr int barHeight = 30;
    const ::Window bar = XCreateSimpleWindow(
        display, DefaultRootWindow(display), 0, 900 - barHeight, 1440, unsigned(barHeight), 0, 0, 0);
    const Atom dockType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", 0);
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_WINDOW_TYPE", 0), XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&dockType), 1);
    const long strut[12] = {0, 0, 0, barHeight, 0, 0, 0, 0, 0, 0, 0, 1439};
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", 0), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_STRUT", 0), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, bar);
    XSync(display, 0);
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return publishedWorkArea(display) == QRect(0, 0, 1440, 900 - barHeight); }, 10000))
        << printed(publishedWorkArea(display));

    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    const auto status = [&] {
        const auto all = store.sessions();
        return all.empty() ? QString() : all.back().second;
    };
    const QList<unsigned long> before = visibleWindows();
    // The panel once shown, and where it lies once its size has settled.
    const auto shownPanel = [&] {
        unsigned long panel = 0;
        qmtest::waitUntil(
            [&] {
                for (const unsigned long id : visibleWindows()) {
                    if (!before.contains(id))
                        panel = id;
                }
                return panel != 0;
            },
            10000);
        return panel;
    };
    const auto settledPlace = [&](unsigned long panel) {
        QRect place = insideGeometry(display, panel);
        for (int same = 0; same < 4;) {
            QThread::msleep(150);
            const QRect now = insideGeometry(display, panel);
            same = now == place ? same + 1 : 0;
            place = now;
        }
        return place;
    };
    const auto escape = [&] {
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Escape"_qs}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindows() == before; }));
    };
    const auto hotKey = [&] {
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"ctrl+shift+s"_qs}));
    };

    // Never clicked, the pointer in the top middle of the screen.
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"720"_qs, u"10"_qs}));
    ASSERT_NO_FATAL_FAILURE(hotKey());
    unsigned long panel = shownPanel();
    ASSERT_NE(panel, 0u) << "the hot key showed no panel";
    const QRect guessed = settledPlace(panel);
    EXPECT_EQ(guessed.right(), 1439) << printed(guessed);
    EXPECT_LE(guessed.bottom(), 900 - barHeight - 1) << printed(guessed);
    EXPECT_GE(guessed.bottom(), 900 - barHeight - 10) << printed(guessed);
    ASSERT_NO_FATAL_FAILURE(escape());

    // A click on the item in the bar, near its right end.
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"1300"_qs, u"885"_qs}));
    ASSERT_TRUE(activationShowsAWindow(item, u"Activate"_qs, {1300, 885}));
    panel = shownPanel();
    ASSERT_NE(panel, 0u);
    const QRect clicked = settledPlace(panel);
    EXPECT_LE(clicked.bottom(), 900 - barHeight - 1) << printed(clicked);
    EXPECT_GE(clicked.bottom(), 900 - barHeight - 10) << printed(clicked);
    EXPECT_TRUE(clicked.left() <= 1300 && clicked.right() >= 1300) << printed(clicked);
    ASSERT_NO_FATAL_FAILURE(escape());

    // The hot key, the pointer back at the top middle.
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"720"_qs, u"10"_qs}));
    ASSERT_NO_FATAL_FAILURE(hotKey());
    panel = shownPanel();
    ASSERT_NE(panel, 0u) << "the hot key showed no panel";
    EXPECT_EQ(settledPlace(panel), clicked)
        << printed(settledPlace(panel)) << " clicked: " << printed(clicked);

    // Its content changes while it is open: it keeps its foot and its side.
    ASSERT_TRUE(m_x.xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"zqx"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return status() == u"running"_qs; }))
        << "the panel did not start the session";
    struct Step
    {
        const char* what;
        QString key;
        const char* status;
    };
    const std::vector<Step> steps = {
        {"started", QString(), "running"},
        {"paused", u"Return"_qs, "paused"},
        {"resumed", u"Return"_qs, "running"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.key.isEmpty()) {
            QThread::msleep(300);
            ASSERT_TRUE(m_x.xdotool({u"key"_qs, step.key}));
            ASSERT_TRUE(qmtest::waitUntil([&] { return status() == QLatin1String(step.status); }))
                << "the session is " << status().toStdString();
        }
        ASSERT_TRUE(isViewable(panel)) << "the panel closed";
        const QRect now = settledPlace(panel);
        EXPECT_EQ(now.bottom(), clicked.bottom()) << printed(now) << " clicked: " << printed(clicked);
        EXPECT_TRUE(now.left() <= 1300 && now.right() >= 1300) << printed(now);
    }
    ASSERT_NO_FATAL_FAILURE(escape());
    quitOnSigterm(app);
}

// A panel's tray item that acts as the item of a common panel does: it
// asks the app's item to Activate when the first button is let go over it,
// whether or not it saw the press (a bar along the foot of the screen). A
// click on it while the tray's panel is open closes the panel and leaves it
// closed, as slowly as a person clicks; the next click opens it again.
TEST_F(AppProcess, aClickOnTheTrayItemWhileItsPanelIsOpenClosesThePanel)
{
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    const unsigned long bar = m_x.openBar(QRect(0, 870, 1440, 30));
    ASSERT_NE(bar, 0u);
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const QString item = watcher.registered.constFirst();
    const QList<unsigned long> before = visibleWindows();

    // Each release the bar heard is passed on as the item's Activate, as a
    // panel does, without waiting for the answer.
    int releasesHeard = 0;
    const auto serveBar = [&] {
        for (const QPoint& at : m_x.releasesOver(bar)) {
            ++releasesHeard;
            QDBusMessage call = QDBusMessage::createMethodCall(
                item, u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
            call.setArguments({at.x(), at.y()});
            watcherBus().asyncCall(call);
        }
    };
    const auto panelShown = [&] { return visibleWindows().size() > before.size(); };
    const auto clickTheItem = [&] {
        const int heard = releasesHeard;
        const bool open = panelShown();
        // Over the app's windows, which came after it.
        ASSERT_TRUE(m_x.raiseBar(bar));
        ASSERT_TRUE(m_x.xdotool({u"mousedown"_qs, u"1"_qs}));
        QThread::msleep(250);
        ASSERT_TRUE(m_x.xdotool({u"mouseup"_qs, u"1"_qs}));
        if (open) {
            // The panel had the pointer: it may still be closing.
            ASSERT_TRUE(qmtest::waitUntil([&] {
                serveBar();
                return releasesHeard > heard || !panelShown();
            }));
        } else {
            ASSERT_TRUE(qmtest::waitUntil([&] {
                serveBar();
                return releasesHeard > heard;
            })) << "the bar heard no release; the pointer: "
                << qmtest::describePointer(m_x.displayName()).toStdString()
                << "; the bar: " << qmtest::describeWindow(m_x.displayName(), bar).toStdString()
                << ", its process " << m_x.testWindowProcess(bar).toStdString();
        }
    };

    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"1300"_qs, u"885"_qs}));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(clickTheItem());
        ASSERT_TRUE(qmtest::waitUntil(panelShown)) << "a click on the item opened no panel";
        const int heard = releasesHeard;
        ASSERT_NO_FATAL_FAILURE(clickTheItem());
        serveBar();
        EXPECT_EQ(releasesHeard, heard) << "the click that closed the panel reached the bar, "
                                           "whose item then opened the panel again";
        ASSERT_TRUE(qmtest::waitUntil([&] { return !panelShown(); })) << "the panel stayed open";
        serveBar();
        EXPECT_FALSE(panelShown()) << "the panel opened again";
    }
    quitOnSigterm(app);
}

// With another program in front, the student clicks the tray item, then the
// panel's Open Vantorelle: neither the panel nor the main window shows the
// ring on the control with the keyboard (the project shows it unless the
// last input was the pointer), until a key is pressed. Tab there and back
// to the same control then draws it.
TEST_F(AppProcess, theTrayItemsAndOpenVantorellesClicksShowNoRingUntilAKey)
{
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    FakeStatusNotifierWatcher watcher;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startOnDesktopBus(bus, app, &watcher));
    const unsigned long mainWindow = visibleWindows().value(0);
    ASSERT_NE(mainWindow, 0u);
    StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    ASSERT_TRUE(typeSubjectAndReturn(u"Geography"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return store.sessions().size() == 1; }));
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
    ASSERT_TRUE(
        m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(program), u"100"_qs, u"50"_qs}));

    // The ring is in the app's amber.
    const auto isAmber = [](unsigned long pixel) {
        const int red = int((pixel >> 16) & 0xff);
        const int green = int((pixel >> 8) & 0xff);
        const int blue = int(pixel & 0xff);
        return red >= 150 && red - blue >= 80 && green > blue && green < red;
    };
    // The ring is drawn only after Tab and Shift+Tab, which bring the
    // keyboard back to where it was, now with the ring.
    const auto expectNoRingUntilAKey = [&](unsigned long window, const char* where) {
        // The window may draw its focus a while after it has the keyboard:
        // its picture is taken once its amber has stayed the same for a
        // second (the clock in it moves each second).
        const auto sameAmber = [&](const WindowPicture& one, const WindowPicture& other) {
            return one.pixels.size() == other.pixels.size()
                && std::equal(one.pixels.begin(), one.pixels.end(), other.pixels.begin(),
                    [&](unsigned long a, unsigned long b) { return isAmber(a) == isAmber(b); });
        };
        WindowPicture before = WindowPicture::settled(m_x.displayName(), window);
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(1000);
            WindowPicture next = WindowPicture::settled(m_x.displayName(), window);
            const bool same = sameAmber(next, before);
            before = std::move(next);
            if (same)
                break;
        }
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Tab"_qs}));
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"shift+Tab"_qs}));
        // The ring drawn changes the picture; one already drawn does not.
        qmtest::waitUntil([&] { return WindowPicture::of(m_x.displayName(), window) != before; }, 3000);
        const WindowPicture after = WindowPicture::settled(m_x.displayName(), window);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        long drawn = 0;
        for (std::size_t i = 0; i < after.pixels.size(); ++i)
            drawn += isAmber(after.pixels[i]) && !isAmber(before.pixels[i]) ? 1 : 0;
        EXPECT_GE(drawn, 100) << "the ring showed in " << where << " before any key";
    };

    unsigned long panel = 0;
    const auto clickTheItem = [&] {
        QDBusMessage activate = QDBusMessage::createMethodCall(watcher.registered.constFirst(),
            u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
        activate.setArguments({1300, 885});
        ASSERT_EQ(watcherBus().call(activate, QDBus::Block, qmtest::patientWaitMs).type(),
            QDBusMessage::ReplyMessage);
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const QList<unsigned long> shown = visibleWindows();
            panel = shown.size() == 2 ? (shown.at(0) == mainWindow ? shown.at(1) : shown.at(0)) : 0;
            return panel != 0;
        })) << windowNames().join(u" | "_qs).toStdString();
    };
    // The panel opened and closed by a click into the program, then opened
    // again.
    ASSERT_NO_FATAL_FAILURE(clickTheItem());
    ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return visibleWindowCount() == 1; })) << "the panel stayed open";
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
    ASSERT_NO_FATAL_FAILURE(clickTheItem());
    QRect panelPlace;
    {
        QProcess geometry;
        geometry.setProcessEnvironment(m_x.environment());
        geometry.start(u"xdotool"_qs, {u"getwindowgeometry"_qs, u"--shell"_qs, QString::number(panel)});
        geometry.waitForFinished(qmtest::patientWaitMs);
        QMap<QString, int> values;
        for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(u'\n')) {
            const auto parts = line.split(u'=');
            if (parts.size() == 2)
                values.insert(parts.at(0), parts.at(1).toInt());
        }
        panelPlace = QRect(values.value(u"X"_qs), values.value(u"Y"_qs), values.value(u"WIDTH"_qs),
            values.value(u"HEIGHT"_qs));
    }
    ASSERT_FALSE(panelPlace.isEmpty());
    // Open Vantorelle, at the panel's foot on the left.
    ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, QString::number(panelPlace.left() + 80),
        QString::number(panelPlace.bottom() - 28)}));
    ASSERT_TRUE(m_x.xdotool({u"click"_qs, u"1"_qs}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return visibleWindowCount() == 1 && m_x.activeWindow() == mainWindow;
    })) << "Open Vantorelle did not bring the main window forward with the keyboard";
    ASSERT_NO_FATAL_FAILURE(expectNoRingUntilAKey(mainWindow, "the main window after Open Vantorelle"));

    // The program in front again, the item clicked once more.
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
    ASSERT_TRUE(
        m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(program), u"100"_qs, u"50"_qs}));
    ASSERT_NO_FATAL_FAILURE(clickTheItem());
    ASSERT_NO_FATAL_FAILURE(expectNoRingUntilAKey(panel, "the panel opened by a click on the tray item"));
    quitOnSigterm(app);
}

// ---- windows the app opens by itself, and the keys every window answers -------------

namespace {

// The windows of the app a student may be in when another opens by itself.
enum class WindowInFront {
    settingsField,
    settingsPicker,
    about,
    receiptPreview,
    trayPanel,
    editSession,
    templateEditor,
    templateLibrary,
    setupAssistant,
    // History's "Delete Session?" over its list.
    deleteSessionAlert,
    // A window of another program, over the app.
    anotherProgram,
    // Only for the keys every window answers.
    summary,
    question,
};

std::string nameOf(WindowInFront window)
{
    switch (window) {
    case WindowInFront::settingsField:
        return "SettingsWithTypingInAField";
    case WindowInFront::settingsPicker:
        return "SettingsWithTheKeyboardOnAPicker";
    case WindowInFront::about:
        return "About";
    case WindowInFront::receiptPreview:
        return "TheReceiptPreview";
    case WindowInFront::trayPanel:
        return "TheTrayPanelOpenedByTheHotKey";
    case WindowInFront::editSession:
        return "EditSessionOverHistory";
    case WindowInFront::templateEditor:
        return "TheTemplateEditor";
    case WindowInFront::summary:
        return "ThePostSessionSummary";
    case WindowInFront::templateLibrary:
        return "TheTemplateLibrary";
    case WindowInFront::question:
        return "TheNoInputQuestion";
    case WindowInFront::setupAssistant:
        return "TheSetupAssistant";
    case WindowInFront::deleteSessionAlert:
        return "DeleteSessionOverHistory";
    case WindowInFront::anotherProgram:
        return "AnotherProgram";
    }
    return "unknown";
}

// What opens by itself: the question about time without input, or the
// summary when a session's timer ends.
enum class OpensByItself { question, summary };

// The program started on a desktop bus with a panel's watcher and the
// accessibility bus (through which controls are found to click them, as a
// person sees them), the hot key on; and the windows of the app opened as a
// person opens them.
class AppWindows : public AppProcess
{
protected:
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(u"watcher"_qs);
        QDBusConnection::disconnectFromBus(u"a11y-windows"_qs);
        AppProcess::TearDown();
    }

    // `timerSeconds`: every session started as a timer of that length,
    // which ends after ten seconds of running (time enough to hold it from
    // the tray as it starts, however busy the machine), held from its start
    // until the test releases it (holdTheTimer, releaseTheTimer).
    // `channels`: QProcess::ForwardedOutputChannel to read what the app tells
    // on its standard error.
    void startTheApp(QProcess& app, std::optional<int> timerSeconds, bool askEarly,
        QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        QString values = uR"("onboarding.completedVersion":1,"shortcuts.globalHotkeyEnabled":true)"_qs;
        if (timerSeconds) {
            values += uR"(,"session.defaultDuration":%1)"_qs.arg(*timerSeconds);
            m_env.insert(u"QUELLMARCH_TEST_TIMER_SECONDS"_qs, u"10"_qs);
            m_holdsTimers = true;
        }
        qmtest::writeAll(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs,
            (uR"({"formatVersion":1,"values":{)"_qs + values + u"}}"_qs).toUtf8());
        // Seconds instead of minutes: 4 without input is inactive, a
        // stretch of 8 earns the question. Until the test means to ask it,
        // the student stays present (stayPresent).
        if (askEarly)
            m_env.insert(u"QUELLMARCH_TEST_NO_INPUT_THRESHOLDS"_qs, u"4,8"_qs);
        QString a11yAddress;
        startAccessibilityBus(m_bus, a11yAddress);
        if (HasFatalFailure() || IsSkipped())
            return;
        m_a11y = std::make_unique<AccessibleWidgets>(
            QDBusConnection::connectToBus(a11yAddress, u"a11y-windows"_qs));
        m_env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_qs, u"1"_qs);
        ASSERT_NO_FATAL_FAILURE(serveWatcher(m_bus, m_watcher));
        start(app, channels);
        ASSERT_TRUE(windowShown());
        ASSERT_TRUE(qmtest::waitUntil([&] { return !m_watcher.registered.isEmpty(); }));
        m_main = visibleWindows().value(0);
        ASSERT_NE(m_main, 0u);
        m_store = std::make_unique<StoreReader>(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    }

    bool key(const QString& keys) { return m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, keys}); }

    // The session paused (or resumed) from the tray's menu, which leaves the
    // keyboard where it is.
    void chooseFromTheTraysMenu(const QString& entry, bool paused)
    {
        const QString item = m_watcher.registered.constFirst();
        const std::optional<int> id = listedMenuEntry(item, entry);
        ASSERT_TRUE(id.has_value()) << "the tray's menu offers no " << entry.toStdString();
        ASSERT_TRUE(clickMenuEntry(item, *id));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return (itemProperty(item, u"IconName"_qs).toString() == u"quellmarch-status-paused"_qs)
                == paused;
        })) << entry.toStdString()
            << " did not take";
    }

    // A timer counts its running time only: held from its start, it ends
    // only after the windows the test opens before it have opened, however
    // long they take.
    void holdTheTimer()
    {
        if (m_holdsTimers) {
            ASSERT_NE(lastStatus(), u"completed"_qs) << "the timer ended before it was held";
            ASSERT_NO_FATAL_FAILURE(chooseFromTheTraysMenu(u"Pause"_qs, true));
        }
    }
    void releaseTheTimer()
    {
        if (m_holdsTimers) {
            ASSERT_NO_FATAL_FAILURE(chooseFromTheTraysMenu(u"Resume"_qs, false));
        }
    }

    // Waits for `condition` while the student stays at the computer: the
    // pointer nudged a pixel and back each second, so that no stretch
    // without input (which would bring the question early) passes however
    // long the app takes.
    bool waitPresent(const std::function<bool()>& condition, int timeoutMs = qmtest::patientWaitMs)
    {
        QElapsedTimer sinceNudge;
        sinceNudge.start();
        return qmtest::waitUntil(
            [&] {
                if (sinceNudge.elapsed() >= 1000) {
                    m_x.xdotool({u"mousemove_relative"_qs, u"--"_qs, u"1"_qs, u"0"_qs});
                    m_x.xdotool({u"mousemove_relative"_qs, u"--"_qs, u"-1"_qs, u"0"_qs});
                    sinceNudge.restart();
                }
                return condition();
            },
            timeoutMs);
    }
    bool type(const QString& text) { return m_x.xdotool({u"type"_qs, u"--delay"_qs, u"40"_qs, text}); }

    QString titleOf(unsigned long window) const
    {
        return window == 0 ? QString() : qmtest::windowName(m_x.displayName(), window);
    }

    // The active window once its title matches `title`; 0 if none came.
    unsigned long activeTitled(const QString& title)
    {
        const QRegularExpression pattern(title);
        unsigned long found = 0;
        waitPresent([&] {
            const unsigned long active = m_x.activeWindow();
            found = pattern.match(titleOf(active)).hasMatch() ? active : 0;
            return found != 0;
        });
        return found;
    }

    // The active window once it is a titled one other than `others`; 0 if
    // none came.
    unsigned long activeOtherThan(const QList<unsigned long>& others)
    {
        unsigned long found = 0;
        waitPresent([&] {
            const unsigned long active = m_x.activeWindow();
            found = active != 0 && !others.contains(active) && !titleOf(active).isEmpty() ? active : 0;
            return found != 0;
        });
        return found;
    }

    // Clicks the middle of the control of this spoken name, as a person does.
    void clickControl(const QString& name)
    {
        std::optional<AccessibleWidgets::Found> found;
        ASSERT_TRUE(waitPresent([&] { return (found = m_a11y->find(name)).has_value(); }))
            << "no control named " << name.toStdString();
        const QPoint at = found->extents.center();
        ASSERT_TRUE(m_x.xdotool(
            {u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"1"_qs}));
    }

    // A preference as the app stored it, null while it stored none.
    QJsonValue storedPreference(const QString& key) const
    {
        QFile file(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(u"values"_qs).toObject().value(key);
    }

    bool toTheMainWindow()
    {
        return m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(m_main)});
    }

    // The newest stored session's status.
    QString lastStatus() const
    {
        const auto all = m_store->sessions();
        return all.empty() ? QString() : all.back().second;
    }

    // A session of `subject` started from Today's form.
    void startASession(const QString& subject)
    {
        const std::size_t before = m_store->sessions().size();
        ASSERT_TRUE(toTheMainWindow());
        ASSERT_TRUE(key(u"ctrl+1"_qs));
        ASSERT_TRUE(typeSubjectAndReturn(subject));
        ASSERT_TRUE(waitPresent([&] {
            const auto all = m_store->sessions();
            return all.size() == before + 1 && all.back().first == subject;
        })) << "no session of "
            << subject.toStdString() << " started; the last: "
            << (m_store->sessions().size() > before ? m_store->sessions().back().first.toStdString()
                                                    : std::string("none since"))
            << "; the keyboard: " << qmtest::describeKeyboard(m_x.displayName()).toStdString();
        ASSERT_NO_FATAL_FAILURE(holdTheTimer());
    }

    // History, and the menu of the ended session's row, the second under
    // the running one; `item`: which of its items, from 0 (Create Receipt,
    // Export, Edit Session).
    void chooseFromTheEndedRowsMenu(int item)
    {
        ASSERT_TRUE(toTheMainWindow());
        ASSERT_NO_FATAL_FAILURE(showHistory(m_main, QPoint(380, 381)));
        const QRect inside = windowGeometry(u"^Vantorelle$"_qs);
        ASSERT_TRUE(inside.isValid());
        const QPoint row(inside.x() + 380, inside.y() + 381);
        ASSERT_TRUE(m_x.xdotool(
            {u"mousemove"_qs, QString::number(row.x()), QString::number(row.y()), u"click"_qs, u"3"_qs}));
        // The menu opens at the pointer; keys before it would go to the list.
        ASSERT_TRUE(qmtest::waitUntil([&] { return popupBelow(QRect(row, QSize(1, 1))); })) << "no row menu";
        QThread::msleep(200);
        QStringList keys {u"key"_qs, u"--delay"_qs, u"100"_qs};
        for (int i = 0; i <= item; ++i)
            keys << u"Down"_qs;
        keys << u"Return"_qs;
        ASSERT_TRUE(m_x.xdotool(keys));
    }

    // Opens `window` as a person does, from the main window on Today (with a
    // session running, but for the template library and its editor, which
    // Today offers without one, and the summary, which ends one), and
    // returns its id.
    unsigned long open(WindowInFront window)
    {
        unsigned long opened = 0;
        [&] {
            switch (window) {
            case WindowInFront::settingsField:
            case WindowInFront::settingsPicker:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_TRUE(key(u"ctrl+comma"_qs));
                opened = activeTitled(u"^Vantorelle Settings$"_qs);
                ASSERT_NE(opened, 0u) << "the settings did not open";
                ASSERT_NO_FATAL_FAILURE(clickControl(u"First name"_qs));
                if (window == WindowInFront::settingsPicker) {
                    // The daily goal's picker, the next control.
                    ASSERT_TRUE(key(u"Tab"_qs));
                }
                break;
            case WindowInFront::about:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_TRUE(key(u"alt+h"_qs));
                ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--delay"_qs, u"100"_qs, u"Up"_qs, u"Return"_qs}));
                opened = activeTitled(u"^About Vantorelle$"_qs);
                ASSERT_NE(opened, 0u) << "About did not open";
                break;
            case WindowInFront::receiptPreview:
                ASSERT_NO_FATAL_FAILURE(chooseFromTheEndedRowsMenu(0));
                opened = activeTitled(u"^Session Receipt$"_qs);
                ASSERT_NE(opened, 0u) << "the receipt preview did not open";
                break;
            case WindowInFront::editSession:
                ASSERT_NO_FATAL_FAILURE(chooseFromTheEndedRowsMenu(2));
                opened = activeOtherThan({m_main});
                ASSERT_NE(opened, 0u) << "Edit Session did not open";
                break;
            case WindowInFront::trayPanel: {
                // Without a session the hot key opens the panel, and the
                // session is started there, the panel staying open; with
                // one (the key pauses it then) a click on the tray's item
                // opens it.
                ASSERT_TRUE(toTheMainWindow());
                const QList<unsigned long> before = visibleWindows();
                if (lastStatus() == u"running"_qs) {
                    ASSERT_TRUE(activationShowsAWindow(
                        m_watcher.registered.constFirst(), u"Activate"_qs, {1300, 885}));
                } else {
                    ASSERT_TRUE(m_x.xdotool({u"keydown"_qs, u"ctrl+shift+s"_qs}));
                    const bool shown = waitPresent([&] { return visibleWindows().size() > before.size(); });
                    ASSERT_TRUE(m_x.xdotool({u"keyup"_qs, u"ctrl+shift+s"_qs}));
                    ASSERT_TRUE(shown) << "the hot key showed no panel";
                }
                for (const unsigned long shownNow : visibleWindows()) {
                    if (!before.contains(shownNow))
                        opened = shownNow;
                }
                if (lastStatus() != u"running"_qs) {
                    ASSERT_TRUE(type(u"Optics"_qs));
                    ASSERT_TRUE(key(u"Return"_qs));
                    ASSERT_TRUE(waitPresent([&] { return lastStatus() == u"running"_qs; }))
                        << "the panel started no session";
                    ASSERT_NO_FATAL_FAILURE(holdTheTimer());
                    ASSERT_TRUE(isViewable(opened)) << "the panel closed";
                }
                break;
            }
            case WindowInFront::templateLibrary:
            case WindowInFront::templateEditor:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_NO_FATAL_FAILURE(clickControl(u"Create a session template"_qs));
                opened = activeTitled(u"^Session Templates$"_qs);
                ASSERT_NE(opened, 0u) << "the template library did not open";
                if (window == WindowInFront::templateEditor) {
                    const unsigned long library = opened;
                    ASSERT_NO_FATAL_FAILURE(clickControl(u"New Template"_qs));
                    opened = activeOtherThan({m_main, library});
                    ASSERT_NE(opened, 0u) << "the template editor did not open";
                }
                break;
            case WindowInFront::setupAssistant:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_TRUE(key(u"ctrl+shift+o"_qs));
                opened = activeOtherThan({m_main});
                ASSERT_NE(opened, 0u) << "the setup assistant did not open";
                break;
            case WindowInFront::deleteSessionAlert:
                ASSERT_NO_FATAL_FAILURE(chooseFromTheEndedRowsMenu(3));
                opened = activeOtherThan({m_main});
                ASSERT_NE(opened, 0u) << "Delete Session? did not open";
                break;
            case WindowInFront::anotherProgram:
                opened = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
                ASSERT_NE(opened, 0u);
                ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(opened)}));
                ASSERT_TRUE(waitPresent([&] { return m_x.activeWindow() == opened; }))
                    << "the other program did not come in front";
                break;
            case WindowInFront::summary:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_TRUE(key(u"ctrl+shift+e"_qs));
                opened = activeOtherThan({m_main});
                ASSERT_NE(opened, 0u) << "no summary";
                break;
            case WindowInFront::question:
                ASSERT_TRUE(toTheMainWindow());
                ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 14000; }));
                ASSERT_TRUE(key(u"Shift_L"_qs));
                opened = activeTitled(noInputQuestionTitle);
                ASSERT_NE(opened, 0u) << "the question did not open";
                break;
            }
        }();
        return opened;
    }

    qmtest::FakeDesktopBus m_bus;
    FakeStatusNotifierWatcher m_watcher;
    std::unique_ptr<AccessibleWidgets> m_a11y;
    std::unique_ptr<StoreReader> m_store;
    unsigned long m_main = 0;
    bool m_holdsTimers = false;
};

// The window manager a test runs under: openbox stacks windows, i3 tiles
// them and floats dialogs above its tiles.
enum class Desktop { openbox, i3 };

class AWindowOpeningByItself
    : public AppWindows,
      public ::testing::WithParamInterface<std::tuple<WindowInFront, OpensByItself, Desktop>>
{ };

} // namespace

// The student is in another window of the app (typing in the settings,
// choosing from a picker there, reading About or a receipt, in the tray's
// panel, editing a session or a template, in the setup assistant, asked
// whether to delete a session) or in another program when the question
// about time without input or a timer's summary opens by itself. It waits
// beneath the window the student is in and above the main window, asking
// for attention, and the app keeps its place over the program that was
// beneath it. Every key typed reaches the window the student is in, before
// it came and after: nothing answers it by a key meant elsewhere, the store
// holds no label, and a change typed in the window in front is kept. Once
// the student comes to the main window, it is there with the keyboard. (The
// question belongs to Today: while History is shown it waits for Today,
// where it comes with the keyboard.)
TEST_P(AWindowOpeningByItself, leavesTheKeyboardAndEveryKeyWithTheWindowTheStudentIsIn)
{
    const auto [front, opener, desktop] = GetParam();
    const bool question = opener == OpensByItself::question;
    const bool tiling = desktop == Desktop::i3;
    if (tiling) {
        if (const auto missing = qmtest::missingTool({u"i3"_qs}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        m_x.stopWindowManager();
        ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    }
    // Another program's window, beneath the app's (under i3, which would
    // tile it beside the main window, there is no beneath).
    unsigned long beneath = 0;
    if (!tiling) {
        beneath = m_x.openWindow(u"example-sketch"_qs, u"Example-sketch"_qs);
        ASSERT_NE(beneath, 0u);
    }
    QProcess app;
    // A one-minute timer's summary (the timer ending after seconds once the
    // test releases it); the question after seconds without input.
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, question ? std::nullopt : std::optional<int>(60), question));
    if (IsSkipped())
        return;
    const bool overHistory = front == WindowInFront::receiptPreview || front == WindowInFront::editSession
        || front == WindowInFront::deleteSessionAlert;
    if (overHistory) {
        ASSERT_NO_FATAL_FAILURE(recordEndedSession(m_main, u"Organic chemistry"_qs));
    }
    if (beneath != 0) {
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const QList<unsigned long> order = m_x.stacking();
            return order.contains(beneath) && order.indexOf(beneath) < order.indexOf(m_main);
        })) << "the other program is not beneath the app";
    }
    // The question and the summary belong to a running session; the
    // template editor is Today's without one, and the session starts from
    // the tray's panel while it is open, as it does in the panel itself.
    if (front != WindowInFront::templateEditor && front != WindowInFront::templateLibrary
        && front != WindowInFront::trayPanel) {
        ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
    }
    const unsigned long inFront = open(front);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(inFront, 0u);
    if (front == WindowInFront::templateEditor) {
        ASSERT_TRUE(type(u"Lab"_qs));
        const unsigned long panel = open(WindowInFront::trayPanel);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(key(u"Escape"_qs));
        ASSERT_TRUE(waitPresent([&] { return !isViewable(panel) && m_x.activeWindow() == inFront; }))
            << "the keyboard did not come back to the editor";
    }
    if (front == WindowInFront::templateLibrary) {
        // The session starts from the tray's panel, which gives the keyboard
        // back to the library as it closes.
        const unsigned long panel = open(WindowInFront::trayPanel);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(key(u"Escape"_qs));
        ASSERT_TRUE(waitPresent([&] { return !isViewable(panel) && m_x.activeWindow() == inFront; }))
            << "the keyboard did not come back to the library";
    }
    const QList<unsigned long> shownBefore = visibleWindows();

    // What the student types: some keys before it opens, one as it comes
    // (the first after the time without input, for the question), the rest
    // once it is there; and how to tell that they all arrived.
    struct Typing
    {
        QString before;
        QString first;
        QStringList after;
        std::function<bool()> arrived;
        // What the first key brings, waited for before the rest.
        std::function<bool()> answered = [] { return true; };
    };
    Typing typing;
    QStringList typedInTheProgram;
    switch (front) {
    case WindowInFront::settingsField:
        typing = {u"Ana"_qs, u"b"_qs, {u"e"_qs, u"l"_qs},
            [&] { return storedPreference(u"personalisation.firstName"_qs).toString() == u"Anabel"_qs; }};
        break;
    case WindowInFront::settingsPicker:
        // The list opened, then the item under Off chosen.
        typing = {QString(), u"space"_qs, {u"Down"_qs, u"Return"_qs},
            [&] { return storedPreference(u"personalisation.dailyStudyGoalMinutes"_qs).toInt() == 30; },
            [&] {
                ::Display* desktop = XOpenDisplay(m_x.displayName().toUtf8().constData());
                const bool open = desktop && menuShown(desktop);
                if (desktop)
                    XCloseDisplay(desktop);
                return open;
            }};
        break;
    case WindowInFront::about:
        // OK has the keyboard: Tab keeps it there, Return closes About.
        typing = {QString(), u"Tab"_qs, {u"Return"_qs},
            [&] { return shownWindowsTitled(u"^About Vantorelle$"_qs).isEmpty(); }};
        break;
    case WindowInFront::receiptPreview:
        typing = {QString(), u"Tab"_qs, {u"Escape"_qs},
            [&] { return shownWindowsTitled(u"^Session Receipt$"_qs).isEmpty(); }};
        break;
    case WindowInFront::trayPanel:
        typing = {QString(), u"Tab"_qs, {u"Escape"_qs}, [&] { return !isViewable(inFront); }};
        break;
    case WindowInFront::editSession:
        // Its Subject has the keyboard, all of it chosen; Ctrl+Return saves.
        typing
            = {u"Lab"_qs, u"space"_qs, {u"n"_qs, u"o"_qs, u"t"_qs, u"e"_qs, u"s"_qs, u"ctrl+Return"_qs}, [&] {
                   const auto all = m_store->sessions();
                   return !all.empty() && all.front().first == u"Lab notes"_qs;
               }};
        break;
    case WindowInFront::templateEditor:
        typing = {QString(), u"space"_qs,
            {u"r"_qs, u"e"_qs, u"p"_qs, u"o"_qs, u"r"_qs, u"t"_qs, u"Tab"_qs, u"P"_qs, u"h"_qs, u"y"_qs,
                u"Return"_qs},
            [&] {
                const QDir folder(m_home.path() + u"/data/Vantorelle/Templates"_qs);
                for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
                    QFile read(file.absoluteFilePath());
                    if (read.open(QIODevice::ReadOnly)) {
                        const QByteArray text = read.readAll();
                        if (text.contains("\"Lab report\"") && text.contains("\"Phy\""))
                            return true;
                    }
                }
                return false;
            }};
        break;
    case WindowInFront::templateLibrary:
        typing = {QString(), u"Tab"_qs, {u"Escape"_qs},
            [&] { return shownWindowsTitled(u"^Session Templates$"_qs).isEmpty(); }};
        break;
    case WindowInFront::setupAssistant:
        // Escape answers as "Set Up Later" does, which closes it.
        typing = {QString(), u"Tab"_qs, {u"Escape"_qs}, [&] { return !isViewable(inFront); }};
        break;
    case WindowInFront::deleteSessionAlert:
        // Cancel has the keyboard: Tab moves it to Delete Session, Escape
        // cancels; the ended session stays.
        typing = {QString(), u"Tab"_qs, {u"Escape"_qs}, [&] {
                      const auto all = m_store->sessions();
                      return !isViewable(inFront) && !all.empty()
                          && all.front().first == u"Organic chemistry"_qs;
                  }};
        break;
    case WindowInFront::anotherProgram:
        typing = {u"ab"_qs, u"c"_qs, {u"d"_qs, u"Return"_qs}, [&] {
                      typedInTheProgram += m_x.keysPressedIn(inFront);
                      return typedInTheProgram.join(u' ').endsWith(u"a b c d Return"_qs);
                  }};
        break;
    default:
        FAIL() << "not a window the student types in";
    }
    if (!typing.before.isEmpty()) {
        ASSERT_TRUE(type(typing.before));
    }

    // Where it shows, once it has: the question by its title, the summary
    // as the one new window titled as the app.
    const auto openedByItself = [&]() -> unsigned long {
        if (question)
            return shownWindowsTitled(noInputQuestionTitle).value(0);
        for (const unsigned long window : visibleWindows()) {
            if (!shownBefore.contains(window) && window != inFront)
                return window;
        }
        return 0;
    };
    // That it came, shown or not: it waits for Today while History is
    // shown, and for a list or the tray's panel to close (showing a window
    // would close them). The question comes as the app records the return
    // from the time without input; the summary as the session ends.
    const auto came = [&] {
        if (openedByItself() != 0)
            return true;
        if (!question)
            return lastStatus() == u"completed"_qs;
        return m_store->recordedAReturnFromNoInput();
    };
    if (question) {
        // No input well past both thresholds, then the first key.
        ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 14000; }));
        ASSERT_TRUE(key(typing.first));
        // The student is back, and stays: the app reads the time without
        // input once a second, and a single key followed by more than the
        // inactivity threshold without input is no return to it when it
        // reads only after that (a few seconds here, held up on a busy
        // machine; a person's threshold is a minute and a half at least).
        ASSERT_TRUE(waitPresent(came)) << "no question came";
    } else {
        ASSERT_NO_FATAL_FAILURE(releaseTheTimer());
        ASSERT_TRUE(qmtest::waitUntil(came)) << "the timer did not end";
        ASSERT_TRUE(key(typing.first));
    }
    // (The panel is a pop-up, which holds the keyboard by a grab: the
    // window manager's active window stays the main window under it.)
    if (front != WindowInFront::trayPanel) {
        EXPECT_EQ(m_x.activeWindow(), inFront) << "the window that opened by itself took the keyboard: "
                                               << titleOf(m_x.activeWindow()).toStdString();
    }
    ASSERT_TRUE(qmtest::waitUntil(typing.answered)) << "the first key was not answered";

    // While History is shown the question waits for Today, unseen; a
    // pop-up (the tray's panel, a picker's list) keeps it away until it
    // closes.
    const bool onHistory = question && overHistory;
    const bool waitsForAPopup = front == WindowInFront::trayPanel || front == WindowInFront::settingsPicker;
    if (!onHistory && !waitsForAPopup) {
        // Once shown: beneath the window in front and above the main window
        // (under i3, which floats every dialog over its tiles, among the
        // app's own windows), the app still over the program beneath it,
        // and asking for attention.
        unsigned long shown = 0;
        ASSERT_TRUE(waitPresent([&] { return (shown = openedByItself()) != 0; })) << "it was not shown";
        QString where;
        const auto stackedRight = [&] {
            const QList<unsigned long> order = m_x.stacking();
            QStringList titles;
            for (const unsigned long window : order)
                titles << titleOf(window);
            where = titles.join(u" | "_qs);
            const qsizetype at = order.indexOf(shown);
            if (at < 0 || at < order.indexOf(m_main))
                return false;
            if (at > order.indexOf(inFront)) {
                // A tile beside the main window's (the settings under i3)
                // stays below every floating window, but none covers it.
                if (!tiling)
                    return false;
                ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
                if (!display)
                    return false;
                // Where each shows on the screen (i3 tells no frame).
                const QRect over = insideGeometry(display, shown);
                const QRect under = insideGeometry(display, inFront);
                XCloseDisplay(display);
                where += QString::fromStdString(" (" + printed(over) + " over " + printed(under) + ")");
                if (over.isEmpty() || under.isEmpty() || over.intersects(under))
                    return false;
            }
            return beneath == 0 || order.indexOf(beneath) < order.indexOf(m_main);
        };
        EXPECT_TRUE(waitPresent(stackedRight, 5000))
            << "stacked wrong, from the bottom: " << where.toStdString();
        QThread::msleep(1000);
        EXPECT_TRUE(stackedRight()) << "it moved later, from the bottom: " << where.toStdString();
        if (!tiling) {
            EXPECT_TRUE(waitPresent([&] {
                return m_x.windowState(shown).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"_qs)
                    || m_x.windowState(m_main).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION"_qs);
            })) << "it asks for no attention";
        }
        EXPECT_EQ(m_x.activeWindow(), inFront) << "the keyboard left the window in front";
    }
    for (const QString& next : typing.after)
        ASSERT_TRUE(key(next));
    EXPECT_TRUE(qmtest::waitUntil(typing.arrived)) << "the window in front did not get every key";
    EXPECT_EQ(m_store->noInputAnswers(), 0) << "a key answered the question";
    if (!onHistory) {
        EXPECT_TRUE(qmtest::waitUntil([&] { return openedByItself() != 0; }))
            << "a key meant for the window in front closed it";
    }

    // The student comes to the main window: closing the settings, or the
    // template library (the editor saved, and gave it the keyboard back),
    // or, where the typing closed what was in front, by being there; the
    // question belongs to Today.
    if (front == WindowInFront::settingsField || front == WindowInFront::settingsPicker) {
        ASSERT_TRUE(key(u"Escape"_qs));
    }
    if (front == WindowInFront::anotherProgram) {
        ASSERT_TRUE(toTheMainWindow());
    }
    if (front == WindowInFront::templateEditor) {
        ASSERT_NE(activeTitled(u"^Session Templates$"_qs), 0u)
            << "the editor did not give the library the keyboard back; active: "
            << titleOf(m_x.activeWindow()).toStdString();
        ASSERT_TRUE(key(u"Escape"_qs));
    }
    if (onHistory) {
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == m_main; }));
        ASSERT_TRUE(key(u"ctrl+1"_qs));
    }
    unsigned long shown = 0;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        shown = openedByItself();
        return shown != 0 && m_x.activeWindow() == shown;
    })) << "it did not come with the keyboard; active: "
        << titleOf(m_x.activeWindow()).toStdString();
    EXPECT_EQ(m_store->noInputAnswers(), 0);
    quitOnSigterm(app);
}

namespace {

std::string nameOf(const ::testing::TestParamInfo<std::tuple<WindowInFront, OpensByItself, Desktop>>& info)
{
    return nameOf(std::get<0>(info.param))
        + (std::get<1>(info.param) == OpensByItself::question ? "_TheQuestion" : "_ATimersSummary");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(InFront, AWindowOpeningByItself,
    ::testing::Combine(
        ::testing::Values(WindowInFront::settingsField, WindowInFront::settingsPicker, WindowInFront::about,
            WindowInFront::receiptPreview, WindowInFront::trayPanel, WindowInFront::editSession,
            WindowInFront::templateEditor, WindowInFront::templateLibrary, WindowInFront::deleteSessionAlert,
            WindowInFront::anotherProgram),
        ::testing::Values(OpensByItself::question, OpensByItself::summary),
        ::testing::Values(Desktop::openbox)),
    [](const auto& info) { return nameOf(info); });

// No summary competes with the setup assistant: only the question comes
// while it is open.
INSTANTIATE_TEST_SUITE_P(InFrontOfTheAssistant, AWindowOpeningByItself,
    ::testing::Combine(::testing::Values(WindowInFront::setupAssistant),
        ::testing::Values(OpensByItself::question), ::testing::Values(Desktop::openbox, Desktop::i3)),
    [](const auto& info) {
        return nameOf(info) + (std::get<2>(info.param) == Desktop::i3 ? "_UnderATilingWindowManager" : "");
    });

// Under i3: the settings tiled beside the main window, and the windows of
// the app that float over the main window's tile.
INSTANTIATE_TEST_SUITE_P(InFrontUnderATilingWindowManager, AWindowOpeningByItself,
    ::testing::Combine(::testing::Values(WindowInFront::settingsField, WindowInFront::about,
                           WindowInFront::editSession, WindowInFront::deleteSessionAlert),
        ::testing::Values(OpensByItself::question, OpensByItself::summary), ::testing::Values(Desktop::i3)),
    [](const auto& info) { return nameOf(info); });

namespace {

class EveryWindowOfTheApp : public AppWindows, public ::testing::WithParamInterface<WindowInFront>
{ };

} // namespace

// Ctrl+, brings the settings forward from every window of the app, and
// Ctrl+Q goes through the quit guard from every one: with a session running
// the quit question asks first, and its default ends and stores the
// session before the app exits; without one the app exits at once.
TEST_P(EveryWindowOfTheApp, answersCtrlCommaWithTheSettingsAndCtrlQWithTheQuitGuard)
{
    const WindowInFront window = GetParam();
    const bool question = window == WindowInFront::question;
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, std::nullopt, question));
    if (IsSkipped())
        return;
    const bool needsEnded = window == WindowInFront::receiptPreview || window == WindowInFront::editSession
        || window == WindowInFront::summary;
    if (needsEnded && window != WindowInFront::summary) {
        ASSERT_NO_FATAL_FAILURE(recordEndedSession(m_main, u"Organic chemistry"_qs));
    }
    const bool sessionRuns
        = window != WindowInFront::templateLibrary && window != WindowInFront::templateEditor;
    // (The panel starts its own.)
    if (sessionRuns && window != WindowInFront::trayPanel) {
        ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
        if (window == WindowInFront::summary)
            QThread::msleep(1500);
    }
    unsigned long inFront = open(window);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(inFront, 0u);
    const bool stillRuns = sessionRuns && window != WindowInFront::summary;

    ASSERT_TRUE(key(u"ctrl+comma"_qs));
    const unsigned long settings = activeTitled(u"^Vantorelle Settings$"_qs);
    EXPECT_NE(settings, 0u) << "Ctrl+, did not bring the settings forward from "
                            << titleOf(inFront).toStdString();
    if (settings != 0) {
        ASSERT_TRUE(key(u"Escape"_qs));
        ASSERT_TRUE(qmtest::waitUntil([&] { return !isViewable(settings); }));
    }
    // Back to the window (the tray's panel, gone as the settings came, is
    // opened again).
    if (window == WindowInFront::trayPanel) {
        inFront = open(window);
        ASSERT_FALSE(HasFatalFailure());
    } else {
        ASSERT_TRUE(isViewable(inFront));
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(inFront)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == inFront; }));
    }

    const QList<unsigned long> before = visibleWindows();
    ASSERT_TRUE(key(u"ctrl+q"_qs));
    if (stillRuns) {
        unsigned long asked = 0;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            const unsigned long active = m_x.activeWindow();
            asked = !before.contains(active) && visibleWindows().contains(active) ? active : 0;
            return asked != 0;
        })) << "Ctrl+Q did not ask about the running session from "
            << titleOf(inFront).toStdString();
        // Its default: End Session and Quit.
        ASSERT_TRUE(key(u"Return"_qs));
    }
    ASSERT_TRUE(app.waitForFinished(programStartMs))
        << "Ctrl+Q did not quit from " << titleOf(inFront).toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    if (sessionRuns) {
        EXPECT_EQ(lastStatus(), u"completed"_qs) << "the session was not stored as ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowOfTheApp,
    ::testing::Values(WindowInFront::about, WindowInFront::receiptPreview, WindowInFront::summary,
        WindowInFront::templateLibrary, WindowInFront::templateEditor, WindowInFront::editSession,
        WindowInFront::question, WindowInFront::trayPanel),
    [](const ::testing::TestParamInfo<WindowInFront>& info) { return nameOf(info.param); });

// The setup form filled from the remembered settings needs nothing typed:
// Return starts the session wherever it shows with no field holding the
// keyboard. The student comes back from another program to the main window
// by the keyboard or by a click on its page, or opens the tray's panel over
// that program by the hot key or by a click on the item; that program gets
// none of the keys.
TEST_F(AppProcess, returnStartsTheSessionTheRememberedSettingsFilledInWhereverTheFormShows)
{
    {
        QFile defaults(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
        defaults.write(R"({"formatVersion":1,"values":{"onboarding.completedVersion":1,)"
                       R"("shortcuts.globalHotkeyEnabled":true,"session.rememberSubject":true,)"
                       R"("session.defaultSubject":"Optics"}})");
    }
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"watcher"_qs); });
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    FakeStatusNotifierWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(serveWatcher(bus, watcher));
    const unsigned long program = m_x.openWindow(u"terminal"_qs, u"XTerm"_qs);
    ASSERT_NE(program, 0u);
    const auto toProgram = [&] {
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == program; }));
        ASSERT_TRUE(
            m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(program), u"100"_qs, u"50"_qs}));
        m_x.keysPressedIn(program);
    };
    unsigned long mainWindow = 0;
    // The panel shown besides the main window.
    const auto panelShown = [&] { return qmtest::waitUntil([&] { return visibleWindowCount() == 2; }); };
    struct Way
    {
        const char* name;
        std::function<void()> comeBack;
        bool panel;
    };
    const std::vector<Way> ways = {
        {"the main window brought forward by the keyboard",
            [&] {
                ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(mainWindow)}));
            },
            false},
        {"the main window brought forward by a click on its page",
            [&] {
                // Low on the page, below the form, where no control is.
                ASSERT_TRUE(m_x.xdotool({u"mousemove"_qs, u"--window"_qs, QString::number(mainWindow),
                    u"700"_qs, u"720"_qs, u"click"_qs, u"1"_qs}));
                ASSERT_TRUE(m_x.waitForKeyboardOn(mainWindow));
            },
            false},
        {"the panel opened by the hot key",
            [&] {
                ASSERT_TRUE(m_x.xdotool({u"keydown"_qs, u"ctrl+shift+s"_qs}));
                const bool shown = panelShown();
                ASSERT_TRUE(m_x.xdotool({u"keyup"_qs, u"ctrl+shift+s"_qs}));
                ASSERT_TRUE(shown) << "the hot key showed no panel";
            },
            true},
        {"the panel opened by a click on the item",
            [&] {
                QDBusMessage activate = QDBusMessage::createMethodCall(watcher.registered.constLast(),
                    u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
                activate.setArguments({1300, 885});
                ASSERT_EQ(watcherBus().call(activate, QDBus::Block, qmtest::patientWaitMs).type(),
                    QDBusMessage::ReplyMessage);
                ASSERT_TRUE(panelShown()) << "the click showed no panel";
            },
            true},
    };
    qsizetype registered = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QProcess app;
        start(app);
        ASSERT_TRUE(windowShown());
        ASSERT_TRUE(qmtest::waitUntil([&] { return watcher.registered.size() > registered; }));
        registered = watcher.registered.size();
        mainWindow = visibleWindows().value(0);
        ASSERT_NE(mainWindow, 0u);
        StoreReader store(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
        const std::size_t sessions = store.sessions().size();
        ASSERT_NO_FATAL_FAILURE(toProgram());

        ASSERT_NO_FATAL_FAILURE(way.comeBack());
        ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"Return"_qs}));
        EXPECT_TRUE(qmtest::waitUntil([&] {
            const auto all = store.sessions();
            return all.size() == sessions + 1 && all.back() == std::pair(u"Optics"_qs, u"running"_qs);
        })) << "Return started no session";
        if (way.panel)
            expectNoKeysButTheHotKeysModifiersIn(program, "the panel");
        quitOnSigterm(app);
    }
}

// ---- windows the app opens by itself, as the student switches, beside tiles, and away -------

namespace {

// Reads what the app tells on its standard error as it comes, kept whole.
class TellsLines
{
public:
    explicit TellsLines(QProcess& app)
        : m_app(app)
    { }

    bool told(const QString& text)
    {
        m_text += QString::fromUtf8(m_app.readAllStandardError());
        return m_text.contains(text);
    }

    QString all()
    {
        told(QString());
        return m_text;
    }

private:
    QProcess& m_app;
    QString m_text;
};

// Whether `condition` holds over `ms` once it has come: looked at every
// 50 ms, it never fails.
bool staysSo(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < ms) {
        if (!condition())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return condition();
}

class AWindowOpeningAsTheStudentSwitches : public AppWindows,
                                           public ::testing::WithParamInterface<WindowInFront>
{ };

} // namespace

// The student is in the settings, another program's window beside the
// app's, when the question about time without input opens by itself;
// the moment the window manager lists it, they click into the program. That
// choice stands: three seconds later the program is on top of every window
// of the app and has the keyboard, and what they type reaches it.
TEST_P(AWindowOpeningAsTheStudentSwitches, leavesTheProgramTheyClickedIntoOnTopWithTheKeyboard)
{
    const WindowInFront front = GetParam();
    const unsigned long program = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(program, 0u);
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, std::nullopt, true));
    if (IsSkipped())
        return;
    // The program in the screen's top-left corner, the main window to the
    // right of it: the question, centred over the main window, leaves a
    // corner of the program in sight.
    ASSERT_TRUE(m_x.xdotool({u"windowsize"_qs, QString::number(program), u"200"_qs, u"160"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"windowmove"_qs, u"--sync"_qs, QString::number(program), u"0"_qs, u"0"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"windowmove"_qs, u"--sync"_qs, QString::number(m_main), u"300"_qs, u"60"_qs}));
    ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
    const unsigned long inFront = open(front);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(inFront, 0u);

    // The click is sent by a program already running with the pointer over
    // the program's corner: starting one would take longer than the app
    // takes to paint.
    QProcess clicker;
    clicker.setProcessEnvironment(m_x.environment());
    clicker.start(u"xdotool"_qs, {u"-"_qs});
    ASSERT_TRUE(clicker.waitForStarted());
    const auto endClicker = qScopeGuard([&] {
        clicker.closeWriteChannel();
        if (!clicker.waitForFinished(qmtest::patientWaitMs))
            clicker.kill();
    });
    clicker.write(QStringLiteral("mousemove --window %1 30 30\n").arg(program).toUtf8());
    ASSERT_TRUE(clicker.waitForBytesWritten());
    ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_NE(display, nullptr);
    const auto closeDisplay = qScopeGuard([&] { XCloseDisplay(display); });
    const QList<unsigned long> listedBefore = managedWindows(display);
    // No input well past both thresholds, then the first key, in the window
    // in front.
    ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 14000; }));
    ASSERT_TRUE(key(u"Shift_L"_qs));
    // Looked for without a pause: the click is to come before the app
    // paints the new window.
    unsigned long question = 0;
    QElapsedTimer looking;
    looking.start();
    while (question == 0 && looking.elapsed() < qmtest::patientWaitMs) {
        for (const unsigned long window : managedWindows(display)) {
            if (!listedBefore.contains(window))
                question = window;
        }
    }
    ASSERT_NE(question, 0u) << "no new window was listed";
    clicker.write("click 1\n");
    ASSERT_TRUE(clicker.waitForBytesWritten());

    QString where;
    const auto programOnTop = [&] {
        const QList<unsigned long> order = m_x.stacking();
        QStringList titles;
        for (const unsigned long window : order)
            titles << titleOf(window);
        where = titles.join(u" | "_qs);
        const qsizetype at = order.indexOf(program);
        return m_x.activeWindow() == program && at >= 0 && at > order.indexOf(m_main)
            && at > order.indexOf(inFront) && at > order.indexOf(question);
    };
    EXPECT_TRUE(qmtest::waitUntil(programOnTop))
        << "the click did not bring the program forward: " << where.toStdString();
    EXPECT_TRUE(staysSo(programOnTop, 3000))
        << "the app stood over the program they chose, from the bottom: " << where.toStdString()
        << "; active: " << titleOf(m_x.activeWindow()).toStdString();
    m_x.keysPressedIn(program);
    ASSERT_TRUE(type(u"ok"_qs));
    QStringList typed;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        typed += m_x.keysPressedIn(program);
        return typed.join(u' ').endsWith(u"o k"_qs);
    })) << "the program did not get the keys: "
        << typed.join(u' ').toStdString();
    EXPECT_EQ(m_store->noInputAnswers(), 0) << "a key answered the question";
    quitOnSigterm(app);
}

// (With About in front the app paints the question as soon as the window
// manager lists it, before any click could come between.)
INSTANTIATE_TEST_SUITE_P(InFront, AWindowOpeningAsTheStudentSwitches,
    ::testing::Values(WindowInFront::settingsField),
    [](const ::testing::TestParamInfo<WindowInFront>& info) { return nameOf(info.param); });

namespace {

// Where the student is under i3 as the question comes: a tab beside the
// main window's (the settings, another program), or the settings in the
// two thirds of the screen beside the main window's third.
enum class TiledBeside { settingsTab, programTab, settingsBesideAThird };

class AWindowOpeningByItselfBesideTiles : public AppWindows, public ::testing::WithParamInterface<TiledBeside>
{
protected:
    // Whether i3 marks the main window urgent (its tab and workspace).
    bool mainMarkedUrgent()
    {
        const QJsonDocument tree
            = QJsonDocument::fromJson(m_x.outputOf(u"i3-msg"_qs, {u"-t"_qs, u"get_tree"_qs}).toUtf8());
        std::function<bool(const QJsonObject&)> urgent = [&](const QJsonObject& node) {
            if (node.value(u"window"_qs).toDouble() == double(m_main))
                return node.value(u"urgent"_qs).toBool();
            for (const QString& children : {u"nodes"_qs, u"floating_nodes"_qs}) {
                for (const QJsonValue& child : node.value(children).toArray()) {
                    if (urgent(child.toObject()))
                        return true;
                }
            }
            return false;
        };
        return urgent(tree.object());
    }
};

} // namespace

// Under i3, which floats every dialog over its tiles, the student is in a
// tab beside the main window's, or in the settings beside a main window in
// a third of the screen, when the question opens by itself. Nothing of the
// app stands over any part of the tile they are in, and every key stays
// there; the main window asks for attention (i3's urgent mark). Coming to
// the main window brings the question with the keyboard.
TEST_P(AWindowOpeningByItselfBesideTiles, coversNothingOfTheTileTheStudentIsInAndComesWithItsWindow)
{
    const TiledBeside beside = GetParam();
    if (const auto missing = qmtest::missingTool({u"i3"_qs, u"i3-msg"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    m_x.stopWindowManager();
    ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    m_env.insert(u"QT_LOGGING_RULES"_qs, u"quellmarch.unasked.debug=true"_qs);
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, std::nullopt, true, QProcess::ForwardedOutputChannel));
    if (IsSkipped())
        return;
    TellsLines tells(app);
    const auto tellOnFailure = qScopeGuard([&] {
        if (HasFailure())
            std::cerr << "The app told:\n" << tells.all().toStdString();
    });
    ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
    const bool program = beside == TiledBeside::programTab;
    const unsigned long inFront
        = open(program ? WindowInFront::anotherProgram : WindowInFront::settingsField);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(inFront, 0u);
    ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
    ASSERT_NE(display, nullptr);
    const auto closeDisplay = qScopeGuard([&] { XCloseDisplay(display); });
    if (beside == TiledBeside::settingsBesideAThird) {
        ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(m_main)}));
        m_x.outputOf(u"i3-msg"_qs, {u"resize set width 33 ppt"_qs});
        ASSERT_TRUE(waitPresent([&] {
            const QRect main = insideGeometry(display, m_main);
            return !main.isEmpty() && main.width() < 520;
        })) << "the main window did not go into a third";
    } else {
        m_x.outputOf(u"i3-msg"_qs, {u"layout tabbed"_qs});
        ASSERT_TRUE(waitPresent([&] {
            const QRect main = insideGeometry(display, m_main);
            return !main.isEmpty() && main.x() == insideGeometry(display, inFront).x();
        })) << "the windows did not go into tabs";
    }
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(inFront)}));
    ASSERT_TRUE(waitPresent([&] { return m_x.activeWindow() == inFront; }));
    const QRect tile = insideGeometry(display, inFront);
    ASSERT_FALSE(tile.isEmpty());

    if (!program) {
        ASSERT_TRUE(type(u"Ana"_qs));
    }
    m_x.keysPressedIn(inFront);
    ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 14000; }));
    ASSERT_TRUE(key(program ? u"a"_qs : u"b"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return tells.told(u"sheet.noInputPrompt"_qs) || m_store->recordedAReturnFromNoInput();
    })) << "no question came";
    // Once the app has shown it and heard from the window manager, or has
    // kept it off the screen.
    waitPresent(
        [&] {
            return tells.told(u"waits unseen"_qs) || tells.told(u"covers none of it"_qs)
                || tells.told(u"cannot tell"_qs);
        },
        10000);
    // Every window of the app that is shown over the tile covers none of it.
    QString where;
    const auto coversNothing = [&] {
        const QList<unsigned long> order = m_x.stacking();
        const qsizetype tileAt = order.indexOf(inFront);
        where.clear();
        for (const unsigned long window : order) {
            if (window == inFront || order.indexOf(window) < tileAt)
                continue;
            if (window != m_main && !shownWindowsTitled(noInputQuestionTitle).contains(window))
                continue;
            const QRect place = insideGeometry(display, window);
            where += QString::fromStdString(
                titleOf(window).toStdString() + " " + printed(place) + " over " + printed(tile) + "; ");
            if (!place.isEmpty() && place.intersects(tile))
                return false;
        }
        return m_x.activeWindow() == inFront;
    };
    EXPECT_TRUE(staysSo(coversNothing, 1000))
        << "the app covers the tile the student is in: " << where.toStdString()
        << " active: " << titleOf(m_x.activeWindow()).toStdString();
    EXPECT_TRUE(waitPresent([&] { return mainMarkedUrgent(); })) << "the main window asks for no attention";
    if (program) {
        ASSERT_TRUE(type(u"cd"_qs));
        QStringList typed;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            typed += m_x.keysPressedIn(inFront);
            return typed.join(u' ').endsWith(u"a c d"_qs);
        })) << "the program did not get every key: "
            << typed.join(u' ').toStdString();
    } else {
        ASSERT_TRUE(type(u"el"_qs));
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return storedPreference(u"personalisation.firstName"_qs).toString() == u"Anabel"_qs;
        })) << "the settings did not get every key";
    }
    EXPECT_EQ(m_store->noInputAnswers(), 0) << "a key answered the question";

    ASSERT_TRUE(toTheMainWindow());
    unsigned long question = 0;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        question = shownWindowsTitled(noInputQuestionTitle).value(0);
        return question != 0 && m_x.activeWindow() == question;
    })) << "it did not come with the keyboard; active: "
        << titleOf(m_x.activeWindow()).toStdString();
    quitOnSigterm(app);
}

INSTANTIATE_TEST_SUITE_P(UnderATilingWindowManager, AWindowOpeningByItselfBesideTiles,
    ::testing::Values(TiledBeside::settingsTab, TiledBeside::programTab, TiledBeside::settingsBesideAThird),
    [](const ::testing::TestParamInfo<TiledBeside>& info) {
        switch (info.param) {
        case TiledBeside::settingsTab:
            return std::string("InTheSettingsTab");
        case TiledBeside::programTab:
            return std::string("InAnotherProgramsTab");
        case TiledBeside::settingsBesideAThird:
            return std::string("InTheSettingsBesideTheMainWindowInAThird");
        }
        return std::string("unknown");
    });

namespace {

// Where the main window is as the question comes.
enum class MainWindowAway { minimised, hiddenToTheTray };

class AWindowOpeningByItselfWhileItsWindowIsAway : public AppWindows,
                                                   public ::testing::WithParamInterface<MainWindowAway>
{
protected:
    // The tray item's status as the panel reads it.
    QString trayStatus()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(m_watcher.registered.constFirst(),
            u"/StatusNotifierItem"_qs, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
        get.setArguments({u"org.kde.StatusNotifierItem"_qs, u"Status"_qs});
        const QDBusMessage reply = watcherBus().call(get, QDBus::Block, qmtest::patientWaitMs);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }
};

} // namespace

// The main window minimised, or hidden to the tray, another program in
// front, when the question opens by itself: nothing of the app shows on
// the desktop, every key stays in the program, and the tray item asks for
// attention. The tray's panel still opens at the item. Once the student
// brings the main window back, the question comes with it, at its size,
// over it, with the keyboard, and the tray item asks no more.
TEST_P(AWindowOpeningByItselfWhileItsWindowIsAway, showsOnlyWithItsWindowAtItsSize)
{
    const bool hidden = GetParam() == MainWindowAway::hiddenToTheTray;
    const unsigned long program = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(program, 0u);
    m_env.insert(u"QT_LOGGING_RULES"_qs, u"quellmarch.unasked.debug=true"_qs);
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, std::nullopt, true, QProcess::ForwardedOutputChannel));
    if (IsSkipped())
        return;
    TellsLines tells(app);
    const auto tellOnFailure = qScopeGuard([&] {
        if (HasFailure())
            std::cerr << "The app told:\n" << tells.all().toStdString();
    });
    ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
    if (hidden) {
        ASSERT_TRUE(closeWindow(m_main));
    } else {
        ASSERT_TRUE(m_x.xdotool({u"windowminimize"_qs, u"--sync"_qs, QString::number(m_main)}));
    }
    ASSERT_TRUE(waitPresent([&] { return !isViewable(m_main); })) << "the main window is still shown";
    ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(program)}));
    ASSERT_TRUE(waitPresent([&] { return m_x.activeWindow() == program; }));
    m_x.keysPressedIn(program);

    ASSERT_TRUE(qmtest::waitUntil([&] { return serverIdleMs(m_x.displayName()) >= 14000; }));
    ASSERT_TRUE(key(u"a"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_store->recordedAReturnFromNoInput(); }))
        << "no question came";
    // Once the app has put it somewhere, shown or not.
    waitPresent([&] { return tells.told(u"waits unseen"_qs) || tells.told(u"covers"_qs); }, 10000);
    QList<unsigned long> shown;
    const auto nothingShown = [&] {
        shown = visibleWindows() + shownWindowsTitled(noInputQuestionTitle);
        return shown.isEmpty() && m_x.activeWindow() == program;
    };
    EXPECT_TRUE(staysSo(nothingShown, 1000))
        << "shown without the main window: " << shown.size() << " window(s), the first "
        << titleOf(shown.value(0)).toStdString() << "; active: " << titleOf(m_x.activeWindow()).toStdString();
    EXPECT_TRUE(waitPresent([&] { return trayStatus() == u"NeedsAttention"_qs; }))
        << "the tray item asks for no attention: " << trayStatus().toStdString();
    ASSERT_TRUE(type(u"bc"_qs));
    QStringList typed;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        typed += m_x.keysPressedIn(program);
        return typed.join(u' ').endsWith(u"a b c"_qs);
    })) << "the program did not get every key: "
        << typed.join(u' ').toStdString();

    if (hidden) {
        // The panel opens at the item, and its Open Vantorelle brings the
        // main window back.
        ASSERT_TRUE(activationShowsAWindow(m_watcher.registered.constFirst(), u"Activate"_qs, {1300, 885}));
        unsigned long panel = 0;
        ASSERT_TRUE(waitPresent([&] { return (panel = visibleWindows().value(0)) != 0; }));
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        ASSERT_NE(display, nullptr);
        const QRect panelPlace = insideGeometry(display, panel);
        XCloseDisplay(display);
        EXPECT_TRUE(panelPlace.adjusted(-80, -80, 80, 80).contains(QPoint(1300, 885)))
            << "the panel opened away from the item: " << printed(panelPlace);
        ASSERT_TRUE(key(u"Escape"_qs));
        ASSERT_TRUE(waitPresent([&] { return !isViewable(panel); })) << "the panel stayed open";
        const std::optional<int> open
            = listedMenuEntry(m_watcher.registered.constFirst(), u"Open Vantorelle"_qs);
        ASSERT_TRUE(open);
        ASSERT_TRUE(clickMenuEntry(m_watcher.registered.constFirst(), *open));
    } else {
        ASSERT_TRUE(toTheMainWindow());
    }
    unsigned long question = 0;
    EXPECT_TRUE(waitPresent([&] {
        question = shownWindowsTitled(noInputQuestionTitle).value(0);
        return question != 0 && m_x.activeWindow() == question;
    })) << "it did not come with the keyboard; active: "
        << titleOf(m_x.activeWindow()).toStdString();
    if (question != 0) {
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        ASSERT_NE(display, nullptr);
        QRect place;
        QRect main;
        // At its size, over the main window.
        const bool placed = waitPresent([&] {
            place = insideGeometry(display, question);
            main = insideGeometry(display, m_main);
            return !main.isEmpty() && place.width() >= 560 && place.height() >= 200
                && main.contains(place.center());
        });
        XCloseDisplay(display);
        EXPECT_TRUE(placed) << "the question at " << printed(place) << ", the main window at "
                            << printed(main);
    }
    EXPECT_TRUE(waitPresent([&] { return trayStatus() == u"Active"_qs; }))
        << "the tray item still asks for attention";
    EXPECT_EQ(m_store->noInputAnswers(), 0) << "a key answered the question";
    quitOnSigterm(app);
}

INSTANTIATE_TEST_SUITE_P(Away, AWindowOpeningByItselfWhileItsWindowIsAway,
    ::testing::Values(MainWindowAway::minimised, MainWindowAway::hiddenToTheTray),
    [](const ::testing::TestParamInfo<MainWindowAway>& info) {
        return std::string(info.param == MainWindowAway::minimised ? "Minimised" : "HiddenToTheTray");
    });

// ---- a sheet holding its window takes the keyboard as the student comes back -------

namespace {

// The sheets, and the alert over one, that hold a window of the app.
enum class HoldingSheet {
    summary,
    editSession,
    templateLibrary,
    receiptPreview,
    // The quit question over Edit Session.
    alertOverASheet,
};

std::string nameOf(HoldingSheet sheet)
{
    switch (sheet) {
    case HoldingSheet::summary:
        return "ThePostSessionSummary";
    case HoldingSheet::editSession:
        return "EditSessionWithTyping";
    case HoldingSheet::templateLibrary:
        return "TheTemplateLibrary";
    case HoldingSheet::receiptPreview:
        return "TheReceiptPreview";
    case HoldingSheet::alertOverASheet:
        return "TheQuitQuestionOverEditSession";
    }
    return "unknown";
}

// How the student comes back to the window a sheet holds.
enum class WayBack {
    // A click on the window beside the sheet, which had the keyboard.
    clickBesideTheSheet,
    // The rest after another program had the keyboard: a click on the
    // window's page, on its title bar, the window manager's activation of
    // it (as Alt+Tab and the taskbar ask it), the tray's Open Vantorelle.
    clickOnThePage,
    clickOnTheTitleBar,
    activation,
    openVantorelle,
};

const char* nameOf(WayBack way)
{
    switch (way) {
    case WayBack::clickBesideTheSheet:
        return "a click on the window beside the sheet";
    case WayBack::clickOnThePage:
        return "a click on the window's page after another program";
    case WayBack::clickOnTheTitleBar:
        return "a click on the window's title bar after another program";
    case WayBack::activation:
        return "the window manager's activation of the window after another program";
    case WayBack::openVantorelle:
        return "the tray's Open Vantorelle after another program";
    }
    return "unknown";
}

class ASheetHoldingItsWindow : public AppWindows,
                               public ::testing::WithParamInterface<std::tuple<HoldingSheet, Desktop>>
{
protected:
    // A point on `held` that neither the window `sheet` nor `other` covers,
    // frames and a margin included: on its title bar, or inside it searched
    // from its left (the sidebar) or its right (the page and its header).
    std::optional<QPoint> pointOn(unsigned long held, unsigned long sheet, unsigned long other, WayBack way)
    {
        ::Display* display = XOpenDisplay(m_x.displayName().toUtf8().constData());
        if (!display)
            return std::nullopt;
        const QRect inside = insideGeometry(display, held);
        QList<QRect> covered;
        for (const unsigned long window : {sheet, other}) {
            const QRect framed = framedWindowGeometry(display, window);
            // (i3 tells no frame: its title bar is above the inside.)
            covered << (framed.isEmpty() ? insideGeometry(display, window).adjusted(-4, -24, 4, 4) : framed)
                           .adjusted(-8, -8, 8, 8);
        }
        XCloseDisplay(display);
        if (inside.isEmpty())
            return std::nullopt;
        const auto free = [&](const QPoint& at) {
            return std::none_of(
                covered.begin(), covered.end(), [&](const QRect& r) { return r.contains(at); });
        };
        if (way == WayBack::clickOnTheTitleBar) {
            for (int x = inside.left() + 60; x < inside.right() - 60; x += 20) {
                if (const QPoint at(x, inside.top() - 7); free(at))
                    return at;
            }
            return std::nullopt;
        }
        const bool fromTheLeft = way == WayBack::clickBesideTheSheet;
        for (int dx = 30; dx < inside.width() - 30; dx += 20) {
            for (int y = inside.top() + 120; y < inside.bottom() - 60; y += 40) {
                if (const QPoint at(fromTheLeft ? inside.left() + dx : inside.right() - dx, y); free(at))
                    return at;
            }
        }
        return std::nullopt;
    }

    bool clickAt(const QPoint& at)
    {
        return m_x.xdotool(
            {u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"1"_qs});
    }
};

} // namespace

// A sheet or the alert over one holds the main window (the session's
// summary, Edit Session typed in, the template library, the receipt
// preview, the quit question over Edit Session). However the student comes
// back to that
// window (a click on it beside the sheet, on its page or title bar after
// another program had the keyboard, the window manager's activation as
// Alt+Tab or the taskbar ask it, the tray's Open Vantorelle) the keyboard is
// on the top sheet at once, as the X server and the window manager tell it:
// a letter typed each time reaches Edit Session's field, which keeps what
// was typed before, and Escape or Return answer the sheet.
TEST_P(ASheetHoldingItsWindow, takesTheKeyboardHoweverTheStudentComesBackToTheWindow)
{
    const auto [holding, desktop] = GetParam();
    const bool tiling = desktop == Desktop::i3;
    if (tiling) {
        if (const auto missing = qmtest::missingTool({u"i3"_qs}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        m_x.stopWindowManager();
        ASSERT_TRUE(m_x.startWindowManager(qmtest::XServer::WindowManager::i3));
    }
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startTheApp(app, std::nullopt, false));
    if (IsSkipped())
        return;
    const QString item = m_watcher.registered.constFirst();
    // Another program, beside the app's windows (under i3 it takes a tile).
    const unsigned long other = m_x.openWindow(u"example-notes"_qs, u"org.example.Notes"_qs);
    ASSERT_NE(other, 0u);
    if (!tiling) {
        ASSERT_TRUE(m_x.xdotool({u"windowsize"_qs, QString::number(other), u"120"_qs, u"120"_qs}));
        ASSERT_TRUE(m_x.xdotool({u"windowmove"_qs, QString::number(other), u"1310"_qs, u"30"_qs}));
    }
    const bool editing = holding == HoldingSheet::editSession || holding == HoldingSheet::alertOverASheet;
    if (editing || holding == HoldingSheet::receiptPreview) {
        ASSERT_NO_FATAL_FAILURE(recordEndedSession(m_main, u"Organic chemistry"_qs));
    }
    if (holding != HoldingSheet::templateLibrary) {
        ASSERT_NO_FATAL_FAILURE(startASession(u"Optics"_qs));
    }

    const unsigned long held = m_main;
    unsigned long sheet = 0;
    QString typed;
    switch (holding) {
    case HoldingSheet::summary:
        sheet = open(WindowInFront::summary);
        break;
    case HoldingSheet::editSession:
    case HoldingSheet::alertOverASheet:
        sheet = open(WindowInFront::editSession);
        ASSERT_NE(sheet, 0u);
        // Its Subject has the keyboard, all of it chosen.
        typed = u"Lab"_qs;
        ASSERT_TRUE(type(typed));
        break;
    case HoldingSheet::templateLibrary:
        sheet = open(WindowInFront::templateLibrary);
        break;
    case HoldingSheet::receiptPreview:
        sheet = open(WindowInFront::receiptPreview);
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(sheet, 0u) << "the sheet did not open";
    unsigned long top = sheet;
    if (holding == HoldingSheet::alertOverASheet) {
        ASSERT_TRUE(key(u"ctrl+q"_qs));
        top = activeOtherThan({m_main, sheet});
        ASSERT_NE(top, 0u) << "Ctrl+Q asked nothing";
    }

    const QList<WayBack> ways {WayBack::clickBesideTheSheet, WayBack::clickOnThePage,
        WayBack::clickOnTheTitleBar, WayBack::activation, WayBack::openVantorelle};
    const QStringList letters {u"s"_qs, u"t"_qs, u"u"_qs, u"d"_qs, u"y"_qs};
    for (qsizetype i = 0; i < ways.size(); ++i) {
        const WayBack way = ways.at(i);
        SCOPED_TRACE(nameOf(way));
        if (way != WayBack::clickBesideTheSheet) {
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(other)}));
            ASSERT_TRUE(m_x.waitForKeyboardOn(other)) << "the other program did not get the keyboard";
        }
        switch (way) {
        case WayBack::clickBesideTheSheet:
        case WayBack::clickOnThePage:
        case WayBack::clickOnTheTitleBar: {
            const std::optional<QPoint> at = pointOn(held, top, other, way);
            // (A sheet wider than its window's tile leaves none of it beside.)
            if (!at)
                continue;
            ASSERT_TRUE(clickAt(*at));
            break;
        }
        case WayBack::activation:
            ASSERT_TRUE(m_x.xdotool({u"windowactivate"_qs, QString::number(held)}));
            break;
        case WayBack::openVantorelle: {
            const std::optional<int> entry = listedMenuEntry(item, u"Open Vantorelle"_qs);
            ASSERT_TRUE(entry);
            ASSERT_TRUE(clickMenuEntry(item, *entry));
            break;
        }
        }
        ASSERT_TRUE(m_x.waitForKeyboardOn(top))
            << "the keyboard is not on the sheet: "
            << qmtest::describeKeyboard(m_x.displayName()).toStdString() << " ("
            << titleOf(m_x.activeWindow()).toStdString() << "), the sheet " << top << ", the window " << held;
        if (holding == HoldingSheet::editSession) {
            ASSERT_TRUE(key(letters.at(i)));
            typed += letters.at(i);
        }
    }

    // What the sheet answers to, and the typing kept.
    switch (holding) {
    case HoldingSheet::editSession:
        ASSERT_TRUE(key(u"ctrl+Return"_qs));
        break;
    case HoldingSheet::alertOverASheet:
        // Keep Vantorelle Running; Edit Session has the keyboard again, its
        // typing kept.
        ASSERT_TRUE(key(u"Escape"_qs));
        ASSERT_TRUE(waitPresent([&] { return !isViewable(top); })) << "Escape did not answer the question";
        // (i3 names the question's window active after it has gone, though
        // the keyboard is back on Edit Session.)
        if (tiling) {
            ASSERT_TRUE(waitPresent([&] { return xFocusWindow(m_x.displayName()) == sheet; }))
                << qmtest::describeKeyboard(m_x.displayName()).toStdString();
        } else {
            ASSERT_TRUE(m_x.waitForKeyboardOn(sheet))
                << qmtest::describeKeyboard(m_x.displayName()).toStdString();
        }
        typed += u" notes"_qs;
        ASSERT_TRUE(type(u" notes"_qs));
        ASSERT_TRUE(key(u"ctrl+Return"_qs));
        break;
    default:
        ASSERT_TRUE(key(u"Escape"_qs));
        break;
    }
    if (editing) {
        EXPECT_TRUE(waitPresent([&] {
            const auto all = m_store->sessions();
            return !all.empty() && all.front().first == typed;
        })) << "stored: "
            << (m_store->sessions().empty() ? std::string() : m_store->sessions().front().first.toStdString())
            << ", typed: " << typed.toStdString();
    }
    EXPECT_TRUE(waitPresent([&] { return !isViewable(sheet); })) << "the sheet did not answer";
    EXPECT_TRUE(m_x.waitForKeyboardOn(held)) << "the window did not take the keyboard back";
    quitOnSigterm(app);
}

INSTANTIATE_TEST_SUITE_P(Sheets, ASheetHoldingItsWindow,
    ::testing::Combine(
        ::testing::Values(HoldingSheet::summary, HoldingSheet::editSession, HoldingSheet::templateLibrary,
            HoldingSheet::receiptPreview, HoldingSheet::alertOverASheet),
        ::testing::Values(Desktop::openbox, Desktop::i3)),
    [](const ::testing::TestParamInfo<std::tuple<HoldingSheet, Desktop>>& info) {
        return nameOf(std::get<0>(info.param))
            + (std::get<1>(info.param) == Desktop::i3 ? "_UnderATilingWindowManager" : "");
    });
