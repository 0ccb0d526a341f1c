// The studying-away control bar and the no-input prompt driven through their
// widgets against the real engine (an SQLite store in a temporary folder,
// fake clocks and idle time).
#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/format/TimeStyle.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/session/view/PassiveStudyStateBadge.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/support/Waiting.h"

#include <QDateTimeEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Reports a missing widget by name and returns null without ending the test.
template<typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs the real engine on clocks and an idle time that the test sets by hand. Time stands still
// until advance moves it, and the tests call tick themselves to have the engine take in the new
// time and idle value. The usual path is start, then runWithoutInput, then showBar or showPrompt,
// and finally storedLabels to see what was written.
class StudyingAwayViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        // The setup assistant would hold back the post-session summary.
        h.preferences.setOnboardingCompletedVersion(1);
        // Comes last, so that the checkpoint setting and the preference are in place when the
        // engine is built.
        h.build();
    }

    SessionManager& m() { return *h.manager; }

    // Returns the engine's answer, which the tests assert, since nothing after a refused start
    // would mean much. The defaults describe an open-ended session, whose length is 0.
    bool start(
        StudySessionMode mode, SessionTimingMode timing = SessionTimingMode::openEnded, double duration = 0)
    {
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = timing;
        request.duration = duration;
        request.studyMode = mode;
        return m().startSession(request);
    }

    // Moves both clocks by the same amount, so that elapsed time and dates agree. The engine does
    // not notice until the next tick.
    void advance(double seconds)
    {
        h.monotonic.advance(seconds);
        h.wall.setNow(h.wall.now().addingSeconds(seconds));
    }

    // A run of `seconds` without input after a minute of input; input comes
    // back one second later, which raises the prompt. Returns the run's start.
    Date runWithoutInput(double seconds)
    {
        h.idle.setSeconds(0);
        advance(60);
        // A tick with input still present. It marks the last moment of activity, and the date read
        // next is the start of the run.
        SessionManagerTestAccess::tick(m());
        const Date runStart = h.wall.now();
        advance(seconds);
        // The idle time equals the whole run, which places the last input exactly at runStart.
        h.idle.setSeconds(seconds);
        SessionManagerTestAccess::tick(m());
        // This extra second belongs to the stretch: after a run of 400 the prompt covers 401
        // seconds, which is why tests expect runStart plus 401.
        advance(1);
        h.idle.setSeconds(0);
        SessionManagerTestAccess::tick(m());
        return runStart;
    }

    std::unique_ptr<PassiveStudyControlBar> showBar()
    {
        auto bar = std::make_unique<PassiveStudyControlBar>(m(), h.preferences);
        bar->resize(560, 120);
        bar->show();
        QApplication::setActiveWindow(bar.get());
        // Key presses for a shortcut need an active window, and activation can take a while, hence
        // the wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(bar.get(), qmtest::patientWaitMs));
        return bar;
    }

    // ASSERT cannot be used in a function that returns a value, so a missing prompt is reported
    // and null returned. Callers assert the view before using it.
    std::unique_ptr<NoInputClassificationPromptView> showPrompt()
    {
        EXPECT_TRUE(m().pendingNoInputPrompt());
        if (!m().pendingNoInputPrompt())
            return nullptr;
        auto view = std::make_unique<NoInputClassificationPromptView>(m(), *m().pendingNoInputPrompt());
        view->show();
        QApplication::setActiveWindow(view.get());
        QCoreApplication::processEvents();
        return view;
    }

    // The labels of the session as another connection to the file reads them.
    std::vector<std::shared_ptr<ConfirmedNoInputInterval>> storedLabels(const QUuid& id)
    {
        // Kept in a member so that the context is still open while the test goes through the rows
        // it read. The next call replaces it.
        m_reader = h.reopen();
        std::vector<std::shared_ptr<ConfirmedNoInputInterval>> out;
        if (const auto session = m_reader->session(id)) {
            for (const auto& row : session->confirmedNoInputIntervals()) {
                // Rows with a supersededAt date have been replaced by a later label, so they are
                // left out and the tests count the labels in force.
                if (!row->supersededAt())
                    out.push_back(row);
            }
        }
        return out;
    }

    EngineHarness h;
    std::unique_ptr<ModelContext> m_reader;
};

