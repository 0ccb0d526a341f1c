// Starting, pausing, resuming and ending sessions on a real store with fake
// clocks, a fake idle time and a fake frontmost application.

#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "app/preferences/NotificationTexts.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;

// The last words are the message that FailingSaves returns below; the two must be changed
// together.
const QString saveSentence = QStringLiteral("Study activity could not be saved: disk I/O error");

// A harness whose saves fail while `failing` is true.
struct FailingSaves
{
    // Read at every save, so a test can turn failure on and off while the manager is running.
    bool failing = false;
    int attempts = 0;

    // Called before h.build() in these tests, so saves made while the manager is being built are
    // counted too. The operation holds a pointer to this object, which must therefore stay where
    // it is.
    void install(EngineHarness& h)
    {
        h.saveOperation = [this](ModelContext& context) -> Result<void, StoreSaveFailure> {
            // Counted before the outcome is decided, so failed saves are included in the number.
            ++attempts;
            if (failing)
                return StoreSaveFailure {QStringLiteral("disk I/O error"), false};
            return saveModelContext(context);
        };
    }
};

// Gives nothing both for a missing file and for one that cannot be decoded. Tests that need the
// file to be gone ask QFileInfo::exists instead, since an empty result here would not prove it.
std::optional<ActiveSessionCheckpoint> checkpointOnDisk(const EngineHarness& h)
{
    if (!QFileInfo::exists(h.fileCheckpoints.filePath()))
        return std::nullopt;
    const auto decoded = checkpointCodec::decode(qmtest::readAll(h.fileCheckpoints.filePath()));
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Every stored segment meets the next one without a gap or an overlap.
void expectContiguous(const StudySession& session)
{
    // Sorted by start first, because neighbours are compared. With no segment or a single one
    // there is no pair, and the check passes.
    const auto list = segmentsInOrder(session);
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i - 1]->endDate(), list[i]->startDate())
            << "between segments " << i - 1 << " and " << i;
}

// ---- start ------------------------------------------------------------------

TEST(SessionStartTest, ChecksComeInTheirOrderWithTheirSentences)
{
    // Not a number compares false with everything, so a plain test for "zero or less" or "more
    // than 24 hours" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* name;
        bool sessionAlreadyActive;
        StartSessionRequest request;
        // Empty means that the start is expected to succeed.
        std::optional<QString> error;
        // Checked for rows that start; refused rows leave the loop before it is read.
        double storedPlannedDuration;
    };
    // Keeps a valid duration of 1500 s, so the subject is the one thing that can be refused.
    auto subject = [](const QString& s) {
        StartSessionRequest r = timerRequest(1500);
        r.subject = s;
        return r;
    };
    auto openEnded = [](double d) {
        StartSessionRequest r = openEndedRequest();
        r.duration = d;
        return r;
    };
    // The upper limit is inclusive: 86400 s is accepted and 86400.5 s is not, while zero is
    // already too short. An open-ended request ignores its duration and stores 0, even for -5 or
    // not a number.
    const Row rows[] = {
        {"a subject of white space and line breaks", false, subject(QStringLiteral(" \n\t \u2003")),
            QStringLiteral("Add a subject."), 0},
        {"an active session comes first, even with an empty subject", true, subject(QString()),
            QStringLiteral("A study session is already active."), 0},
        {"24 hours", false, timerRequest(86400), std::nullopt, 86400},
        {"just over 24 hours", false, timerRequest(86400.5), QStringLiteral("Choose a valid duration."), 0},
        {"zero", false, timerRequest(0), QStringLiteral("Choose a valid duration."), 0},
        {"negative", false, timerRequest(-1), QStringLiteral("Choose a valid duration."), 0},
        {"infinite", false, timerRequest(inf), QStringLiteral("Choose a valid duration."), 0},
        {"not a number", false, timerRequest(nan), QStringLiteral("Choose a valid duration."), 0},
        {"open-ended with a negative duration", false, openEnded(-5), std::nullopt, 0},
        {"open-ended with not a number", false, openEnded(nan), std::nullopt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new harness for each row, so that no session or message is left over from the one
        // before.
        EngineHarness h;
        auto& m = h.build();
        std::shared_ptr<StudySession> first;
        if (row.sessionAlreadyActive) {
            // The request that follows has an empty subject as well, so the sentence it gets shows
            // which check comes first.
            ASSERT_TRUE(m.startSession(timerRequest(600)));
            first = m.activeSession();
        }
        const bool started = m.startSession(row.request);
        EXPECT_EQ(started, !row.error);
        EXPECT_EQ(m.lastError(), row.error);
        if (row.error) {
            // For most refused rows this is null, meaning no session was created; for the row with
            // an active session it is that same session, still in place.
            EXPECT_EQ(m.activeSession(), first);
            continue;
        }
        ASSERT_TRUE(m.activeSession());
        EXPECT_EQ(m.activeSession()->plannedDuration(), row.storedPlannedDuration);
    }
}

