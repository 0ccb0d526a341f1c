// The Today destination driven through its widgets against the real engine
// (an SQLite store in a temporary folder, fake clocks, idle time and browser
// tracking), offscreen.
#include "app/today/view/TodayView.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/shell/VTGreetingHeader.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/platform/fakes/FakeSystemClockChangeSource.h"
#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/services/commands/CommandBus.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/session/view/SessionSetupView.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/today/view/ActiveSessionView.h"
#include "app/today/view/RecentSessionsSection.h"
#include "app/today/view/ReviewUnclassifiedView.h"
#include "app/today/view/TodaySummarySection.h"
#include "app/visuals/view/CurrentActivityLabel.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/support/Waiting.h"
#include "tests/today/TodayFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace enginetest;
using namespace todaytest;

namespace {

// Joins a block's lines with newlines, so that one string comparison checks a whole multi-line
// text, such as "Notes\ncom.example.Notes\n1 segment · 10m · 1 session". A null block gives an
// empty string, so a lookup that found nothing shows up as a failed comparison and not as a crash.
QString text(const VTTextBlock* block)
{
    QStringList lines;
    if (block) {
        for (const auto& line : block->lines())
            lines << line.text;
    }
    return lines.join(QLatin1Char('\n'));
}

// Lists the items' texts in menu order with the separators left out. An index into this list
// therefore matches an index into actions() only as far as no separator stands before the item.
// The menu must not be null.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Every item of the menu shows its symbol.
bool everyItemHasASymbol(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->icon().isNull())
            return false;
    }
    return true;
}

// Fixture that owns the engine, the template store and the window with the view under test.
// Members are destroyed in reverse order, so the window, and with it the view, goes first, then
// the fake clock source and the store, and the engine last. Keep h and store declared above
// window, since the view is handed both.
class TodayViewTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture. The preferences and the wall clock are set before
    // h.build(), so the engine starts from a known moment: 14:00 in Berlin on 10 March 2026. The
    // expected greeting and the split between today's and earlier sessions follow from that time;
    // a session 7200 seconds back starts at 12:00 the same day, one 2 * 86400 back on 8 March.
    void SetUp() override
    {
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.wall.setNow(qmtest::local("Europe/Berlin", 2026, 3, 10, 14, 0));
        auto repository = FileSessionTemplateRepository::makeDefault(h.wall);
        store = std::make_unique<SessionTemplateStore>(repository, h.wall);
        h.build();
    }

    // Bundles the engine's parts as the view expects them. The two callables capture the fixture
    // and are evaluated at each call: the browser status is read from the fake at that moment, and
    // the calendar is built from whatever zoneName holds then. That is how a test moves the
    // student to another zone without building the view again.
    TodayServices services()
    {
        return TodayServices {
            .sessionManager = *h.manager,
            .templateStore = *store,
            .preferences = h.preferences,
            .modelContext = *h.context,
            .wallClock = h.wall,
            .monotonicClock = h.monotonic,
            .browserTracking = h.browser,
            .browserStatus =
                [this] {
                    LiveBrowserStatus status;
                    status.resolution = h.browser.currentResolution();
                    status.browserTrackingPaused = h.browser.browserTrackingPaused();
                    return status;
                },
            .clockChanges = &clockChanges,
            .calendar = [this] { return StudyCalendar(qmtest::zone(zoneName)); },
        };
    }

    // The screen in a window of its own, shown and active.
    TodayView* show(TodaySessionList sessions = {})
    {
        // Assigning a new window destroys the one before together with its view and field, so
        // widget pointers kept from an earlier call to show() must not be used afterwards. Tests
        // that call show() in a loop rely on this to start from a fresh view.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("otherField"));
        layout->addWidget(field);
        // Created without a parent; adding it to the layout below hands it to the window, which
        // deletes it. The two callbacks only record what was asked for: sessions to open go into
        // opened, and requests for the whole history are counted.
        view = new TodayView(
            services(), std::move(sessions), [this](const auto& s) { opened.push_back(s); },
            [this] { ++historyRequests; });
        layout->addWidget(view, 1);
        window->resize(1000, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keyboard focus goes to the active window, so the key presses in the tests depend on this
        // wait. It is an EXPECT because the fatal ASSERT macros return without a value and can't
        // be used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), qmtest::patientWaitMs));
        QCoreApplication::processEvents();
        return view;
    }

    // Types the subject into the form as key presses, then calls the form's startSession()
    // directly instead of pressing a button. Pending events are handled before it returns, so the
    // live card can be looked up right after. The result says whether the engine has an active
    // session; callers assert it before they use the card. show() must have run first.
    bool startFromForm(const QString& subject)
    {
        auto* edit = view->setupForm()->findChild<QLineEdit*>(QStringLiteral("subjectField"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return false;
        edit->setFocus();
        QTest::keyClicks(edit, subject);
        view->setupForm()->startSession();
        QCoreApplication::processEvents();
        return h.manager->activeSession() != nullptr;
    }

    // Stores a finished session and saves, so that a store opened again would find it too. The
    // view is not told: a test passes the returned session to show() or setSessions() to have it
    // listed.
    std::shared_ptr<StudySession> add(FinishedSession s)
    {
        auto session = insertFinished(*h.context, s);
        EXPECT_TRUE(h.context->save());
        return session;
    }

    EngineHarness h;
    std::unique_ptr<SessionTemplateStore> store;
    platform::FakeSystemClockChangeSource clockChanges;
    // Read by the calendar callable each time it is called. After changing it, a test announces
    // the change through clockChanges so that the view works out its greeting again.
    const char* zoneName = "Europe/Berlin";
    std::unique_ptr<QWidget> window;
    // Both point into the window, which owns them; they are replaced at each show().
    QLineEdit* field = nullptr;
    TodayView* view = nullptr;
    std::vector<std::shared_ptr<StudySession>> opened;
    int historyRequests = 0;
};

} // namespace

TEST_F(TodayViewTest, AnEmptyStoreShowsTheGreetingTheFormAndTheFirstRunSentence)
{
    show();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good afternoon"));
    // With no stored session the summary is not merely empty, it isn't created at all; the
    // first-run sentence stands on the page instead.
    EXPECT_EQ(view->findChild<TodaySummarySection*>(), nullptr);
    EXPECT_EQ(
        text(view->findChild<VTTextBlock*>(QStringLiteral("today.firstRun"))), TodayView::firstRunSentence);
    // No groups: no review item; no session today: the receipt item opens the notice.
    QMenu* menu = view->moreActionsMenu();
    EXPECT_EQ(menuTexts(menu), QStringList {QStringLiteral("Daily Receipt")});
    EXPECT_TRUE(everyItemHasASymbol(menu));
    ASSERT_TRUE(menu->actions().front()->isEnabled());
    menu->actions().front()->trigger();
    ASSERT_TRUE(view->dailyReceiptNotice());
    EXPECT_TRUE(view->dailyReceiptNotice()->windowModality() == Qt::WindowModal);
    // Escape closes the notice. Afterwards the view's own flag must be down as well, and no
    // session may have been picked as the source of a receipt.
    QTest::keyClick(view->dailyReceiptNotice(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showsDailyReceiptEmpty());
    EXPECT_FALSE(view->receiptSource());
}

// Four sessions, two of them today. The figure adds both of today's: 1200 + 900 = 2100 seconds, or
// 35m. The goal counts just the completed one, 1200 seconds, or 20 of 45 minutes. The recent rows
// come newest first and stop at three.
TEST_F(TodayViewTest, TheSummaryGoalAndRecentRowsFollowTheStoredSessions)
{
    h.preferences.setDailyStudyGoalMinutes(45);
    const auto older
        = add({.subject = QStringLiteral("History"), .start = h.wall.now().addingSeconds(-2 * 86400)});
    // Starts at 12:00 today. Its empty subject is what the row later shows as "Untitled session".
    const auto first = add({.subject = QString(),
        .goal = QString(),
        .start = h.wall.now().addingSeconds(-7200),
        .focused = 1200,
        .distracted = 0});
    const auto second = add({.subject = QStringLiteral("Physics"),
        .start = h.wall.now().addingSeconds(-3600),
        .focused = 900,
        .status = StudySessionStatus::interrupted});
    // The fourth session, five days back. It is older than the three others and so is the one the
    // recent rows leave out.
    const auto oldest = add({.start = h.wall.now().addingSeconds(-5 * 86400)});
    // The list is handed over out of order, the oldest first. The rows checked below come out as
    // second, first, older, so the order on the page is by start and not by position in this list.
    show({oldest, older, first, second});

    auto* summary = view->findChild<TodaySummarySection*>();
    ASSERT_TRUE(summary);
    EXPECT_EQ(text(summary->figure()), QStringLiteral("35m"));
    EXPECT_EQ(text(summary->sentence()), QStringLiteral("of study across 2 sessions · 100% focus."));
    // The interrupted session adds to the figure, not to the goal.
    EXPECT_EQ(text(summary->goalText()), QStringLiteral("Daily goal · 20 of 45 minutes"));
    EXPECT_FALSE(summary->goalBar()->isReached());

    const auto rows = view->findChildren<RecentSessionRow*>();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->session(), second);
    EXPECT_EQ(rows[1]->values().title, QStringLiteral("Untitled session"));
    EXPECT_EQ(rows[2]->session(), older);
    EXPECT_TRUE(rows[0]->findChild<StatusBadge*>(QStringLiteral("today.recentRow.interrupted")));
    EXPECT_FALSE(rows[1]->findChild<StatusBadge*>(QStringLiteral("today.recentRow.interrupted")));
    // A click near the row's left edge opens its session: the row as a whole reacts, and the
    // callback receives the very object that was passed in.
    QTest::mouseClick(rows[2], Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], older);
    view->findChild<VTButton*>(QStringLiteral("today.allHistory"))->click();
    EXPECT_EQ(historyRequests, 1);

    // The goal is reached once enough is added, and the page follows the list.
    const auto third = add(
        {.subject = QStringLiteral("Maths"), .start = h.wall.now().addingSeconds(-1800), .focused = 1500});
    // The new session adds 1500 seconds to the 1200 already counted: 2700 seconds, exactly 45
    // minutes. Equality is enough to reach the goal. The summary is looked up again because a new
    // list may replace the section, which would leave the earlier pointer dangling.
    view->setSessions({oldest, older, first, second, third});
    summary = view->findChild<TodaySummarySection*>();
    ASSERT_TRUE(summary);
    EXPECT_EQ(text(summary->goalText()), QStringLiteral("Daily goal complete"));
    EXPECT_TRUE(summary->goalBar()->isReached());
}