// ---- the bar -----------------------------------------------------------------

TEST_F(StudyingAwayViewTest, TheBadgeAndButtonFollowTheLiveStateAndTheMode)
{
    struct Case
    {
        const char* name;
        StudySessionMode mode;
        bool inactive;
        // The state the badge should show. Offline book study begins away from the computer at
        // once, so its button offers the way back straight after the start.
        LiveStudyState state;
        QString stateName;
        QString modeName;
        QString button;
    };
    const Case cases[] = {
        {"mixed, active", StudySessionMode::mixedStudy, false, LiveStudyState::computerActivity,
            "Computer study", "Mixed study", "Study away from computer"},
        {"mixed, inactive", StudySessionMode::mixedStudy, true, LiveStudyState::unconfirmedNoInput,
            "Unconfirmed", "Mixed study", "Study away from computer"},
        {"offline book", StudySessionMode::offlineBookStudy, false, LiveStudyState::passiveStudy,
            "Studying away from computer", "Offline study", "Back to Computer Study"},
        {"computer based", StudySessionMode::computerBased, false, LiveStudyState::computerActivity,
            "Computer study", "Computer study", "Study away from computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(c.mode));
        if (c.inactive) {
            // 400 seconds without input, seen by one tick, are enough to make the live state
            // unconfirmed. Input has not come back, so the bar is tested here and not the prompt.
            advance(400);
            h.idle.setSeconds(400);
            SessionManagerTestAccess::tick(m());
        }
        const auto bar = showBar();
        const auto* badge = child<PassiveStudyStateBadge>(bar.get(), "passiveStudyBadge");
        EXPECT_EQ(badge->state(), c.state);
        EXPECT_EQ(PassiveStudyStateBadge::stateName(badge->state()), c.stateName);
        EXPECT_EQ(PassiveStudyStateBadge::modeName(badge->mode()), c.modeName);
        EXPECT_EQ(badge->accessibleName(),
            QStringLiteral("Current state: ") + c.stateName + QStringLiteral(", ") + c.modeName);
        const auto* button = child<VTButton>(bar.get(), "passiveStudyButton");
        EXPECT_TRUE(button->isVisibleTo(bar.get()));
        EXPECT_EQ(button->text(), c.button);
        // The engine takes one session at a time, so the next case could not start while this one
        // is active. The idle time is reset as well, or that case would begin as inactive.
        m().endSession();
        h.idle.setSeconds(0);
    }
    EXPECT_EQ(PassiveStudyStateBadge::stateColor(LiveStudyState::computerActivity), VTPalette::green);
    EXPECT_EQ(PassiveStudyStateBadge::stateColor(LiveStudyState::passiveStudy), VTPalette::accent);
    EXPECT_EQ(PassiveStudyStateBadge::stateColor(LiveStudyState::unconfirmedNoInput), VTPalette::gold);
}

TEST_F(StudyingAwayViewTest, AnOlderRecordingShowsTheBadgeWithoutAButton)
{
    auto session = insertRunningSession(*h.context, h.wall.now().addingSeconds(-600), 2, 60.0);
    // Calculation version 2 and no study mode make up the older recording. The badge then falls
    // back to "Computer study" for the mode, and the button stays hidden.
    session->setCalculationVersionStorage(2);
    session->setStudyModeStorage(std::nullopt);
    ASSERT_TRUE(h.context->save());
    // Handed to the engine directly, because startSession would create a new session instead of
    // taking up this one.
    SessionManagerTestAccess::setActiveSession(m(), session);
    ASSERT_TRUE(m().activeSession());
    const auto bar = showBar();
    EXPECT_FALSE(child<VTButton>(bar.get(), "passiveStudyButton")->isVisibleTo(bar.get()));
    EXPECT_EQ(child<PassiveStudyStateBadge>(bar.get(), "passiveStudyBadge")->accessibleName(),
        QStringLiteral("Current state: Computer study, Computer study"));
}

TEST_F(StudyingAwayViewTest, CtrlShiftPStartsAndEndsStudyingAway)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto bar = showBar();
    const auto* button = child<VTButton>(bar.get(), "passiveStudyButton");

    QTest::keyClick(bar.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m().isPassiveStudyActive());
    EXPECT_EQ(button->text(), QStringLiteral("Back to Computer Study"));
    EXPECT_EQ(
        child<PassiveStudyStateBadge>(bar.get(), "passiveStudyBadge")->state(), LiveStudyState::passiveStudy);

    // Time has to pass and be seen by a tick before the second press, so that there is a stretch
    // of 120 seconds to label.
    advance(120);
    SessionManagerTestAccess::tick(m());
    QTest::keyClick(bar.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(m().isPassiveStudyActive());
    EXPECT_EQ(button->text(), QStringLiteral("Study away from computer"));
    const auto labels = storedLabels(m().activeSession()->id());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->state(), ConfirmedStudyState::passiveStudy);
    // The source tells how a label came about: sessionControl for the bar, returnPrompt for an
    // answer to the prompt.
    EXPECT_EQ(labels[0]->source(), ConfirmedStudyStateSource::sessionControl);
    EXPECT_NEAR(labels[0]->endDate().secondsSince(labels[0]->startDate()), 120.0, 1.0);
}

