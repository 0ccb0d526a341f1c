// The global hot key on a real display, with the app's windows on it: the
// grab hands the keyboard over to the window that the press opens.
#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/KeyboardFocus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

bool xdotool(const QStringList& arguments)
{
    return qmtest::runTool(QStringLiteral("xdotool"), arguments);
}

// What the app's press handler does: later, from the event queue, a pop-up
// with a field opens and takes the keyboard.
struct Opened
{
    explicit Opened(X11GlobalHotkeyRegistrar& hotkey)
    {
        QObject::connect(&hotkey, &GlobalHotkeyRegistering::pressed, &context, [this] {
            ++presses;
            QMetaObject::invokeMethod(
                &context,
                [this] {
                    if (popup)
                        return;
                    popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
                    auto* layout = new QVBoxLayout(popup.get());
                    field = new QLineEdit;
                    layout->addWidget(field);
                    popup->setGeometry(100, 100, 200, 60);
                    popup->show();
                    field->setFocus();
                    popup->windowHandle()->setKeyboardGrabEnabled(true);
                },
                Qt::QueuedConnection);
        });
    }

    QObject context;
    std::unique_ptr<QWidget> popup;
    QLineEdit* field = nullptr;
    int presses = 0;
};

void spin(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace

// The press and what is typed right after it come while the app is busy
// (here: not reading its events while xdotool runs). The keys wait for the
// window the press opens; none is lost to whatever had the keyboard.
TEST(HotkeyOnDisplay, KeysTypedRightAfterThePressWaitForTheWindowItOpens)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager";
    X11Connection connection;
    X11GlobalHotkeyRegistrar hotkey(connection, false);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered); // Ctrl+Shift+S
    Opened opened(hotkey);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("abc")}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return opened.field && opened.field->text() == QLatin1String("abc");
    })) << (opened.field ? opened.field->text().toStdString() : "nothing opened");
    EXPECT_EQ(opened.presses, 1);
}

// The hot key held well past the keyboard's repeat delay, its modifiers let
// go before the key itself: one press, and nothing of it typed into the
// window it opened.
TEST(HotkeyOnDisplay, AHeldHotKeyCountsOnceAndTypesNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager";
    X11Connection connection;
    X11GlobalHotkeyRegistrar hotkey(connection, false);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);
    Opened opened(hotkey);

    // Held as a person holds it, the key repeats.
    ASSERT_TRUE(qmtest::setKeyRepeat(QString(), true));
    const auto noRepeat = qScopeGuard([] { qmtest::setKeyRepeat(QString(), false); });
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return opened.field != nullptr; }));
    spin(1200);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    spin(300);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}));
    spin(300);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("s")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("q")}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !opened.field->text().isEmpty(); }));
    spin(100);
    EXPECT_EQ(opened.field->text(), QStringLiteral("q"));
    EXPECT_EQ(opened.presses, 1);

    // Pressed again once let go: a new press.
    opened.popup.reset();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return opened.presses == 2; }));
}

// While the window the press opened holds the keyboard with its own grab,
// the server hands the hot key to that window instead of to the key's grab:
// each press still counts (the app pauses and resumes from its panel), and
// none of it is typed there.
TEST(HotkeyOnDisplay, PressesWhileTheOpenedWindowHoldsTheKeyboardStillCount)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager";
    X11Connection connection;
    X11GlobalHotkeyRegistrar hotkey(connection, false);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);
    Opened opened(hotkey);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
    ASSERT_TRUE(
        qmtest::waitUntil([&] { return opened.field && opened.field->text() == QLatin1String("ab"); }));
    for (int press = 2; press <= 3; ++press) {
        spin(100);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
        EXPECT_TRUE(qmtest::waitUntil([&] { return opened.presses == press; })) << opened.presses;
    }
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("c")}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return opened.field->text().size() > 2; }));
    EXPECT_EQ(opened.field->text(), QStringLiteral("abc"));
}

namespace {

// A window with a field, brought forward as the app brings its main window
// forward where there is no tray: the window manager gives it the keyboard
// a moment later.
struct AppWindow
{
    AppWindow()
    {
        auto* layout = new QVBoxLayout(&widget);
        field = new QLineEdit;
        layout->addWidget(field);
        widget.setGeometry(300, 300, 240, 80);
    }
    void bringForward()
    {
        widget.show();
        widget.raise();
        widget.activateWindow();
        field->setFocus();
    }

    QWidget widget;
    QLineEdit* field = nullptr;
};

// Another program's window, with the keyboard: made on the platform layer's
// own connection, another client than the app's windows. Counts the keys
// pressed in it, modifiers aside.
struct OtherProgram
{
    explicit OtherProgram(X11Connection& connection)
        : connection(connection)
    {
        Display* display = connection.display();
        window = XCreateSimpleWindow(display, connection.rootWindow(), 20, 20, 200, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask);
        XMapWindow(display, window);
        XFlush(display);
        QObject::connect(&connection, &X11Connection::eventReceived, &context, [this](const _XEvent* event) {
            const XEvent& e = *reinterpret_cast<const XEvent*>(event);
            XKeyEvent key = e.xkey;
            // The hot key's modifiers reach it before the grab starts.
            if (e.type == KeyPress && key.window == window && !IsModifierKey(XLookupKeysym(&key, 0)))
                ++keys;
        });
    }
    ~OtherProgram() { XDestroyWindow(connection.display(), window); }

    X11Connection& connection;
    ::Window window = 0;
    QObject context;
    int keys = 0;
};

} // namespace

// The press brings a window of the app forward and asks for the keys to wait
// for it: what is typed right after the press (the app busy meanwhile)
// reaches it once the window manager has activated it; the program that had
// the keyboard gets none of it. Then with no window brought forward: the
// keys wait no longer than asked, and go to the program.
TEST(HotkeyOnDisplay, KeysTypedRightAfterThePressWaitForTheWindowItBroughtForward)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager";
    X11Connection connection;
    X11GlobalHotkeyRegistrar hotkey(connection, false);
    ASSERT_EQ(hotkey.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);

    OtherProgram program(connection);
    const auto toProgram = [&] {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                   QString::number(program.window)})
            && qmtest::waitForKeyboardOn(QString(), program.window);
    };
    ASSERT_TRUE(toProgram());

    AppWindow brought;
    bool bringsForward = true;
    QObject context;
    QObject::connect(&hotkey, &GlobalHotkeyRegistering::pressed, &context, [&] {
        QMetaObject::invokeMethod(
            &context,
            [&] {
                if (bringsForward)
                    brought.bringForward();
                hotkey.holdKeysForTheApp(bringsForward ? 5000 : 300);
            },
            Qt::QueuedConnection);
    });

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("abc")}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return brought.field->text() == QLatin1String("abc"); }))
        << brought.field->text().toStdString();
    connection.processPendingEvents();
    EXPECT_EQ(program.keys, 0);

    brought.widget.hide();
    ASSERT_TRUE(toProgram());
    bringsForward = false;
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("de")}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        connection.processPendingEvents();
        return program.keys == 2;
    })) << program.keys;
    EXPECT_GE(elapsed.elapsed(), 300);
}
