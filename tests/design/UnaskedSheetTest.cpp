#include "app/design/containers/UnaskedWindows.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"
#include "tests/design/WindowManagerStall.h"
#include "tests/support/Waiting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

bool onXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the window is on the screen: mapped, and so are its parents.
bool viewable(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window that has the keyboard, as the X server tells it.
xcb_window_t inputFocus()
{
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
    return focus ? focus->focus : XCB_NONE;
}

// The student goes to `window` by the window manager, which has made it
// the active window once this returns true.
bool goTo(unsigned long window)
{
    return QProcess::execute(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
        == 0;
}

// Whether the sheet is on the screen with the keyboard, as the X server
// tells it.
bool onScreenWithTheKeyboard(xcb_window_t sheet)
{
    return viewable(sheet) && inputFocus() == sheet;
}

// Another program's window, on a connection of its own, given the keyboard
// by the window manager.
class OtherProgram
{
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 700, 300, 400, 300, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // `whileTheAppWaits`: the app reads none of its events meanwhile, as a
    // busy app would not.
    bool takeKeyboard(bool whileTheAppWaits = false) const
    {
        if (m_window == 0 || !goTo(m_window))
            return false;
        if (!whileTheAppWaits)
            return QTest::qWaitFor([&] { return inputFocus() == m_window; }, qmtest::patientWaitMs);
        QElapsedTimer waited;
        waited.start();
        while (inputFocus() != m_window && waited.elapsed() < qmtest::patientWaitMs)
            QThread::msleep(5);
        return inputFocus() == m_window;
    }

    xcb_window_t window() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// Shows `owner`, the window a sheet belongs to, with the keyboard; then
// another program's window opens and the student goes to it.
void showOwnerThenGoToAnotherProgram(QWidget& owner, std::unique_ptr<OtherProgram>& other)
{
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.resize(640, 480);
    owner.move(60, 60);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, qmtest::patientWaitMs));
    other = std::make_unique<OtherProgram>();
    ASSERT_TRUE(other->takeKeyboard());
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, qmtest::patientWaitMs));
}

// A sheet over `owner` as the session's summary: a disclosure first, its
// primary action last (in `primary`).
QDialog* makeSummarySheet(QWidget* owner, const QString& name, VTButton** primary = nullptr)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Session ended")));
    column->addWidget(new VTDisclosure(
        QStringLiteral("Session details"), std::nullopt, false, new QLabel(QStringLiteral("Coverage"))));
    auto* action = new VTButton(VTButton::Kind::primary, QStringLiteral("Create Receipt"));
    column->addWidget(action);
    if (primary)
        *primary = action;
    return vtMakeSheet(owner, content, name);
}

} // namespace

struct ComingCase
{
    const char* name;
    // The window manager is stopped from before the sheet is shown until
    // after the student came to the app, so the sheet is not yet on the
    // screen when the student comes.
    bool busyWindowManager;
    // The app hears that the student came only once the window manager has
    // put the sheet on the screen, before it hears of that.
    bool appHearsLate;
    // The student comes by the window manager's activation of the owner,
    // asked while the window manager is busy.
    bool activatedWhileBusy = false;
    // The student comes by Alt+Tab, which the window manager answers by
    // activating the sheet itself, the window next in its list.
    bool altTab = false;
};

class UnaskedSheet : public ::testing::TestWithParam<ComingCase>
{
protected:
    // Whether the window manager has framed a window, as the app asks it.
    void SetUp() override
    {
        vtSetTakenOnReader([](const QWidget* window) -> std::optional<bool> {
            xcb_connection_t* c = connection();
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window->winId())), nullptr), &free);
            if (!tree)
                return std::nullopt;
            return tree->parent != tree->root;
        });
    }
    void TearDown() override { vtSetTakenOnReader({}); }
};

