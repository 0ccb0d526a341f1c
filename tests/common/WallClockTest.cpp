#include "common/time/FakeWallClock.h"
#include "common/time/SystemWallClock.h"

#include <QDateTime>
#include <gtest/gtest.h>

TEST(SystemWallClock, MatchesTheSystemDate)
{
    SystemWallClock clock;
    const Date now = clock.now();
    const Date qt = Date::fromQDateTime(QDateTime::currentDateTimeUtc());
    EXPECT_NEAR(now.secondsSinceReferenceDate(), qt.secondsSinceReferenceDate(), 1.0);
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
    wall.setAdvancePerReading(0.0);
    EXPECT_EQ(wall.now(), Date(12.0));
    EXPECT_EQ(wall.now(), Date(12.0));
}
