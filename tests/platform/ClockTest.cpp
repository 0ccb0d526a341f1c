/*
 * Checks clocks that count seconds as doubles, the one-shot timer that runs on them, and a bound
 * on idle time that grows between readings. Timer tests on the fake clock move time by hand:
 * advance() has fired a due timer by the time it returns, so counts are checked straight after it.
 * Tests on the system clock need a running event loop, so they wait in qmtest::waitUntil and
 * compare with deadlines rather than exact times. Clocks are declared before the timers built on
 * them and so are destroyed after them.
 */
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/platform/interfaces/IdleTimeProviding.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

TEST(SystemMonotonicTimeProvider, StartsNearZeroAndFollowsBootTime)
{
    // Read before the clock is built, so that bootAtFirst - bootBefore covers at least the span
    // from the clock's start to its first reading.
    const double bootBefore = SystemMonotonicTimeProvider::bootTimeNow();
    SystemMonotonicTimeProvider clock;
    const double first = clock.now();
    const double bootAtFirst = SystemMonotonicTimeProvider::bootTimeNow();
    EXPECT_GE(first, 0.0);
    // No more than the boot time that passed meanwhile, however long a busy
    // machine took.
    EXPECT_LE(first, bootAtFirst - bootBefore + 1e-6);
    double previous = first;
    for (int i = 0; i < 1000; ++i) {
        const double reading = clock.now();
        // Equal neighbours are allowed, since two quick readings may coincide; one step back ends
        // the test at once.
        ASSERT_GE(reading, previous);
        previous = reading;
    }
    // Same rate as CLOCK_BOOTTIME: the elapsed boot time bounds the reading.
    const double bootAfter = SystemMonotonicTimeProvider::bootTimeNow();
    EXPECT_LE(clock.now(), bootAfter - bootBefore + 1e-6);
}

TEST(FakeMonotonicClock, MovesOnlyWhenTold)
{
    FakeMonotonicClock monotonic(10.0);
    EXPECT_EQ(monotonic.now(), 10.0);
    monotonic.advance(2.5);
    // 10.0, 2.5 and 12.5 are exact in binary floating point, so comparing doubles for equality
    // holds here.
    EXPECT_EQ(monotonic.now(), 12.5);
}

TEST(DeadlineTimer, OnAFakeClockFiresOnlyWhenTheDeadlineIsReached)
{
    FakeMonotonicClock clock(100.0);
    DeadlineTimer timer(clock);
    QSignalSpy fired(&timer, &DeadlineTimer::timeout);
    timer.startAfter(1.0);
    // The deadline is an absolute time on the timer's clock: 100.0 plus the 1.0 asked for.
    EXPECT_EQ(timer.deadline(), 101.0);
    clock.advance(0.999);
    EXPECT_EQ(fired.count(), 0);
    EXPECT_TRUE(timer.isActive());
    clock.advance(0.001);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(timer.isActive());
    // Single shot: further time does not fire again.
    clock.advance(10);
    EXPECT_EQ(fired.count(), 1);
}

TEST(DeadlineTimer, ALongJumpLikeASuspendFiresOnce)
{
    FakeMonotonicClock clock;
    DeadlineTimer timer(clock);
    QSignalSpy fired(&timer, &DeadlineTimer::timeout);
    timer.startAt(3.0);
    // The jump passes the deadline by most of an hour, yet the time overshot is not made up for
    // with further firings.
    clock.advance(3600.0);
    EXPECT_EQ(fired.count(), 1);
}