TEST(SessionStartTest, ANewSessionIsStoredWithItsFirstSegmentAndCheckpoint)
{
    EngineHarness h;
    h.preferences.setRememberLastSubject(true);
    h.preferences.setRememberLastGoal(true);
    h.preferences.setRememberLastDuration(true);
    auto& m = h.build();
    // A failed check leaves a sentence that a successful start clears.
    EXPECT_FALSE(m.startSession(timerRequest(0)));
    // Needed for the later check: without a message here, finding none after the good start would
    // show nothing.
    ASSERT_TRUE(m.lastError());

    StartSessionRequest r;
    // White space at both ends of the subject and the goal is to be trimmed before they are stored
    // and remembered.
    r.subject = QStringLiteral("  Organic chemistry\n");
    r.goal = QStringLiteral("\tChapter 4 ");
    r.timingMode = SessionTimingMode::timer;
    r.duration = 1500;
    r.studyMode = StudySessionMode::mixedStudy;
    r.originatingTemplateID = QUuid::createUuid();
    // The fake clock stands still unless a test moves it, so the stored start can be compared
    // exactly.
    const Date startWall = h.wall.now();
    ASSERT_TRUE(m.startSession(r));
    EXPECT_EQ(m.lastError(), std::nullopt);

    // As the store holds it, read through a connection of its own.
    const auto other = h.reopen();
    const auto stored = other->session(m.activeSession()->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->subject(), QStringLiteral("Organic chemistry"));
    EXPECT_EQ(stored->goal(), QStringLiteral("Chapter 4"));
    EXPECT_EQ(stored->notesStorage(), QString());
    EXPECT_EQ(stored->plannedDuration(), 1500.0);
    EXPECT_EQ(stored->timingModeStorage(), QStringLiteral("timer"));
    EXPECT_EQ(stored->startDate(), startWall);
    EXPECT_EQ(stored->endDate(), std::nullopt);
    EXPECT_EQ(stored->statusRawValue(), QStringLiteral("running"));
    EXPECT_EQ(stored->timerDuration(), 0.0);
    EXPECT_EQ(stored->focusScore(), std::nullopt);
    EXPECT_EQ(stored->calculationVersionStorage(), 3);
    EXPECT_EQ(stored->schemaVersionStorage(), 2);
    EXPECT_EQ(stored->studyModeStorage(), QStringLiteral("mixedStudy"));
    EXPECT_EQ(stored->originatingTemplateIDStorage(), r.originatingTemplateID);
    EXPECT_EQ(stored->unclassifiedDurationStorage(), 0.0);
    EXPECT_EQ(stored->ignoredDurationStorage(), 0.0);
    EXPECT_EQ(stored->passiveStudyDurationStorage(), std::nullopt);

    // The frontmost application is the first, open segment.
    ASSERT_EQ(stored->segments().size(), 1u);
    const auto& first = stored->segments().front();
    EXPECT_EQ(first->applicationName(), QStringLiteral("Pages"));
    EXPECT_EQ(first->bundleIdentifier(), QStringLiteral("com.apple.iWork.Pages"));
    EXPECT_EQ(first->classificationRawValue(), QStringLiteral("focused"));
    EXPECT_EQ(first->activitySourceRawValue(), QStringLiteral("application"));
    EXPECT_EQ(first->startDate(), startWall);
    // An open segment has an end from the beginning, equal to its start, and grows from there.
    // Code that looks for the open one cannot go by a missing end date.
    EXPECT_EQ(first->endDate(), startWall);
    EXPECT_EQ(first->duration(), 0.0);
    // The segment the manager keeps open is the very one in the store, so later ticks extend that
    // row.
    EXPECT_EQ(Access::openPersistedSegment(m)->id(), first->id());
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Pages"));
    EXPECT_EQ(m.currentClassification(), AC::focused);

    // Saved with a checkpoint at once; browser tracking follows the session.
    const auto checkpoint = checkpointOnDisk(h);
    ASSERT_TRUE(checkpoint);
    // The checkpoint names the session it belongs to, in the same form as the stored row.
    EXPECT_EQ(checkpoint->sessionID, stored->id());
    EXPECT_EQ(checkpoint->state, ActiveSessionCheckpointState::recording);
    EXPECT_EQ(h.browser.sessionIdentifier(), stored->id());
    EXPECT_TRUE(h.browser.isTrackingRunning());
    EXPECT_TRUE(Access::isTickerRunning(m));

    // The details are remembered for the next session.
    EXPECT_EQ(h.preferences.defaultSubject(), QStringLiteral("Organic chemistry"));
    EXPECT_EQ(h.preferences.defaultGoal(), QStringLiteral("Chapter 4"));
    EXPECT_EQ(h.preferences.defaultDuration(), 1500.0);
    EXPECT_EQ(h.preferences.lastTimingMode(), SessionTimingMode::timer);
}