// A sheet the app opens while another program has the keyboard waits
// below it; once the student comes to the window it belongs to, the sheet
// is on the screen, modal, with the keyboard, whatever the window manager
// was doing with the sheet as the student came (the app hides the sheet and
// shows it again to make it modal, which must not leave it off the screen).
TEST_P(UnaskedSheet, ComesForwardWithTheKeyboardOnceTheStudentComesToTheApp)
{
    const ComingCase& c = GetParam();
    if (!onXcb())
        GTEST_SKIP() << "needs a display with a window manager";
    WindowManagerStall stall;
    if (c.busyWindowManager && !stall.available())
        GTEST_SKIP() << "needs the window manager's process";

    QWidget owner;
    std::unique_ptr<OtherProgram> other;
    ASSERT_NO_FATAL_FAILURE(showOwnerThenGoToAnotherProgram(owner, other));

    VTButton* primary = nullptr;
    QDialog* sheet = makeSummarySheet(&owner, QStringLiteral("sheet.unasked"), &primary);
    const xcb_window_t sheetWindow = xcb_window_t(sheet->winId());
    if (c.activatedWhileBusy) {
        stall.stop();
        ASSERT_TRUE(vtOpenUnasked(sheet));
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(owner.winId())}),
            0);
        QTest::qWait(100);
        stall.resume();
    } else if (c.busyWindowManager) {
        stall.stop();
        ASSERT_TRUE(vtOpenUnasked(sheet));
        // The window manager cannot hand over the keyboard now: the server
        // gives it to the owner, as a click into it would.
        xcb_set_input_focus(
            connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(owner.winId()), XCB_CURRENT_TIME);
        xcb_flush(connection());
        if (c.appHearsLate) {
            // Only the server is asked meanwhile: what it tells the app
            // waits in the app's queue.
            inputFocus();
            stall.resume();
            QElapsedTimer waited;
            waited.start();
            while (!viewable(sheetWindow) && waited.elapsed() < qmtest::patientWaitMs)
                QThread::msleep(5);
            ASSERT_TRUE(viewable(sheetWindow)) << "the window manager never put the sheet on the screen";
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == owner.windowHandle(); }, qmtest::patientWaitMs));
        QTest::qWait(200);
        stall.resume();
    } else if (c.altTab) {
        ASSERT_TRUE(vtOpenUnasked(sheet));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(sheetWindow); }, qmtest::patientWaitMs));
        // The other program, the sheet, then the owner, in the window
        // manager's list: one Tab is the sheet, which the window manager
        // activates as Alt is let go. Asked of it directly: a key pressed
        // into a busy window manager's cycle is at times never answered,
        // and the answer, not the key, is what the app meets.
        QWindow* firstActivated = nullptr;
        const QMetaObject::Connection activated = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
            [&](QWindow* window) { firstActivated = firstActivated ? firstActivated : window; });
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(sheetWindow)}),
            0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return firstActivated != nullptr; }, qmtest::patientWaitMs));
        QObject::disconnect(activated);
        ASSERT_EQ(firstActivated, sheet->windowHandle()) << "Alt+Tab went to another window first";
    } else {
        ASSERT_TRUE(vtOpenUnasked(sheet));
        ASSERT_TRUE(goTo(owner.winId()));
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreenWithTheKeyboard(sheetWindow); }, qmtest::patientWaitMs))
        << "on the screen: " << viewable(sheetWindow) << ", the keyboard with window " << inputFocus()
        << " not the sheet's " << sheetWindow;
    EXPECT_EQ(QApplication::activeModalWidget(), sheet);
    // The keyboard is on its Return action, with the ring, as at an opening
    // with the keyboard.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == primary; }, qmtest::patientWaitMs))
        << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                  : "nothing");
    EXPECT_TRUE(VTFocusRing::isVisible(primary));
    sheet->close();
    delete sheet;
}