// Follows one session through running, paused and running again by the Space key alone, with the
// focus on the card, then on its button, then on a field outside it. The engine's status is
// compared after each press, since a press handled by both the button and the card would toggle
// twice and leave the status unchanged.
TEST_F(TodayViewTest, StartingFromTheFormShowsTheCardAndSpacePausesAndResumesOncePerPress)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(view->idlePage()->isVisible());
    EXPECT_EQ(text(card->header()), QStringLiteral("Organic chemistry"));
    EXPECT_EQ(card->primaryButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(card->primaryButton()->systemImage(), QStringLiteral("pause.fill"));

    // The card itself has the focus here, not its button, so it is the card's own handling of
    // Space that pauses.
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Space);
    EXPECT_EQ(h.manager->activeSession()->status(), StudySessionStatus::paused);
    EXPECT_EQ(card->primaryButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(card->primaryButton()->systemImage(), QStringLiteral("play.fill"));
    // While paused there is neither studying away to start nor an activity to classify, so both
    // controls leave the card; the bar returns on resuming.
    EXPECT_FALSE(card->passiveStudyBar()->isVisible());
    EXPECT_FALSE(card->classifyButton()->isVisible());

    // With the button focused, one press still toggles once.
    card->primaryButton()->setFocus();
    QTest::keyClick(card->primaryButton(), Qt::Key_Space);
    EXPECT_EQ(h.manager->activeSession()->status(), StudySessionStatus::running);
    EXPECT_EQ(card->primaryButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(card->primaryButton()->systemImage(), QStringLiteral("pause.fill"));
    EXPECT_TRUE(card->passiveStudyBar()->isVisible());

    // A text field keeps its Space.
    field->setFocus();
    // The field takes the key as a typed blank, which the last check reads back. The session has
    // to stay running, so the card's shortcut must not reach beyond the card to other focused text
    // fields.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(h.manager->activeSession()->status(), StudySessionStatus::running);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
}

// Runs the same start twice, first with full motion and then with reduced motion. In both there is
// a transition effect on the card; reduced motion only takes away its scaling.
TEST_F(TodayViewTest, TheCardFadesInScalingUnlessMotionIsReducedAndDropsTheEffectAfterwards)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        VTAppearance::instance().setReduceMotion(reduced);
        show();
        ASSERT_TRUE(startFromForm(QStringLiteral("Transition %1").arg(reduced)));
        ActiveSessionView* card = view->liveCard();
        ASSERT_TRUE(card);
        QGraphicsEffect* effect = card->graphicsEffect();
        // Checked directly after the start, while the transition is still under way. Waiting
        // longer here would find the effect already removed.
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->objectName(), QStringLiteral("contentTransition"));
        EXPECT_EQ(effect->property("scales").toBool(), !reduced);
        // The effect only lasts as long as the transition.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return card->graphicsEffect() == nullptr; }, qmtest::patientWaitMs));
        // Leaves no active session behind, so that the second pass can start its own from the form
        // of a new window.
        h.manager->endSession();
        QCoreApplication::processEvents();
    }
    // The appearance is one instance shared by the whole program. Clearing the override gives
    // later tests the default again.
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

// Needs no engine, as the section is built from plain texts. The width at which the layout changes
// is worked out from the texts' own size hints, so the test doesn't depend on the font in use.
TEST(TodaySummarySectionTest, TheFigureAndSentenceStandSideBySideWhenTheyFitAndStackOtherwise)
{
    TodaySummarySection section(QStringLiteral("2h 05m"),
        QStringLiteral("You studied across three sessions today, most of it focused."), std::nullopt);
    // The narrowest width that holds both texts with the gap of 16 between them. At exactly this
    // width they still stand side by side; one pixel less and the sentence moves below the figure.
    const int ideal = section.figure()->sizeHint().width() + 16 + section.sentence()->sizeHint().width();
    struct Case
    {
        int width;
        bool sideBySide;
    };
    for (const Case c :
        {Case {ideal + 40, true}, Case {ideal, true}, Case {ideal - 1, false}, Case {240, false}}) {
        SCOPED_TRACE(c.width);
        section.resize(c.width, section.heightForWidth(c.width));
        section.show();
        QCoreApplication::processEvents();
        // The height depends on the width, so it always comes from heightForWidth. It is set once
        // more after the section was shown and its events ran, so that the geometry read below is
        // the settled one.
        section.resize(c.width, section.heightForWidth(c.width));
        QCoreApplication::processEvents();
        const QRect figure = section.figure()->geometry();
        const QRect sentence = section.sentence()->geometry();
        if (c.sideBySide) {
            // QRect::right() is the last column inside the rectangle, left + width - 1. The added
            // 1 gives the first column past the figure, and 16 is the gap: a figure covering
            // columns 0 to 99 puts the sentence at 116. The stacked case below counts the same way
            // downwards, with a gap of 6.
            EXPECT_EQ(sentence.left(), figure.right() + 1 + 16);
            EXPECT_EQ(sentence.bottom(), figure.bottom());
        } else {
            EXPECT_EQ(sentence.left(), figure.left());
            EXPECT_EQ(sentence.top(), figure.bottom() + 1 + 6);
            EXPECT_LE(sentence.right(), c.width - 1);
        }
    }
}

