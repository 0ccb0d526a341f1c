// Activity recording, the ticker and inactivity, on a real store with fake
// clocks and a fake idle time; one test runs the real ticker.

#include "app/platform/system/SystemMonotonicTimeProvider.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;

// Counts the saves of a manager while still performing them, so the store holds what it would hold
// without the counter. The tests install it before build().
struct CountingSaves
{
    int count = 0;
    void install(EngineHarness& h)
    {
        h.saveOperation = [this](ModelContext& context) {
            // Counted before the save is tried, so a failing save would count too.
            ++count;
            return saveModelContext(context);
        };
    }
};

// Builds the state through the manager, so the classification comes from its own rules and the
// tests need not set it: Steam, for example, comes out as distracting.
ActivityState appState(SessionManager& m, const QString& name, const QString& bundle)
{
    return Access::applicationActivityState(m, name, bundle, false);
}

// A started open-ended session whose ticker does not run: the test calls
// the operations itself at the moments it chooses.
std::shared_ptr<StudySession> startQuietly(EngineHarness& h)
{
    auto& m = *h.manager;
    EXPECT_TRUE(m.startSession(openEndedRequest()));
    // From here on no periodic tick updates durations, saves or completes the session behind the
    // test's back.
    Access::stopTicker(m);
    return m.activeSession();
}

// ---- applying activity states ------------------------------------------------

TEST(ActivityRecordingTest, AChangeClosesTheOpenSegmentAndOpensTheNextWhereItEnded)
{
    EngineHarness h;
    auto& m = h.build();
    const Date start = h.wall.now();
    const auto session = startQuietly(h);
    const auto first = Access::openPersistedSegment(m);
    // Cleared by hand, so that a pending boundary seen later can only come from the change under
    // test.
    Access::checkpoint(m).setBoundaryPending(false);

    // The wall clock is set back an hour in between: dates follow the
    // monotonic clock all the same.
    h.wall.advance(-3600);
    // The wall clock now reads 3599 seconds before the start, but one second has passed on the
    // monotonic clock. The first segment must end at start plus 1.
    h.monotonic.advance(1);
    Access::applyActivityState(m,
        appState(m, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam")),
        Access::currentInstant(m), *session);
    EXPECT_EQ(first->endDate(), start.addingSeconds(1));
    EXPECT_EQ(first->duration(), 1.0);
    EXPECT_EQ(first->applicationName(), QStringLiteral("Pages"));
    const auto second = Access::openPersistedSegment(m);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->startDate(), start.addingSeconds(1));
    // The new segment begins with zero length, at the very instant the old one ended, so there is
    // neither a gap nor an overlap.
    EXPECT_EQ(second->endDate(), start.addingSeconds(1));
    EXPECT_EQ(second->duration(), 0.0);
    EXPECT_EQ(second->classificationRawValue(), QStringLiteral("distracting"));
    EXPECT_EQ(second->session(), session);
    EXPECT_TRUE(Access::checkpoint(m).boundaryPending());
    EXPECT_EQ(session->segments().size(), 2u);
}

