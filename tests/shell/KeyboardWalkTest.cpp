// The app's screens and sheets by keyboard alone, on a real display with a
// window manager and real key presses: Tab goes round every control of each
// screen and sheet, each stop draws the focus ring and is brought into view;
// a click on a raw-log row's classification control leaves the row where it
// is and opens its menu beside it; classifying a group in Review
// Unclassified hands the keyboard to the next row; New Study Session puts
// the keyboard in Subject on Today; the summary that opens by itself
// while the student types in another program leaves that program in front;
// and the setup assistant's running test has the keyboard on its own button.
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/HeldStill.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

QRect rectFrom(const QString& answer)
{
    const QStringList parts = answer.split(u' ');
    if (parts.size() != 4)
        return {};
    return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

class KeyboardWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = qmtest::missingTool({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                QStringLiteral("xdotool"), QStringLiteral("xprop")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
    }

    void start(int width, int height,
        qmtest::XServer::WindowManager windowManager = qmtest::XServer::WindowManager::openbox)
    {
        m_x.setScreenSize(width, height);
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_x.startWindowManager(windowManager));
        // The first key xdotool sends moves the server's keyboard to its
        // own device, which changes the keyboard map: the window manager
        // reloads its key bindings then, and a key of its own (Alt+Tab)
        // sent at that moment would reach the window with the keyboard.
        // A key with no window to go to settles it while the app starts.
        ASSERT_TRUE(key(QStringLiteral("shift")));
        QProcessEnvironment environment = m_x.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
        m_probe = std::make_unique<qmtest::ProbeProcess>(
            QStringLiteral(QM_KEYBOARD_WALK_PROBE), environment, true);
        ASSERT_EQ(m_probe->awaitLine(QStringLiteral("started"), 60000), QString());
    }

    bool key(const QString& name)
    {
        return m_x.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    }

    // Moves the pointer to `at` on the screen and clicks there.
    bool clickAt(const QPoint& at)
    {
        return m_x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1")});
    }

    // Shows the scene with the keyboard in its window and the pointer out
    // of the way.
    unsigned long show(const QByteArray& scene)
    {
        const unsigned long window = m_probe->ask("scene " + scene, QStringLiteral("ready")).toULong();
        if (window == 0)
            return 0;
        m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        m_x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
        qmtest::waitUntil([&] { return m_x.activeWindow() == window; });
        QTest::qWait(300);
        return window;
    }

    QString look() { return m_probe->ask("look", QStringLiteral("at")); }

    // Tab from the shown screen until the keyboard comes round to its first
    // stop (or 150 presses): the stops in order, the first one first.
    QStringList tabRound(bool* cameRound)
    {
        EXPECT_TRUE(key(QStringLiteral("Tab")));
        const QString first = look();
        QStringList stops {first};
        *cameRound = false;
        for (int step = 0; step < 150 && !*cameRound; ++step) {
            EXPECT_TRUE(key(QStringLiteral("Tab")));
            const QString at = look();
            *cameRound = at == first;
            if (!*cameRound)
                stops << at;
        }
        return stops;
    }

    // How far the shown page is scrolled, and the farthest it goes.
    int pageScrolled() { return m_probe->ask("page", QStringLiteral("page")).section(u' ', 0, 0).toInt(); }
    int pageEnd() { return m_probe->ask("page", QStringLiteral("page")).section(u' ', 1, 1).toInt(); }

    qmtest::XServer m_x;
    std::unique_ptr<qmtest::ProbeProcess> m_probe;
};

} // namespace

// Page Down from every control of the review scrolls the page, and from a
// raw row's classification control every page key does (Qt's scrolling
// area round the rows took Page Up and Page Down for a scroll of its own
// that had nowhere to go); the keyboard stays where it is.
TEST_F(KeyboardWalk, thePageKeysScrollTheReviewFromEachOfItsControls)
{
    start(1280, 720);
    ASSERT_NE(show("review-raw"), 0u);
    const auto scrolled = [&] { return pageScrolled(); };
    const int end = pageEnd();
    ASSERT_GT(end, 0);
    enum class Expect { top, down, end, up };
    const auto pressAndCheck = [&](const char* name, Expect expect) {
        SCOPED_TRACE(name);
        const int before = scrolled();
        ASSERT_TRUE(key(QString::fromLatin1(name)));
        const auto reached = [&] {
            const int now = scrolled();
            switch (expect) {
            case Expect::top:
                return now == 0;
            case Expect::down:
                return now > before;
            case Expect::end:
                return now == end;
            case Expect::up:
                return now < before;
            }
            return false;
        };
        EXPECT_TRUE(qmtest::waitUntil(reached)) << "at " << scrolled() << " from " << before;
    };
    QStringList walked;
    int rawStops = 0;
    for (int step = 0; step < 150; ++step) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        const QString at = look();
        if (walked.contains(at))
            break;
        walked << at;
        if (at.startsWith(QStringLiteral("sidebar.")))
            continue;
        SCOPED_TRACE(at.toStdString());
        pressAndCheck("ctrl+Home", Expect::top);
        pressAndCheck("Next", Expect::down);
        if (at.startsWith(QStringLiteral("review.rawLog#"))) {
            ++rawStops;
            pressAndCheck("ctrl+End", Expect::end);
            pressAndCheck("Prior", Expect::up);
            pressAndCheck("Home", Expect::top);
            pressAndCheck("End", Expect::end);
        }
        EXPECT_EQ(look(), at) << "the keyboard moved";
    }
    EXPECT_GE(rawStops, 3) << walked.join(u", ").toStdString();
}

