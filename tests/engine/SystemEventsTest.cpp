/*
 * Feeds a session manager application switches, sleep, wake, loss of focus and termination, and
 * checks what it records, saves and shows. A test usually starts a session, moves the wall and
 * monotonic clocks by the same amount, raises an event on the fake source and then looks at the
 * live session, the last checkpoint or the session as stored. A switch mostly takes two calls,
 * because the frontmost provider and the event source are separate fakes: one says what is in
 * front, the other tells the manager. Tests that run through several rows build a fresh harness
 * for each, so that clocks, preferences and stores do not carry over.
 */
#include "app/preferences/NotificationTexts.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;

// Time asleep is recorded as a segment like that of an application, under this name and the bundle
// identifier below. Tests find the segment again by the name.
const QString asleepName = QStringLiteral("Computer asleep");
const QString sleepBundle = QStringLiteral("com.apple.system.sleep");
const QString xcode = QStringLiteral("com.apple.dt.Xcode");

// A running session on a real store, driven through the fake event source
// with the clocks moved together.
class SystemEventsTest : public ::testing::Test
{
protected:
    // The harness is configured before build() makes the manager, so the manager starts with
    // recent input and with checkpoints that a test can count.
    void SetUp() override
    {
        h.useMemoryCheckpoints = true;
        h.idle.setSeconds(0.0);
        h.build();
    }

    // Reads through the harness's pointer, so it must not be called once a test has reset the
    // manager.
    SessionManager& m() { return *h.manager; }

    void start(SessionTimingMode timing = SessionTimingMode::openEnded, double duration = 0)
    {
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = timing;
        request.duration = duration;
        // A failed assertion leaves this helper but not the test that called it, which would go on
        // with an empty session pointer.
        ASSERT_TRUE(m().startSession(request));
        session = m().activeSession();
    }

    // Both clocks move on; the ticker ticks once when its deadline passes.
    void pass(double seconds)
    {
        // The wall clock goes first, because the ticker fires while the monotonic clock advances
        // and a tick must already see the new wall time. A jump of 299 seconds still gives one
        // tick, not 299.
        h.wall.advance(seconds);
        h.monotonic.advance(seconds);
    }

    std::vector<std::shared_ptr<ActivitySegment>> segmentsInOrder(StudySession& s) const
    {
        auto list = s.segments();
        // The order of segments() is not relied upon, so a copy is sorted by start. Dates that are
        // not a number go last, which keeps the comparison consistent.
        std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return isEarlierNaNLast(a->startDate(), b->startDate()); });
        return list;
    }

    // Gives the first match in the session's own order, or null. Where an application may have
    // several segments, use segmentsInOrder() instead.
    std::shared_ptr<ActivitySegment> segmentNamed(StudySession& s, const QString& name) const
    {
        for (const auto& segment : s.segments()) {
            if (segment->applicationName() == name)
                return segment;
        }
        return nullptr;
    }

    EngineHarness h;
    // Holding the session here keeps it readable after the manager has let go of it, as when it
    // ends on termination.
    std::shared_ptr<StudySession> session;
};

TEST_F(SystemEventsTest, AnActivatedApplicationClosesTheIntervalAndIsSavedAtOnce)
{
    start();
    pass(30);
    // Counted just before the event, so that the check below sees the one write that the switch
    // causes and not those of the session's start.
    const int writes = h.memoryCheckpoints.saveCount;
    h.frontmost.activate(QStringLiteral("Xcode"), xcode);
    h.events.activate(QStringLiteral("Xcode"), xcode);

    EXPECT_EQ(m().currentApplicationName(), QStringLiteral("Xcode"));
    EXPECT_EQ(m().currentClassification(), AC::focused);
    auto stored = storedSession(h, session->id());
    const auto segments = segmentsInOrder(*stored.session);
    ASSERT_EQ(segments.size(), 2U);
    EXPECT_EQ(segments[0]->applicationName(), QStringLiteral("Pages"));
    EXPECT_DOUBLE_EQ(segments[0]->duration(), 30.0);
    EXPECT_EQ(segments[1]->applicationName(), QStringLiteral("Xcode"));
    // The new segment begins exactly where the old one ends, so no time is lost or counted twice
    // between them.
    EXPECT_EQ(segments[1]->startDate(), segments[0]->endDate());
    // Forced: the checkpoint is written within the 20 seconds.
    EXPECT_EQ(h.memoryCheckpoints.saveCount, writes + 1);
    // The browser side is told too which application is in front, not just the recorder.
    EXPECT_EQ(h.browser.frontmostBundleIdentifier(), xcode);
}

