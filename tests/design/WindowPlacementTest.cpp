#include "app/design/containers/WindowPlacement.h"

#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTWindowContent.h"
#include "app/design/controls/VTFocusRing.h"
#include "tests/support/Waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stands in for the window system's answer to whether the window manager
// holds a window, for as long as the test runs.
class TakenOn
{
public:
    TakenOn()
    {
        vtSetTakenOnReader([this](const QWidget*) -> std::optional<bool> { return taken; });
    }
    ~TakenOn() { vtSetTakenOnReader({}); }
    TakenOn(const TakenOn&) = delete;
    TakenOn& operator=(const TakenOn&) = delete;

    bool taken = true;
};

// What the placement tells of the waits for the window manager (its debug
// lines), for as long as the test runs: how a wait ended, which the time it
// took cannot tell on a busy machine.
class PlacementLog
{
public:
    PlacementLog()
    {
        s_lines = &lines;
        QLoggingCategory::setFilterRules(QStringLiteral("quellmarch.placement.debug=true"));
        s_previous = qInstallMessageHandler(&PlacementLog::heard);
    }
    ~PlacementLog()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        s_lines = nullptr;
    }
    PlacementLog(const PlacementLog&) = delete;
    PlacementLog& operator=(const PlacementLog&) = delete;

    QStringList lines;

private:
    static void heard(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_lines && context.category
            && QLatin1String(context.category) == QLatin1String("quellmarch.placement"))
            s_lines->append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

struct LettingGo
{
    const char* name;
    // When the window manager lets go of the hidden window; -1 for never.
    int afterMs;
    // The window is shown again no earlier.
    int earliestMs;
    // What the placement tells of how its wait ended.
    const char* told;
};

class ShowAnew : public ::testing::TestWithParam<LettingGo>
{ };

// A window shown anew is hidden at once (it is on the screen), and shown
// again only once the window manager has let go of it; a window manager
// that never tells so keeps it hidden no longer than the longest wait.
TEST_P(ShowAnew, ShowsTheWindowAgainOnceTheWindowManagerHasLetGoOfIt)
{
    const LettingGo& c = GetParam();
    TakenOn windowManager;
    PlacementLog log;
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));

    bool visibleBeforeHiding = false;
    QElapsedTimer hidden;
    qint64 shownAfterMs = -1;
    vtShowAnew(
        &window, [&] { visibleBeforeHiding = window.isVisible(); },
        [&] {
            shownAfterMs = hidden.elapsed();
            window.show();
        });
    hidden.start();
    EXPECT_TRUE(visibleBeforeHiding);
    EXPECT_FALSE(window.isVisible());
    if (c.afterMs >= 0) {
        QTest::qWait(c.afterMs);
        windowManager.taken = false;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAfterMs >= 0; }, qmtest::patientWaitMs))
        << "never shown again";
    EXPECT_GE(shownAfterMs, c.earliestMs);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(log.lines, QStringList {QString::fromLatin1(c.told)});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ShowAnew,
    ::testing::Values(LettingGo {"letsGoSoon", 150, 150, "shown anew once the window manager let go of it"},
        LettingGo {"neverTells", -1, 1900,
            "shown anew: the longest wait for the window manager to let go of it ran out"}),
    [](const ::testing::TestParamInfo<LettingGo>& info) { return std::string(info.param.name); });

// A window shown anew while it has the keyboard, given the keyboard again
// before the window system told the toolkit it had lost it (the window
// manager quick to let go of it and to focus it again): the toolkit
// announces no activation then, and its window had taken the keys with no
// active window of its own, its focus neither showing nor moving where Tab
// went (the question about time without input, reached by Alt+Tab, showed
// no ring, nor after three Tabs). It is the active window again, its
// keyboard where it was, shown, and Tab moves it.
TEST(ShowAnew, aWindowWithTheKeyboardIsActiveAgainWithItsFocusShowing)
{
    TakenOn windowManager;
    windowManager.taken = false;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    column->addWidget(first);
    column->addWidget(second);
    VTFocusRing::drawOver(first, 6);
    VTFocusRing::drawOver(second, 6);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::patientWaitMs));
    QTest::keyClick(&window, Qt::Key_Shift);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(VTFocusRing::isVisible(first));

    bool shown = false;
    vtShowAnew(&window, {}, [&] {
        window.show();
        window.windowHandle()->requestActivate();
        shown = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, qmtest::patientWaitMs)) << "never shown again";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, qmtest::patientWaitMs))
        << "the toolkit counts no window of its own as active";
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(VTFocusRing::isVisible(first));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_TRUE(VTFocusRing::isVisible(second));
}