TEST(SessionStartTest, AFailedFirstSaveRollsEverythingBack)
{
    EngineHarness h;
    FailingSaves saves;
    saves.install(h);
    auto& m = h.build();
    // Set after the build, so that the manager starts up normally and the session's first save is
    // the one that fails.
    saves.failing = true;
    // Forgets the calls made during the build; the last call seen below then comes from the failed
    // start.
    h.browser.clearCalls();

    EXPECT_FALSE(m.startSession(timerRequest(1500)));
    EXPECT_EQ(m.lastError(), saveSentence);
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(Access::openPersistedSegment(m), nullptr);
    EXPECT_FALSE(Access::isTickerRunning(m));
    EXPECT_FALSE(Access::timeline(m).isOpen());
    // Nothing may stay pending in the context, or the next successful save would write the
    // abandoned session after all.
    EXPECT_FALSE(h.context->hasChanges());
    EXPECT_EQ(h.browser.calls().last(), QStringLiteral("stopTracking"));
    EXPECT_EQ(h.browser.sessionIdentifier(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Pages"));

    // Nothing of it reached the store, and the next start works.
    saves.failing = false;
    EXPECT_TRUE(h.reopen()->fetchSessions()->empty());
    EXPECT_TRUE(m.startSession(timerRequest(1500)));
    // One session and not two: the failed one was not carried along by the second start.
    EXPECT_EQ(h.reopen()->fetchSessions()->size(), 1u);
}

// ---- pause, resume, end --------------------------------------------------

TEST(SessionLifecycleTest, ASessionThroughSwitchesInactivityPauseResumeAndEnd)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    // The inactivity part below is laid out around these 300 s.
    h.preferences.setInactivityThreshold(300);
    h.preferences.setNotificationsEnabled(true);
    h.preferences.setNotificationsIncludeSubject(true);
    h.idle.setSeconds(0);
    auto& m = h.build();
    const Date start = h.wall.now();
    // Open-ended, so that no planned end can cut the sequence short.
    ASSERT_TRUE(m.startSession(openEndedRequest(QStringLiteral("Physics"))));
    const auto session = m.activeSession();

    runSeconds(h, 60);
    switchTo(h, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
    runSeconds(h, 30);
    switchTo(h, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"));
    runSeconds(h, 100);
    // No input from here on: at 300 s idle the stretch becomes inactive,
    // dated back to the last input.
    for (int i = 0; i < 320; ++i) {
        // Set before the clock moves, because the tick fired by the advance reads the idle time at
        // that moment.
        h.idle.setSeconds(i + 1.0);
        advance(h, 1.0);
        // At i = 298 the idle reading is 299 s, one below the threshold. The next round reads 300
        // s and turns the stretch inactive from its beginning.
        if (i == 298) {
            EXPECT_FALSE(m.currentIsInactive());
        }
    }
    EXPECT_TRUE(m.currentIsInactive());
    // Input again: active at once, not back-dated.
    h.idle.setSeconds(0);
    // Input is noticed by this tick, at second 190 + 320 + 1 = 511, and the active segment starts
    // there.
    advance(h, 1.0);
    EXPECT_FALSE(m.currentIsInactive());
    runSeconds(h, 9);

    auto segments = segmentsInOrder(*session);
    ASSERT_EQ(segments.size(), 5u);
    // 60 s of Pages and 30 s of Steam lead to 90; another 100 s of Pages lead to 190, the last
    // input. The inactive stretch then runs to 511.
    const double starts[] = {0, 60, 90, 190, 511};
    const bool inactive[] = {false, false, false, true, false};
    const char* names[] = {"Pages", "Steam", "Pages", "Pages", "Pages"};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i]->startDate(), start.addingSeconds(starts[i]));
        EXPECT_EQ(segments[i]->isInactive(), inactive[i]);
        EXPECT_EQ(segments[i]->applicationName(), QString::fromLatin1(names[i]));
    }
    EXPECT_EQ(segments[1]->classificationRawValue(), QStringLiteral("distracting"));
    // Being inactive is a separate flag: the stretch keeps the classification of the application
    // that was in front.
    EXPECT_EQ(segments[3]->classificationRawValue(), QStringLiteral("focused"));
    // The open segment has grown to now.
    EXPECT_EQ(segments[4]->endDate(), start.addingSeconds(520));
    EXPECT_EQ(segments[4]->duration(), 9.0);
    EXPECT_EQ(session->timerDuration(), 520.0);
    expectContiguous(*session);
    // The monotonic clock reads 1000 at the start of the session. The run without input is still
    // dated from second 190, although input has come back since.
    EXPECT_EQ(Access::passiveStudy(m).noInputRunStart()->monotonic, 1000.0 + 190);

    // Pause: the open segment closes; paused ticks only count the pause.
    m.pause();
    EXPECT_EQ(session->status(), StudySessionStatus::paused);
    // With no segment open, ticks during the pause have nothing to extend.
    EXPECT_EQ(Access::openPersistedSegment(m), nullptr);
    EXPECT_EQ(checkpointOnDisk(h)->state, ActiveSessionCheckpointState::paused);
    EXPECT_EQ(h.browser.calls().last(), QStringLiteral("pauseTracking"));
    EXPECT_EQ(h.reopen()->session(session->id())->statusRawValue(), QStringLiteral("paused"));
    // Kept to show that 120 paused ticks add no segment.
    const auto segmentsWhenPaused = session->segments().size();
    runSeconds(h, 120);
    EXPECT_EQ(m.currentPauseDuration(), 120.0);
    EXPECT_EQ(session->timerDuration(), 520.0);
    EXPECT_EQ(session->segments().size(), segmentsWhenPaused);

    // Resume: a new segment from the moment of resuming, the pause forgotten.
    switchTo(h, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
    m.resume();
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    EXPECT_EQ(m.currentPauseDuration(), 0.0);
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Steam"));
    // 520 s before the pause and 120 s of pause. The switch to Steam made while paused opens its
    // segment at the resume, not at the switch.
    EXPECT_EQ(Access::openPersistedSegment(m)->startDate(), start.addingSeconds(640));
    runSeconds(h, 30);
    EXPECT_EQ(session->timerDuration(), 550.0);

    // End.
    h.idle.setSeconds(0);
    m.endSession();
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_FALSE(Access::isTickerRunning(m));
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    // The end is on the wall clock, so it includes the pause: 520 + 120 + 30 = 670, against 550 s
    // of timer.
    EXPECT_EQ(session->endDate(), start.addingSeconds(670));
    EXPECT_EQ(h.browser.sessionIdentifier(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    ASSERT_EQ(h.notifications.posted().size(), 1);
    EXPECT_EQ(h.notifications.posted().front().title, QStringLiteral("Vantorelle"));
    // The two escapes are Unicode's isolate marks around the subject, which keep a right-to-left
    // subject from reordering the rest of the sentence.
    EXPECT_EQ(h.notifications.posted().front().body,
        QStringLiteral("Your \u2066Physics\u2069 Vantorelle session is complete."));
    EXPECT_EQ(m.pendingPostSession(), session);
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Steam"));

    // What the store holds agrees with the calculation from scratch.
    const auto other = h.reopen();
    const auto stored = other->session(session->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->segments().size(), 6u);
    EXPECT_EQ(stored->endDate(), start.addingSeconds(670));
    // The totals are built up while the session runs; comparing them with a calculation from every
    // stored segment catches any drift between the two ways.
    EXPECT_EQ(StoredSessionTotals::of(stored->fields()), *totalsFromScratch(*stored));
    // Pages without the inactive stretch. With 60 s distracted and 321 s inactive, these 169 s add
    // up to the timer's 550 s.
    EXPECT_EQ(stored->focusedDuration(), 60.0 + 100.0 + 9.0);
    EXPECT_EQ(stored->distractedDuration(), 30.0 + 30.0);
    EXPECT_EQ(stored->inactiveDuration(), 321.0);
    EXPECT_EQ(stored->timerDuration(), 550.0);
    EXPECT_EQ(m.lastError(), std::nullopt);
}

TEST(SessionLifecycleTest, OperationsThatDoNotFitTheStateChangeNothing)
{
    EngineHarness h;
    FailingSaves saves;
    saves.install(h);
    auto& m = h.build();
    // Building the manager may save by itself, so the count is taken relative to this.
    const int launchSaves = saves.attempts;
    m.pause();
    m.resume();
    m.endSession();
    m.togglePauseFromShortcut();
    // With no session to finish, this reports false and, as the next line shows, does not try to
    // save.
    EXPECT_FALSE(Access::finishSession(m, StudySessionStatus::completed, std::nullopt, true, std::nullopt));
    EXPECT_EQ(saves.attempts, launchSaves);
    EXPECT_EQ(m.activeSession(), nullptr);

    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    const int afterStart = saves.attempts;
    m.resume(); // running already
    EXPECT_EQ(saves.attempts, afterStart);
    m.pause();
    m.pause(); // paused already
    // One more save for two calls: the first pause saves and the second one returns without doing
    // so.
    EXPECT_EQ(saves.attempts, afterStart + 1);
}

TEST(SessionLifecycleTest, TheHotKeyPausesAndResumesOrOpensThePopoverWithoutASession)
{
    // As the application wires the hot key's press to the session manager.
    EngineHarness h;
    auto& m = h.build();
    // The coordinator learns through these two functions whether a session is active and how to
    // toggle it.
    const GlobalHotkeySessionControl control {
        &m, [&m] { return m.activeSession() != nullptr; }, [&m] { m.togglePauseFromShortcut(); }};
    int popovers = 0;
    const auto press = [&] { GlobalHotkeyCoordinator::handleTrigger(control, [&] { ++popovers; }); };

    press();
    EXPECT_EQ(popovers, 1);
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    press();
    EXPECT_EQ(m.activeSession()->status(), StudySessionStatus::paused);
    press();
    EXPECT_EQ(m.activeSession()->status(), StudySessionStatus::running);
    // Still the one from the press without a session; the two presses during the session went to
    // the toggle instead.
    EXPECT_EQ(popovers, 1);
    // Past the planned end a press completes the session instead of pausing it.
    Access::stopTicker(m);
    // With the ticker stopped, no tick can complete the session first. The 2000 s pass the planned
    // 1500 s, so the press itself finds the end reached.
    advance(h, 2000);
    // Held here because the manager lets go of the session when it completes.
    const auto session = m.activeSession();
    press();
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_EQ(m.activeSession(), nullptr);
}

TEST(SessionLifecycleTest, ATimedSessionCompletesAtItsPlannedEnd)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    h.idle.setSeconds(0);
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(timerRequest(60)));
    const auto session = m.activeSession();
    // One second short of the planned end.
    runSeconds(h, 59);
    EXPECT_EQ(m.activeSession(), session);
    // A tick that comes late (a busy machine) still ends it at 60 s.
    advance(h, 7.5);
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    // The late tick came at 59 + 7.5 = 66.5 s, and the surplus of 6.5 s is left out of the timer,
    // the end date and the segment.
    EXPECT_EQ(session->timerDuration(), 60.0);
    EXPECT_EQ(session->endDate(), start.addingSeconds(60));
    const auto segments = segmentsInOrder(*session);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->endDate(), start.addingSeconds(60));
    EXPECT_EQ(segments[0]->duration(), 60.0);
    EXPECT_EQ(h.reopen()->session(session->id())->statusRawValue(), QStringLiteral("completed"));
    EXPECT_EQ(m.pendingPostSession(), session);
    EXPECT_FALSE(Access::isTickerRunning(m));
}