// A reached goal's check mark is drawn green beside its grey text, in both
// looks; an open goal shows none.
TEST(TodaySummarySectionTest, AReachedGoalsCheckMarkIsGreenBesideItsGreyText)
{
    // Counts the pixels within 8 of the wanted colour in each of the three channels. Solid parts
    // of a glyph match, while edge pixels blended well into the background mostly don't, so the
    // count stands for solidly drawn area.
    const auto countNear = [](const QImage& image, const QColor& wanted) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - wanted.red()) <= 8 && std::abs(c.green() - wanted.green()) <= 8
                    && std::abs(c.blue() - wanted.blue()) <= 8)
                    ++count;
            }
        }
        return count;
    };
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        VTAppearance::instance().setMode(mode);
        for (const bool reached : {true, false}) {
            SCOPED_TRACE(reached);
            // The reached goal is exactly met: 1800 seconds are 30 of 30 minutes, progress 1. The
            // open one has 600 seconds, 10 of 30 minutes, progress one third. The section shows
            // what it is given, so these fields have to agree with one another.
            TodaySummary::DailyGoalCard goal {.goalMinutes = 30,
                .studiedSeconds = reached ? 1800.0 : 600.0,
                .studiedMinutes = reached ? 30 : 10,
                .reached = reached,
                .progress = reached ? 1.0 : 1.0 / 3};
            TodaySummarySection section(QStringLiteral("30m"), QStringLiteral("of study today."), goal);
            section.resize(600, section.heightForWidth(600));
            QImage drawn(section.goalText()->size(), QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, and the render below leaves out the widget's
            // own background. The card's colour is filled in first so that the text blends with it
            // as it would on the page, and so that no stray pixel is counted.
            drawn.fill(VTPalette::cardBackground.resolved());
            section.goalText()->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            // An open goal must not have a single pixel near the green, while a reached one needs
            // at least a dozen. The grey is looked for in both cases, which shows that the text
            // was drawn at all and that a count of 0 is not just an empty picture.
            const int green = countNear(drawn, VTPalette::green.resolved());
            if (reached)
                EXPECT_GE(green, 12) << "the check mark's solid green";
            else
                EXPECT_EQ(green, 0);
            EXPECT_GT(countNear(drawn, VTPalette::secondaryText.resolved()), 0) << "the text stays grey";
        }
    }
    // Gives the shared appearance back its system mode for the tests that follow.
    VTAppearance::instance().setMode(VTAppearance::Mode::system);
}

// Two minutes of study, then End Session. The engine is checked before events are handled, which
// shows that the click ends the session itself, with no question in between; the page is checked
// after, since the change from card to idle page may need a turn of the event loop.
TEST_F(TodayViewTest, EndSessionEndsAtOnceAndTheIdlePageShowsTheNewRow)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Essay & notes")));
    // Kept because the engine lets go of the session when it ends; the status check and the new
    // list below still need it.
    const auto session = h.manager->activeSession();
    // Both clocks move together and the engine is then ticked by hand. No real time passes, so the
    // session has exactly 120 seconds on either clock.
    h.monotonic.advance(120);
    h.wall.advance(120);
    SessionManagerTestAccess::tick(*h.manager);
    QCoreApplication::processEvents();
    view->liveCard()->endButton()->click();
    EXPECT_EQ(h.manager->activeSession(), nullptr);
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->liveCard(), nullptr);
    EXPECT_TRUE(view->idlePage()->isVisible());
    // The row appears once the list with the ended session is passed in, as the caller of the view
    // would do it. The first-run sentence must be gone from then on.
    view->setSessions({session});
    const auto rows = view->findChildren<RecentSessionRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->values().title, QStringLiteral("Essay & notes"));
    EXPECT_EQ(view->findChild<VTTextBlock*>(QStringLiteral("today.firstRun")), nullptr);
}

// Ticks reach the card every second of a session, so they may change texts but not create widgets.
TEST_F(TodayViewTest, ATickChangesTheCardsValuesWithoutBuildingWidgets)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    h.monotonic.advance(5);
    h.wall.advance(5);
    SessionManagerTestAccess::tick(*h.manager);
    QCoreApplication::processEvents();
    // Taken after a first tick, so that what the card sets up once on its first values is already
    // in. The comparison afterwards is by pointer and order: a child added, removed or moved
    // during the three ticks makes the lists differ.
    const auto before = card->findChildren<QWidget*>();
    for (int i = 0; i < 3; ++i) {
        h.monotonic.advance(1);
        h.wall.advance(1);
        SessionManagerTestAccess::tick(*h.manager);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(card->findChildren<QWidget*>(), before);
    EXPECT_EQ(view->liveCard(), card);
}

namespace {

// The widgets that were painted and those that asked for a new layout.
struct PaintRecorder : QObject
{
    // One entry for each paint event, as class(objectName)[x,y WxH], where the rectangle is the
    // bounds of the repainted area. Tests search these strings by class or by object name, since
    // both are in them.
    QStringList painted;
    QStringList layoutRequests;
    // What each widget painted, in its own coordinates.
    QHash<const QObject*, QRegion> regions;
    // Watches and passes on: returning false lets every event reach its widget, so recording
    // changes nothing about what is painted. Regions add up over repeated paints of the same
    // widget, and the hash uses the widget's address merely as a key.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QString name = QStringLiteral("%1(%2)").arg(
            QString::fromLatin1(watched->metaObject()->className()), watched->objectName());
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            regions[watched] += static_cast<QPaintEvent*>(event)->region();
            painted << name
                    + QStringLiteral("[%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        if (event->type() == QEvent::LayoutRequest)
            layoutRequests << name;
        return false;
    }
};

} // namespace