// On a laptop's screen, with pages longer than the window: Tab down a page
// and round through the sidebar into the page again. The first control,
// which fits in view with the page's top, leaves the page at its top (its
// heading in view), not scrolled a margin's width above that control.
TEST_F(KeyboardWalk, tabFromTheSidebarIntoAPageWhoseTopFitsLeavesThePageAtItsTop)
{
    start(1366, 768);
    for (const char* scene : {"today", "review-grouped"}) {
        SCOPED_TRACE(scene);
        ASSERT_NE(show(scene), 0u);
        ASSERT_GT(pageEnd(), 0) << "the page fits the window";
        // Into the page, down it, and round through the sidebar.
        bool inThePage = false;
        int scrolledInTheSidebar = -1;
        QString at;
        for (int step = 0; step < 150; ++step) {
            ASSERT_TRUE(key(QStringLiteral("Tab")));
            at = look();
            if (!at.startsWith(QStringLiteral("sidebar.")))
                inThePage = true;
            if (inThePage && at.startsWith(QStringLiteral("sidebar.")))
                scrolledInTheSidebar = pageScrolled();
            else if (scrolledInTheSidebar >= 0)
                break;
        }
        ASSERT_FALSE(at.startsWith(QStringLiteral("sidebar.")));
        ASSERT_GT(scrolledInTheSidebar, 0)
            << "the page was not scrolled down while the sidebar had the keyboard";
        EXPECT_EQ(pageScrolled(), 0) << "the keyboard came into the page on " << at.toStdString();
    }
}

TEST_F(KeyboardWalk, tabGoesRoundEveryControlOfEachScreenAndSheetAndEachStopDrawsTheRingInView)
{
    start(1440, 900);
    const char* scenes[] = {"today", "today-running", "review-grouped", "review-raw", "insights",
        "unclassified", "receipt", "recovery", "prompt", "summary"};
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        ASSERT_NE(show(scene), 0u);
        bool round = false;
        const QStringList stops = tabRound(&round);
        EXPECT_TRUE(round) << "Tab did not come round to " << stops.constFirst().toStdString() << " in "
                           << stops.join(u", ").toStdString();
        // Nothing drawn, out of order, out of view, or never reached.
        EXPECT_EQ(m_probe->gather("report", QStringLiteral("end")), QStringList())
            << "stops: " << stops.join(u", ").toStdString();
    }
}

class KeyboardWalkInATile : public KeyboardWalk
    // The screen's width and height.
    ,
                            public ::testing::WithParamInterface<std::pair<int, int>>
{ };

