/*
 * Checks the engine that cuts a stream of application states into closed intervals lying end to
 * end. An instant pairs a wall reading with a monotonic one. The wall reading counts only where an
 * interval opens on an empty engine; later dates add elapsed monotonic time to it. A transition
 * closes and returns the open interval and opens the next at the same moment, while finish closes
 * without opening another.
 */
#include "app/engine/timeline/ActivityTimelineEngine.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Calls with the same arguments compare equal, so a test can check a whole state at once.
// isInactive keeps its default unless the test sets it on the returned copy.
ActivityState app(const char* name, ActivityClassification c = ActivityClassification::focused)
{
    ActivityState s;
    s.applicationName = QString::fromLatin1(name);
    s.bundleIdentifier = QStringLiteral("org.example.") + QString::fromLatin1(name);
    s.classification = c;
    return s;
}

// Wall dates in seconds since 2001; monotonic seconds since the process began.
TrackingInstant at(double wall, double monotonic)
{
    return TrackingInstant {Date(wall), monotonic};
}

TEST(ActivityTimelineEngineTest, WallDatesFollowTheMonotonicClockAcrossAClockChange)
{
    ActivityTimelineEngine engine;
    // The anchor for the whole test: monotonic 50 is wall 1000, so 55 becomes 1005 and 62 becomes
    // 1012, although the wall readings passed with them are -2600 and 87400.
    engine.begin(app("Pages"), at(1000, 50));
    // The wall clock was set back an hour between the two readings.
    const auto first = engine.transition(app("Xcode"), at(1000 - 3600, 55));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startDate, Date(1000));
    EXPECT_EQ(first->endDate, Date(1005));
    EXPECT_EQ(first->duration, 5.0);
    EXPECT_EQ(first->state, app("Pages"));
    // The computer slept for a day: the wall clock jumped far ahead of nothing.
    const auto second = engine.transition(app("Mail"), at(1000 + 86400, 62));
    ASSERT_TRUE(second);
    // Each interval starts where the previous one ended, whatever the wall clock said.
    EXPECT_EQ(second->startDate, first->endDate);
    EXPECT_EQ(second->endDate, Date(1012));
    EXPECT_EQ(second->state, app("Xcode"));
    // The open interval stores the derived wall date, not the 87400 passed in; that value would
    // leave a gap after the previous interval.
    EXPECT_EQ(engine.openInterval()->start, at(1012, 62));
}

TEST(ActivityTimelineEngineTest, AnEqualStateChangesNothingAndKeepsTheEarlierStart)
{
    ActivityTimelineEngine engine;
    engine.begin(app("Pages"), at(100, 10));
    // The ignored call must not move the start, or the 100 seconds from 10 to 110 would be missing
    // when the interval closes below.
    EXPECT_EQ(engine.transition(app("Pages"), at(200, 110)), std::nullopt);
    EXPECT_EQ(engine.openInterval()->start, at(100, 10));
    // One differing field is a different state.
    ActivityState inactive = app("Pages");
    inactive.isInactive = true;
    const auto closed = engine.transition(inactive, at(200, 110));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->duration, 100.0);
}

TEST(ActivityTimelineEngineTest, AChangeAtTheOpenStartReplacesTheStateInPlace)
{
    ActivityTimelineEngine engine;
    engine.begin(app("Pages"), at(100, 10));
    // Closing Pages here would yield a zero-length interval, so only the state is swapped. Xcode
    // then owns the 4 seconds up to monotonic 14.
    EXPECT_EQ(engine.transition(app("Xcode"), at(100, 10)), std::nullopt);
    EXPECT_EQ(engine.openInterval()->state, app("Xcode"));
    EXPECT_EQ(engine.openInterval()->start, at(100, 10));
    const auto closed = engine.transition(app("Mail"), at(104, 14));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->startDate, Date(100));
    EXPECT_EQ(closed->state, app("Xcode"));
}