// Tests of the real program end a timer after seconds: the length counts
// running time only (not a pause), an open-ended session does not end by
// it, and the session keeps the duration the student planned.
TEST(SessionLifecycleTest, ATimerLengthSetForTestsEndsTimedSessionsAfterThatRunningTime)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    h.idle.setSeconds(0);
    auto& m = h.build();
    // Set once and in force for both sessions of this test, the open-ended one and the timed one.
    m.setTimerLengthForTesting(5);
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    // Longer than the 5 s, so the session would be gone by now if the length applied to it.
    runSeconds(h, 8);
    ASSERT_NE(m.activeSession(), nullptr);
    m.endSession();
    ASSERT_EQ(m.activeSession(), nullptr);

    // Read again here, since the first session has already moved the clock by 8 s.
    const Date timedStart = h.wall.now();
    ASSERT_TRUE(m.startSession(timerRequest(600)));
    const auto session = m.activeSession();
    runSeconds(h, 2);
    m.pause();
    runSeconds(h, 30);
    m.resume();
    runSeconds(h, 2);
    // 2 s before the pause and 2 s after it make 4 s of running time. Had the 30 s of pause
    // counted, the session would have ended already.
    EXPECT_EQ(m.activeSession(), session);
    // The first of these ticks reaches 5 s and ends the session; the second finds none.
    runSeconds(h, 2);
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_EQ(session->timerDuration(), 5.0);
    // 2 s running, 30 s paused and 3 s running again.
    EXPECT_EQ(session->endDate(), timedStart.addingSeconds(35));
    const auto stored = h.reopen()->session(session->id());
    // The test length decides when the session ends but is not written over the 600 s the student
    // planned.
    EXPECT_EQ(stored->plannedDuration(), 600.0);
    EXPECT_EQ(stored->timerDuration(), 5.0);
    EXPECT_EQ(m.pendingPostSession(), session);
}