// Under i3, the main window tiled beside another window, in a tile
// narrower than the window asks for: its pages reach past the tile's right
// edge, and each page's scroll bar lies over the page at that edge. Tab
// round every page: each stop comes wholly into view, left of that bar.
TEST_P(KeyboardWalkInATile, eachStopOfEveryPageComesWhollyIntoViewLeftOfThePagesScrollBar)
{
    if (const auto missing = qmtest::missingTool({QStringLiteral("i3")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    const QSize screen(GetParam().first, GetParam().second);
    start(screen.width(), screen.height(), qmtest::XServer::WindowManager::i3);
    ASSERT_NE(m_x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor")), 0u);
    for (const char* scene : {"today", "history", "review-grouped", "insights", "settings"}) {
        SCOPED_TRACE(scene);
        ASSERT_NE(show(scene), 0u);
        // Half the screen, narrower than the content.
        QRect shown;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            shown = rectFrom(m_probe->ask("where windowContentScroll", QStringLiteral("rect")));
            return shown.isValid() && shown.width() <= screen.width() / 2;
        })) << "the window is "
            << shown.width() << " wide";
        bool round = false;
        const QStringList stops = tabRound(&round);
        EXPECT_TRUE(round) << "Tab did not come round to " << stops.constFirst().toStdString();
        QStringList outOfView;
        for (const QString& finding : m_probe->gather("report", QStringLiteral("end"))) {
            if (finding.startsWith(QStringLiteral("hidden "))
                || finding.startsWith(QStringLiteral("covered ")))
                outOfView << finding;
        }
        EXPECT_EQ(outOfView, QStringList()) << "stops: " << stops.join(u", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopScreens, KeyboardWalkInATile,
    ::testing::Values(std::pair(1280, 720), std::pair(1440, 900)),
    [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
        return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
    });

// The raw log at the bottom of a laptop's screen: the page does not move
// the row clicked, and its menu opens against that row.
TEST_F(KeyboardWalk, aClickOnARawRowsControlKeepsTheRowInPlaceAndOpensItsMenuBesideIt)
{
    start(1280, 720);
    ASSERT_NE(show("review-raw"), 0u);
    // Scrolled so that a row lies low in the window.
    const int end = pageEnd();
    ASSERT_TRUE(key(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(qmtest::waitUntil([&] { return pageScrolled() == end; })) << "scrolled to the end";
    int row = -1;
    QRect control;
    for (int n = 0; n < 8; ++n) {
        const QRect r = rectFrom(m_probe->ask("rawcontrol " + QByteArray::number(n), QStringLiteral("rect")));
        if (r.isValid() && r.bottom() < 680 && r.top() > 360) {
            row = n;
            control = r;
        }
    }
    ASSERT_GE(row, 0) << "no raw row low in the window";
    const QString before = m_probe->ask("classification " + QByteArray::number(row), QStringLiteral("class"));
    ASSERT_TRUE(clickAt(control.center()));
    QRect menu;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return (menu = rectFrom(m_probe->ask("rawmenu", QStringLiteral("menu")))).isValid();
    })) << "no menu";
    EXPECT_EQ(
        rectFrom(m_probe->ask("rawcontrol " + QByteArray::number(row), QStringLiteral("rect"))), control)
        << "the row moved";
    // Against the control: just below it, or just above it.
    EXPECT_TRUE(std::abs(menu.top() - control.bottom()) <= 4 || std::abs(menu.bottom() - control.top()) <= 4)
        << "menu at " << menu.y() << " to " << menu.bottom() << ", control at " << control.y() << " to "
        << control.bottom();
    // Its first class, for this application in this session: the row clicked
    // takes it.
    ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(key(QStringLiteral("Right")));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    QString after;
    EXPECT_TRUE(qmtest::waitUntil([&] {
        after = m_probe->ask("classification " + QByteArray::number(row), QStringLiteral("class"));
        return after == QStringLiteral("focused");
    })) << "now "
        << after.toStdString() << ", was " << before.toStdString();
}

// A click shows no ring until a key, also on a raw row's control while the
// raw log has the keyboard with its ring from a key (Tab to the row, or
// Return that classified it): the menu opens with no ring on the control
// clicked, and the next key shows it again.
TEST_F(KeyboardWalk, aClickOnARawRowsControlAfterAKeyOpensItsMenuWithNoRing)
{
    start(1440, 900);
    ASSERT_NE(show("review-raw"), 0u);
    // Spotify's row, the fifth, is reached by Tab; the first row is clicked.
    constexpr int row = 4;
    struct Case
    {
        const char* name;
        // Pressed with the keyboard on the row's control.
        QStringList keys;
    };
    const Case cases[] = {
        {"after Tab", {}},
        {"after Return", {"Return", "Right", "Return"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString at;
        for (int i = 0; i < 40 && at != QString::number(row); ++i) {
            ASSERT_TRUE(key(QStringLiteral("Tab")));
            at = m_probe->ask("rawfocus", QStringLiteral("rawfocus"));
        }
        ASSERT_EQ(at, QString::number(row));
        for (const QString& name : c.keys)
            ASSERT_TRUE(key(name));
        QString menu;
        QString ring;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            menu = m_probe->ask("rawmenu", QStringLiteral("menu"));
            ring = m_probe->ask("ring", QStringLiteral("ring"));
            return menu == QStringLiteral("none") && ring == QStringLiteral("review.rawLog");
        })) << "no ring on the raw log after the keys: menu "
            << menu.toStdString() << ", ring on " << ring.toStdString() << ", keyboard on "
            << look().toStdString() << ", raw row "
            << m_probe->ask("rawfocus", QStringLiteral("rawfocus")).toStdString();

        const QRect control = rectFrom(m_probe->ask("rawcontrol 0", QStringLiteral("rect")));
        ASSERT_TRUE(control.isValid());
        ASSERT_TRUE(clickAt(control.center()));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return m_probe->ask("rawmenu", QStringLiteral("menu")) != QStringLiteral("none");
        })) << "the clicked row's menu";
        EXPECT_EQ(m_probe->ask("rawfocus", QStringLiteral("rawfocus")), QStringLiteral("0"));
        EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), QStringLiteral("none"))
            << "a ring on the clicked control";
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return m_probe->ask("rawmenu", QStringLiteral("menu")) == QStringLiteral("none"); }));
        EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), QStringLiteral("none"))
            << "a ring once the menu closed";
    }
}