struct GivenSize
{
    const char* name;
    // The inside the window system gives the window.
    QSize given;
    bool sideways;
    bool downwards;
};

class WindowContent : public ::testing::TestWithParam<GivenSize>
{ };

// A window whose content needs 820 by 480 is given less than that, as a
// tiling window manager does, or enough: it paints its content over the
// whole of it, and the content scrolls where the window is too small, so
// that the control at its far corner comes into view when the keyboard
// reaches it.
TEST_P(WindowContent, EveryPartOfTheContentCanBeReachedInTheSizeTheWindowIsGiven)
{
    const GivenSize& c = GetParam();
    QMainWindow window;
    auto* content = new QWidget;
    content->setMinimumSize(820, 480);
    auto* layout = new QGridLayout(content);
    auto* first = new QPushButton(QStringLiteral("General"));
    auto* farthest = new QPushButton(QStringLiteral("Reset…"));
    layout->addWidget(first, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(farthest, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    window.setCentralWidget(vtWindowContent(content));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    EXPECT_EQ(window.minimumSize(), QSize(820, 480));

    // From the window system, as a window manager's tile: the widget's own
    // resizing would keep to its smallest size.
    window.windowHandle()->resize(c.given);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == c.given; }, qmtest::patientWaitMs))
        << window.width() << "x" << window.height();
    auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->size(), c.given);
    // Once the scrolling area has taken the new size in.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return scroll->horizontalScrollBar()->isVisible() == c.sideways
                && scroll->verticalScrollBar()->isVisible() == c.downwards;
        },
        qmtest::patientWaitMs))
        << scroll->horizontalScrollBar()->isVisible() << scroll->verticalScrollBar()->isVisible();
    // The content is as large as the room the scroll bars leave, or its
    // smallest size.
    EXPECT_EQ(content->size(), scroll->viewport()->size().expandedTo(QSize(820, 480)));
    EXPECT_FALSE(scroll->focusPolicy() & Qt::TabFocus) << "a Tab stop nobody sees";

    farthest->setFocus(Qt::TabFocusReason);
    const QRect shown(farthest->mapTo(&window, QPoint(0, 0)), farthest->size());
    EXPECT_TRUE(scroll->viewport()->geometry().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowContent,
    ::testing::Values(GivenSize {"narrower", QSize(716, 860), true, false},
        GivenSize {"lower", QSize(900, 400), false, true}, GivenSize {"smaller", QSize(600, 300), true, true},
        GivenSize {"roomy", QSize(1000, 700), false, false}),
    [](const ::testing::TestParamInfo<GivenSize>& info) { return std::string(info.param.name); });