// The main window's Session menu holds the same key; Qt fires neither of two
// bindings of one key, so the shown bar takes the menu's key presses and
// the menu keeps them while no bar offers a button.
TEST_F(StudyingAwayViewTest, ABarInAWindowWithTheMenuKeyTakesItsPresses)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    QMainWindow window;
    int menuPresses = 0;
    QAction* menuAction = window.menuBar()
                              ->addMenu(QStringLiteral("Session"))
                              ->addAction(QStringLiteral("Study away from computer"));
    menuAction->setShortcut(PassiveStudyControlBar::keySequence());
    menuAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(menuAction, &QAction::triggered, [&menuPresses] { ++menuPresses; });
    auto* bar = new PassiveStudyControlBar(m(), h.preferences);
    // The window becomes the bar's parent and deletes it, which is why the bar is created with a
    // plain new.
    window.setCentralWidget(bar);
    window.resize(640, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::patientWaitMs));

    // Sent to the window, not to the bar, as a press reaches it with the menu's shortcut in the
    // same window. The count of zero further down proves that the menu saw neither press.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m().isPassiveStudyActive());
    advance(60);
    SessionManagerTestAccess::tick(m());
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(m().isPassiveStudyActive());
    EXPECT_EQ(menuPresses, 0);

    // A hidden bar lets the key go back to the menu. The test's menu action does nothing but
    // count, so the engine's state must not change on this press.
    bar->hide();
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(menuPresses, 1);
    EXPECT_FALSE(m().isPassiveStudyActive());
    // A mouse choice of the menu item stays the menu's.
    bar->show();
    // trigger() runs the action without a key, so the bar has nothing to intercept and the count
    // rises although it is showing again.
    menuAction->trigger();
    EXPECT_EQ(menuPresses, 2);
}

TEST_F(StudyingAwayViewTest, TheTipShowsOnTheFirstStartOnlyAlsoAfterARestart)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    {
        const auto bar = showBar();
        auto* button = child<VTButton>(bar.get(), "passiveStudyButton");
        auto* tip = child<QWidget>(bar.get(), "passiveStudyTip");
        EXPECT_FALSE(tip->isVisibleTo(bar.get()));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(tip->isVisibleTo(bar.get()));
        EXPECT_TRUE(h.preferences.hasSeenPassiveStudyIntroduction());
        // Checked in the stored defaults too, because this value is what a later launch reads.
        EXPECT_EQ(
            h.defaults.value(QStringLiteral("session.passiveStudyIntroductionSeen")), nlohmann::json(true));

        // Dismissing hides the tip and leaves the preference alone.
        QTest::mouseClick(child<QToolButton>(bar.get(), "dismissTipButton"), Qt::LeftButton);
        EXPECT_FALSE(tip->isVisibleTo(bar.get()));
        EXPECT_TRUE(h.preferences.hasSeenPassiveStudyIntroduction());
        QTest::mouseClick(button, Qt::LeftButton); // back
        QTest::mouseClick(button, Qt::LeftButton); // away again
        EXPECT_FALSE(tip->isVisibleTo(bar.get()));
    }
    // A later launch reads the stored answer.
    PreferencesStore relaunched(h.defaults);
    EXPECT_TRUE(relaunched.hasSeenPassiveStudyIntroduction());
    PassiveStudyControlBar bar(m(), relaunched);
    bar.show();
    // The three presses above went away, back and away again, so the session is still away. It is
    // brought back through the engine, and refresh() updates the bar, so that the next press means
    // going away once more.
    m().returnToComputerStudy();
    bar.refresh();
    QTest::mouseClick(child<VTButton>(&bar, "passiveStudyButton"), Qt::LeftButton);
    EXPECT_TRUE(m().isPassiveStudyActive());
    EXPECT_FALSE(child<QWidget>(&bar, "passiveStudyTip")->isVisibleTo(&bar));
}