// Pointer input draws no ring, also where the click replaces what was
// clicked and the keyboard moves on to what replaced it.
TEST_F(KeyboardWalk, aClickThatSwitchesTheActivityViewDrawsNoRing)
{
    start(1440, 900);
    ASSERT_NE(show("review-grouped"), 0u);
    const int end = pageEnd();
    ASSERT_TRUE(key(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(qmtest::waitUntil([&] { return pageScrolled() == end; })) << "scrolled to the end";
    const QRect modes = rectFrom(m_probe->ask("where review.activityMode", QStringLiteral("rect")));
    ASSERT_TRUE(modes.isValid());
    // "Raw log", the second half of the control.
    ASSERT_TRUE(clickAt(QPoint(modes.left() + modes.width() * 3 / 4, modes.center().y())));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("classification 0", QStringLiteral("class")) != QStringLiteral("none");
    })) << "the raw log shown";
    EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), QStringLiteral("none"));
}

// What the keyboard opens or switches on the review is built anew: the
// keyboard stays on the control it used, ring and all.
TEST_F(KeyboardWalk, openingTheActivityDetailsAndSwitchingTheirViewByKeyboardKeepTheKeyboardThere)
{
    start(1440, 900);
    ASSERT_NE(show("review-grouped"), 0u);
    const QString header = QStringLiteral("VTDisclosureHeader[1]");
    QString at;
    for (int i = 0; i < 30 && at != header; ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        at = look();
    }
    ASSERT_EQ(at, header);
    for (const char* state : {"closed", "open"}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(key(QStringLiteral("space")));
        QString ring;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return (ring = m_probe->ask("ring", QStringLiteral("ring"))) == header && look() == header;
        })) << "the keyboard and its ring on the header; the ring on "
            << ring.toStdString() << ", the keyboard on " << look().toStdString();
    }
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_EQ(look(), QStringLiteral("review.activityMode"));
    ASSERT_TRUE(key(QStringLiteral("Right")));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("classification 0", QStringLiteral("class")) != QStringLiteral("none");
    })) << "the raw log shown";
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("ring", QStringLiteral("ring")) == QStringLiteral("review.activityMode");
    })) << "the ring on the view switch";
    EXPECT_EQ(look(), QStringLiteral("review.activityMode"));
}

// Page Up, Page Down, Home and End scroll the page, with the keyboard on a
// control of the page or in the sidebar.
TEST_F(KeyboardWalk, thePageKeysScrollTheReviewWhereverTheKeyboardIs)
{
    start(1280, 720);
    ASSERT_NE(show("review-raw"), 0u);
    const auto scrolled = [&] { return pageScrolled(); };
    const int end = pageEnd();
    ASSERT_GT(end, 0);
    // The review opens with the keyboard on History's row: the first Tab
    // stops in the sidebar, four more reach the page's header.
    for (const int tabs : {1, 5}) {
        SCOPED_TRACE(tabs);
        ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
        for (int i = 0; i < tabs; ++i)
            ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("ctrl+Home")));
        EXPECT_TRUE(qmtest::waitUntil([&] { return scrolled() == 0; })) << "at the top, at " << scrolled();
        ASSERT_TRUE(key(QStringLiteral("Page_Down")));
        EXPECT_TRUE(qmtest::waitUntil([&] { return scrolled() > 0; })) << "down a page";
        ASSERT_TRUE(key(QStringLiteral("ctrl+End")));
        EXPECT_TRUE(qmtest::waitUntil([&] { return scrolled() == end; })) << "at the end, at " << scrolled();
        ASSERT_TRUE(key(QStringLiteral("Page_Up")));
        EXPECT_TRUE(qmtest::waitUntil([&] { return scrolled() < end; })) << "up a page";
        ASSERT_TRUE(key(QStringLiteral("Home")));
        EXPECT_TRUE(qmtest::waitUntil([&] { return scrolled() == 0; })) << "at the top, at " << scrolled();
    }
}