// A tile narrower than the content, as i3 gives: a text field the keyboard
// reaches comes into view whole (Qt brings only its caret into view), and the
// vertical scroll bar of a page that reaches past the window's edge stays in
// what the window shows, however far the window is scrolled sideways.
TEST(WindowContent, AFieldReachedByTabShowsWholeAndThePagesScrollBarStaysInTheWindow)
{
    QMainWindow window;
    auto* content = new QWidget;
    content->setMinimumSize(820, 480);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    auto* inside = new QWidget;
    inside->setMinimumHeight(2000);
    auto* insideLayout = new QHBoxLayout(inside);
    auto* first = new QPushButton(QStringLiteral("General"));
    auto* field = new QLineEdit;
    field->setMinimumWidth(300);
    insideLayout->addWidget(first, 0, Qt::AlignTop);
    insideLayout->addStretch(1);
    insideLayout->addWidget(field, 0, Qt::AlignTop);
    page->setWidget(inside);
    layout->addWidget(page);
    window.setCentralWidget(vtWindowContent(content));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.windowHandle()->resize(QSize(600, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(600, 700); }, 10000));
    auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
    ASSERT_TRUE(scroll);
    QWidget* view = scroll->viewport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->isVisible(); }, 10000));
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 10000));

    const auto inView = [&](const QWidget* widget) {
        return view->rect().contains(QRect(widget->mapTo(view, QPoint(0, 0)), widget->size()));
    };
    first->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(inView(bar)) << "at the left: the bar lies at " << bar->mapTo(view, QPoint(0, 0)).x()
                             << " of " << view->width();

    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inView(field)) << "the field lies at " << field->mapTo(view, QPoint(0, 0)).x() << " to "
                               << field->mapTo(view, QPoint(field->width(), 0)).x() << " of "
                               << view->width();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView(bar)) << "after the field: the bar lies at " << bar->mapTo(view, QPoint(0, 0)).x()
                             << " of " << view->width();

    // Scrolled wholly to the right, and the window then given its width.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView(bar)) << "at the right";
    EXPECT_EQ(bar->mapTo(page, QPoint(bar->width(), 0)).x(), page->width() - page->frameWidth());
    window.windowHandle()->resize(QSize(900, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scroll->horizontalScrollBar()->isVisible(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->mapTo(page, QPoint(bar->width(), 0)).x(), page->width() - page->frameWidth())
        << "the bar not back at the page's edge";
}

// A window whose page is wider and taller than the window shows (a tiling
// window manager's tile narrower than the window asks for): 600x700 round
// the page, which holds `inside`, 2000 pixels tall, with the page's scroll
// bar at the window's edge. What goes into `inside` is put there before
// show().
struct NarrowTile
{
    QMainWindow window;
    QWidget* inside = new QWidget;
    QuellmarchPage* page = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* view = nullptr;
    QWidget* bar = nullptr;

    int barLeft() const { return bar->mapTo(view, QPoint(0, 0)).x(); }

    void show()
    {
        auto* content = new QWidget;
        content->setMinimumSize(820, 480);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        inside->setMinimumHeight(2000);
        page = new QuellmarchPage(inside);
        layout->addWidget(page);
        window.setCentralWidget(vtWindowContent(content));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.windowHandle()->resize(QSize(600, 700));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(600, 700); }, 10000));
        scroll = qobject_cast<QScrollArea*>(window.centralWidget());
        ASSERT_TRUE(scroll);
        view = scroll->viewport();
        bar = page->verticalScrollBar()->parentWidget();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return scroll->horizontalScrollBar()->isVisible() && page->verticalScrollBar()->isVisible();
            },
            10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return barLeft() + bar->width() == view->width(); }, 10000))
            << "the bar not at the edge of what the window shows";
    }
};