TEST(DeadlineTimer, StopCancelsAndARestartInsideTheHandlerTicksAgain)
{
    FakeMonotonicClock clock;
    DeadlineTimer timer(clock);
    int ticks = 0;
    QObject::connect(&timer, &DeadlineTimer::timeout, [&] {
        ++ticks;
        // Started from within its own timeout, so ending the current firing must not undo the new
        // start.
        timer.startAfter(1.0); // the one-second ticker pattern
    });
    timer.startAfter(1.0);
    // Each step reaches the deadline set by the tick before it, so five steps of 1.0 give five
    // ticks.
    for (int i = 0; i < 5; ++i)
        clock.advance(1.0);
    EXPECT_EQ(ticks, 5);
    // The fifth tick has already armed a sixth, which this cancels.
    timer.stop();
    clock.advance(5.0);
    EXPECT_EQ(ticks, 5);
}

TEST(DeadlineTimer, APassedDeadlineFiresFromTheEventLoopNotInsideStart)
{
    FakeMonotonicClock clock(50.0);
    DeadlineTimer timer(clock);
    QSignalSpy fired(&timer, &DeadlineTimer::timeout);
    // One second before the clock's 50.0. startAt() returns without firing, so a caller can finish
    // its own work before the handler runs; the event loop then fires it although the fake clock
    // stands still.
    timer.startAt(49.0);
    EXPECT_EQ(fired.count(), 0);
    EXPECT_TRUE(qmtest::waitUntil([&] { return fired.count() == 1; }));
}