TEST(ActivityRecordingTest, StatesThatChangeNothingAndChangesAtTheOpenStart)
{
    struct Row
    {
        const char* name;
        double secondsAfterOpenStart;
        bool sameState;
        // Expected: segment count afterwards, and the open segment's name.
        std::size_t segments;
        const char* openName;
    };
    // Only a different state after the open start splits the segment. At exactly the start a split
    // would leave an empty segment, so the open one is renamed. A change dated 5 seconds before
    // the start is ignored, and "Pages" stays.
    const Row rows[] = {
        {"an equal state later", 30, true, 1, "Pages"},
        {"another state at the very start: relabelled in place", 0, false, 1, "Steam"},
        {"another state before the open start", -5, false, 1, "Pages"},
        {"another state later", 30, false, 2, "Steam"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto& m = h.build();
        const auto session = startQuietly(h);
        const auto first = Access::openPersistedSegment(m);
        const QUuid firstId = first->id();
        const Date firstStart = first->startDate();
        Access::checkpoint(m).setBoundaryPending(false);
        const TrackingInstant open = Access::timeline(m).openInterval()->start;
        // Both clocks are moved by the same amount, so the rows differ just in their distance from
        // the open start.
        const TrackingInstant at {
            open.wall.addingSeconds(row.secondsAfterOpenStart), open.monotonic + row.secondsAfterOpenStart};
        const ActivityState state = row.sameState
            ? Access::timeline(m).openInterval()->state
            : appState(m, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
        Access::applyActivityState(m, state, at, *session);
        EXPECT_EQ(session->segments().size(), row.segments);
        EXPECT_EQ(Access::openPersistedSegment(m)->applicationName(), QString::fromLatin1(row.openName));
        // A boundary is pending only after a real split; renaming in place does not ask for a
        // checkpoint.
        EXPECT_EQ(Access::checkpoint(m).boundaryPending(), row.segments == 2);
        // The first segment keeps its identity and start.
        EXPECT_EQ(first->id(), firstId);
        EXPECT_EQ(first->startDate(), firstStart);
        if (row.segments == 1) {
            // The same object, not merely an equal one: the segment was changed in place and not
            // replaced.
            EXPECT_EQ(Access::openPersistedSegment(m), first);
        }
    }
}

TEST(ActivityRecordingTest, FinalisingAZeroLengthIntervalKeepsTheSegmentAsItWas)
{
    EngineHarness h;
    auto& m = h.build();
    const Date start = h.wall.now();
    const auto session = startQuietly(h);
    const auto open = Access::openPersistedSegment(m);
    Access::checkpoint(m).setBoundaryPending(false);
    // The clock has not moved since the start, so the interval is closed with length zero.
    Access::finalizeOpenSegment(m, Access::currentInstant(m));
    EXPECT_EQ(Access::openPersistedSegment(m), nullptr);
    EXPECT_FALSE(Access::timeline(m).isOpen());
    EXPECT_FALSE(Access::checkpoint(m).boundaryPending());
    EXPECT_EQ(open->endDate(), start);
    EXPECT_EQ(open->duration(), 0.0);
    // The manager lets go of the segment, but the session keeps it, even though it has no length.
    EXPECT_EQ(session->segments().size(), 1u);
}

TEST(ActivityRecordingTest, ThePlannedEndOfATimedSession)
{
    struct Row
    {
        const char* name;
        SessionTimingMode timing;
        double planned;
        double base;
        bool paused;
        std::optional<double> secondsAfterAnchor;
    };
    // The end is the anchor plus what was left to count at that moment. With 1490 of 1500 counted,
    // 10 seconds were left, so the end lies 2 seconds before now. With 1600 counted nothing was
    // left, and the end is the anchor itself, not a time before it. With 1000 counted, 500 seconds
    // were left and only 12 have passed, so there is no end yet.
    const Row rows[] = {
        {"1490 s of 1500 counted, anchor 12 s ago", SessionTimingMode::timer, 1500, 1490, false, 10.0},
        {"1600 s of 1500 counted", SessionTimingMode::timer, 1500, 1600, false, 0.0},
        {"not reached yet", SessionTimingMode::timer, 1500, 1000, false, std::nullopt},
        {"open-ended", SessionTimingMode::openEnded, 1500, 1490, false, std::nullopt},
        {"paused", SessionTimingMode::timer, 1500, 1490, true, std::nullopt},
        {"planned 0", SessionTimingMode::timer, 0, 1490, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto& m = h.build();
        // The request just sets the timing mode; its 600 seconds are replaced by the row's planned
        // duration below.
        ASSERT_TRUE(
            m.startSession(row.timing == SessionTimingMode::timer ? timerRequest(600) : openEndedRequest()));
        Access::stopTicker(m);
        const auto session = m.activeSession();
        session->setPlannedDuration(row.planned);
        const TrackingInstant anchor = Access::currentInstant(m);
        // The pair says that the base duration had been counted when the monotonic clock read the
        // anchor. Setting both puts the session in the middle of its run without playing it
        // through.
        Access::timing(m).timerBaseDuration = row.base;
        Access::timing(m).timerAnchor = anchor.monotonic;
        if (row.paused)
            session->setStatus(StudySessionStatus::paused);
        advance(h, 12);
        const auto end = Access::plannedEndInstant(m, *session, Access::currentInstant(m));
        ASSERT_EQ(end.has_value(), row.secondsAfterAnchor.has_value());
        if (end) {
            EXPECT_EQ(end->monotonic, anchor.monotonic + *row.secondsAfterAnchor);
            EXPECT_EQ(end->wall, anchor.wall.addingSeconds(*row.secondsAfterAnchor));
        }
    }
}

TEST(ActivityRecordingTest, TheTimerNeverRunsBackwards)
{
    EngineHarness h;
    auto& m = h.build();
    const auto session = startQuietly(h);
    Access::timing(m).timerBaseDuration = 40;
    // An anchor 5 seconds ahead of now makes the elapsed time negative. It counts as zero, and the
    // timer stays at 40, as it does for NaN. At now plus 7.5 the clock is 2.5 seconds past the
    // anchor, which gives 42.5.
    Access::timing(m).timerAnchor = h.monotonic.now() + 5;
    Access::updateActiveDuration(m, h.monotonic.now());
    EXPECT_EQ(session->timerDuration(), 40.0);
    Access::updateActiveDuration(m, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(session->timerDuration(), 40.0);
    Access::updateActiveDuration(m, h.monotonic.now() + 7.5);
    EXPECT_EQ(session->timerDuration(), 42.5);
}

// ---- inactivity ---------------------------------------------------------------

TEST(InactivityTest, AStretchWithoutInputStartsAtTheLastInputButNeverBeforeTheOpenInterval)
{
    // Threshold 300 s; idle reaches 300 s 1000 s after the start while the
    // open interval began 500 s (or 850 s) after it.
    struct Row
    {
        const char* name;
        double openBegan;
        std::size_t segments;
        double inactiveFrom;
    };
    // Idle for 300 seconds at 1000 puts the last input at 700. An interval open since 500 is cut
    // there: Pages to 500, Steam to 700, then the inactive segment, three in all. An interval open
    // since 850 is younger than the last input, so it turns inactive as a whole from 850, and
    // there are two.
    const Row rows[] = {
        {"the open interval is older: cut back to the last input", 500, 3, 700},
        {"the open interval is younger: relabelled in place", 850, 2, 850},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.preferences.setInactivityThreshold(300);
        auto& m = h.build();
        const Date start = h.wall.now();
        const auto session = startQuietly(h);
        advance(h, row.openBegan);
        switchTo(h, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
        advance(h, 1000 - row.openBegan);
        // Exactly the threshold already counts as inactive.
        Access::updateInactivity(m, Access::currentInstant(m), *session, 300.0);
        EXPECT_TRUE(m.currentIsInactive());
        const auto segments = segmentsInOrder(*session);
        ASSERT_EQ(segments.size(), row.segments);
        const auto& inactive = segments.back();
        EXPECT_TRUE(inactive->isInactive());
        EXPECT_EQ(inactive->startDate(), start.addingSeconds(row.inactiveFrom));
        // The inactive segment keeps the application and its classification; inactivity is
        // recorded beside them.
        EXPECT_EQ(inactive->applicationName(), QStringLiteral("Steam"));
        EXPECT_EQ(inactive->classificationRawValue(), QStringLiteral("distracting"));
        // The fake monotonic clock reads 1000 at the start of the session, so the run without
        // input begins at 1700 in the first row and at 1850 in the second.
        EXPECT_EQ(Access::passiveStudy(m).noInputRunStart()->monotonic, 1000.0 + row.inactiveFrom);
        EXPECT_EQ(h.browser.calls().last(), QStringLiteral("updateInactivity"));
        EXPECT_TRUE(h.browser.isInactive());
    }
}

TEST(InactivityTest, IdleReadingsThatSayNothingChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // No reading, NaN, a negative time and infinity. The last one matters because a plain
    // comparison would put infinity above the threshold.
    for (const std::optional<double> idle : {std::optional<double>(), std::optional<double>(nan),
             std::optional<double>(-1.0), std::optional<double>(inf)}) {
        EngineHarness h;
        auto& m = h.build();
        const auto session = startQuietly(h);
        // Long enough to show that time passing in the session is not taken for missing input.
        advance(h, 5000);
        h.idle.setSeconds(idle);
        Access::updateInactivity(m, Access::currentInstant(m), *session, std::nullopt);
        // The same value handed in directly instead of read from the provider. An empty argument
        // means "ask the provider", so the empty case is replaced by NaN here.
        Access::updateInactivity(m, Access::currentInstant(m), *session, idle ? *idle : nan);
        EXPECT_FALSE(m.currentIsInactive());
        EXPECT_EQ(session->segments().size(), 1u);
    }
}

TEST(InactivityTest, InputComingBackEndsTheStretchAtNow)
{
    EngineHarness h;
    h.preferences.setInactivityThreshold(300);
    auto& m = h.build();
    const Date start = h.wall.now();
    const auto session = startQuietly(h);
    advance(h, 400);
    // Idle for 300 seconds at 400 dates the inactive segment from 100.
    Access::updateInactivity(m, Access::currentInstant(m), *session, 300.0);
    ASSERT_TRUE(m.currentIsInactive());
    advance(h, 100);
    // Still at the threshold: still inactive.
    Access::updateInactivity(m, Access::currentInstant(m), *session, 300.0);
    EXPECT_TRUE(m.currentIsInactive());
    h.frontmost.activate(QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
    // Just below the threshold ends the stretch, and it ends now, at 500. It is not dated back by
    // the 299.9 seconds to about 200. The next segment takes the application that is in front at
    // this moment.
    Access::updateInactivity(m, Access::currentInstant(m), *session, 299.9);
    EXPECT_FALSE(m.currentIsInactive());
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Steam"));
    const auto segments = segmentsInOrder(*session);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1]->startDate(), start.addingSeconds(100));
    EXPECT_EQ(segments[2]->startDate(), start.addingSeconds(500));
    EXPECT_FALSE(segments[2]->isInactive());
    EXPECT_EQ(segments[2]->applicationName(), QStringLiteral("Steam"));
    EXPECT_FALSE(h.browser.isInactive());
}

TEST(InactivityTest, TheStartAndTheEndOfAStretchAreTakenFromTheProvidersBoundsOnlyWhereTheyHold)
{
    EngineHarness h;
    auto& m = h.build();
    const auto session = startQuietly(h);
    advance(h, 200);
    // Active: a bound below the threshold is enough, nothing is read.
    h.idle.setSeconds(200.0);
    h.idle.setKnownBelow(5.0);
    const int reads = h.idle.queryCount();
    SessionManagerTestAccess::updateInactivity(
        m, SessionManagerTestAccess::currentInstant(m), *session, std::nullopt);
    EXPECT_FALSE(m.currentIsInactive());
    EXPECT_EQ(h.idle.queryCount(), reads);
    // Once the bound no longer rules the threshold out, the reading counts.
    h.idle.setKnownBelow(std::nullopt);
    SessionManagerTestAccess::updateInactivity(
        m, SessionManagerTestAccess::currentInstant(m), *session, std::nullopt);
    ASSERT_TRUE(m.currentIsInactive());
    // Inactive: only a reading can tell that input came back.
    h.idle.setKnownBelow(5.0);
    // The bound below the threshold is back, yet the reading of 200 decides, and the stretch goes
    // on.
    advance(h, 1);
    SessionManagerTestAccess::updateInactivity(
        m, SessionManagerTestAccess::currentInstant(m), *session, std::nullopt);
    EXPECT_TRUE(m.currentIsInactive());
    // A provider that knows no input came since its last reading may say so
    // without a reading; the stretch goes on.
    h.idle.setKnownFrom(201.0);
    const int readsWhileInactive = h.idle.queryCount();
    advance(h, 1);
    SessionManagerTestAccess::updateInactivity(
        m, SessionManagerTestAccess::currentInstant(m), *session, std::nullopt);
    EXPECT_TRUE(m.currentIsInactive());
    // An unchanged count shows that the lower bound alone kept the stretch open.
    EXPECT_EQ(h.idle.queryCount(), readsWhileInactive);
    h.idle.setKnownFrom(std::nullopt);
    h.idle.setSeconds(0.5);
    SessionManagerTestAccess::updateInactivity(
        m, SessionManagerTestAccess::currentInstant(m), *session, std::nullopt);
    EXPECT_FALSE(m.currentIsInactive());
}

// ---- the ticker ---------------------------------------------------------------

TEST(TickerTest, EveryFifthTickThatGetsThatFarSavesAcrossSessions)
{
    EngineHarness h;
    CountingSaves saves;
    saves.install(h);
    auto& m = h.build();
    runSeconds(h, 20); // no session: no tick counts
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    // Starting a session saves as well, so the expected number is taken after it and then raised
    // at each further save.
    int expected = saves.count;
    runSeconds(h, 4);
    EXPECT_EQ(saves.count, expected);
    runSeconds(h, 1);
    EXPECT_EQ(saves.count, ++expected);
    // These two ticks survive the pause. The save made by pause() does not reset the count, so
    // after resuming it takes three more ticks, not five, to reach the next periodic save.
    runSeconds(h, 2);
    m.pause();
    EXPECT_EQ(saves.count, ++expected);
    runSeconds(h, 10); // paused ticks do not count
    m.resume();
    EXPECT_EQ(saves.count, ++expected);
    runSeconds(h, 2);
    EXPECT_EQ(saves.count, expected);
    runSeconds(h, 1);
    EXPECT_EQ(saves.count, ++expected);
    // Three ticks are left over when the session ends, and two in the next session complete the
    // five. The saves made by ending and starting leave the count alone too.
    runSeconds(h, 3);
    m.endSession();
    EXPECT_EQ(saves.count, ++expected);
    // The count goes on in the next session.
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    EXPECT_EQ(saves.count, ++expected);
    runSeconds(h, 1);
    EXPECT_EQ(saves.count, expected);
    runSeconds(h, 1);
    EXPECT_EQ(saves.count, ++expected);
}

TEST(TickerTest, ThePeriodicSaveWritesTheCheckpointAfterABoundaryOrTwentySeconds)
{
    EngineHarness h;
    h.useMemoryCheckpoints = true;
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    // Loads the stored checkpoint anew at each call, so it shows what was written and not what the
    // manager holds.
    auto savedAt = [&] { return h.memoryCheckpoints.load().checkpoint()->savedAt; };
    ASSERT_EQ(savedAt(), start);
    // Saves at 5, 10 and 15 s: the checkpoint is not due yet.
    runSeconds(h, 15);
    EXPECT_EQ(savedAt(), start);
    // At 20 s it is.
    runSeconds(h, 5);
    EXPECT_EQ(savedAt(), start.addingSeconds(20));
    // A segment boundary makes the next periodic save write it.
    runSeconds(h, 2);
    // The switch at 22 seconds marks a boundary but writes no checkpoint by itself. The periodic
    // save at 25 does, although only 5 seconds have passed since the last one at 20.
    switchTo(h, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
    runSeconds(h, 3);
    EXPECT_EQ(savedAt(), start.addingSeconds(25));
    EXPECT_EQ(h.memoryCheckpoints.load().checkpoint()->lastConfirmedActivityAt, start.addingSeconds(25));
    runSeconds(h, 5);
    // The save at 30 leaves the checkpoint alone: the boundary was dealt with at 25, and the
    // twenty seconds count from there.
    EXPECT_EQ(savedAt(), start.addingSeconds(25));
}

TEST(TickerTest, ATickThatCompletesATimedSessionDoesNotCount)
{
    EngineHarness h;
    CountingSaves saves;
    saves.install(h);
    auto& m = h.build();
    // Ticks one to five lead to the periodic save and set the count back to 0, tick six makes it
    // 1, and tick seven completes the session without adding to it.
    ASSERT_TRUE(m.startSession(timerRequest(7)));
    runSeconds(h, 6); // one periodic save at the fifth tick
    EXPECT_EQ(Access::ticker(m).ticksSinceSave(), 1);
    runSeconds(h, 1); // completes: the final save, no count
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(Access::ticker(m).ticksSinceSave(), 1);
}

TEST(TickerTest, WhileAsleepTheTickSkipsCompletionAndInactivity)
{
    EngineHarness h;
    h.preferences.setInactivityThreshold(90);
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(timerRequest(60)));
    const auto session = m.activeSession();
    // Sets the sleep state directly, so the ticks go on while the manager believes the machine is
    // asleep.
    Access::sleep(m).fallAsleep(Access::currentInstant(m));
    h.idle.setSeconds(10000);
    // Goes past both the planned 60 seconds and the threshold of 90, so without the sleep state
    // the session would have ended and inactivity would have been recorded.
    runSeconds(h, 100);
    EXPECT_EQ(m.activeSession(), session);
    EXPECT_FALSE(m.currentIsInactive());
    // The tick still brings the timer, the open segment and the stored totals up to date; only
    // completion and inactivity wait.
    EXPECT_EQ(session->timerDuration(), 100.0);
    EXPECT_EQ(Access::openPersistedSegment(m)->endDate(), start.addingSeconds(100));
    EXPECT_EQ(StoredSessionTotals::of(session->fields()), *totalsFromScratch(*session));
    // Awake again: the next tick completes it at its planned end.
    Access::sleep(m).wake();
    runSeconds(h, 1);
    EXPECT_EQ(m.activeSession(), nullptr);
    // The tick that completes the session comes at 101 seconds, but the end is dated back to the
    // planned 60, and the time counted while asleep does not move it.
    EXPECT_EQ(session->endDate(), start.addingSeconds(60));
}

TEST(TickerTest, TheRealTickerTicksAndSavesInTheEventLoop)
{
    platform::SystemMonotonicTimeProvider clock;
    EngineHarness h;
    // Set before build(), so the manager starts on the real clock. The clock is declared ahead of
    // the harness and outlives it.
    h.monotonicOverride = &clock;
    h.tickerInterval = 0.01;
    CountingSaves saves;
    saves.install(h);
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const int afterStart = saves.count;
    const auto session = m.activeSession();
    // Two further saves take ten ticks, since one comes at each fifth tick. At 0.01 seconds apiece
    // that makes the 0.1 seconds expected below.
    EXPECT_TRUE(qmtest::waitUntil([&] { return saves.count >= afterStart + 2; }));
    // At least ten ticks, each at least an interval after the previous one.
    EXPECT_GE(session->timerDuration(), 0.1);
    // Exactly equal, not just close: one segment has been open since the start, and it has to be
    // measured to the same instant as the timer.
    EXPECT_EQ(Access::openPersistedSegment(m)->duration(), session->timerDuration());
    m.endSession();
    const int afterEnd = saves.count;
    // No tick after the end.
    qmtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(saves.count, afterEnd);
}

// ---- the running session's accounting -------------------------------------

TEST(RunningAccountingTest, TotalsAgreeWithTheCalculationFromScratchThroughALongRandomRun)
{
    EngineHarness h;
    h.preferences.setInactivityThreshold(90);
    h.idle.setSeconds(0);
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const auto session = m.activeSession();

    struct App
    {
        const char* name;
        const char* bundle;
    };
    const App apps[] = {{"Pages", "com.apple.iWork.Pages"}, {"Steam", "com.valvesoftware.steam"},
        {"Mail", "com.apple.mail"}, {"Tool", "org.example.Tool"}, {"Vantorelle", "com.quellmarch.Quellmarch"},
        {"Google Chrome", "com.google.Chrome"}};
    // A fixed seed makes the run the same each time, so a failure at a given step can be repeated.
    QRandomGenerator random(20260101);
    double idle = 0;
    int checks = 0;
    for (int step = 0; step < 4000; ++step) {
        // The outcome depends on the session's status. While it runs, 10 pauses it and 11 to 13
        // queue a browser update. While it is paused, 10 to 12 resume it and 13 alone queues an
        // update. From 14 on nothing happens but time passing, which lets idle time grow.
        const int action = random.bounded(100);
        if (action < 8) {
            const auto& app = apps[random.bounded(int(std::size(apps)))];
            switchTo(h, QString::fromLatin1(app.name), QString::fromLatin1(app.bundle));
            idle = 0;
        } else if (action < 10) {
            idle = 0; // input again
        } else if (action < 11 && m.activeSession()->status() == StudySessionStatus::running) {
            m.pause();
        } else if (action < 13 && m.activeSession()->status() == StudySessionStatus::paused) {
            m.resume();
            idle = 0;
        } else if (action < 14) {
            // A browser update in the queue, received a few seconds ago.
            ResolvedBrowserActivity site;
            site.browserDisplayName = QStringLiteral("Google Chrome");
            site.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
            site.hostname
                = random.bounded(2) ? QStringLiteral("en.wikipedia.org") : QStringLiteral("youtube.com");
            site.tabSessionIdentifier = QUuid::createUuid();
            // Dated up to 29 seconds back, so an update can belong to a time before the latest
            // change of application.
            h.browser.queueUpdate({BrowserActivityResolution::website(site),
                h.wall.now().addingSeconds(-double(random.bounded(30)))});
        }
        h.idle.setSeconds(idle);
        // About a third of the steps are 7 seconds long, so the totals are also tested with uneven
        // gaps.
        const double step_ = random.bounded(3) == 0 ? 7.0 : 1.0;
        advance(h, step_);
        idle += step_;
        // The checks fall on steps 0, 97, 194 and so on up to 3977, which makes 42 of them, enough
        // for the expectation after the loop.
        if (step % 97 == 0) {
            ++checks;
            ASSERT_EQ(StoredSessionTotals::of(session->fields()), *totalsFromScratch(*session))
                << "step " << step;
        }
    }
    EXPECT_GT(checks, 40);
    // Guards the test itself: with few segments the comparison of totals would say little.
    EXPECT_GT(session->segments().size(), 300u);
    // The segments were copied in full once, at the first tick, not every second.
    EXPECT_EQ(Access::runningAccounting(m).fullReadCount(), 1);

    // A write from elsewhere (a reclassified closed segment) and a removed
    // segment are followed too.
    if (m.activeSession()->status() == StudySessionStatus::paused)
        m.resume();
    const auto closed = segmentsInOrder(*session).front();
    // Changes the segment directly and not through the manager. The tick that follows has to
    // notice and move its time to the other total.
    closed->setClassification(AC::distracting);
    runSeconds(h, 1);
    EXPECT_EQ(StoredSessionTotals::of(session->fields()), *totalsFromScratch(*session));
    // With more than 300 segments the second one was closed long ago, so the open segment is not
    // touched.
    h.context->remove(segmentsInOrder(*session)[1]);
    runSeconds(h, 1);
    EXPECT_EQ(StoredSessionTotals::of(session->fields()), *totalsFromScratch(*session));

    // And so does the ended session in the store.
    m.endSession();
    // Reads the session back from the store through another context, so the comparison covers what
    // was saved and not the objects still in memory.
    const auto other = h.reopen();
    const auto stored = other->session(session->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->segments().size(), session->segments().size());
    EXPECT_EQ(StoredSessionTotals::of(stored->fields()), *totalsFromScratch(*stored));
}

} // namespace