TEST(SessionLifecycleTest, TheIdleTimeAtALateCompletionIsTakenAtThePlannedEnd)
{
    // Completed 40 s late: the idle reading less the lateness is the idle
    // time at the planned end; from 90 s on (the threshold) the end of the
    // session was without input.
    struct Row
    {
        const char* name;
        std::optional<double> idleReading;
        std::optional<double> inactiveFrom; // seconds after start
    };
    // For 200 s: less 40 s of lateness leaves 160 s, so inactivity starts at 600 - 160 = 440. For
    // 130 s the remainder is exactly the threshold of 90 s, which counts, and gives 510. For 30 s
    // the remainder would be negative.
    const Row rows[] = {
        {"100 s idle: 60 s at the planned end, under the threshold", 100.0, std::nullopt},
        {"130 s idle: 90 s at the planned end", 130.0, 510.0},
        {"200 s idle: 160 s at the planned end", 200.0, 440.0},
        {"30 s idle: clamped to 0", 30.0, std::nullopt},
        {"unavailable: never taken as input or its absence", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.preferences.setInactivityThreshold(90);
        h.idle.setSeconds(0);
        auto& m = h.build();
        const Date start = h.wall.now();
        ASSERT_TRUE(m.startSession(timerRequest(600)));
        const auto session = m.activeSession();
        runSeconds(h, 10);
        // The ticker was held up; the next tick comes 40 s after the planned end.
        Access::stopTicker(m);
        // From second 10 to second 640, which is 40 s after the planned end.
        advance(h, 630);
        // Set after the jump and before the tick made by hand, so that this reading is the one
        // used for the completion.
        h.idle.setSeconds(row.idleReading);
        Access::tick(m);
        // The single late tick must have completed the session, or the segments below would still
        // be growing.
        ASSERT_EQ(m.activeSession(), nullptr);
        EXPECT_EQ(session->endDate(), start.addingSeconds(600));
        const auto segments = segmentsInOrder(*session);
        if (row.inactiveFrom) {
            ASSERT_EQ(segments.size(), 2u);
            EXPECT_EQ(segments[1]->startDate(), start.addingSeconds(*row.inactiveFrom));
            EXPECT_TRUE(segments[1]->isInactive());
        } else {
            ASSERT_EQ(segments.size(), 1u);
            EXPECT_FALSE(segments[0]->isInactive());
        }
        // Holds with and without an inactive stretch: the last segment reaches the planned end and
        // does not go on into the 40 s of lateness.
        EXPECT_EQ(segments.back()->endDate(), start.addingSeconds(600));
    }
}

TEST(SessionLifecycleTest, PausingAfterThePlannedEndCompletesInstead)
{
    EngineHarness h;
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(timerRequest(60)));
    const auto session = m.activeSession();
    Access::stopTicker(m);
    // With the ticker stopped, the pause is the first operation to see that the planned 60 s are
    // over.
    advance(h, 90);
    m.pause();
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_EQ(session->endDate(), start.addingSeconds(60));
    EXPECT_EQ(m.activeSession(), nullptr);
}