INSTANTIATE_TEST_SUITE_P(Comings, UnaskedSheet,
    ::testing::Values(ComingCase {"windowManagerAtHand", false, false},
        ComingCase {"busyWindowManager", true, false}, ComingCase {"sheetShownAsTheStudentCame", true, true},
        ComingCase {"ownerActivatedWhileTheWindowManagerWasBusy", true, false, true},
        ComingCase {"altTabToTheSheet", false, false, false, true}),
    [](const ::testing::TestParamInfo<ComingCase>& info) { return std::string(info.param.name); });

// The student comes to the sheet that waited and goes back to the other
// program as the app shows it anew to make it modal, before the app reads
// that it is on the screen (a busy app reads that late, and the toolkit
// asks the window manager to activate a modal window only then): the other
// program keeps the keyboard and the sheet waits for the student again. It
// comes with the keyboard once they come back.
TEST(UnaskedSheetLeftAgain, theProgramTheStudentWentBackToKeepsTheKeyboard)
{
    if (!onXcb())
        GTEST_SKIP() << "needs a display with a window manager";
    // As the app reads the desktop.
    vtSetFocusedWindowReader([] { return platform::x11::toolkitFocusedClient(); });
    vtSetKeyboardMover([](QWidget* from, QWidget* to) {
        return platform::x11::moveToolkitKeyboard(
            from ? static_cast<unsigned long>(from->winId()) : 0, static_cast<unsigned long>(to->winId()));
    });
    vtSetMapDecider([](unsigned long window, QObject* context, std::function<bool()> stays,
                        std::function<void()> withdrawn) {
        platform::x11::decideOnNextMap(window, context, std::move(stays), std::move(withdrawn));
    });
    struct Unwire
    {
        ~Unwire()
        {
            vtSetFocusedWindowReader({});
            vtSetKeyboardMover({});
            vtSetMapDecider({});
        }
    } unwire;

    QWidget owner;
    std::unique_ptr<OtherProgram> otherProgram;
    ASSERT_NO_FATAL_FAILURE(showOwnerThenGoToAnotherProgram(owner, otherProgram));
    const OtherProgram& other = *otherProgram;

    std::unique_ptr<QDialog> sheet(makeSummarySheet(&owner, QStringLiteral("sheet.leftAgain")));
    const xcb_window_t sheetWindow = xcb_window_t(sheet->winId());
    ASSERT_TRUE(vtOpenUnasked(sheet.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(sheetWindow); }, qmtest::patientWaitMs));

    // The student goes back as the sheet is shown anew: after the app saw
    // them in it, before the window system puts it on the screen.
    struct GoBack final : QObject
    {
        const OtherProgram* other = nullptr;
        bool wentBack = false;
        bool tried = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show && !tried) {
                tried = true;
                wentBack = other->takeKeyboard(true);
            }
            return false;
        }
    } goBack;
    goBack.other = &other;
    sheet->installEventFilter(&goBack);
    ASSERT_TRUE(goTo(owner.winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return goBack.tried; }, qmtest::patientWaitMs))
        << "the sheet was never shown anew";
    sheet->removeEventFilter(&goBack);
    ASSERT_TRUE(goBack.wentBack) << "the other program never got the keyboard back";

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return vtWaitsForTheStudent(sheet.get()) && viewable(sheetWindow); }, qmtest::patientWaitMs))
        << "the sheet does not wait again: waits " << vtWaitsForTheStudent(sheet.get()) << ", on the screen "
        << viewable(sheetWindow);
    // Whatever the app still had to say to the window manager has been
    // said by then.
    QTest::qWait(300);
    EXPECT_EQ(inputFocus(), other.window())
        << "the keyboard went to window " << inputFocus() << ", the sheet is " << sheetWindow;
    EXPECT_NE(QApplication::activeModalWidget(), sheet.get());

    ASSERT_TRUE(goTo(owner.winId()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreenWithTheKeyboard(sheetWindow); }, qmtest::patientWaitMs))
        << "on the screen: " << viewable(sheetWindow) << ", the keyboard with window " << inputFocus();
    EXPECT_EQ(QApplication::activeModalWidget(), sheet.get());
    sheet->close();
}