// Records the paint events of one single second and checks how small the repainted area is.
// Everything that is not part of that second, such as the fade-in and paints still due, has to be
// finished before the recorder is installed.
TEST_F(TodayViewTest, ASecondOfTheClockRepaintsTheClockAloneAndLaysNothingOut)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    // Twelve seconds here and one more under the recorder make thirteen. Counting down from a full
    // minute the clock goes from :48 to :47, so just its last digit changes. A different number of
    // ticks could hit a step such as :50 to :49, where two digits change and the limits below no
    // longer fit.
    for (int i = 0; i < 12; ++i) {
        h.monotonic.advance(1);
        h.wall.advance(1);
        SessionManagerTestAccess::tick(*h.manager);
    }
    // The card's fade-in is over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->liveCard()->graphicsEffect() == nullptr; }, qmtest::patientWaitMs));
    // Lets paints that are still scheduled happen before recording starts.
    QTest::qWait(50);
    PaintRecorder recorder;
    // A filter on the application object sees the events of all widgets, so a repaint outside the
    // card would be recorded too. It is taken off again before the checks.
    qApp->installEventFilter(&recorder);
    h.monotonic.advance(1);
    h.wall.advance(1);
    SessionManagerTestAccess::tick(*h.manager);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    qApp->removeEventFilter(&recorder);
    // Nothing changed size: no layout is asked for.
    EXPECT_TRUE(recorder.layoutRequests.isEmpty()) << recorder.layoutRequests.join(u", ").toStdString();
    // The clock is painted, within the ring (which moved by less than a
    // pixel); its neighbours in the card are not.
    const QString painted = recorder.painted.join(u", ");
    // The clock is a text block without an object name, hence the empty brackets.
    EXPECT_TRUE(painted.contains(u"VTTextBlock()")) << painted.toStdString();
    // A mix of class names and object names; both occur in the recorded strings. Each stands for a
    // part of the card that has nothing new to show when a second passes.
    for (const char* untouched :
        {"StatusBadge", "VTButton", "today.liveCard.header", "CurrentActivityLabel", "PassiveStudyControlBar",
            "today.liveCard.privacy", "attentionTimelineTrack", "attentionTimelineTimeLabels"})
        EXPECT_FALSE(painted.contains(QLatin1String(untouched)))
            << untouched << ": " << painted.toStdString();
    const auto* timerWidget = view->liveCard()->findChild<QWidget*>(QStringLiteral("today.liveCard.timer"));
    ASSERT_NE(timerWidget, nullptr);
    const auto timer = std::find_if(recorder.painted.begin(), recorder.painted.end(),
        [](const QString& p) { return p.startsWith(u"VTSessionTimer"); });
    ASSERT_NE(timer, recorder.painted.end());
    // The timer may repaint a part of itself, but not its full area: an entry ending in [0,0 WxH]
    // with the widget's own size would mean that the whole ring was drawn again.
    EXPECT_FALSE(
        timer->endsWith(QStringLiteral("[0,0 %1x%2]").arg(timerWidget->width()).arg(timerWidget->height())))
        << timer->toStdString();
    // Of the clock (counting down a timer here), only the last digit is
    // painted again: less than a digit and a half, at the clock's right end.
    const auto blocks = timerWidget->findChildren<VTTextBlock*>();
    // The timer holds several text blocks. The clock is the one whose text has a colon in it.
    const auto clock = std::find_if(blocks.begin(), blocks.end(),
        [](const VTTextBlock* b) { return text(b).contains(QLatin1Char(':')); });
    ASSERT_NE(clock, blocks.end());
    const QString time = text(*clock);
    // Guards the step described above. If the clock showed another digit, the limits on the
    // painted width would be measuring a different change.
    ASSERT_TRUE(time.endsWith(u'7')) << time.toStdString();
    const QRegion clockRegion = recorder.regions.value(*clock);
    const QRect clockRect = clockRegion.boundingRect();
    const QFontMetricsF digits((*clock)->lines().first().style.font);
    const qreal digit = digits.horizontalAdvance(QLatin1Char('0'));
    // The clock's text is centred in its block, so its right end lies at half of block width plus
    // text width: a text 100 wide in a block of 200 ends at 150.
    const qreal textRight = ((*clock)->width() + digits.horizontalAdvance(time)) / 2;
    // With a digit 20 wide and the text ending at 150, the repainted part must be under 30 wide,
    // begin after 120 and end before 160. Together the three limits pin it to the last digit.
    EXPECT_LT(clockRect.width(), 1.5 * digit) << time.toStdString();
    EXPECT_GT(clockRect.left(), textRight - 1.5 * digit) << time.toStdString();
    EXPECT_LT(clockRect.right(), textRight + 0.5 * digit) << time.toStdString();
    // Besides the clock's digit, the timer paints at most the end of its ring.
    const QRegion beyondClock = recorder.regions.value(timerWidget)
        - clockRegion.translated((*clock)->mapTo(timerWidget, QPoint()));
    // The clock's region is moved into the timer's coordinates and subtracted, which leaves what
    // was painted of the ring. Each remaining rectangle may be at most two ring widths in either
    // direction, about the size of the ring's moving end.
    for (const QRect& r : beyondClock) {
        EXPECT_LE(r.width(), 2 * VTSessionTimer::ringWidth) << timer->toStdString();
        EXPECT_LE(r.height(), 2 * VTSessionTimer::ringWidth) << timer->toStdString();
    }
}

// An unclassified program in front gives the card its Classify button; choosing from the menu
// changes the engine's classification and the badge, and takes the button away.
TEST_F(TodayViewTest, TheClassifyMenuAppearsOnlyForUnclassifiedActivityAndGoesAwayAfterAChoice)
{
    // The program is put in front before the session starts, so the card has an activity to show
    // from its first moment.
    h.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    EXPECT_EQ(card->badge()->title(), QStringLiteral("Unclassified"));
    ASSERT_TRUE(card->classifyButton()->isVisible());
    QMenu* menu = card->classifyMenu();
    EXPECT_EQ(menuTexts(menu),
        (QStringList {QStringLiteral("Focused"), QStringLiteral("Distracted"), QStringLiteral("Neutral"),
            QStringLiteral("Ignored"), QStringLiteral("Leave Unclassified")}));
    EXPECT_TRUE(everyItemHasASymbol(menu));
    // The first item is "Focused", as the list above has just confirmed.
    menu->actions().front()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.manager->currentClassification(), ActivityClassification::focused);
    EXPECT_EQ(card->badge()->title(), QStringLiteral("Focused"));
    EXPECT_FALSE(card->classifyButton()->isVisible());

    // Inactive: "Unconfirmed" whatever the classification, and no menu.
    SessionManagerTestAccess::updateCurrentActivity(
        *h.manager, QStringLiteral("Notes"), QStringLiteral("com.example.Notes"), true);
    QCoreApplication::processEvents();
    // The same program was classified as focused a moment ago, so this shows that inactivity takes
    // precedence over a stored classification in the badge.
    EXPECT_EQ(card->badge()->title(), QStringLiteral("Unconfirmed"));
    EXPECT_EQ(card->badge()->tone(), QuellmarchStatusTone::warning);
    EXPECT_FALSE(card->classifyButton()->isVisible());
}

// Runs short, long and right-to-left names through a wide and a narrow window. When space runs
// out, the button's text is shortened first; the row's caption stays whole and its name keeps a
// readable part.
TEST_F(TodayViewTest, TheClassifyButtonGivesWayBeforeTheActivityRowsCaptionAndName)
{
    h.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    auto* label = card->findChild<CurrentActivityLabel*>(QStringLiteral("today.liveCard.activityLabel"));
    ASSERT_TRUE(label);
    const QString names[] = {
        QStringLiteral("Google Chrome"),
        QStringLiteral("Scientific Workbench Professional Edition for Laboratories"),
        QStringLiteral(
            "\u05DE\u05E2\u05D1\u05D3 \u05EA\u05DE\u05DC\u05D9\u05DC\u05D9\u05DD "
            "\u05DE\u05E7\u05E6\u05D5\u05E2\u05D9 \u05DC\u05E1\u05D8\u05D5\u05D3\u05E0\u05D8\u05D9\u05DD"),
    };
    // Counts up over both widths, so every activation has a bundle identifier of its own. No
    // program is met twice, and each arrives unclassified with the button visible.
    int bundle = 0;
    for (const int width : {1000, 700}) {
        window->resize(width, 900);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(width));
            SessionManagerTestAccess::activateApplication(
                *h.manager, name, QStringLiteral("org.example.app%1").arg(++bundle));
            QCoreApplication::processEvents();
            // The second turn handles what the first one posted, such as a new layout after the
            // texts have changed.
            QCoreApplication::processEvents();
            VTButton* classify = card->classifyButton();
            ASSERT_TRUE(classify->isVisible());
            const auto lines = label->lines();
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines[0].text, QStringLiteral("CURRENT APPLICATION"));
            // The name reads whole, or at least its first sixteen letters.
            const QString shown = lines[1].text;
            // A shortened name ends in one ellipsis character, so a length above 16 means that at
            // least sixteen letters stand before it.
            EXPECT_TRUE(shown == name || (shown.endsWith(QChar(0x2026)) && shown.size() > 16))
                << shown.toStdString();
            // The button is drawn whole with what it shows; the name it
            // shortened is whole in its spoken name and tooltip.
            EXPECT_GE(classify->width(), classify->sizeHint().width());
            EXPECT_EQ(classify->accessibleName(), QStringLiteral("Classify ") + name);
            if (classify->text() != QStringLiteral("Classify ") + name) {
                EXPECT_TRUE(classify->toolTip().contains(name)) << classify->toolTip().toStdString();
            }
        }
    }
}