TEST_F(SystemEventsTest, ASwitchToldAtTheNextTickIsRecordedWhenItHappenedNeverBeforeWhatIsRecorded)
{
    struct Row
    {
        const char* name;
        double late; // what the provider says
        double tickBefore; // seconds before the activation the last tick ran
        double expectedBack; // how far before the activation the boundary lies
    };
    // The boundary goes back by the smallest of three numbers: the delay reported, the time since
    // the last tick, and 2 seconds. In the third row a delay of 0.6 meets a tick 0.25 seconds ago
    // and gives 0.25; in the fourth, 30 and 40 both give way to 2.
    const Row rows[] = {
        {"told 0.6 s late", 0.6, 1.0, 0.6},
        {"told at once", 0.0, 1.0, 0.0},
        {"no earlier than the last tick", 0.6, 0.25, 0.25},
        {"at most two seconds back", 30.0, 40.0, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness t;
        t.useMemoryCheckpoints = true;
        t.idle.setSeconds(0.0);
        auto& manager = t.build();
        ASSERT_TRUE(manager.startSession(openEndedRequest(QStringLiteral("History"))));
        const auto running = manager.activeSession();
        // From here on ticks come by hand. Otherwise advancing the clock would tick by itself, and
        // the last tick would not lie where the row puts it.
        Access::stopTicker(manager);
        // Puts the tick at 100 minus the row's value, for example 99.75 in the third row, so that
        // the activation is always told at 100 seconds.
        t.wall.advance(100 - row.tickBefore);
        t.monotonic.advance(100 - row.tickBefore);
        const int deliveries = t.frontmost.deliveries();
        Access::tick(manager);
        // The tick hands over the provider's held changes before anything else.
        EXPECT_EQ(t.frontmost.deliveries(), deliveries + 1);
        t.wall.advance(row.tickBefore);
        t.monotonic.advance(row.tickBefore);
        const Date told = t.wall.now();

        // Set before the event is raised, because the manager asks for the delay while it handles
        // the activation.
        t.frontmost.setSecondsSinceLatestChange(row.late);
        t.frontmost.activate(QStringLiteral("Xcode"), xcode);
        t.events.activate(QStringLiteral("Xcode"), xcode);

        const auto segments = segmentsInOrder(*running);
        ASSERT_EQ(segments.size(), 2U);
        EXPECT_EQ(segments[1]->applicationName(), QStringLiteral("Xcode"));
        EXPECT_NEAR(segments[1]->startDate().secondsSince(told), -row.expectedBack, 1e-6);
        EXPECT_EQ(segments[0]->endDate(), segments[1]->startDate());
        // Time taken from the old application goes to the new one: in the last row the first
        // segment is cut to 98 seconds.
        EXPECT_NEAR(segments[0]->duration(), 100.0 - row.expectedBack, 1e-6);
    }
}

TEST_F(SystemEventsTest, ASwitchNearTheNoInputThresholdIsStoredUnderTheApplicationThatCameForward)
{
    // Input stops at 0 s and comes back at 95.5 s; the threshold of 90 s is
    // crossed at 90 s. A window comes forward by itself near the crossing
    // and the watcher tells the switch as the first tick after it begins.
    // Ticks fall at whole seconds plus a phase, so the tick that tells the
    // switch may be the one that first sees the threshold crossed.
    constexpr double threshold = 90.0;
    constexpr double inputBack = 95.5;
    constexpr double endAt = 100.2;
    struct Stretch
    {
        QString name;
        bool inactive;
        double start;
        double end;
    };
    const double offsets[] = {-0.9, -0.5, -0.1, 0.1, 0.5, 0.9};
    // With 0.05 the ticks near the threshold fall at 89.05 and 90.05, with 0.95 at 89.95 and
    // 90.95. A switch at 89.1 is thus told at 90.05 in the first case, by a tick that also finds
    // the threshold crossed, and at 89.95 in the second, before the crossing.
    const double phases[] = {0.05, 0.95};
    for (const double phase : phases) {
        for (const double offset : offsets) {
            const double switchAt = threshold + offset;
            SCOPED_TRACE(QStringLiteral("switch %1 s from the threshold, ticks at +%2 s")
                             .arg(offset)
                             .arg(phase)
                             .toStdString());
            EngineHarness t;
            t.useMemoryCheckpoints = true;
            t.preferences.setInactivityThreshold(threshold);
            t.idle.setSeconds(0.0);
            auto& manager = t.build();
            // The session starts 10 s before the last input, with Pages in front.
            ASSERT_TRUE(manager.startSession(openEndedRequest(QStringLiteral("History"))));
            const auto running = manager.activeSession();
            Access::stopTicker(manager);
            // Times in this test count from the last input, so the session's start is at -10 and
            // the threshold falls at 90.
            const Date lastInput = t.wall.now().addingSeconds(10);
            double clock = -10.0;
            // Takes a moment on that scale and moves both clocks by the difference, so it can only
            // go forward. The call for endAt uses it as well, between two ticks.
            const auto moveTo = [&](double when) {
                t.wall.advance(when - clock);
                t.monotonic.advance(when - clock);
                clock = when;
            };
            std::optional<double> inputSeenBackAt;
            bool told = false;
            // Runs through the last tick before the end: 100.05 for the first phase and 99.95 for
            // the second.
            for (int k = 0; phase + k - 10.0 < endAt; ++k) {
                const double tickAt = phase + k - 10.0;
                moveTo(tickAt);
                // Idle time is zero until the input stops, then equals the time since, and starts
                // again when the input returns. At 95.05 it is 95.05 seconds, and one tick later,
                // at 96.05, it has dropped to 0.55.
                t.idle.setSeconds(tickAt < 0 ? 0.0 : tickAt < inputBack ? tickAt : tickAt - inputBack);
                // The switch is told once, at the first tick at or after it, together with how
                // long ago it happened. It goes before the tick call below because the order of
                // the two is what this test is about.
                if (!told && switchAt <= tickAt) {
                    t.frontmost.setSecondsSinceLatestChange(tickAt - switchAt);
                    t.frontmost.activate(QStringLiteral("Xcode"), xcode);
                    t.events.activate(QStringLiteral("Xcode"), xcode);
                    told = true;
                }
                // The manager learns of the returning input at a tick, so the inactive stretch is
                // expected to end at 96.05 or 95.95 and not at 95.5 itself.
                if (!inputSeenBackAt && inputBack <= tickAt)
                    inputSeenBackAt = tickAt;
                Access::tick(manager);
            }
            moveTo(endAt);
            manager.endSession();
            ASSERT_TRUE(inputSeenBackAt);

            // Before the threshold the switch is active at its moment, and
            // the stretch without input that the next tick finds begins
            // there, under Xcode. After it, Pages is inactive from the last
            // input to the switch and Xcode from the switch on.
            std::vector<Stretch> expected;
            if (offset < 0) {
                expected = {{QStringLiteral("Pages"), false, -10.0, switchAt}};
            } else {
                expected = {{QStringLiteral("Pages"), false, -10.0, 0.0},
                    {QStringLiteral("Pages"), true, 0.0, switchAt}};
            }
            // For a switch at 90.5 with ticks at +0.05 this makes four stretches: Pages active
            // from -10 to 0 and inactive to 90.5, then Xcode inactive to 96.05 and active to
            // 100.2. For a switch at 89.5 there are three, since Pages then stays active up to the
            // switch.
            expected.push_back({QStringLiteral("Xcode"), true, switchAt, *inputSeenBackAt});
            expected.push_back({QStringLiteral("Xcode"), false, *inputSeenBackAt, endAt});

            auto stored = storedSession(t, running->id());
            ASSERT_TRUE(stored);
            const auto segments = segmentsInOrder(*stored.session);
            // Written out for the failure message, so that a wrong boundary can be read with the
            // whole timeline around it.
            QStringList seen;
            for (const auto& segment : segments)
                seen << QStringLiteral("%1%2 %3..%4")
                            .arg(segment->applicationName(),
                                segment->isInactive() ? QStringLiteral(" inactive") : QString())
                            .arg(segment->startDate().secondsSince(lastInput))
                            .arg(segment->endDate().secondsSince(lastInput));
            SCOPED_TRACE(seen.join(QStringLiteral(", ")).toStdString());
            EXPECT_EQ(segments.size(), expected.size());
            // A wrong count is reported without ending the test, so the loop stops at the shorter
            // list and still compares what both have.
            for (std::size_t i = 0; i < std::min(expected.size(), segments.size()); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(segments[i]->applicationName(), expected[i].name);
                EXPECT_EQ(segments[i]->isInactive(), expected[i].inactive);
                EXPECT_NEAR(segments[i]->startDate().secondsSince(lastInput), expected[i].start, 1e-6);
                EXPECT_NEAR(segments[i]->endDate().secondsSince(lastInput), expected[i].end, 1e-6);
            }
        }
    }
}

TEST_F(SystemEventsTest, AnActivationWithoutNamesAndOneWhileNothingRecordsAsATable)
{
    struct Row
    {
        const char* name;
        QString given;
        QString bundle;
        // Before the event: 0 no session, 1 running, 2 paused, 3 asleep.
        int situation;
        QString expectedName;
        bool recorded;
    };
    // The current application follows the event in all five rows, while a segment is added just in
    // the two where the session is running and awake. A missing name gets a substitute; a missing
    // bundle identifier stays empty.
    const Row rows[] = {
        {"no name", QString(), QStringLiteral("org.example.tool"), 1, QStringLiteral("Unknown application"),
            true},
        {"no bundle identifier", QStringLiteral("Tool"), QString(), 1, QStringLiteral("Tool"), true},
        {"no session", QStringLiteral("Xcode"), xcode, 0, QStringLiteral("Xcode"), false},
        {"paused", QStringLiteral("Xcode"), xcode, 2, QStringLiteral("Xcode"), false},
        {"asleep", QStringLiteral("Xcode"), xcode, 3, QStringLiteral("Xcode"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness t;
        t.idle.setSeconds(0.0);
        auto& manager = t.build();
        std::shared_ptr<StudySession> running;
        if (row.situation > 0) {
            ASSERT_TRUE(manager.startSession(openEndedRequest(QStringLiteral("History"))));
            running = manager.activeSession();
            t.wall.advance(10);
            t.monotonic.advance(10);
            if (row.situation == 2)
                manager.pause();
            if (row.situation == 3)
                t.events.sleep();
        }
        // Counted after the pause or the sleep, so a segment that going to sleep adds is not taken
        // for one from the activation.
        const size_t before = running ? running->segments().size() : 0;
        t.events.activate(row.given, row.bundle);
        EXPECT_EQ(manager.currentApplicationName(), row.expectedName);
        EXPECT_EQ(manager.currentBundleIdentifier(), row.bundle);
        if (!running)
            continue;
        // The flag adds one expected segment when the row is recorded and none otherwise.
        EXPECT_EQ(running->segments().size(), before + (row.recorded ? 1 : 0));
        if (row.recorded) {
            std::shared_ptr<ActivitySegment> latest;
            // Looks for the latest start, since the newest segment need not be the last in the
            // list.
            for (const auto& s : running->segments()) {
                if (!latest || s->startDate() > latest->startDate())
                    latest = s;
            }
            EXPECT_EQ(latest->applicationName(), row.expectedName);
            EXPECT_EQ(latest->bundleIdentifier(), row.bundle);
        }
    }
}

TEST_F(SystemEventsTest, AShortSleepIsRecordedAsMacAsleepAndTheSessionRunsOn)
{
    h.preferences.setLongSleep(LongSleepPreference::fiveMinutes);
    start();
    pass(60);
    const int writes = h.memoryCheckpoints.saveCount;
    h.events.sleep();
    EXPECT_EQ(m().currentApplicationName(), asleepName);
    EXPECT_EQ(m().currentBundleIdentifier(), sleepBundle);
    EXPECT_EQ(m().currentClassification(), AC::ignored);
    EXPECT_TRUE(m().currentIsInactive());
    EXPECT_EQ(h.memoryCheckpoints.saveCount, writes + 1);
    // Saved before the machine suspends: the store already holds the sleep segment.
    {
        auto stored = storedSession(h, session->id());
        const auto asleep = segmentNamed(*stored.session, asleepName);
        ASSERT_TRUE(asleep);
        EXPECT_EQ(asleep->bundleIdentifier(), sleepBundle);
        EXPECT_EQ(asleep->classification(), AC::ignored);
        EXPECT_TRUE(asleep->isInactive());
        EXPECT_EQ(asleep->activitySource(), ActivitySourceType::system);
        // The harness's wall clock starts at 3600, so one minute into the session is 3660: the
        // sleep segment begins at the event itself.
        EXPECT_EQ(asleep->startDate(), wallAt(3660));
    }

    // One second below the five minutes that would pause the session.
    pass(299);
    // Another application came forward during the sleep. The wake has to ask the provider for it,
    // as no activation event follows.
    h.frontmost.activate(QStringLiteral("Xcode"), xcode);
    h.events.wake();
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    EXPECT_EQ(m().currentApplicationName(), QStringLiteral("Xcode"));
    EXPECT_FALSE(m().currentIsInactive());
    // The time asleep stays in the timer.
    EXPECT_DOUBLE_EQ(session->timerDuration(), 359.0);
    auto stored = storedSession(h, session->id());
    const auto asleep = segmentNamed(*stored.session, asleepName);
    ASSERT_TRUE(asleep);
    EXPECT_DOUBLE_EQ(asleep->duration(), 299.0);
    const auto xcodeSegment = segmentNamed(*stored.session, QStringLiteral("Xcode"));
    ASSERT_TRUE(xcodeSegment);
    // The application in front at the wake starts right where the sleep ends, without a gap.
    EXPECT_EQ(xcodeSegment->startDate(), asleep->endDate());
}

TEST_F(SystemEventsTest, ALongSleepPausesTheSessionAsOfTheMomentItBegan)
{
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifications on" : "notifications off");
        EngineHarness t;
        t.useMemoryCheckpoints = true;
        t.idle.setSeconds(0.0);
        t.preferences.setLongSleep(LongSleepPreference::fiveMinutes);
        t.preferences.setNotificationsEnabled(notify);
        auto& manager = t.build();
        ASSERT_TRUE(manager.startSession(openEndedRequest(QStringLiteral("History"))));
        auto running = manager.activeSession();
        t.wall.advance(60);
        t.monotonic.advance(60);
        t.events.sleep();
        const double timerAtSleep = running->timerDuration();
        EXPECT_DOUBLE_EQ(timerAtSleep, 60.0);
        // The identifier is noted now, because the segment is removed at the wake and could not be
        // looked up any more.
        QUuid asleepID;
        for (const auto& s : running->segments()) {
            if (s->applicationName() == asleepName)
                asleepID = s->id();
        }
        ASSERT_FALSE(asleepID.isNull());

        // Exactly the threshold.
        t.wall.advance(300);
        // The limit is inclusive: 300 seconds asleep with a preference of five minutes already
        // pause the session.
        t.monotonic.advance(300);
        t.events.wake();
        EXPECT_EQ(running->status(), StudySessionStatus::paused);
        // The timer still shows the 60 seconds from before the sleep; the 300 seconds asleep are
        // not counted.
        EXPECT_DOUBLE_EQ(running->timerDuration(), timerAtSleep);
        // Although the timer stands still from the start of the sleep, the pause is measured from
        // the wake, so it is zero here.
        EXPECT_EQ(manager.currentPauseDuration(), 0.0);
        EXPECT_FALSE(manager.currentIsInactive());
        EXPECT_TRUE(t.browser.calls().contains(QStringLiteral("pauseTracking")));
        EXPECT_EQ(t.memoryCheckpoints.checkpoint->state, ActiveSessionCheckpointState::paused);
        // The sleep segment is gone from the session and the store.
        for (const auto& s : running->segments())
            EXPECT_NE(s->id(), asleepID);
        {
            auto stored = storedSession(t, running->id());
            EXPECT_EQ(stored->status(), StudySessionStatus::paused);
            for (const auto& s : stored->segments())
                EXPECT_NE(s->applicationName(), asleepName);
        }
        if (notify) {
            // Exactly one message, so waking does not announce the pause again through some other
            // path.
            ASSERT_EQ(t.notifications.posted().size(), 1);
            EXPECT_EQ(t.notifications.posted().front().title, QStringLiteral("Vantorelle"));
            EXPECT_EQ(t.notifications.posted().front().body,
                QStringLiteral("Vantorelle paused your session after a long computer sleep."));
        } else {
            EXPECT_TRUE(t.notifications.posted().isEmpty());
        }
        // The pause counts from the wake.
        t.wall.advance(3);
        t.monotonic.advance(3);
        // The three seconds after the wake go to the pause and not to the timer, which remains at
        // its value from the start of the sleep.
        EXPECT_DOUBLE_EQ(manager.currentPauseDuration(), 3.0);
        EXPECT_DOUBLE_EQ(running->timerDuration(), timerAtSleep);
    }
}

TEST_F(SystemEventsTest, WakingIntoALongSleepPauseNamesTheApplicationInFrontWithoutRecordingIt)
{
    h.preferences.setLongSleep(LongSleepPreference::fiveMinutes);
    start();
    pass(60);
    h.events.sleep();
    ASSERT_EQ(m().currentApplicationName(), asleepName);
    pass(600);
    // Another application is in front at the wake; no activation event follows.
    h.frontmost.activate(QStringLiteral("Xcode"), xcode);
    // Includes the segment for the time asleep. The smaller count after the wake shows that it was
    // taken out and that nothing was put in its place.
    const int segmentsBefore = int(session->segments().size());
    h.events.wake();
    ASSERT_EQ(session->status(), StudySessionStatus::paused);
    EXPECT_EQ(m().currentApplicationName(), QStringLiteral("Xcode"));
    EXPECT_EQ(m().currentBundleIdentifier(), xcode);
    // The sleep had set this to ignored; without a refresh at the wake, the application in front
    // would still be shown that way.
    EXPECT_NE(m().currentClassification(), AC::ignored);
    EXPECT_FALSE(m().currentIsInactive());
    // Paused: the application is named, not recorded.
    EXPECT_FALSE(segmentNamed(*session, QStringLiteral("Xcode")));
    EXPECT_LT(int(session->segments().size()), segmentsBefore);
    auto stored = storedSession(h, session->id());
    EXPECT_FALSE(segmentNamed(*stored.session, QStringLiteral("Xcode")));
}

TEST_F(SystemEventsTest, WithTheLongSleepPreferenceNeverTenHoursAreOneMacAsleepSegment)
{
    h.preferences.setLongSleep(LongSleepPreference::never);
    start();
    pass(10);
    h.events.sleep();
    // Ten hours, twenty times the longest finite preference of 1800 seconds, yet the session
    // neither pauses nor loses this time.
    pass(36000);
    h.events.wake();
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    auto stored = storedSession(h, session->id());
    const auto asleep = segmentNamed(*stored.session, asleepName);
    ASSERT_TRUE(asleep);
    EXPECT_DOUBLE_EQ(asleep->duration(), 36000.0);
}

TEST_F(SystemEventsTest, OnlyTheFirstOfSeveralSleepAndWakeEventsIsHandled)
{
    h.preferences.setLongSleep(LongSleepPreference::never);
    start();
    pass(10);
    // Screens going dark is enough to begin the sleep. The system's own sleep and the switch to
    // another user, 5 seconds later, find the session asleep already.
    h.events.sleepScreens();
    pass(5);
    h.events.sleep();
    h.events.switchSessionAway();
    int asleepSegments = 0;
    for (const auto& s : session->segments())
        asleepSegments += s->applicationName() == asleepName;
    EXPECT_EQ(asleepSegments, 1);
    pass(20);
    h.events.wake();
    // The first wake opens a segment for the application in front; the count must not grow again
    // when the screens and the user's session come back.
    const size_t afterWake = session->segments().size();
    pass(2);
    h.events.wakeScreens();
    h.events.switchSessionBack();
    EXPECT_EQ(session->segments().size(), afterWake);
    // The sleep began with the screens.
    const auto asleep = segmentNamed(*session, asleepName);
    EXPECT_EQ(asleep->startDate(), wallAt(3610));
    // The 5 seconds between dark screens and system sleep plus the 20 until the first wake.
    // Counted from the later event it would be 20.
    EXPECT_DOUBLE_EQ(asleep->duration(), 25.0);
}

TEST_F(SystemEventsTest, ATimedSessionWhoseEndFallsIntoASleepEndsThereOrIsPaused)
{
    struct Row
    {
        const char* name;
        double sleep;
        StudySessionStatus expected;
    };
    // The session is planned for 120 seconds and falls asleep at 100, so its end passes during
    // both sleeps. After 200 seconds asleep it is completed as of 120; 400 seconds are over the
    // limit of 300, and the pause then takes the place of the end.
    const Row rows[] = {
        {"a short sleep: ended at its planned end", 200, StudySessionStatus::completed},
        {"a long sleep: paused", 400, StudySessionStatus::paused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness t;
        t.useMemoryCheckpoints = true;
        t.idle.setSeconds(0.0);
        t.preferences.setLongSleep(LongSleepPreference::fiveMinutes);
        auto& manager = t.build();
        StartSessionRequest request;
        request.subject = QStringLiteral("History");
        request.timingMode = SessionTimingMode::timer;
        request.duration = 120;
        ASSERT_TRUE(manager.startSession(request));
        auto running = manager.activeSession();
        t.wall.advance(100);
        t.monotonic.advance(100);
        t.events.sleep();
        t.wall.advance(row.sleep);
        t.monotonic.advance(row.sleep);
        t.events.wake();
        EXPECT_EQ(running->status(), row.expected);
        if (row.expected == StudySessionStatus::completed) {
            EXPECT_EQ(manager.activeSession(), nullptr);
            // The end date is the planned one, 3720 on the wall clock, and not the wake at 3900.
            EXPECT_EQ(running->endDate(), std::optional(wallAt(3600 + 120)));
            EXPECT_DOUBLE_EQ(running->timerDuration(), 120.0);
        } else {
            // The paused session has used 100 of its 120 seconds, so 20 are still left.
            EXPECT_DOUBLE_EQ(running->timerDuration(), 100.0);
        }
    }
}

TEST_F(SystemEventsTest, TheAppItselfInFrontIsIgnoredAndLosingFocusSavesTheGrownSegment)
{
    start();
    pass(10);
    // The app's own bundle identifier is what makes this activation count as ignored, with no rule
    // set up for it.
    h.events.activate(QStringLiteral("Vantorelle"), QStringLiteral("com.quellmarch.Quellmarch"));
    EXPECT_EQ(m().currentClassification(), AC::ignored);
    pass(4);
    const int writes = h.memoryCheckpoints.saveCount;
    h.events.resignActive();
    // One write from losing focus alone, even though no other application has been reported yet.
    EXPECT_EQ(h.memoryCheckpoints.saveCount, writes + 1);
    // Nothing new is recorded; the app's own segment grew to now and is stored.
    auto stored = storedSession(h, session->id());
    const auto own = segmentNamed(*stored.session, QStringLiteral("Vantorelle"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->classification(), AC::ignored);
    EXPECT_EQ(own->bundleIdentifier(), QStringLiteral("com.quellmarch.Quellmarch"));
    EXPECT_DOUBLE_EQ(own->duration(), 4.0);
    // The segment of the first application and the app's own; losing focus has extended the second
    // instead of adding a third.
    EXPECT_EQ(stored->segments().size(), 2U);
    // Ignored time still runs in the timer: 10 seconds before the switch and 4 after it.
    EXPECT_DOUBLE_EQ(stored->timerDuration(), 14.0);
}

TEST_F(SystemEventsTest, LosingFocusWhilePausedStillSaves)
{
    start();
    pass(10);
    m().pause();
    // Changes the session in memory without saving it, so the goal can reach the store only
    // through the save that losing focus triggers.
    session->setGoal(QStringLiteral("Chapter 9"));
    h.events.resignActive();
    EXPECT_EQ(storedSession(h, session->id())->goal(), QStringLiteral("Chapter 9"));
    // Saving does not resume the session: the checkpoint still says paused.
    EXPECT_EQ(h.memoryCheckpoints.checkpoint->state, ActiveSessionCheckpointState::paused);
}

TEST_F(SystemEventsTest, TerminationEndsTheSessionAsInterrupted)
{
    start();
    pass(10);
    h.events.terminate();
    EXPECT_EQ(m().activeSession(), nullptr);
    // The manager has dropped the session by now, so the identifier comes from the pointer that
    // the fixture kept. Quitting is stored as interrupted, which keeps it apart from a session
    // ended by the user.
    EXPECT_EQ(storedSession(h, session->id())->status(), StudySessionStatus::interrupted);
    EXPECT_TRUE(h.browser.isShutDown());
}

TEST_F(SystemEventsTest, TheMachineWaitsForTheSleepSaveOnlyWhileASessionIsActive)
{
    // The delay gives the manager time to save before the machine suspends. Without a session
    // there is nothing to save, so it is held from the start of a session to its end and the
    // machine is not kept waiting otherwise.
    EXPECT_FALSE(h.events.isSleepDelayHeld());
    start();
    EXPECT_TRUE(h.events.isSleepDelayHeld());
    m().endSession();
    EXPECT_FALSE(h.events.isSleepDelayHeld());
}

TEST_F(SystemEventsTest, AHandlerNeverRunsOnAManagerThatIsGone)
{
    start();
    // The event source outlives the manager here. Whatever the manager registered with it must be
    // cut off by its destruction, or the three events below would reach freed memory.
    h.manager.reset();
    h.events.activate(QStringLiteral("Xcode"), xcode);
    h.events.sleep();
    h.events.terminate();
    // There is no value to compare; getting this far without a crash is the result.
    SUCCEED();
}

} // namespace