TEST_F(StudyingAwayViewTest, TheFirstPressExplainsEvenWhenTheEngineDeclines)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto bar = showBar();
    // While paused the engine does not begin studying away. The help and the remembered preference
    // must follow the press itself, not its success.
    m().pause();
    // The builder leaves the bar out while paused; pressed anyway, it still explains once.
    child<VTButton>(bar.get(), "passiveStudyButton")->click();
    EXPECT_FALSE(m().isPassiveStudyActive());
    EXPECT_TRUE(bar->showsFirstUseHelp());
    EXPECT_TRUE(h.preferences.hasSeenPassiveStudyIntroduction());
}

// ---- the prompt ----------------------------------------------------------------

TEST_F(StudyingAwayViewTest, AStretchWithoutInputRaisesTheShortPromptAndReturnLabelsItAsStudyingAway)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto id = m().activeSession()->id();
    const Date runStart = runWithoutInput(400);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isLeftRunningVariant());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(child<VTDisclosure>(view.get(), "adjustRangeDisclosure")->isExpanded());
    EXPECT_EQ(child<VTButton>(view.get(), "studyingAwayButton")->text(),
        QStringLiteral("Studying away from computer"));
    EXPECT_EQ(child<VTButton>(view.get(), "breakButton")->text(), QStringLiteral("Break"));
    EXPECT_EQ(
        child<VTButton>(view.get(), "leaveUnconfirmedButton")->text(), QStringLiteral("Leave Unconfirmed"));

    // Return stands for the first answer, studying away, so no button needs focus or a click.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(m().pendingNoInputPrompt());
    // Answering the prompt is not recorded as an edit of the study state.
    EXPECT_FALSE(m().lastStudyStateEdit());
    const auto labels = storedLabels(id);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->state(), ConfirmedStudyState::passiveStudy);
    EXPECT_EQ(labels[0]->source(), ConfirmedStudyStateSource::returnPrompt);
    // The label covers the whole stretch, from the last input until input came back: 400 seconds
    // plus the one second before the final tick.
    EXPECT_EQ(labels[0]->startDate(), runStart);
    EXPECT_EQ(labels[0]->endDate(), runStart.addingSeconds(401));
}

TEST_F(StudyingAwayViewTest, TheShortPromptOpensWithNoEmptyBandUnderTheFoldedRange)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    runWithoutInput(400);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    auto* disclosure = child<VTDisclosure>(view.get(), "adjustRangeDisclosure");
    auto* modal = view->findChild<VTModal*>(QStringLiteral("noInputModal"));
    // One assertion covers all three pointers, because the geometry below dereferences each of
    // them.
    ASSERT_TRUE(disclosure && modal && modal->footer());
    ASSERT_FALSE(disclosure->isExpanded());
    // The footer follows the folded range at the card's own spacing.
    const int rangeBottom = disclosure->mapTo(view.get(), QPoint(0, disclosure->height())).y();
    const int footerTop = modal->footer()->mapTo(view.get(), QPoint(0, 0)).y();
    // Two pixels of tolerance on top of the card's spacing; an empty band left for the folded
    // pickers would be larger.
    EXPECT_LE(footerTop - rangeBottom, VTModal::spacing + 2);
    EXPECT_GE(view->width(), 460);
}