// A tile narrower than the content, as i3 gives: the page's vertical scroll
// bar lies over the right edge of what the window shows. A control that
// Tab reaches there, its last pixels under the bar, comes wholly into view
// left of the bar, whatever kind of control it is: its right end and the
// right side of its ring are what tell it apart from its neighbours.
TEST(WindowContent, AControlReachedByTabUnderThePagesScrollBarComesWhollyIntoViewLeftOfIt)
{
    struct Kind
    {
        const char* name;
        std::function<QWidget*()> make;
    };
    const std::vector<Kind> kinds = {
        {"button",
            [] {
                auto* button = new QPushButton(QStringLiteral("All history"));
                button->resize(button->sizeHint());
                return button;
            }},
        {"check box",
            [] {
                auto* box = new QCheckBox(QStringLiteral("Remember for this app"));
                box->resize(box->sizeHint());
                return box;
            }},
        {"row",
            [] {
                auto* row = new QWidget;
                row->setFocusPolicy(Qt::TabFocus);
                row->resize(320, 44);
                return row;
            }},
        {"text field",
            [] {
                auto* field = new QLineEdit;
                field->resize(240, field->sizeHint().height());
                return field;
            }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        NarrowTile tile;
        auto* first = new QPushButton(QStringLiteral("General"), tile.inside);
        first->setFocusPolicy(Qt::StrongFocus);
        first->move(0, 0);
        QWidget* control = kind.make();
        control->setParent(tile.inside);
        ASSERT_NO_FATAL_FAILURE(tile.show());
        QWidget* inside = tile.inside;
        QScrollArea* scroll = tile.scroll;
        QWidget* view = tile.view;
        QWidget* bar = tile.bar;
        const auto barLeft = [&] { return tile.barLeft(); };
        // In what the window shows, its right end under the middle of the bar.
        const QPoint end(barLeft() + bar->width() / 2, 120);
        control->move(inside->mapFrom(view, end) - QPoint(control->width(), 0));
        control->show();
        const auto place = [&] { return QRect(control->mapTo(view, QPoint(0, 0)), control->size()); };
        ASSERT_GT(place().right(), barLeft());
        ASSERT_LT(place().right(), view->width());

        first->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(scroll->horizontalScrollBar()->value(), 0);
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_TRUE(QRect(0, 0, barLeft(), view->height()).contains(place()))
            << "the control lies at " << place().left() << " to " << place().right() << ", the bar from "
            << barLeft() << " of " << view->width();
        EXPECT_EQ(barLeft() + bar->width(), view->width()) << "the bar left the window's edge";
    }
}

// A tile narrower than the content, as i3 gives: a text field that lies
// partly outside what the window shows (past its right edge, under the
// page's scroll bar, or below the view) is clicked where it shows. The
// click moves nothing; typing there brings the caret into view left of the
// page's bar, as in a field that Tab brought into view.
TEST(WindowContent, TypingIntoAFieldClickedWhereItLiesHalfOutOfViewKeepsTheCaretInView)
{
    enum class Out { right, below };
    struct Case
    {
        const char* name;
        std::function<QWidget*()> make;
        Out out;
    };
    const std::vector<Case> cases = {
        {"a line past the right edge",
            [] {
                auto* field = new QLineEdit;
                field->setPlaceholderText(QStringLiteral("Optional"));
                field->resize(170, field->sizeHint().height());
                return field;
            },
            Out::right},
        {"a text box past the right edge",
            [] {
                auto* box = new QPlainTextEdit;
                box->resize(170, 80);
                return box;
            },
            Out::right},
        {"a line below the view",
            [] {
                auto* field = new QLineEdit;
                field->resize(240, 34);
                return field;
            },
            Out::below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NarrowTile tile;
        QWidget* field = c.make();
        field->setParent(tile.inside);
        ASSERT_NO_FATAL_FAILURE(tile.show());
        QWidget* inside = tile.inside;
        QuellmarchPage* page = tile.page;
        QScrollArea* scroll = tile.scroll;
        QWidget* view = tile.view;
        QWidget* bar = tile.bar;
        const auto barLeft = [&] { return tile.barLeft(); };
        // What the window shows of the page, left of its bar.
        const auto shown = [&] {
            const QRect pageView(page->viewport()->mapTo(view, QPoint(0, 0)), page->viewport()->size());
            return QRect(0, 0, barLeft(), view->height()) & pageView;
        };
        // Only the field's first 60 pixels show: left of the bar, or above
        // the view's lower edge.
        if (c.out == Out::right)
            field->move(inside->mapFrom(view, QPoint(barLeft() - 60, 120)));
        else
            field->move(inside->mapFrom(view, QPoint(100, shown().bottom() + 1 - field->height() / 2)));
        field->show();
        QCoreApplication::processEvents();
        const auto place
            = [&](const QRect& part) { return QRect(field->mapTo(view, part.topLeft()), part.size()); };
        ASSERT_FALSE(shown().contains(place(field->rect())));

        const int sideways = scroll->horizontalScrollBar()->value();
        const int down = page->verticalScrollBar()->value();
        const QPoint inShownPart = c.out == Out::right ? QPoint(20, 12) : QPoint(20, 6);
        QTest::mouseClick(field, Qt::LeftButton, {}, inShownPart);
        ASSERT_TRUE(field->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), sideways) << "the click scrolled sideways";
        EXPECT_EQ(page->verticalScrollBar()->value(), down) << "the click scrolled the page";

        QTest::keyClicks(field, QStringLiteral("Alexandra"));
        const auto caret = [&] { return place(field->inputMethodQuery(Qt::ImCursorRectangle).toRect()); };
        EXPECT_TRUE(qmtest::waitUntil([&] { return shown().contains(caret()); }))
            << "the caret lies at " << caret().x() << "," << caret().y() << ", the page shows "
            << shown().right() << " wide and " << shown().bottom() << " down";
        EXPECT_EQ(barLeft() + bar->width(), view->width()) << "the bar left the window's edge";
    }
}

// A page scrolled to its end, and Tab from the sidebar beside it into one
// of its controls: a control that comes into view with the page's top also
// in view (its first, under the heading) leaves the page at its top, not a
// margin's width above the control with the heading cut off. One lower down
// comes in with that margin above it.
TEST(QuellmarchPage, AControlReachedByTabThatFitsWithThePagesTopLeavesThePageAtItsTop)
{
    // Where the control lies in the page's scrolled content, from the room
    // the page shows; and how far the page is scrolled then.
    struct Case
    {
        const char* name;
        std::function<int(int room)> top;
        std::function<int(int top)> scrolledTo;
    };
    constexpr int height = 30;
    constexpr int margin = 24;
    const std::vector<Case> cases = {
        {"first, under the heading", [](int) { return 64; }, [](int) { return 0; }},
        {"low in the page's first view", [](int room) { return room - height - margin - 4; },
            [](int) { return 0; }},
        {"below the first view", [](int room) { return room + 200; }, [](int top) { return top - margin; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* sidebar = new QPushButton(QStringLiteral("Today"));
        sidebar->setFocusPolicy(Qt::TabFocus);
        row->addWidget(sidebar, 0, Qt::AlignTop);
        auto* inside = new QWidget;
        inside->setMinimumHeight(2000);
        auto* control = new QPushButton(QStringLiteral("More"), inside);
        control->setFocusPolicy(Qt::TabFocus);
        control->resize(80, height);
        auto* page = new QuellmarchPage(inside);
        row->addWidget(page, 1);
        window.resize(700, 500);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QScrollBar* scrolled = page->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scrolled->maximum() > 0; }, 10000));
        const int room = page->viewport()->height();
        const int top = c.top(room);
        control->move(40, top - inside->mapTo(page->widget(), QPoint(0, 0)).y());
        scrolled->setValue(scrolled->maximum());
        sidebar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sidebar, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_EQ(scrolled->value(), c.scrolledTo(top))
            << "the control lies " << top << " down, the page shows " << room;
    }
}