// Checks the button's text at one fixed row width: names that fit are shown in full, and longer
// ones lose their end only after the button has taken nearly the whole width of the row.
TEST_F(TodayViewTest, TheClassifyButtonNamesTheProgramWholeWhereTheRowHasRoomAndCutsOnlyItsEnd)
{
    h.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    auto* row = card->findChild<QWidget*>(QStringLiteral("today.liveCard.activity"));
    auto* label = card->findChild<CurrentActivityLabel*>(QStringLiteral("today.liveCard.activityLabel"));
    ASSERT_TRUE(row && label);
    // The card at the width it has in the window as it opens: its column full.
    ASSERT_EQ(row->width(), 480);
    const QChar ellipsis(0x2026);
    // About the widest letter the button's font draws.
    const int letter = QFontMetrics(VTLinkButtonStyle::font()).height();
    struct Case
    {
        QString name;
        // Whether the student came back to the app itself to classify it,
        // so that the row names the app and the button what was before.
        bool appInFront;
        bool whole;
    };
    // The short name and the long one are each tried with the program itself in front and with the
    // app in front of it. The Hebrew name still fits whole; the Arabic one is repeated so that it
    // can't.
    const Case cases[] = {
        {QStringLiteral("Pocket Calculator"), true, true},
        {QStringLiteral("Pocket Calculator"), false, true},
        {QStringLiteral("Scientific Workbench Professional Edition for Laboratories"), true, false},
        {QStringLiteral("Scientific Workbench Professional Edition for Laboratories"), false, false},
        // Written right to left: Hebrew "Professional word processor for
        // students", and Arabic "Scientific calculator for university
        // students and researchers" twice.
        {QStringLiteral(
             "\u05DE\u05E2\u05D1\u05D3 \u05EA\u05DE\u05DC\u05D9\u05DC\u05D9\u05DD "
             "\u05DE\u05E7\u05E6\u05D5\u05E2\u05D9 \u05DC\u05E1\u05D8\u05D5\u05D3\u05E0\u05D8\u05D9\u05DD"),
            true, true},
        {QStringLiteral("\u0627\u0644\u0622\u0644\u0629 \u0627\u0644\u062D\u0627\u0633\u0628\u0629 "
                        "\u0627\u0644\u0639\u0644\u0645\u064A\u0629 \u0644\u0637\u0644\u0627\u0628 "
                        "\u0627\u0644\u062C\u0627\u0645\u0639\u0627\u062A \u0648\u0627\u0644\u0628\u0627"
                        "\u062D\u062B\u064A\u0646 ")
                .repeated(2),
            true, false},
    };
    int bundle = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.appInFront ? " with the app in front" : " in front"));
        SessionManagerTestAccess::activateApplication(
            *h.manager, c.name, QStringLiteral("org.example.program%1").arg(++bundle));
        // Five seconds with the program in front, then a tick, so that the engine has recorded
        // activity for it before the app itself may take its place.
        h.monotonic.advance(5);
        h.wall.advance(5);
        SessionManagerTestAccess::tick(*h.manager);
        // The engine's own bundle identifier marks this as the app itself. The row then names the
        // app, while the button goes on offering the program used before, which its accessible
        // name confirms below.
        if (c.appInFront)
            SessionManagerTestAccess::activateApplication(
                *h.manager, QStringLiteral("Vantorelle"), h.manager->ownBundleIdentifier());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        VTButton* classify = card->classifyButton();
        ASSERT_TRUE(classify->isVisible());
        const QString whole = QStringLiteral("Classify ") + c.name;
        ASSERT_EQ(classify->accessibleName(), whole);
        const QString text = classify->text();
        // Drawn whole, inside the row.
        EXPECT_GE(classify->width(), classify->sizeHint().width());
        EXPECT_TRUE(row->rect().contains(classify->geometry()));
        if (c.whole) {
            EXPECT_EQ(text, whole);
            continue;
        }
        // Cut at its end only (an Arabic letter before the cut keeps its
        // joined form), with the whole name in the tooltip.
        ASSERT_TRUE(text.endsWith(ellipsis)) << text.toStdString();
        // Takes off the ellipsis, and then a zero-width joiner (U+200D) if one was put before it
        // to keep a letter in its joined form. What is left must be a plain beginning of the whole
        // text; a cut in the middle or at the front would fail here.
        QString kept = text.chopped(1);
        if (kept.endsWith(QChar(0x200D)))
            kept.chop(1);
        EXPECT_TRUE(whole.startsWith(kept)) << text.toStdString();
        EXPECT_TRUE(classify->toolTip().contains(whole)) << classify->toolTip().toStdString();
        // Only where even a line of the row's own is too narrow for it.
        const QMargins margins = row->layout()->contentsMargins();
        // The button's width has to come within about one letter of the row's width inside its
        // margins. A button cut short while much more room was left would fail.
        EXPECT_GE(classify->width(), row->width() - margins.left() - margins.right() - letter);
        // The row's own name stays readable.
        const auto lines = label->lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].text == label->applicationName()
            || (lines[1].text.endsWith(ellipsis) && lines[1].text.size() > 16))
            << lines[1].text.toStdString();
    }
}

// Follows the button's place as the window changes: beside the badge at first, below it at 440,
// and beside it again at 1000, so the step back up is covered as well as the step down.
TEST_F(TodayViewTest, TheClassifyButtonStandsBesideTheBadgeWhereItFitsAndBelowWhereTheCardNarrows)
{
    h.frontmost.activate(QStringLiteral("Terminal"), QStringLiteral("org.example.Terminal"));
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    auto* row = card->findChild<QWidget*>(QStringLiteral("today.liveCard.activity"));
    ASSERT_TRUE(row);
    VTButton* classify = card->classifyButton();
    const QString whole = QStringLiteral("Classify Terminal");
    // Centres at most 2 pixels apart count as the same line, which allows for the different
    // heights of button and badge.
    const auto beside = [&] {
        return std::abs(classify->geometry().center().y() - card->badge()->geometry().center().y()) <= 2;
    };
    const auto below = [&] { return classify->y() > card->badge()->geometry().bottom(); };
    // Whole, inside the row, and the row inside the card.
    const auto drawnWhole = [&] {
        // Three conditions in one: the text isn't shortened, the button has at least the width it
        // asks for and lies inside the row, and the row's right edge, in the card's coordinates,
        // doesn't reach past the card.
        return classify->text() == whole && classify->width() >= classify->sizeHint().width()
            && row->rect().contains(classify->geometry())
            && row->mapTo(card, QPoint(row->width(), 0)).x() <= card->width();
    };
    // Polled, since the texts and the layout may take several turns of the event loop to settle. A
    // single look could catch a state in between.
    EXPECT_TRUE(qmtest::waitUntil([&] { return drawnWhole() && beside(); }))
        << classify->text().toStdString() << " at " << classify->x() << "," << classify->y();
    for (const int width : {440, 1000}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        // Lies between the two widths tried: 440 counts as narrow and expects the button below,
        // 1000 doesn't and expects it beside.
        const bool narrow = width < 500;
        EXPECT_TRUE(qmtest::waitUntil([&] { return drawnWhole() && (narrow ? below() : beside()); }))
            << classify->text().toStdString() << " at " << classify->x() << "," << classify->y()
            << " in a row " << row->width() << " wide";
    }
}