TEST_F(StudyingAwayViewTest, BreakOverAnAdjustedRangeStoresThatRange)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto id = m().activeSession()->id();
    const Date runStart = runWithoutInput(900);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    auto* from = child<QDateTimeEdit>(view.get(), "fromEdit");
    auto* to = child<QDateTimeEdit>(view.get(), "toEdit");
    // The pickers stay inside the prompt's range.
    from->setDateTime(runStart.addingSeconds(-600).toQDateTime().toLocalTime());
    // Ten minutes before the stretch is pulled back to its start. In the same way an hour after
    // the start ends up at 901 seconds, the end of the prompt's range.
    EXPECT_EQ(Date::fromQDateTime(from->dateTime()), runStart);
    to->setDateTime(runStart.addingSeconds(3600).toQDateTime().toLocalTime());
    EXPECT_EQ(Date::fromQDateTime(to->dateTime()), runStart.addingSeconds(901));

    // The harness's wall clock sits on whole minutes, so these are exact.
    from->setDateTime(runStart.addingSeconds(120).toQDateTime().toLocalTime());
    to->setDateTime(runStart.addingSeconds(600).toQDateTime().toLocalTime());
    // The break covers seconds 120 to 600 only. The rest of the stretch gets no label, as the
    // count of one shows.
    QTest::mouseClick(child<VTButton>(view.get(), "breakButton"), Qt::LeftButton);
    EXPECT_FALSE(m().pendingNoInputPrompt());
    const auto labels = storedLabels(id);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->state(), ConfirmedStudyState::confirmedBreak);
    EXPECT_EQ(labels[0]->startDate(), runStart.addingSeconds(120));
    EXPECT_EQ(labels[0]->endDate(), runStart.addingSeconds(600));
}

TEST_F(StudyingAwayViewTest, TheChosenRangeFallsBackToTheWholeStretch)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    runWithoutInput(900);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    const auto& prompt = view->prompt();
    auto* from = child<QDateTimeEdit>(view.get(), "fromEdit");
    auto* to = child<QDateTimeEdit>(view.get(), "toEdit");
    const auto set
        = [](QDateTimeEdit* edit, Date value) { edit->setDateTime(value.toQDateTime().toLocalTime()); };
    struct Case
    {
        const char* name;
        double from;
        double to;
        // Expected offsets in seconds from the start of the prompt, the same scale as from and to.
        double wantFrom;
        double wantTo;
    };
    // The run of 900 plus the second in which input came back. An untouched end must keep that odd
    // second, though a picker cut to the minute would give 900.
    const double whole = prompt.gap();
    const Case cases[] = {
        // Untouched pickers keep the stretch's own ends, seconds and all.
        {"untouched", 0, whole, 0, whole},
        {"to before from", 600, 300, 0, whole},
        {"to equal to from", 300, 300, 0, whole},
        {"inside", 120, 480, 120, 480},
        // Seconds are cut, then the ends are kept inside the stretch.
        {"seconds cut", 150, 510, 120, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(from, prompt.startDate.addingSeconds(c.from));
        set(to, prompt.startDate.addingSeconds(c.to));
        // An end at or before the start is not a usable range, so 600 to 300 and 300 to 300 both
        // give the whole stretch. In the last case 150 is 2:30 after a start on a whole minute and
        // is cut to 120; 510 becomes 480 likewise.
        const auto [start, end] = view->chosenRange();
        EXPECT_DOUBLE_EQ(start.secondsSince(prompt.startDate), c.wantFrom);
        EXPECT_DOUBLE_EQ(end.secondsSince(prompt.startDate), c.wantTo);
    }
}

TEST_F(StudyingAwayViewTest, EscapeLeavesTheStretchUnconfirmedAndWritesNothing)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto id = m().activeSession()->id();
    runWithoutInput(400);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    // Escape closes the prompt as an answer of its own: no label is stored, the prompt does not
    // stay pending, and the session goes on.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(m().pendingNoInputPrompt());
    EXPECT_TRUE(storedLabels(id).empty());
    EXPECT_TRUE(m().activeSession());
}