// The window asks for the smallest size its content needs, as it changes.
TEST(WindowContent, TheWindowsSmallestSizeFollowsItsContents)
{
    QMainWindow window;
    auto* content = new QWidget;
    content->setMinimumSize(820, 480);
    window.setCentralWidget(vtWindowContent(content));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    EXPECT_EQ(window.minimumSize(), QSize(820, 480));
    content->setMinimumSize(980, 640);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.minimumSize() == QSize(980, 640); }, qmtest::patientWaitMs))
        << window.minimumWidth() << "x" << window.minimumHeight();
}

// Where the desktop tells of room kept for a bar that Qt's free area does
// not leave out, windows open in what is left; never in more than Qt's.
TEST(FreeArea, KeepsOutWhatTheDesktopTellsIsKeptForItsBars)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    const auto forget = qScopeGuard([] { vtSetFreeAreaReader({}); });
    struct Case
    {
        const char* name;
        std::optional<QRect> told;
        QRect expected;
    };
    const QRect aboveBar = available.adjusted(0, 0, 0, -24);
    const std::vector<Case> cases = {
        {"nothing told", std::nullopt, available},
        {"a bar along the bottom", aboveBar, aboveBar},
        {"more than Qt's", available.adjusted(-10, -10, 10, 10), available},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        vtSetFreeAreaReader([&](const QScreen*) { return row.told; });
        EXPECT_EQ(vtFreeArea(screen), row.expected);
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
        const QMargins frame = vtWindowFrame(&window);
        EXPECT_EQ(vtLargestOnScreen(&window).height(), row.expected.height() - frame.top() - frame.bottom());
    }
}
