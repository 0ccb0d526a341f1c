/*
 * Checks that the system clock agrees with Qt's current UTC time and that the fake clock stands
 * still unless a test moves it or gives it a step per reading.
 */
#include "common/time/FakeWallClock.h"
#include "common/time/SystemWallClock.h"

#include <QDateTime>
#include <gtest/gtest.h>

TEST(SystemWallClock, MatchesTheSystemDate)
{
    SystemWallClock clock;
    const Date before = Date::fromQDateTime(QDateTime::currentDateTimeUtc());
    const Date now = clock.now();
    const Date after = Date::fromQDateTime(QDateTime::currentDateTimeUtc());
    // Between two readings of the system's date (Qt's to the millisecond).
    EXPECT_GE(now.secondsSinceReferenceDate(), before.secondsSinceReferenceDate() - 0.001);
    EXPECT_LE(now.secondsSinceReferenceDate(), after.secondsSinceReferenceDate() + 0.001);
}

TEST(FakeWallClock, MovesOnlyWhenTold)
{
    FakeWallClock wall(Date(100.0));
    EXPECT_EQ(wall.now(), Date(100.0));
    EXPECT_EQ(wall.now(), Date(100.0));
    wall.advance(5);
    EXPECT_EQ(wall.now(), Date(105.0));
    wall.setNow(Date(-3.5));
    EXPECT_EQ(wall.now(), Date(-3.5));
}

TEST(FakeWallClock, AnAdvancePerReadingCountsTheReadings)
{
    FakeWallClock wall(Date(10.0));
    wall.setAdvancePerReading(1.0);
    EXPECT_EQ(wall.now(), Date(10.0));
    EXPECT_EQ(wall.now(), Date(11.0));
    // The step is applied after a reading: the one that returned 11 had already moved the clock to
    // 12. Clearing the step stops further movement but does not take that one back.
    wall.setAdvancePerReading(0.0);
    EXPECT_EQ(wall.now(), Date(12.0));
    EXPECT_EQ(wall.now(), Date(12.0));
}