TEST(DeadlineTimer, NonFiniteDeadlineDoesNotStart)
{
    FakeMonotonicClock clock;
    DeadlineTimer timer(clock);
    // NaN compares false with every number, so a comparison with the clock could never find such a
    // deadline reached.
    timer.startAt(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(timer.isActive());
}

TEST(DeadlineTimer, OnTheBootClockFiresAfterTheDeadline)
{
    SystemMonotonicTimeProvider clock;
    DeadlineTimer timer(clock);
    // Clock readings start at 0, so -1 can stand for "not fired yet" in the wait below.
    double firedAt = -1;
    QObject::connect(&timer, &DeadlineTimer::timeout, [&] { firedAt = clock.now(); });
    timer.startAfter(0.05);
    const double deadline = *timer.deadline();
    ASSERT_TRUE(qmtest::waitUntil([&] { return firedAt >= 0; }));
    EXPECT_GE(firedAt, deadline);
}

TEST(DeadlineTimer, OnTheBootClockARestartReplacesTheDeadline)
{
    SystemMonotonicTimeProvider clock;
    DeadlineTimer timer(clock);
    QSignalSpy fired(&timer, &DeadlineTimer::timeout);
    timer.startAfter(30.0);
    // Takes the place of the 30 seconds. A single firing that leaves the timer inactive shows that
    // the first deadline is gone.
    timer.startAfter(0.02);
    ASSERT_TRUE(qmtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_FALSE(timer.isActive());
}

TEST(DeadlineTimer, WithSlackAndABeatItFiresWithTheBeatsFirstFiringAfterItsDeadline)
{
    SystemMonotonicTimeProvider clock;
    DeadlineTimer beat(clock);
    beat.setBeat(true);
    int beats = 0;
    // True from a beat's firing until the event loop next runs.
    bool withinABeat = false;
    QObject::connect(&beat, &DeadlineTimer::timeout, [&] {
        ++beats;
        withinABeat = true;
        // Queued, so it runs only once control is back in the event loop. Clearing the flag
        // directly would hide that the follower fired in the same wake-up.
        QMetaObject::invokeMethod(
            &beat, [&] { withinABeat = false; }, Qt::QueuedConnection);
        beat.startAfter(0.1);
    });
    DeadlineTimer follower(clock);
    // Far longer than a beat, however late a busy machine runs the beats.
    follower.setSlack(5.0);
    int fired = 0;
    int beatsWhenFired = -1;
    double firedAt = -1;
    QObject::connect(&follower, &DeadlineTimer::timeout, [&] {
        ++fired;
        // A firing outside a beat records -1, which fails the check for at least 1 below.
        beatsWhenFired = withinABeat ? beats : -1;
        firedAt = clock.now();
    });
    beat.startAfter(0.1);
    // Falls between the beats due at about 0.1 and 0.2, so on a machine that keeps up the second
    // beat takes it along.
    follower.startAfter(0.15);
    const double deadline = *follower.deadline();
    ASSERT_TRUE(qmtest::waitUntil([&] { return !follower.isActive(); }));
    // Runs the event loop for longer than one beat of 0.1 s, so that a second firing would show in
    // the count.
    QTest::qWait(150);
    // Once, in the wake-up of a beat's firing (the first past its deadline).
    EXPECT_EQ(fired, 1);
    EXPECT_GE(beatsWhenFired, 1);
    EXPECT_GE(firedAt, deadline);
}

TEST(DeadlineTimer, WithSlackButNoBeatItFiresOnTime)
{
    SystemMonotonicTimeProvider clock;
    DeadlineTimer stoppedBeat(clock);
    // Marked as a beat but never started, so there is no firing to wait for.
    stoppedBeat.setBeat(true);
    DeadlineTimer follower(clock);
    follower.setSlack(5.0);
    double firedAt = -1;
    QObject::connect(&follower, &DeadlineTimer::timeout, [&] { firedAt = clock.now(); });
    follower.startAfter(0.05);
    const double deadline = *follower.deadline();
    ASSERT_TRUE(qmtest::waitUntil([&] { return firedAt >= 0; }));
    EXPECT_GE(firedAt, deadline);
    // Not held for the slack, waiting for a beat that never comes.
    EXPECT_LT(firedAt, deadline + 5.0);
}

TEST(DeadlineTimer, AFollowerWhoseBeatStopsFiresAtTheLatestItsSlackLate)
{
    SystemMonotonicTimeProvider clock;
    DeadlineTimer beat(clock);
    beat.setBeat(true);
    beat.startAfter(30.0);
    DeadlineTimer follower(clock);
    follower.setSlack(0.2);
    double firedAt = -1;
    QObject::connect(&follower, &DeadlineTimer::timeout, [&] { firedAt = clock.now(); });
    follower.startAfter(0.05);
    const double deadline = *follower.deadline();
    // Stopped once the follower is under way. The follower does not fall back to its own deadline
    // but fires no sooner than 0.05 + 0.2 = 0.25 s after its start.
    beat.stop();
    ASSERT_TRUE(qmtest::waitUntil([&] { return firedAt >= 0; }));
    EXPECT_GE(firedAt, deadline + 0.2);
}

TEST(IdleTimeBound, GrowsWithTheClockFromTheLastReadingAndGivesWayAtTheLimit)
{
    struct Case
    {
        const char* name;
        std::optional<double> reading;
        double askedAt;
        double now;
        std::optional<double> expected;
    };
    // The bound is the reading plus the clock time since askedAt, and is given only while under
    // 90. At 150 it is 10 + 50 = 60; at 180 it is 10 + 80 = 90, which already counts as reached.
    // At 90 the elapsed time would be -10 and is taken as 0.
    const Case cases[] = {
        {"just read", 10.0, 100.0, 100.0, 10.0},
        {"grown with the clock", 10.0, 100.0, 150.0, 60.0},
        {"reaching the limit asks again", 10.0, 100.0, 180.0, std::nullopt},
        {"past the limit asks again", 10.0, 100.0, 500.0, std::nullopt},
        {"a clock behind the reading adds nothing", 10.0, 100.0, 90.0, 10.0},
        {"no reading, no bound", std::nullopt, 100.0, 100.0, std::nullopt},
        {"a reading at the limit", 90.0, 100.0, 100.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::IdleTimeBound bound;
        bound.note(c.reading, c.askedAt);
        EXPECT_EQ(bound.below(90.0, c.now), c.expected);
    }
    platform::IdleTimeBound forgotten;
    forgotten.note(1.0, 100.0);
    forgotten.forget();
    // Without forget() the noted reading would give 1.0 here, well under the limit.
    EXPECT_FALSE(forgotten.below(90.0, 100.0));
}