TEST(SessionLifecycleTest, AFailedFinalSaveKeepsTheSessionPausedAndTheEndMoment)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    FailingSaves saves;
    saves.install(h);
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const auto session = m.activeSession();
    runSeconds(h, 100);

    // The start was saved normally; the save that fails is the one that would complete the
    // session.
    saves.failing = true;
    m.endSession();
    EXPECT_EQ(m.activeSession(), session);
    // The completion is taken back, but not to running: time after the requested end must not
    // count as study.
    EXPECT_EQ(session->status(), StudySessionStatus::paused);
    EXPECT_EQ(session->endDate(), std::nullopt);
    EXPECT_EQ(m.lastError(), saveSentence);
    EXPECT_EQ(m.pendingPostSession(), nullptr);
    // Goes on running so that the pause is counted while the student decides what to do.
    EXPECT_TRUE(Access::isTickerRunning(m));
    EXPECT_EQ(h.browser.calls().last(), QStringLiteral("pauseTracking"));
    // The checkpoint of the running session stays for a crash.
    EXPECT_TRUE(checkpointOnDisk(h));
    ASSERT_TRUE(Access::timing(m).pendingFinalizationInstant);
    // The moment of the first attempt is kept apart from the session, whose own end date is empty
    // again.
    EXPECT_EQ(Access::timing(m).pendingFinalizationInstant->wall, start.addingSeconds(100));

    // Paused ticks count the pause; a later end uses the first end moment.
    runSeconds(h, 50);
    // Counted from the failed end, as with an ordinary pause.
    EXPECT_EQ(m.currentPauseDuration(), 50.0);
    saves.failing = false;
    m.endSession();
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    // Second 100, when the student first ended it, although the successful attempt came 50 s
    // later.
    EXPECT_EQ(session->endDate(), start.addingSeconds(100));
    EXPECT_EQ(session->timerDuration(), 100.0);
    EXPECT_EQ(h.reopen()->session(session->id())->endDate(), start.addingSeconds(100));
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