TEST_F(StudyingAwayViewTest, TheLongVariantsReturnEndsTheSessionAtThePromptsStart)
{
    // Four hours are 14400 seconds, well beyond the 2761 that pass here, so the timer cannot run
    // out and end the session by itself.
    ASSERT_TRUE(start(StudySessionMode::mixedStudy, SessionTimingMode::timer, 4 * 3600));
    // Held here because the engine has no active session any more once the prompt ends it, and its
    // status and end date are still to be checked.
    const auto session = m().activeSession();
    const Date runStart = runWithoutInput(2700);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    // 2700 seconds bring up the long variant, while 900 in the tests above still gave the short
    // one. It has no pickers and no button for studying away.
    EXPECT_TRUE(view->isLeftRunningVariant());
    EXPECT_EQ(view->findChild<QDateTimeEdit*>(), nullptr);
    EXPECT_EQ(view->findChild<VTButton*>(QStringLiteral("studyingAwayButton")), nullptr);
    // Built with the same locale and time zone as the machine running the test, so the expected
    // text holds wherever it runs.
    const QString time = timeStyle::shortTime(runStart, QLocale(), QTimeZone::systemTimeZone());
    EXPECT_EQ(child<VTButton>(view.get(), "endAtStartButton")->text(), QStringLiteral("End at ") + time);

    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(m().activeSession());
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    ASSERT_TRUE(session->endDate());
    // The end is dated back to the last input, so the 2701 seconds without input are not part of
    // the finished session.
    EXPECT_EQ(*session->endDate(), runStart);
    EXPECT_EQ(m().pendingPostSession(), session);
}

TEST_F(StudyingAwayViewTest, KeepSessionOnEscapeLeavesTheLongStretchRunning)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto id = m().activeSession()->id();
    runWithoutInput(3000);
    const auto view = showPrompt();
    ASSERT_TRUE(view);
    // In the long variant Return ends the session, whereas Escape keeps it: same id, still active
    // and without a label.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(m().pendingNoInputPrompt());
    ASSERT_TRUE(m().activeSession());
    EXPECT_EQ(m().activeSession()->id(), id);
    EXPECT_TRUE(storedLabels(id).empty());
}

TEST_F(StudyingAwayViewTest, AStretchOverMidnightCanBeAdjustedOnBothDays)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    // Filled in by hand, because the engine's own prompt follows the fake clock and would not
    // cross midnight. The test asks the view for its range and gives no answer, so the engine
    // never deals with this prompt.
    NoInputClassificationPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.sessionID = m().activeSession()->id();
    const QDateTime lateEvening(QDate(2026, 1, 1), QTime(23, 50, 20));
    prompt.startDate = Date::fromQDateTime(lateEvening);
    // 23:50:20 plus 1200 seconds is 00:10:20 on the next day, so the range has an end on either
    // date.
    prompt.endDate = prompt.startDate.addingSeconds(1200);
    NoInputClassificationPromptView view(m(), prompt);
    auto* from = child<QDateTimeEdit>(&view, "fromEdit");
    auto* to = child<QDateTimeEdit>(&view, "toEdit");
    // With two days in play a bare time would be ambiguous, so the weekday leads the format.
    // Seconds are not shown, which fits the cut to whole minutes.
    EXPECT_TRUE(from->displayFormat().startsWith(QStringLiteral("ddd ")));
    EXPECT_FALSE(from->displayFormat().contains(QStringLiteral("ss")));
    from->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(23, 55)));
    to->setDateTime(QDateTime(QDate(2026, 1, 2), QTime(0, 5, 40)));
    // 23:55 and 00:05 lie in the right order because the dates count too; by time of day alone the
    // end would come first. The 40 seconds are dropped.
    const auto [start, end] = view.chosenRange();
    EXPECT_EQ(start, Date::fromQDateTime(QDateTime(QDate(2026, 1, 1), QTime(23, 55))));
    EXPECT_EQ(end, Date::fromQDateTime(QDateTime(QDate(2026, 1, 2), QTime(0, 5))));
}

} // namespace
