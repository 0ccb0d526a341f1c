// The template editor on a laptop's screen under a real window manager
// (openbox on the test's own Xvfb, 1440x900), whose title bar and the strip a
// panel keeps take their room from the sheet as they do on a desktop.
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTButton.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "tests/support/TestSupport.h"
#include "tests/templates/TemplateEditorFit.h"
#include "tests/templates/TemplateTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

using namespace templatetest;

namespace {

// A panel along the foot of the screen, `height` tall, that keeps its strip
// as docks do; the window manager takes it off the work area.
::Window mapPanel(::Display* display, int width, int screenHeight, int height)
{
    const ::Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screenHeight - height,
        unsigned(width), unsigned(height), 0, 0, 0);
    const Atom dockType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", 0);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", 0), XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&dockType), 1);
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", 0), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", 0), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, panel);
    XSync(display, 0);
    return panel;
}

template<typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The height of the panel along the screen's foot: none, or a common one.
class TemplateEditorOnALaptopDesktop : public ::testing::TestWithParam<int>
{
protected:
    TemplateEditorOnALaptopDesktop()
        : m_env("XDG_DATA_HOME", m_home.path())
    { }

    qmtest::TemporaryFolder m_home;
    qmtest::ScopedEnv m_env;
    FakeWallClock m_clock {baseDate().addingSeconds(86400)};
};

// With the most it holds (a break, and a message of one line or of two), the
// editor shows all of it, its opening text included, without scrolling,
// creating a template or changing one, wherever the work area has room for it.
TEST_P(TemplateEditorOnALaptopDesktop, ShowsAllItHoldsWithABreakAndAnError)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test's own X server and window manager";
    QScreen* screen = QApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1440, 900));
    const int panelHeight = GetParam();
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto closeDisplay = qScopeGuard([&] { XCloseDisplay(display); });
    const ::Window panel = panelHeight > 0 ? mapPanel(display, 1440, 900, panelHeight) : 0;
    const auto removePanel = qScopeGuard([&] {
        if (panel) {
            XDestroyWindow(display, panel);
            XSync(display, 0);
        }
    });
    ASSERT_TRUE(qmtest::waitUntil([&] { return screen->availableGeometry().height() == 900 - panelHeight; }))
        << "the work area " << screen->availableGeometry().height()
        << " px high, the panel's strip taken off";
    const QRect free = screen->availableGeometry();

    SessionTemplate other = makeTemplate(QStringLiteral("Reading"), 0, 1);
    SessionTemplate existing = makeTemplate(QStringLiteral("Exam revision"), 1, 2);
    existing.subject = QStringLiteral("Mathematics");
    existing.breakDuration = 300;
    auto repository = FileSessionTemplateRepository::makeDefault(m_clock);
    SessionTemplateDocument document;
    document.templates = {other, existing};
    ASSERT_EQ(repository->save(document), std::nullopt);
    SessionTemplateStore store(repository, m_clock);

    for (const EditorFitCase& c : editorFitCases()) {
        SCOPED_TRACE(testing::Message() << (c.editing ? "editing" : "creating") << ", name "
                                        << c.name.toStdString() << ", duration " << c.duration.toStdString());
        SessionTemplateEditorView editor(store, c.editing ? std::optional(existing) : std::nullopt);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, qmtest::patientWaitMs));
        // Framed by the window manager: its title bar counts from here on.
        ASSERT_TRUE(qmtest::waitUntil([&] { return editor.frameGeometry() != editor.geometry(); }))
            << "the window manager's frame around the sheet";
        ASSERT_NO_FATAL_FAILURE(fillAndExpectAllShown(editor, c, free));
        editor.reject();
    }
}

// No panel (1440x900 free), and a panel of 24 px (1440x876 free).
INSTANTIATE_TEST_SUITE_P(Panels, TemplateEditorOnALaptopDesktop, ::testing::Values(0, 24));

} // namespace