TEST(ActivityTimelineEngineTest, InstantsThatDoNotFitLeaveTheOpenIntervalAlone)
{
    struct Case
    {
        const char* name;
        double monotonic;
    };
    // NaN needs its own case because ordered comparisons with it are false: a check written only
    // as "less than the start" would let it through. The wall date stays at 100, so the monotonic
    // value alone causes the refusal.
    const Case cases[] = {{"before the open start", 9.999}, {"not a number", nan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityTimelineEngine engine;
        engine.begin(app("Pages"), at(100, 10));
        const auto before = engine.openInterval();
        EXPECT_EQ(engine.transition(app("Xcode"), at(100, c.monotonic)), std::nullopt);
        EXPECT_EQ(engine.interval(at(100, c.monotonic)), std::nullopt);
        EXPECT_EQ(engine.finish(at(100, c.monotonic)), std::nullopt);
        EXPECT_EQ(engine.openInterval(), before);
    }
}

TEST(ActivityTimelineEngineTest, BeginWhileOpenKeepsTheOldStateAndStart)
{
    ActivityTimelineEngine engine;
    engine.begin(app("Pages"), at(100, 10));
    engine.begin(app("Xcode"), at(200, 20));
    EXPECT_EQ(engine.openInterval()->state, app("Pages"));
    EXPECT_EQ(engine.openInterval()->start, at(100, 10));
}

TEST(ActivityTimelineEngineTest, ATransitionOnAnEmptyEngineBegins)
{
    ActivityTimelineEngine engine;
    EXPECT_EQ(engine.transition(app("Pages"), at(100, 10)), std::nullopt);
    ASSERT_TRUE(engine.isOpen());
    EXPECT_EQ(engine.openInterval()->state, app("Pages"));
}

TEST(ActivityTimelineEngineTest, ZeroLengthIntervalsAreNeverReported)
{
    ActivityTimelineEngine engine;
    engine.begin(app("Pages"), at(100, 10));
    // The snapshot at the start is empty but present; finishing there drops it.
    const auto snapshot = engine.interval(at(100, 10));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->duration, 0.0);
    EXPECT_EQ(engine.finish(at(100, 10)), std::nullopt);
    EXPECT_FALSE(engine.isOpen());
    // The next transition begins afresh.
    EXPECT_EQ(engine.transition(app("Xcode"), at(300, 30)), std::nullopt);
    EXPECT_EQ(engine.openInterval()->start, at(300, 30));
}

TEST(ActivityTimelineEngineTest, IntervalExtendsWithoutClosingAndFinishCloses)
{
    ActivityTimelineEngine engine;
    engine.begin(app("Pages"), at(100, 10));
    // The end is 100 + (25 - 10) = 115. A snapshot uses up no time, so finishing at 40 measures
    // from the same start and gives 130.
    const auto snapshot = engine.interval(at(999, 25));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->endDate, Date(115));
    EXPECT_EQ(snapshot->duration, 15.0);
    EXPECT_TRUE(engine.isOpen());
    const auto finished = engine.finish(at(999, 40));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->endDate, Date(130));
    EXPECT_FALSE(engine.isOpen());
    EXPECT_EQ(engine.finish(at(999, 50)), std::nullopt);
}

TEST(ActivityTimelineEngineTest, WallDateOfAMomentOfTheOpenInterval)
{
    ActivityTimelineEngine engine;
    EXPECT_EQ(engine.wallDate(10), std::nullopt);
    engine.begin(app("Pages"), at(100, 10));
    EXPECT_EQ(engine.wallDate(10), Date(100));
    // 1510 lies 1500 seconds past the start, and moments later than the last reading are accepted
    // as long as they are finite.
    EXPECT_EQ(engine.wallDate(1510), Date(1600));
    for (const double m : {9.5, inf, -inf, nan})
        EXPECT_EQ(engine.wallDate(m), std::nullopt) << m;
}

TEST(ActivityTimelineEngineTest, ReclassifyingTheOpenIntervalCoversItsWholeLength)
{
    ActivityTimelineEngine empty;
    empty.reclassifyOpenInterval(ActivityClassification::distracting);
    EXPECT_FALSE(empty.isOpen());

    ActivityTimelineEngine engine;
    engine.begin(app("Safari", ActivityClassification::unclassified), at(100, 10));
    // The new classification also covers time already spent, so one 60 second interval comes out
    // instead of a split at the moment of the change.
    engine.reclassifyOpenInterval(ActivityClassification::distracting);
    const auto closed = engine.transition(app("Pages"), at(160, 70));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->state, app("Safari", ActivityClassification::distracting));
    EXPECT_EQ(closed->startDate, Date(100));
    EXPECT_EQ(closed->duration, 60.0);
}

} // namespace
