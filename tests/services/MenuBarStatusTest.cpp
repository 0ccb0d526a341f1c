/*
 * Fixes the values and texts of MenuBarStatus with tables of cases. derive() builds a value from
 * an optional session status, the timer's seconds and a study state, and the text methods turn
 * such a value into a clock, a spoken duration or a whole description. derive() passes odd timer
 * values through, so the text methods have to cope with them. Equality covers activity, time and
 * study state, which is why derive() drops the last two when there is no session.
 */
#include "app/services/status/MenuBarStatus.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using Activity = MenuBarStatus::Activity;

namespace {
// NaN compares false with every number, so a check such as "below zero" does not catch it; it
// needs its own case.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

// Times are cut, not rounded: 125.7 gives 2:05 and 3599.99 gives 59:59. From 3600 the clock
// changes from minutes and seconds to hours and minutes, so 60 and 3600 both read 1:00 and only
// the spoken text tells them apart.
TEST(MenuBarStatus, ClockTextAndSpokenDuration)
{
    struct Case
    {
        double seconds;
        const char* clock;
        const char* spoken;
    };
    // The cap is 99 hours, 99 * 3600 = 356400: one second less still reads 98:59, and larger
    // finite values, even 1e300, stay at 99:00. Infinity is not capped but reads as zero, like NaN
    // and negative values.
    const Case cases[] = {
        {0, "0:00", "no time recorded"},
        {-0.0, "0:00", "no time recorded"},
        {0.4, "0:00", "under a minute"},
        {59.9, "0:59", "under a minute"},
        {60, "1:00", "1 minute"},
        {119, "1:59", "1 minute"},
        {120, "2:00", "2 minutes"},
        {125.7, "2:05", "2 minutes"},
        {3599, "59:59", "59 minutes"},
        {3599.99, "59:59", "59 minutes"},
        {3600, "1:00", "1 hour 0 minutes"},
        {3660, "1:01", "1 hour 1 minute"},
        {3661, "1:01", "1 hour 1 minute"},
        {7320, "2:02", "2 hours 2 minutes"},
        {36000, "10:00", "10 hours 0 minutes"},
        {356399, "98:59", "98 hours 59 minutes"},
        {356400, "99:00", "99 hours 0 minutes"},
        {360000, "99:00", "99 hours 0 minutes"},
        {400000, "99:00", "99 hours 0 minutes"},
        {1e300, "99:00", "99 hours 0 minutes"},
        {-5, "0:00", "no time recorded"},
        {notANumber, "0:00", "no time recorded"},
        {infinity, "0:00", "no time recorded"},
        {-infinity, "0:00", "no time recorded"},
    };
    for (const auto& c : cases) {
        MenuBarStatus status;
        status.elapsed = c.seconds;
        EXPECT_EQ(status.clockText(), QString(c.clock)) << c.seconds;
        EXPECT_EQ(MenuBarStatus::spokenDuration(c.seconds), QString(c.spoken)) << c.seconds;
    }
}

TEST(MenuBarStatus, DerivedFromTheSessionManagersState)
{
    struct Case
    {
        // Empty means that there is no session, the one case that gives idle.
        std::optional<StudySessionStatus> status;
        Activity activity;
    };
    const Case cases[] = {
        {std::nullopt, Activity::idle},
        {StudySessionStatus::running, Activity::recording},
        {StudySessionStatus::paused, Activity::paused},
        // Not active states, or a stored text nobody knows (read as
        // interrupted), still show as recording.
        {StudySessionStatus::completed, Activity::recording},
        {StudySessionStatus::interrupted, Activity::recording},
    };
    for (const auto& c : cases) {
        // Each case gets the same time and study state, so the idle row shows that derive()
        // discards them rather than that they were missing.
        const auto status = MenuBarStatus::derive(c.status, 42.5, LiveStudyState::passiveStudy);
        EXPECT_EQ(status.activity, c.activity);
        if (c.status) {
            EXPECT_EQ(status.elapsed, 42.5);
            EXPECT_EQ(status.studyState, LiveStudyState::passiveStudy);
        } else {
            EXPECT_EQ(status.elapsed, 0);
            EXPECT_EQ(status.studyState, std::nullopt);
        }
    }
    // The timer value is taken as it is, even when it is nonsense.
    EXPECT_EQ(
        MenuBarStatus::derive(StudySessionStatus::running, -3, LiveStudyState::computerActivity).elapsed, -3);
}

// The study state is spoken only while recording, and among these cases only for passiveStudy; the
// others leave the phrase out. A paused description gives the time alone, so both paused cases
// with 125.7 seconds read the same.
TEST(MenuBarStatus, TheFourSpokenDescriptions)
{
    struct Case
    {
        MenuBarStatus status;
        const char* expected;
    };
    const Case cases[] = {
        {{Activity::idle, 0, std::nullopt}, "Vantorelle. No session running."},
        // Idle whatever else is set.
        {{Activity::idle, 500, LiveStudyState::passiveStudy}, "Vantorelle. No session running."},
        {{Activity::paused, 125.7, LiveStudyState::computerActivity}, "Vantorelle. Paused at 2 minutes."},
        {{Activity::paused, 125.7, LiveStudyState::passiveStudy}, "Vantorelle. Paused at 2 minutes."},
        {{Activity::recording, 3661, LiveStudyState::passiveStudy},
            "Vantorelle. Recording, Studying away from computer, 1 hour 1 minute."},
        {{Activity::recording, 30, std::nullopt}, "Vantorelle. Recording, under a minute."},
        {{Activity::recording, 30, LiveStudyState::unconfirmedNoInput},
            "Vantorelle. Recording, under a minute."},
        {{Activity::recording, 0, LiveStudyState::computerActivity},
            "Vantorelle. Recording, no time recorded."},
        {{Activity::paused, -1, std::nullopt}, "Vantorelle. Paused at no time recorded."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status.accessibilityDescription(), QString(c.expected)) << c.expected;
}

TEST(MenuBarStatus, EqualityIsExact)
{
    const MenuBarStatus a {Activity::recording, 10, LiveStudyState::computerActivity};
    MenuBarStatus b = a;
    EXPECT_EQ(a, b);
    // The nearest double above 10, so a comparison with even a tiny tolerance would fail here.
    b.elapsed = std::nextafter(10.0, 11.0); // any difference in time counts
    EXPECT_NE(a, b);
    // Reset before each further change, so that a and b differ in exactly one field at a time.
    b = a;
    b.studyState = std::nullopt;
    EXPECT_NE(a, b);
    b = a;
    b.activity = Activity::paused;
    EXPECT_NE(a, b);
    // Two idle values are always equal.
    EXPECT_EQ(MenuBarStatus::derive(std::nullopt, 5, LiveStudyState::passiveStudy),
        MenuBarStatus::derive(std::nullopt, 99, LiveStudyState::computerActivity));
    // A running session's value changes with every tick; a paused one keeps it.
    EXPECT_NE(MenuBarStatus::derive(StudySessionStatus::running, 10, LiveStudyState::computerActivity),
        MenuBarStatus::derive(StudySessionStatus::running, 11, LiveStudyState::computerActivity));
}