TEST(SessionLifecycleTest, ResumingForgetsTheEndMomentOfAFailedFinalSave)
{
    EngineHarness h;
    FailingSaves saves;
    saves.install(h);
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const auto session = m.activeSession();
    runSeconds(h, 100);
    saves.failing = true;
    m.endSession();
    // Saves work again before the resume, so the test is about the forgotten moment and not about
    // a second failure.
    saves.failing = false;
    runSeconds(h, 20);
    m.resume();
    // If this stayed, the next end would be dated to second 100 and the study after the resume
    // would fall outside the session.
    EXPECT_EQ(Access::timing(m).pendingFinalizationInstant, std::nullopt);
    runSeconds(h, 30);
    m.endSession();
    // 100 s running, 20 s paused and 30 s running. The timer below leaves out the pause and gives
    // 130 s.
    EXPECT_EQ(session->endDate(), start.addingSeconds(150));
    EXPECT_EQ(session->timerDuration(), 130.0);
}

TEST(SessionLifecycleTest, ACompletedSessionPausedForAnHourEndsAtTheEndMoment)
{
    EngineHarness h;
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const auto session = m.activeSession();
    runSeconds(h, 100);
    m.pause();
    advance(h, 3600);
    m.endSession();
    // An ordinary pause fixes no end moment, unlike a failed final save: the session ends when it
    // is ended, 100 + 3600 s after the start, while the timer stays at 100 s.
    EXPECT_EQ(session->endDate(), start.addingSeconds(3700));
    EXPECT_EQ(session->timerDuration(), 100.0);
}