// A prompt sheet can end in two ways. Replaced or withdrawn by the engine, it closes without
// giving an answer; dismissed by the user, it clears the engine's pending prompt. The two must
// stay apart, or closing an old sheet would wipe out the prompt that took its place.
TEST_F(TodayViewTest, AnEnginePromptShowsIsReplacedWithoutBeingAnsweredAndIsCleared)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    const QUuid sessionID = h.manager->activeSession()->id();
    // Builds a prompt for the running session that ends now and began the given number of seconds
    // ago, so offsets are negative: -600 covers the last ten minutes. Each one gets a new id, by
    // which the sheets are told apart.
    auto prompt = [&](double startOffset) {
        NoInputClassificationPrompt p;
        p.id = QUuid::createUuid();
        p.sessionID = sessionID;
        p.startDate = h.wall.now().addingSeconds(startOffset);
        p.endDate = h.wall.now();
        return p;
    };
    const auto first = prompt(-600);
    SessionManagerTestAccess::setPendingNoInputPrompt(*h.manager, first);
    // No events are handled between setting the prompt and this check, so the sheet is there as
    // soon as the engine's state changes.
    ASSERT_TRUE(view->promptSheet());
    EXPECT_EQ(view->promptSheet()->prompt().id, first.id);
    EXPECT_TRUE(view->promptSheet()->isVisible());
    EXPECT_TRUE(view->promptSheet()->windowModality() == Qt::WindowModal);

    const auto second = prompt(-300);
    SessionManagerTestAccess::setPendingNoInputPrompt(*h.manager, second);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->promptSheet());
    EXPECT_EQ(view->promptSheet()->prompt().id, second.id);
    // Closing the first sheet answered nothing: the new prompt is still pending.
    ASSERT_TRUE(h.manager->pendingNoInputPrompt());
    EXPECT_EQ(h.manager->pendingNoInputPrompt()->id, second.id);

    SessionManagerTestAccess::setPendingNoInputPrompt(*h.manager, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->promptSheet(), nullptr);

    // The user's dismissal clears the prompt.
    SessionManagerTestAccess::setPendingNoInputPrompt(*h.manager, prompt(-120));
    ASSERT_TRUE(view->promptSheet());
    // Stands for the user closing the sheet. Unlike the replacement above, this does reach the
    // engine.
    view->promptSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.manager->pendingNoInputPrompt());
    EXPECT_EQ(view->promptSheet(), nullptr);
}

// Goes through every way out of the confirmation: the Cancel button, Return, Escape and finally
// Delete. After cancelling, a freshly opened store must still have the session; after deleting it
// must not, while the engine offers to undo.
TEST_F(TodayViewTest, CancelDeletesNothingAndDeleteRemovesTheSessionWithItsUndo)
{
    const auto session = add({.subject = QStringLiteral("<b>Bold</b> & co"),
        .goal = QString(),
        .start = h.wall.now().addingSeconds(-3600)});
    show({session});
    auto* row = view->findChild<RecentSessionRow*>();
    ASSERT_TRUE(row);
    QMenu* menu = row->makeContextMenu();
    EXPECT_EQ(menuTexts(menu),
        (QStringList {QStringLiteral("Open Session Review"), QStringLiteral("Create Receipt"),
            QStringLiteral("Delete Session")}));
    EXPECT_TRUE(everyItemHasASymbol(menu));
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(VTMenu::isDestructive(menu->actions()[1]));
    EXPECT_TRUE(VTMenu::isDestructive(menu->actions()[2]));
    EXPECT_TRUE(qobject_cast<VTMenu*>(menu));
    // Choosing Delete only asks. The session is held as the pending deletion until the
    // confirmation is answered.
    menu->actions()[2]->trigger();
    ASSERT_TRUE(view->deleteConfirmation());
    EXPECT_EQ(view->pendingDeletion(), session);
    EXPECT_EQ(view->deleteConfirmation()->title(), QStringLiteral("Delete Session?"));
    EXPECT_EQ(view->deleteConfirmation()->windowTitle(), QStringLiteral("Delete Session?"));
    // The subject stands between a left-to-right isolate (U+2066) and its closing mark (U+2069),
    // so that its characters can't change the order of the text around it. The empty goal appears
    // as "No goal". What follows isn't compared.
    EXPECT_TRUE(view->deleteConfirmation()->message().startsWith(
        QStringLiteral("\u2066<b>Bold</b> & co\u2069\nNo goal\n")));
    // The subject as typed, never read as markup: the alert draws its text.
    EXPECT_TRUE(view->deleteConfirmation()->findChildren<QLabel*>().isEmpty());
    view->deleteConfirmation()->findChild<VTButton*>(QStringLiteral("deleteConfirmation.cancel"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->pendingDeletion(), nullptr);
    EXPECT_EQ(view->deleteConfirmation(), nullptr);
    EXPECT_FALSE(h.manager->canUndoSessionDeletion());
    // Read through a reopened store and not through the objects in memory, so it tells what was
    // really saved.
    EXPECT_TRUE(h.reopen()->session(session->id()));

    row->makeContextMenu()->actions()[2]->trigger();
    ASSERT_TRUE(view->deleteConfirmation());
    // Return (Cancel is the default) and Escape keep it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(view->deleteConfirmation(), key);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->pendingDeletion(), nullptr) << key;
        EXPECT_EQ(view->deleteConfirmation(), nullptr) << key;
        row->makeContextMenu()->actions()[2]->trigger();
        ASSERT_TRUE(view->deleteConfirmation());
    }
    EXPECT_TRUE(h.reopen()->session(session->id()));
    view->deleteConfirmation()->findChild<VTButton*>(QStringLiteral("deleteConfirmation.delete"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->pendingDeletion(), nullptr);
    EXPECT_TRUE(h.manager->canUndoSessionDeletion());
    EXPECT_FALSE(h.reopen()->session(session->id()));
}

// One group of unclassified time is reviewed until nothing is left. The review counts its changes
// in a refresh token, which the view has taken over by the time the sheet is closed, and the menu
// drops the review item.
TEST_F(TodayViewTest, ClassifyingTheLastGroupEmptiesTheReviewAndRemovesTheMenuItem)
{
    // Just the 600 unclassified seconds make up the group, shown as 10m; the 300 focused ones
    // don't count towards it.
    const auto session
        = add({.start = h.wall.now().addingSeconds(-3600), .focused = 300, .unclassified = 600});
    show({session});
    QMenu* menu = view->moreActionsMenu();
    ASSERT_EQ(menuTexts(menu).value(0), QStringLiteral("Review Unclassified…"));
    menu->actions().front()->trigger();
    ASSERT_TRUE(view->reviewSheet());
    ReviewUnclassifiedView* review = view->reviewView();
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->rememberForFuture());
    ASSERT_EQ(review->shownGroups().size(), 1u);
    EXPECT_EQ(text(review->findChild<VTTextBlock*>(QStringLiteral("reviewUnclassified.rowTexts"))),
        QStringLiteral("Notes\ncom.example.Notes\n1 segment · 10m · 1 session"));
    // With the toggle off, the choice applies to the stored activity alone. The check below asks
    // the engine about the same application and must still get "unclassified".
    review->rememberToggle()->setChecked(false);
    review->classify(review->shownGroups().front(), ActivityClassification::focused);
    EXPECT_TRUE(review->shownGroups().empty());
    EXPECT_EQ(review->refreshToken(), 1);
    EXPECT_TRUE(review->findChild<QWidget*>(QStringLiteral("reviewUnclassified.empty")));
    // Without "remember" no rule was stored for the application.
    EXPECT_EQ(SessionManagerTestAccess::classificationForApplication(
                  *h.manager, QStringLiteral("com.example.Notes"), QStringLiteral("Notes")),
        ActivityClassification::unclassified);

    QTest::keyClick(review, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showsReviewUnclassified());
    EXPECT_EQ(view->reviewRefreshToken(), 1);
    // The menu is fetched again, because its items depend on whether there is anything left to
    // review.
    EXPECT_EQ(menuTexts(view->moreActionsMenu()), QStringList {QStringLiteral("Daily Receipt")});

    // The application menu's request opens the sheet even with nothing to review.
    CommandBus::instance().post(QStringLiteral("Quellmarch.ReviewUnclassified"));
    ASSERT_TRUE(view->reviewView());
    EXPECT_TRUE(view->reviewView()->findChild<QWidget*>(QStringLiteral("reviewUnclassified.empty")));
}

