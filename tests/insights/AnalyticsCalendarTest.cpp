/*
 * Checks day and week arithmetic in the Berlin time zone, with cases placed around the 2025 clock
 * changes, where a local day lasts 23 or 25 hours. Moments are built with at() as local times,
 * passed through a calendar from berlin() or through AnalyticsWeek::containing, and compared with
 * the expected local midnights and elapsed hours. A calendar that took each day as 24 hours would
 * fail here. The first test stops with a message if the zone's rules cannot be loaded.
 */
#include "InsightsTestSupport.h"
#include "app/insights/AnalyticsWeek.h"

#include <cmath>

using namespace insightstest;

namespace {

// Measures elapsed time, not clock readings, so midnight to midnight on 30 March 2025 gives 23.
double lengthInHours(Date from, Date to)
{
    return to.secondsSince(from) / 3600.0;
}

TEST(AnalyticsCalendar, pinnedZoneIsAvailable)
{
    // Everything below relies on the zone's real rules, not the machine's zone.
    ASSERT_TRUE(berlinZone().isValid()) << "install the time zone rules (tzdata)";
}

struct WeekCase
{
    const char* name;
    Date inside;
    Qt::DayOfWeek firstWeekday;
    Date expectedStart;
    Date expectedEnd;
    double expectedHours;
    // One entry per day from the week's first day on; the entries add up to expectedHours, as in 6
    // * 24 + 23 = 167.
    std::vector<double> dayHours;
};

TEST(AnalyticsCalendar, weeksFollowTheCalendarAcrossDaylightSavingChanges)
{
    const std::vector<WeekCase> cases {
        {"spring forward, Monday first", at(2025, 3, 26, 12), Qt::Monday, at(2025, 3, 24), at(2025, 3, 31),
            167, {24, 24, 24, 24, 24, 24, 23}},
        {"fall back, Monday first", at(2025, 10, 22, 12), Qt::Monday, at(2025, 10, 20), at(2025, 10, 27), 169,
            {24, 24, 24, 24, 24, 24, 25}},
        {"spring forward on the first day, Sunday first", at(2025, 4, 2, 9), Qt::Sunday, at(2025, 3, 30),
            at(2025, 4, 6), 167, {23, 24, 24, 24, 24, 24, 24}},
        {"a Saturday before the change, Sunday first", at(2025, 3, 29, 23, 59), Qt::Sunday, at(2025, 3, 23),
            at(2025, 3, 30), 168, {24, 24, 24, 24, 24, 24, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto calendar = berlin(c.firstWeekday);
        const auto week = AnalyticsWeek::containing(c.inside, calendar);
        EXPECT_EQ(week.start, c.expectedStart);
        EXPECT_EQ(week.end, c.expectedEnd);
        EXPECT_DOUBLE_EQ(lengthInHours(week.start, week.end), c.expectedHours);
        for (int d = 0; d < 7; ++d) {
            const auto dayStart = calendar.addingDays(week.start, d);
            const auto nextStart = calendar.addingDays(week.start, d + 1);
            ASSERT_TRUE(dayStart && nextStart);
            // Steps of 24 hours would fail here: in the Sunday-first week from 30 March, 24 hours
            // after the start is already 01:00 on 31 March.
            EXPECT_EQ(calendar.startOfDay(*dayStart), dayStart) << "day " << d;
            EXPECT_DOUBLE_EQ(lengthInHours(*dayStart, *nextStart), c.dayHours[d]) << "day " << d;
        }
    }
}

TEST(AnalyticsCalendar, weekBoundariesAreExactToTheMoment)
{
    const auto calendar = berlin();
    const Date boundary = at(2025, 3, 31); // Monday after the spring change
    // A week includes its start and excludes its end, so the boundary belongs to the later week
    // alone.
    const auto before = AnalyticsWeek::containing(boundary.addingSeconds(-0.0001), calendar);
    const auto after = AnalyticsWeek::containing(boundary, calendar);
    EXPECT_EQ(before.end, boundary);
    EXPECT_EQ(after.start, boundary);
    EXPECT_FALSE(before.contains(boundary));
    EXPECT_TRUE(after.contains(boundary));
    EXPECT_EQ(calendar.localDate(boundary.addingSeconds(-0.0001)), QDate(2025, 3, 30));
    EXPECT_EQ(calendar.localDate(boundary), QDate(2025, 3, 31));
}

TEST(AnalyticsCalendar, addingDaysKeepsTheLocalTime)
{
    const auto calendar = berlin();
    // Noon stays noon across the spring change: the day in between has 23 hours.
    EXPECT_EQ(calendar.addingDays(at(2025, 3, 29, 12), 1), at(2025, 3, 30, 12));
    // Two calendar days are 47 elapsed hours here, and the seconds with their fraction survive.
    EXPECT_EQ(calendar.addingDays(at(2025, 3, 29, 12, 0, 30).addingSeconds(0.25), 2),
        at(2025, 3, 31, 12, 0, 30).addingSeconds(0.25));
    // A week back from the Monday after the change is the Monday before it.
    EXPECT_EQ(calendar.addingWeeks(at(2025, 3, 31), -1), at(2025, 3, 24));
    EXPECT_EQ(calendar.addingWeeks(at(2025, 4, 7), -1), at(2025, 3, 31));
}

TEST(AnalyticsCalendar, momentsItCannotPlaceGiveNothing)
{
    const auto calendar = berlin();
    // A moment that is not finite gives an invalid date or an empty optional.
    EXPECT_FALSE(calendar.localDate(Date(std::nan(""))).isValid());
    EXPECT_FALSE(calendar.startOfDay(Date(INFINITY)).has_value());
    EXPECT_FALSE(calendar.weekInterval(Date(-INFINITY)).has_value());
}

} // namespace
