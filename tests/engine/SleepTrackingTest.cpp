// Sleep, wake and quitting on their own, without a session manager.

#include "app/engine/systemevents/SleepTracking.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// One number sets both the wall date and the monotonic reading, so the two agree; a NaN passed in
// reaches both.
TrackingInstant at(double monotonic)
{
    return TrackingInstant {Date::fromUnixSeconds(1'700'000'000 + monotonic), monotonic};
}

} // namespace

TEST(SleepTrackingTest, TheTimeAsleepCountsFromFallingAsleepAndIsNeverNegative)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Going from 100 back to 90 would be minus 10 seconds and is reported as 0. A NaN at either
    // end gives 0 too, so a caller can add the result without checking it.
    const struct
    {
        double since;
        double now;
        double slept;
    } cases[] = {
        {100.0, 130.0, 30.0}, {100.0, 100.0, 0.0}, {100.0, 90.0, 0.0}, {nan, 130.0, 0.0}, {100.0, nan, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.since << " to " << c.now);
        SleepTracking sleep;
        EXPECT_FALSE(sleep.isAsleep());
        sleep.fallAsleep(at(c.since));
        EXPECT_TRUE(sleep.isAsleep());
        EXPECT_EQ(sleep.secondsAsleep(at(c.now)), c.slept);
    }
    // Never asleep: no moment to count from.
    EXPECT_EQ(SleepTracking().secondsAsleep(at(500.0)), 0.0);
}

TEST(SleepTrackingTest, ASleepPausesTheSessionFromThePreferencesLengthOnAndNeverWithNever)
{
    using LSP = LongSleepPreference;
    // The limit itself already pauses: with five minutes, 299.9 does not and 300.0 does. With
    // never, even ten hours (36,000 s) do not.
    const struct
    {
        LSP preference;
        double slept;
        bool pauses;
    } cases[] = {{LSP::fiveMinutes, 299.9, false}, {LSP::fiveMinutes, 300.0, true},
        {LSP::tenMinutes, 599.0, false}, {LSP::tenMinutes, 600.0, true}, {LSP::thirtyMinutes, 1799.0, false},
        {LSP::thirtyMinutes, 1800.0, true}, {LSP::never, 0.0, false}, {LSP::never, 36'000.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << longSleep::seconds(c.preference) << " after " << c.slept);
        EXPECT_EQ(SleepTracking::pausesSession(c.preference, c.slept), c.pauses);
    }
}

TEST(SleepTrackingTest, WakingForgetsTheSleepAndItsTimerValue)
{
    SleepTracking sleep;
    sleep.fallAsleep(at(10.0));
    // Falling asleep records no timer value by itself; it stays empty until it is set separately.
    EXPECT_EQ(sleep.timerDurationAtSleep(), std::nullopt);
    sleep.setTimerDurationAtSleep(42.5);
    EXPECT_EQ(sleep.timerDurationAtSleep(), 42.5);
    sleep.wake();
    EXPECT_FALSE(sleep.isAsleep());
    EXPECT_EQ(sleep.timerDurationAtSleep(), std::nullopt);
    EXPECT_EQ(sleep.secondsAsleep(at(100.0)), 0.0);
    // A second sleep counts from its own start.
    sleep.fallAsleep(at(50.0));
    // Had the first start at 10 survived the wake, this would be 90 instead of 50.
    EXPECT_EQ(sleep.secondsAsleep(at(100.0)), 50.0);
}

TEST(SleepTrackingTest, QuittingBeginsOnceAndWakingDoesNotUndoIt)
{
    SleepTracking sleep;
    // The first call gets true and later ones false, so a caller can use the answer to run its
    // quitting work once. Waking clears the sleep but not this.
    EXPECT_TRUE(sleep.beginTermination());
    EXPECT_FALSE(sleep.beginTermination());
    sleep.wake();
    EXPECT_FALSE(sleep.beginTermination());
}