// The greeting depends on the wall clock and the zone, while its timer runs on the monotonic
// clock. The test moves each of them by itself or together to show what makes the greeting change.
TEST_F(TodayViewTest, TheGreetingWakesAtNoonAndFollowsAZoneChangeAtOnce)
{
    h.wall.setNow(qmtest::local("Europe/Berlin", 2026, 3, 10, 11, 59, 59));
    show();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good morning"));
    ASSERT_TRUE(view->greetingTimer()->isActive());
    // From 11:59:59 it is one second to noon, so the timer's deadline lies one second ahead on the
    // monotonic clock.
    EXPECT_DOUBLE_EQ(*view->greetingTimer()->deadline(), h.monotonic.now() + 1.0);
    // Both clocks have to move: the monotonic one makes the timer fire, and the wall clock then
    // gives the hour for the new greeting.
    h.wall.advance(1);
    h.monotonic.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good afternoon"));
    EXPECT_EQ(text(view->greetingHeader()->textBlock()).section(QLatin1Char('\n'), 0, 0),
        QStringLiteral("Good afternoon"));

    // A change 0.3 seconds away still waits a whole second.
    h.wall.setNow(qmtest::local("Europe/Berlin", 2026, 3, 10, 17, 59, 59).addingSeconds(0.7));
    view->refreshGreeting();
    EXPECT_DOUBLE_EQ(*view->greetingTimer()->deadline(), h.monotonic.now() + 1.0);

    // 17:30 in Berlin is 19:30 in Moscow.
    h.wall.setNow(qmtest::local("Europe/Berlin", 2026, 3, 10, 17, 30));
    view->refreshGreeting();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good afternoon"));
    // Set before the change is announced. The view asks for the calendar while it handles the
    // announcement, and in the opposite order it would still be given Berlin.
    zoneName = "Europe/Moscow";
    clockChanges.changeTimeZone();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good evening"));

    // A set clock is followed the same way.
    h.wall.setNow(qmtest::local("Europe/Moscow", 2026, 3, 11, 8, 0));
    clockChanges.changeClock();
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good morning"));

    // Setting the name updates the greeting without a further call. Blanks around the name are
    // dropped and those inside it reduced to one, and the name is placed between isolate marks
    // like a session's subject.
    h.preferences.setFirstName(QStringLiteral("  Ada   Lovelace "));
    EXPECT_EQ(view->greetingTitle(), QStringLiteral("Good morning, \u2066Ada Lovelace\u2069"));
}

TEST_F(TodayViewTest, TheReviewsEmptyStateStaysTogetherAndItsDividersEndAtTheRowsInset)
{
    // Two groups: one divider between them, drawn from 72 in to the rows'
    // trailing inset, clear of the card's outline.
    add({.start = h.wall.now().addingSeconds(-3600), .unclassified = 600});
    // Inserted without add(), because the segments are renamed before the save. Left as they are,
    // they would carry the same application as the first session's and fall into the same group,
    // and there would be no divider to look at.
    auto second
        = insertFinished(*h.context, {.start = h.wall.now().addingSeconds(-7200), .unclassified = 300});
    for (const auto& segment : second->segments()) {
        segment->setApplicationName(QStringLiteral("Terminal"));
        segment->setBundleIdentifier(QStringLiteral("org.example.Terminal"));
    }
    ASSERT_TRUE(h.context->save());
    ReviewUnclassifiedView review(*h.manager);
    review.resize(700, 580);
    review.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(review.shownGroups().size(), 2u);
    const auto dividers = review.findChildren<QWidget*>(QStringLiteral("reviewUnclassified.divider"));
    ASSERT_EQ(dividers.size(), 1);
    QWidget* divider = dividers.front();
    const QImage drawn = divider->grab().toImage();
    // What lies under the line shows left of its indent.
    const QColor ground = drawn.pixelColor(2, 0);
    // Adds up the differences of the three channels from the ground colour. More than 6 counts as
    // the line, which keeps small rounding differences out.
    const auto isLine = [&](int x) {
        const QColor c = drawn.pixelColor(x, 0);
        return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
            + std::abs(c.blue() - ground.blue())
            > 6;
    };
    // Column 80 lies just past the indent of 72. On the right the line is still there 23 pixels
    // before the edge and gone 10 pixels before it, so its end lies between the two.
    EXPECT_TRUE(isLine(80));
    EXPECT_TRUE(isLine(divider->width() - 23));
    EXPECT_FALSE(isLine(divider->width() - 10));
    EXPECT_FALSE(isLine(divider->width() - 1));

    // Nothing left to review: the empty state's title and message sit
    // together, whatever height the sheet gives it.
    while (!review.shownGroups().empty())
        review.classify(review.shownGroups().front(), ActivityClassification::focused);
    QCoreApplication::processEvents();
    auto* empty = review.findChild<QuellmarchEmptyState*>(QStringLiteral("reviewUnclassified.empty"));
    ASSERT_TRUE(empty);
    const QRect title(empty->titleText()->mapTo(&review, QPoint()), empty->titleText()->size());
    const QRect message(empty->messageText()->mapTo(&review, QPoint()), empty->messageText()->size());
    // The title's text is drawn at the top of its block, as tall as it needs.
    const int titleTextBottom = title.top() + empty->titleText()->heightForWidth(title.width());
    EXPECT_GE(message.top(), titleTextBottom);
    EXPECT_LE(message.top() - titleTextBottom, 12);
    EXPECT_GT(empty->height(), title.height() + message.height() + 60) << "the state has room to spare";
}

TEST_F(TodayViewTest, ARecentRowsInterruptedBadgeFollowsItsTitle)
{
    const auto interrupted = add({.subject = QStringLiteral("Physics"),
        .start = h.wall.now().addingSeconds(-3600),
        .focused = 900,
        .status = StudySessionStatus::interrupted});
    show({interrupted});
    const auto rows = view->findChildren<RecentSessionRow*>();
    ASSERT_EQ(rows.size(), 1);
    auto* title = rows[0]->findChild<VTTextBlock*>(QStringLiteral("today.recentRow.title"));
    auto* badge = rows[0]->findChild<StatusBadge*>(QStringLiteral("today.recentRow.interrupted"));
    auto* detail = rows[0]->findChild<VTTextBlock*>(QStringLiteral("today.recentRow.detail"));
    ASSERT_TRUE(title && badge && detail);
    // Uses the size hint and not the width, because the block may be stretched beyond its text.
    // The text's last column is what the badge has to follow.
    const int titleTextRight = title->mapTo(rows[0], QPoint()).x() + title->sizeHint().width() - 1;
    const int badgeLeft = badge->mapTo(rows[0], QPoint()).x();
    // Six apart, right after the title's text, far from the end of the
    // text column (the detail line runs on past it).
    EXPECT_GE(badgeLeft, titleTextRight);
    // With six free pixels between them the difference of the two columns is 7, since one is the
    // last of the text and the other the first of the badge. The limit of 8 leaves one pixel for
    // rounding.
    EXPECT_LE(badgeLeft - titleTextRight, 6 + 2);
    EXPECT_LT(badge->mapTo(rows[0], QPoint(badge->width(), 0)).x(),
        detail->mapTo(rows[0], QPoint(detail->width(), 0)).x() - 100);
}

// On a page too short for the whole card (the window on a small screen),
// the card scrolls above its bottom bar: End Session stays whole at the
// card's foot, whichever way the card is scrolled.
TEST_F(TodayViewTest, OnAShortPageEndSessionStaysWholeAtTheCardsFootWhileTheCardScrolls)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    window->resize(820, 480);
    QCoreApplication::processEvents();
    ActiveSessionView* card = view->liveCard();
    ASSERT_TRUE(card);
    auto* scroll = card->findChild<QScrollArea*>(QStringLiteral("today.liveCard.scrollArea"));
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the page is not short enough to scroll";
    QWidget* end = card->endButton();
    // Both ends of the scroll range are tried. The button keeps its place because it isn't inside
    // the scroll area, which the last check of the loop confirms.
    for (const int to : {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
        scroll->verticalScrollBar()->setValue(to);
        QCoreApplication::processEvents();
        const QRect shown(end->mapTo(card, QPoint(0, 0)), end->size());
        EXPECT_TRUE(card->rect().contains(shown))
            << shown.y() << "+" << shown.height() << " in " << card->height();
        EXPECT_FALSE(scroll->isAncestorOf(end));
    }
}