// Chosen by keyboard, a class changes the session's figures and the page is
// built anew: the keyboard stays on the row's control, ring and all. Space,
// Return and keypad Enter open the control's menu with its first class
// (Focused) highlighted.
TEST_F(KeyboardWalk, aRowClassifiedByKeyboardKeepsTheKeyboardAndItsRing)
{
    start(1440, 900);
    ASSERT_NE(show("review-raw"), 0u);
    // Its only unclassified stretch: Spotify, the fifth row.
    constexpr int row = 4;
    ASSERT_EQ(m_probe->ask("classification 4", QStringLiteral("class")), QStringLiteral("unclassified"));
    QString at;
    for (int i = 0; i < 40 && at != QStringLiteral("4"); ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        QTest::qWait(100);
        at = m_probe->ask("rawfocus", QStringLiteral("rawfocus"));
    }
    ASSERT_EQ(at, QString::number(row));
    struct Case
    {
        const char* opens;
        // From Focused to the class, into its submenu, its first item.
        QStringList keys;
        const char* becomes;
    };
    const Case cases[] = {
        {"space", {"Down", "Right", "Return"}, "distracting"},
        {"Return", {"Right", "Return"}, "focused"},
        {"KP_Enter", {"Down", "Down", "Right", "Return"}, "neutral"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens);
        ASSERT_TRUE(key(QString::fromLatin1(c.opens)));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return m_probe->ask("rawmenu", QStringLiteral("menu")) != QStringLiteral("none");
        })) << "the row's menu open";
        for (const QString& name : c.keys) {
            ASSERT_TRUE(key(name));
            QTest::qWait(150);
        }
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return m_probe->ask("classification 4", QStringLiteral("class"))
                == QString::fromLatin1(c.becomes);
        })) << "the row classified, now "
            << m_probe->ask("classification 4", QStringLiteral("class")).toStdString();
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return m_probe->ask("ring", QStringLiteral("ring")) == QStringLiteral("review.rawLog");
        })) << "the ring on the raw log";
        EXPECT_EQ(m_probe->ask("rawfocus", QStringLiteral("rawfocus")), QString::number(row));
    }
}

TEST_F(KeyboardWalk, classifyingAGroupInReviewUnclassifiedHandsTheKeyboardToTheNextRowThenToDone)
{
    start(1440, 900);
    ASSERT_NE(show("unclassified"), 0u);
    // The first row's Classify, reached from the switch.
    QString state = m_probe->ask("unclassified", QStringLiteral("groups"));
    const int groups = state.section(u' ', 0, 0).toInt();
    ASSERT_GE(groups, 2) << state.toStdString();
    for (int i = 0; i < 4 && !state.endsWith(QStringLiteral("reviewUnclassified.classify 0")); ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        QTest::qWait(200);
        state = m_probe->ask("unclassified", QStringLiteral("groups"));
    }
    ASSERT_TRUE(state.endsWith(QStringLiteral("reviewUnclassified.classify 0"))) << state.toStdString();
    for (int left = groups - 1; left >= 0; --left) {
        SCOPED_TRACE(left);
        // Space opens the menu on Focused; Return chooses it.
        ASSERT_TRUE(key(QStringLiteral("space")));
        QTest::qWait(300);
        ASSERT_TRUE(key(QStringLiteral("Return")));
        const QString expected = left > 0 ? QStringLiteral("%1 focus reviewUnclassified.classify 0").arg(left)
                                          : QStringLiteral("0 focus reviewUnclassified.done -1");
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return (state = m_probe->ask("unclassified", QStringLiteral("groups"))) == expected;
        })) << "waited for "
            << expected.toStdString() << ", now " << state.toStdString();
    }
    // Tab goes on inside the sheet: no stop that Space would close it from
    // unseen.
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    EXPECT_EQ(look(), QStringLiteral("reviewUnclassified.remember"));
}

TEST_F(KeyboardWalk, newStudySessionPutsTheKeyboardInSubjectFromAnyPageTodayIncluded)
{
    start(1440, 900);
    // With a subject to start from, the form does not take the keyboard by
    // itself when it appears.
    ASSERT_EQ(m_probe->ask("defaultsubject Physics", QStringLiteral("set")), QString());
    for (const char* scene : {"today", "review-grouped", "today"}) {
        SCOPED_TRACE(scene);
        ASSERT_NE(show(scene), 0u);
        // The keyboard in the sidebar, as a person who just switched pages.
        QString at = look();
        for (int i = 0; i < 30 && !at.startsWith(QStringLiteral("sidebar.")); ++i) {
            ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
            at = look();
        }
        ASSERT_TRUE(at.startsWith(QStringLiteral("sidebar."))) << at.toStdString();
        ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
        EXPECT_EQ(look(), QStringLiteral("subjectField"));
        // Typing goes there.
        ASSERT_TRUE(m_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
            QStringLiteral("Optics")}));
        EXPECT_TRUE(m_probe->ask("subject", QStringLiteral("subject")).contains(QStringLiteral("Optics")));
    }
}

