// The ticker on its own, on a clock that moves only when told (its timers
// fire inside advance()).

#include "app/engine/ticker/SessionTicker.h"

#include "app/platform/fakes/FakeMonotonicClock.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The members are built in this order, so the clock and the list exist before the ticker whose
// callback uses them, and the ticker is destroyed first. The callback holds this fixture's
// address, so the fixture must stay where it was built.
struct TickerFixture
{
    platform::FakeMonotonicClock clock {100.0};
    std::vector<double> ticks;
    // Looked up at tick time, so a test can set it after the ticker is built; while empty, a tick
    // is just noted.
    std::function<void()> duringTick;
    SessionTicker ticker {clock, 1.0, [this] {
                              ticks.push_back(clock.now());
                              if (duringTick)
                                  duringTick();
                          }};
};

} // namespace

TEST(SessionTickerTest, TicksAnIntervalAfterTheStartAndAfterEachTick)
{
    TickerFixture f;
    EXPECT_FALSE(f.ticker.isRunning());
    f.ticker.start();
    EXPECT_TRUE(f.ticker.isRunning());
    // The deadline is 101.0: 0.99 falls just short and 0.01 more reaches it. The last half second
    // ends at 102.5, before a third tick at 103.0.
    f.clock.advance(0.99);
    EXPECT_TRUE(f.ticks.empty());
    f.clock.advance(0.01);
    f.clock.advance(1.0);
    f.clock.advance(0.5);
    EXPECT_EQ(f.ticks, (std::vector<double> {101.0, 102.0}));
    EXPECT_TRUE(f.ticker.isRunning());
}

TEST(SessionTickerTest, ARestartReplacesThePendingTick)
{
    TickerFixture f;
    f.ticker.start();
    f.clock.advance(0.5);
    // Restarting at 100.5 moves the deadline from 101.0 to 101.5, so the step to 101.0 passes
    // silently.
    f.ticker.start();
    f.clock.advance(0.5);
    EXPECT_TRUE(f.ticks.empty());
    f.clock.advance(0.5);
    EXPECT_EQ(f.ticks, (std::vector<double> {101.5}));
}

TEST(SessionTickerTest, StoppedNothingTicksAndATickThatStopsSchedulesNoNext)
{
    TickerFixture f;
    f.ticker.stop(); // before any start: nothing to stop
    EXPECT_FALSE(f.ticker.isRunning());
    f.ticker.start();
    f.ticker.stop();
    f.clock.advance(5.0);
    EXPECT_TRUE(f.ticks.empty());

    // The session ended inside its tick.
    f.duringTick = [&f] { f.ticker.stop(); };
    f.ticker.start();
    f.clock.advance(1.0);
    // Five more intervals pass, which would show a next tick scheduled after the callback had
    // stopped the ticker.
    f.clock.advance(5.0);
    EXPECT_EQ(f.ticks.size(), 1u);
    EXPECT_FALSE(f.ticker.isRunning());
}

TEST(SessionTickerTest, AnIntervalThatIsNotAboveZeroIsOneSecond)
{
    platform::FakeMonotonicClock clock;
    const struct
    {
        double given;
        double used;
    } cases[] = {{0.0, 1.0}, {-2.0, 1.0}, {0.25, 0.25}, {3.0, 3.0}};
    // The clock runs on from case to case, so deadlines count from each start, not from zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        int ticks = 0;
        SessionTicker ticker(clock, c.given, [&ticks] { ++ticks; });
        EXPECT_EQ(ticker.interval(), c.used);
        ticker.start();
        clock.advance(c.used * 0.9);
        EXPECT_EQ(ticks, 0);
        clock.advance(c.used * 0.1);
        EXPECT_EQ(ticks, 1);
        ticker.stop();
    }
}

TEST(SessionTickerTest, EveryFifthCountedTickIsASaveAndStartsTheCountAnew)
{
    platform::FakeMonotonicClock clock;
    SessionTicker ticker(clock, 1.0, [] {});
    std::vector<int> saves;
    // The fifth call answers true and resets the count, so twelve calls save at 5 and 10 and leave
    // 2.
    for (int tick = 1; tick <= 12; ++tick) {
        if (ticker.countTowardSave())
            saves.push_back(tick);
    }
    EXPECT_EQ(saves, (std::vector<int> {5, 10}));
    EXPECT_EQ(ticker.ticksSinceSave(), 2);
    // Counting needs no running ticker, and stopping keeps the count.
    ticker.start();
    ticker.stop();
    EXPECT_EQ(ticker.ticksSinceSave(), 2);
}