// A minimised window costs nothing per second, also where the window system
// still counts it as exposed (a window manager that started again maps a
// minimised window inside its hidden frame): the card paints once the
// window is back.
TEST_F(TodayViewTest, AMinimisedWindowThatStillCountsAsExposedPaintsNothingUntilItIsBack)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    ASSERT_TRUE(card);
    // The card fades in (a fraction of a second, painted on every frame);
    // what is counted is what each second costs once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->graphicsEffect() == nullptr; }))
        << "the card's transition did not end";
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // The test is about a window that is minimised yet counts as exposed. Where the platform
    // reports it as hidden, no paint events would come anyway and the checks below would prove
    // nothing.
    ASSERT_TRUE(window->windowHandle()->isExposed())
        << "this platform does not keep a minimised window exposed";
    PaintRecorder recorder;
    // The filter sits on the card's children and not on the application, so paints elsewhere in
    // the window don't count. It stays on after the loop, to record the paint when the window
    // returns.
    for (QWidget* w : card->findChildren<QWidget*>())
        w->installEventFilter(&recorder);
    for (int i = 0; i < 3; ++i) {
        h.monotonic.advance(1);
        h.wall.advance(1);
        SessionManagerTestAccess::tick(*h.manager);
        // The toolkit paints a few milliseconds after a change, by a timer.
        QTest::qWait(20);
    }
    EXPECT_EQ(recorder.painted, QStringList());
    // The three seconds that passed unseen must now appear: the timer has to be painted at least
    // once after the window is back.
    window->setWindowState(Qt::WindowNoState);
    QTest::qWait(50);
    EXPECT_FALSE(recorder.painted.filter(QStringLiteral("VTSessionTimer")).isEmpty())
        << recorder.painted.join(u' ').toStdString();
}

// Starting from the form hands the keyboard on within the card, never to End
// Session, which ends at once at a press of Space or Return.
TEST_F(TodayViewTest, StartingFromTheFormDoesNotHandTheKeyboardToEndSession)
{
    show();
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    ASSERT_TRUE(card);
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), card->endButton()) << "the keyboard is on End Session";
    // The key goes to the focused widget as a real one would, or to the window if nothing has the
    // focus. One step of Tab from the start must not arrive at End Session either.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), card->endButton())
        << "Tab went from the top of the card to End Session";
}

// The "•••" button draws the app's own hover panel in dark (not the platform's
// pale box), and drops it once its menu closes with the pointer gone.
TEST_F(TodayViewTest, TheMoreActionsButtonHoversInTheAppsLookAndDropsItOnceItsMenuCloses)
{
    VTAppearance::instance().setMode(VTAppearance::Mode::dark);
    show();
    QToolButton* button = view->moreActionsButton();
    ASSERT_TRUE(button);
    // Above the symbol's dots, inside the panel.
    const QPoint probe(button->width() / 2, 4);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 10 && std::abs(a.green() - b.green()) <= 10
            && std::abs(a.blue() - b.blue()) <= 10;
    };
    const auto drawn = [&] { return button->grab().toImage().pixelColor(probe); };
    const QColor hover = VTPalette::hoverFill.resolved();
    // The button's colour before the pointer arrives. It is also the reference at the end, where
    // the button has to look the same again.
    const QColor bare = drawn();
    ASSERT_FALSE(near(bare, hover)) << "the button shows a panel before the pointer comes";

    const QPoint middle(button->width() / 2, button->height() / 2);
    // The cursor's position and the move event are both set, so that the button finds the pointer
    // over it whether it goes by the event or asks for the position.
    QCursor::setPos(button->mapToGlobal(middle));
    QTest::mouseMove(button, middle);
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(drawn(), hover))
        << "under the pointer: " << drawn().name().toStdString() << " wanted " << hover.name().toStdString();

    // The pointer leaves while the menu is open, and the menu closes.
    QMenu* menu = view->moreActionsMenu();
    bool opened = false;
    // Set up before the click, because a menu opened by the click can run an event loop of its own
    // and hold up the lines after it. The callback fires inside that loop, moves the pointer to
    // the field and closes the menu, which lets the click return.
    QTimer::singleShot(0, menu, [&] {
        opened = menu->isVisible();
        const QPoint away = field->mapToGlobal(QPoint(5, 5));
        QCursor::setPos(away);
        QTest::mouseMove(field, QPoint(5, 5));
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(opened);
    (void)QTest::qWaitFor([&] { return !menu->isVisible() && near(drawn(), bare); }, 10000);
    EXPECT_TRUE(near(drawn(), bare)) << "after the menu closed: " << drawn().name().toStdString()
                                     << " wanted " << bare.name().toStdString();
    VTAppearance::instance().setMode(VTAppearance::Mode::system);
}

// The studying-away tip lasts as long as its bar is shown: a bar the card
// leaves out (the session paused) or that goes with its window comes back
// without it, and the tip never shows again. The window system's hiding of
// the window (minimised) takes nothing away.
TEST_F(TodayViewTest, TheStudyingAwayTipEndsWhenTheBarGoesAwayAndNotWhenTheWindowIsMinimised)
{
    struct Case
    {
        const char* name;
        std::function<void(ActiveSessionView*)> away;
        bool keepsTip;
    };
    // Shows the window again and waits until it is active. An ASSERT inside a lambda leaves only
    // the lambda, so the test goes on and its later checks report the state.
    const auto restore = [this] {
        window->showNormal();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qmtest::patientWaitMs));
    };
    const std::vector<Case> cases {
        {"paused and resumed",
            [](ActiveSessionView* card) {
                card->primaryButton()->click();
                QCoreApplication::processEvents();
                EXPECT_FALSE(card->passiveStudyBar()->isVisible());
                card->primaryButton()->click();
                QCoreApplication::processEvents();
            },
            false},
        {"window closed and opened again",
            [&](ActiveSessionView*) {
                window->close();
                QCoreApplication::processEvents();
                restore();
            },
            false},
        {"window minimised and restored",
            [&](ActiveSessionView*) {
                window->showMinimized();
                QCoreApplication::processEvents();
                restore();
            },
            true},
    };

    show();
    // The second case closes the window and shows it again, and the unique_ptr owns it, so closing
    // must not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(startFromForm(QStringLiteral("Organic chemistry")));
    ActiveSessionView* card = view->liveCard();
    ASSERT_TRUE(card);
    PassiveStudyControlBar* bar = card->passiveStudyBar();
    auto* tip = bar->findChild<QWidget*>(QStringLiteral("passiveStudyTip"));
    ASSERT_TRUE(tip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A student who has not seen the tip yet.
        h.preferences.setHasSeenPassiveStudyIntroduction(false);
        ASSERT_FALSE(h.manager->isPassiveStudyActive());
        bar->button()->click();
        ASSERT_TRUE(h.manager->isPassiveStudyActive());
        ASSERT_TRUE(tip->isVisible());
        bar->button()->click(); // back at the computer; the tip stays until dismissed
        ASSERT_FALSE(h.manager->isPassiveStudyActive());
        ASSERT_TRUE(tip->isVisible());

        c.away(card);
        // The same card must still be there, since card, bar and tip are pointers taken once
        // before the loop.
        ASSERT_EQ(view->liveCard(), card);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->showsFirstUseHelp(), c.keepsTip);
        EXPECT_EQ(tip->isVisible(), c.keepsTip);
        EXPECT_TRUE(h.preferences.hasSeenPassiveStudyIntroduction());

        // Used again, the bar does not bring it back.
        if (c.keepsTip)
            bar->findChild<QToolButton*>(QStringLiteral("dismissTipButton"))->click();
        bar->button()->click();
        EXPECT_TRUE(h.manager->isPassiveStudyActive());
        EXPECT_FALSE(tip->isVisible());
        // Ends studying away again, as the next case asserts at its start that it is not active.
        bar->button()->click();
    }
}