// A timer's end while the student types in another program: the summary
// comes up without the keyboard, under that program, asking for attention,
// and takes the keyboard once the student comes to the app.
TEST_F(KeyboardWalk, theSummaryThatOpensByItselfLeavesTheProgramInFrontActiveAndOnTop)
{
    start(1440, 900);
    const unsigned long app = show("today");
    ASSERT_NE(app, 0u);
    const unsigned long editor = m_x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor"));
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(
        m_x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("active", QStringLiteral("active")) == QStringLiteral("0 modal 0");
    })) << "the app still has the keyboard";

    const unsigned long summary = m_probe->ask("scene summary", QStringLiteral("ready")).toULong();
    ASSERT_NE(summary, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.stacking().contains(summary); }));
    ASSERT_TRUE(m_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("make test")}));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    QTest::qWait(500);
    EXPECT_EQ(m_x.activeWindow(), editor);
    const QList<unsigned long> order = m_x.stacking();
    EXPECT_LT(order.indexOf(summary), order.indexOf(editor)) << "the summary rose over the editor";
    EXPECT_LT(order.indexOf(app), order.indexOf(editor)) << "the main window rose over the editor";
    EXPECT_TRUE(m_x.windowState(summary).contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")));
    EXPECT_EQ(m_probe->ask("active", QStringLiteral("active")), QStringLiteral("0 modal 0"))
        << "the Return typed in the editor reached the summary";

    ASSERT_TRUE(m_x.xdotool({QStringLiteral("windowactivate"), QString::number(app)}));
    EXPECT_TRUE(qmtest::waitUntil(
        [&] { return m_probe->ask("active", QStringLiteral("active")) == QStringLiteral("1 modal 1"); }));
    EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == summary; }));
}

// The summary that opened by itself under another program, brought forward
// by the student with Alt+Tab: what they do in it leaves the keyboard in
// the app. View Session Review and Done bring the main window forward with
// the keyboard (on the review), Create Receipt opens the receipt over the
// summary; the other program stays behind.
TEST_F(KeyboardWalk, anActionInTheSummaryThatOpenedByItselfLeavesTheKeyboardInTheApp)
{
    start(1440, 900);
    const unsigned long app = show("today");
    ASSERT_NE(app, 0u);
    const unsigned long editor = m_x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor"));
    ASSERT_NE(editor, 0u);
    struct Case
    {
        const char* button;
        // Where the keyboard is after it: the main window, or another
        // window of the app (the receipt over the summary).
        bool mainWindow;
        // The student goes back to the editor from the summary and comes
        // back to it before answering.
        bool awayAndBack = false;
        // The button is clicked rather than pressed by keyboard.
        bool clicked = false;
        // The student's last input in the app was a click on its page
        // before going to the other program.
        bool clickedBefore = false;
    };
    for (const Case& c : {Case {"summary.done", true, false, false, true}, Case {"summary.review", true},
             Case {"summary.done", true}, Case {"summary.receipt", false}, Case {"summary.done", true, true},
             Case {"summary.review", true, true, true}}) {
        SCOPED_TRACE(testing::Message()
            << c.button << (c.awayAndBack ? " after going away and back" : "")
            << (c.clicked ? " by a click" : "") << (c.clickedBefore ? " after a click in the app" : ""));
        if (c.clickedBefore) {
            const QRect page = rectFrom(m_probe->ask("where today.greeting", QStringLiteral("rect")));
            ASSERT_FALSE(page.isEmpty());
            ASSERT_TRUE(clickAt(page.center()));
            ASSERT_TRUE(m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
        }
        ASSERT_TRUE(m_x.xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return m_probe->ask("active", QStringLiteral("active")).startsWith(QStringLiteral("0 "));
        }));
        const unsigned long summary = m_probe->ask("scene summary", QStringLiteral("ready")).toULong();
        ASSERT_NE(summary, 0u);
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.stacking().contains(summary); }));
        ASSERT_EQ(m_x.activeWindow(), editor);

        // Alt+Tab to the app: the summary has the keyboard.
        ASSERT_TRUE(key(QStringLiteral("alt+Tab")));
        ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == summary; }))
            << "active: " << m_x.activeWindow();
        // Alt+Tab is a key: the control the summary opens on has the
        // keyboard and shows it, as a person must see where the keys go.
        const auto ringed = [&] { return m_probe->ask("ring", QStringLiteral("ring")); };
        if (c.awayAndBack) {
            // They see the summary first: the app has shown it anew, modal,
            // and taken the keyboard into it. (Going back before the app
            // has caught up is the test below.)
            ASSERT_TRUE(qmtest::waitUntil([&] {
                return m_probe->ask("settled", QStringLiteral("settled")) == QStringLiteral("1");
            })) << "the app never took the student into the summary";
            ASSERT_TRUE(m_x.xdotool(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
            ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == editor; }));
            ASSERT_TRUE(key(QStringLiteral("alt+Tab")));
            ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == summary; }))
                << "active: " << m_x.activeWindow();
        }
        EXPECT_TRUE(qmtest::waitUntil([&] { return ringed() == QStringLiteral("summary.receipt"); }))
            << "ring: " << ringed().toStdString() << ", keyboard: " << look().toStdString();
        if (c.clicked) {
            const QRect button
                = rectFrom(m_probe->ask("where " + QByteArray(c.button), QStringLiteral("rect")));
            ASSERT_FALSE(button.isEmpty());
            ASSERT_TRUE(clickAt(button.center()));
        } else {
            QString at = look();
            for (int i = 0; i < 40 && at != QString::fromLatin1(c.button); ++i) {
                ASSERT_TRUE(key(QStringLiteral("Tab")));
                at = look();
            }
            ASSERT_EQ(at, QString::fromLatin1(c.button));
            ASSERT_TRUE(key(QStringLiteral("space")));
        }

        if (c.mainWindow) {
            EXPECT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == app; }))
                << "active: " << m_x.activeWindow() << ", the editor is " << editor;
        } else {
            EXPECT_TRUE(qmtest::waitUntil([&] {
                const unsigned long active = m_x.activeWindow();
                return active != 0 && active != editor && active != summary && active != app;
            }));
        }
        QTest::qWait(500);
        EXPECT_NE(m_x.activeWindow(), editor);
        EXPECT_EQ(m_probe->ask("active", QStringLiteral("active")).left(1), QStringLiteral("1"));
        const QList<unsigned long> order = m_x.stacking();
        EXPECT_GT(order.indexOf(app), order.indexOf(editor)) << "the main window stayed under the editor";
        if (QString::fromLatin1(c.button) == QStringLiteral("summary.review")) {
            // The review is shown, and the keys go to it.
            EXPECT_NE(m_probe->ask("where review.actions", QStringLiteral("rect")), QStringLiteral("none"));
        }
    }
}