// ---- quitting -----------------------------------------------------------------

TEST(SessionLifecycleTest, QuittingInterruptsTheSessionAtItsLastActivityOnce)
{
    struct Row
    {
        const char* name;
        bool paused;
        // The state expected in the checkpoint after quitting.
        ActiveSessionCheckpointState state;
    };
    const Row rows[] = {
        {"running", false, ActiveSessionCheckpointState::recording},
        {"paused", true, ActiveSessionCheckpointState::paused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.preferences.setOnboardingCompletedVersion(1);
        h.preferences.setNotificationsEnabled(true);
        auto& m = h.build();
        const Date start = h.wall.now();
        ASSERT_TRUE(m.startSession(openEndedRequest()));
        const auto session = m.activeSession();
        runSeconds(h, 100);
        if (row.paused) {
            m.pause();
            // An hour passes before quitting, so an end taken from the moment of quitting would be
            // clearly wrong.
            advance(h, 3600);
        }
        m.prepareForTermination();
        // The second call must change nothing; the single shutdown counted at the end shows that
        // it did not run again.
        m.prepareForTermination();
        EXPECT_EQ(m.activeSession(), nullptr);
        EXPECT_EQ(session->status(), StudySessionStatus::interrupted);
        // The end of its last segment, not the moment of quitting.
        EXPECT_EQ(session->endDate(), start.addingSeconds(100));
        EXPECT_EQ(h.reopen()->session(session->id())->statusRawValue(), QStringLiteral("interrupted"));
        const auto checkpoint = checkpointOnDisk(h);
        // The file stays after an interruption, while completing a session removes it.
        ASSERT_TRUE(checkpoint);
        EXPECT_EQ(checkpoint->sessionID, session->id());
        // It still tells how the session stood before quitting, recording or paused, and not that
        // it was interrupted.
        EXPECT_EQ(checkpoint->state, row.state);
        // No notification and no summary for an interrupted session.
        EXPECT_TRUE(h.notifications.posted().isEmpty());
        EXPECT_EQ(m.pendingPostSession(), nullptr);
        EXPECT_FALSE(Access::isTickerRunning(m));
        EXPECT_TRUE(h.browser.isShutDown());
        EXPECT_EQ(h.browser.calls().count(QStringLiteral("shutdown")), 1);
    }
}

TEST(SessionLifecycleTest, QuittingWithoutASessionSavesAndShutsBrowserTrackingDown)
{
    EngineHarness h;
    FailingSaves saves;
    saves.install(h);
    auto& m = h.build();
    // Taken after the build, so that the one save made by quitting can be told apart.
    const int launchSaves = saves.attempts;
    m.prepareForTermination();
    // Quitting saves once even with no session, so changes still pending in the context are
    // written.
    EXPECT_EQ(saves.attempts, launchSaves + 1);
    EXPECT_TRUE(h.browser.isShutDown());
    // There is no session to describe, so no checkpoint may be left for the next launch to find.
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

} // namespace