// The student comes to the summary that opened by itself under another
// program (Alt+Tab) and goes straight back to the program, while the app is
// too busy to answer (held still, for the lateness to be the same every
// time). Once it catches up, the summary waits for them again: the program
// keeps the keyboard and the keys typed in it, and the summary comes with
// the keyboard when the student comes back.
TEST_F(KeyboardWalk, theSummaryLeftBeforeTheAppCaughtUpWaitsAgainAndLeavesTheKeyboardInTheProgram)
{
    start(1440, 900);
    const unsigned long app = show("today");
    ASSERT_NE(app, 0u);
    const unsigned long editor = m_x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor"));
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(
        m_x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return m_probe->ask("active", QStringLiteral("active")).startsWith(QStringLiteral("0 ")); }));
    const unsigned long summary = m_probe->ask("scene summary", QStringLiteral("ready")).toULong();
    ASSERT_NE(summary, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.stacking().contains(summary); }));
    const QString waiting = m_probe->ask("waits", QStringLiteral("waits"));
    ASSERT_TRUE(waiting.startsWith(QStringLiteral("1 shown "))) << waiting.toStdString();
    const int shown = waiting.section(u' ', 2).toInt();

    qmtest::HeldStill held(m_probe->processId());
    ASSERT_TRUE(held.hold());
    ASSERT_TRUE(key(QStringLiteral("alt+Tab")));
    ASSERT_TRUE(qmtest::waitUntil([&] { return m_x.activeWindow() == summary; }))
        << "active: " << m_x.activeWindow();
    ASSERT_TRUE(
        m_x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
    m_x.keysPressedIn(editor);
    ASSERT_TRUE(held.letGo());

    // Once the app has read the visit and the student's going (the probe
    // answers after what the display sent before), it counts itself without
    // the keyboard, and the summary waits as it did: not shown anew, which
    // would take the keyboard.
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("active", QStringLiteral("active")) == QStringLiteral("0 modal 0");
    })) << m_probe->ask("active", QStringLiteral("active")).toStdString();
    EXPECT_EQ(m_probe->ask("waits", QStringLiteral("waits")), QStringLiteral("1 shown %1").arg(shown));
    EXPECT_TRUE(m_x.waitForKeyboardOn(editor)) << "active: " << m_x.activeWindow();
    ASSERT_TRUE(m_x.xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("ok")}));
    EXPECT_EQ(m_x.keysPressedIn(editor), (QStringList {QStringLiteral("o"), QStringLiteral("k")}));
    EXPECT_EQ(m_x.activeWindow(), editor);

    ASSERT_TRUE(key(QStringLiteral("alt+Tab")));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_x.activeWindow() == summary
            && m_probe->ask("active", QStringLiteral("active")) == QStringLiteral("1 modal 1");
    })) << "active: "
        << m_x.activeWindow() << ", the summary is " << summary;
}

// Before any input at all (a first launch), the setup assistant opens with
// the ring on Continue, where the keyboard is; Escape answers as the
// window's close button does: "Set Up Later".
TEST_F(KeyboardWalk, theSetupAssistantOpensWithTheRingOnContinueAndEscapeSetsItUpLater)
{
    start(1440, 900);
    ASSERT_NE(show("onboarding"), 0u);
    EXPECT_EQ(look(), QStringLiteral("onboarding.primary"));
    EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), QStringLiteral("onboarding.primary"));
    ASSERT_EQ(m_probe->ask("onboarding", QStringLiteral("onboarding")), QStringLiteral("1"));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(qmtest::waitUntil(
        [&] { return m_probe->ask("onboarding", QStringLiteral("onboarding")) == QStringLiteral("0"); }));
}

// The one-minute test by keyboard: Space on "Begin One-Minute Test Session"
// starts it, and the keyboard, ring and all, goes to the test's own
// "Complete Test Session", so that Return ends the test instead of moving
// on while it runs.
TEST_F(KeyboardWalk, beginningTheTestSessionPutsTheKeyboardOnCompleteTestSession)
{
    start(1440, 900);
    ASSERT_NE(show("onboarding"), 0u);
    // Continue by Return to the test step (stored as 5).
    for (int i = 0; i < 12 && m_probe->ask("step", QStringLiteral("step")) != QStringLiteral("5"); ++i)
        ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_EQ(m_probe->ask("step", QStringLiteral("step")), QStringLiteral("5"));
    QString at = look();
    for (int i = 0; i < 20 && at != QStringLiteral("onboarding.beginTest"); ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        at = look();
    }
    ASSERT_EQ(at, QStringLiteral("onboarding.beginTest"));
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(qmtest::waitUntil([&] { return look() == QStringLiteral("onboarding.completeTest"); }))
        << look().toStdString();
    EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), QStringLiteral("onboarding.completeTest"));
    // Return ends the test: the step shows the result, still the test step.
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("where onboarding.resultRecorded", QStringLiteral("rect"))
            != QStringLiteral("none");
    }));
    EXPECT_EQ(m_probe->ask("step", QStringLiteral("step")), QStringLiteral("5"));
}

// A text field with the caret shows it, after a click too.
TEST_F(KeyboardWalk, aTextFieldShowsItsBorderWhenAClickPutsTheCaretThere)
{
    start(1440, 900);
    ASSERT_NE(show("today"), 0u);
    const QRect field = rectFrom(m_probe->ask("where subjectField", QStringLiteral("rect")));
    ASSERT_TRUE(field.isValid());
    // Away from it with the keyboard, then back by a click.
    ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
    ASSERT_NE(look(), QStringLiteral("subjectField"));
    ASSERT_TRUE(clickAt(field.center()));
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return m_probe->ask("ring", QStringLiteral("ring")) == QStringLiteral("subjectField");
    })) << "the field's border shown";
    EXPECT_EQ(look(), QStringLiteral("subjectField"));
}

// Save PNG by keyboard, its panel closed by keyboard: the keyboard comes
// back to Save PNG, ring and all (while the button was off, Qt handed the
// keyboard on to the style choice).
TEST_F(KeyboardWalk, savePNGByKeyboardKeepsTheKeyboardOnIt)
{
    start(1440, 900);
    ASSERT_NE(show("receipt"), 0u);
    const QString save = QStringLiteral("receiptPreview.savePNG");
    QString at = look();
    for (int i = 0; i < 40 && at != save; ++i) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        at = look();
    }
    ASSERT_EQ(at, save);
    ASSERT_TRUE(key(QStringLiteral("space")));
    // The save panel takes the keyboard; Escape closes it.
    ASSERT_TRUE(qmtest::waitUntil([&] { return look() != save; }));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(qmtest::waitUntil([&] { return look() == save; })) << look().toStdString();
    EXPECT_EQ(m_probe->ask("ring", QStringLiteral("ring")), save);
}
