/*
 * Drives WeeklyAnalyticsViewModel through load() and moveWeek() and checks the weeks, figures,
 * comparison and error it shows. Sessions come from an in-memory list or a real store, mostly
 * through a SpySource that records each span asked for and can be made to fail, which tells a new
 * read from a reuse of what was read before. The fixture counts the view model's signals. A fake
 * clock decides which week is the current one, the last that can be reached; one test uses the
 * system clock instead.
 */
#include "app/insights/WeeklyAnalyticsViewModel.h"

#include "InsightsTestSupport.h"
#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "common/time/FakeWallClock.h"
#include "common/time/SystemWallClock.h"
#include "tests/support/study/StoreFixture.h"

using namespace insightstest;

namespace {

// Passes reads through and remembers each span asked for.
class SpySource : public AnalyticsSessionSource
{
public:
    explicit SpySource(std::shared_ptr<AnalyticsSessionSource> inner)
        : m_inner(std::move(inner))
    { }

    std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) override
    {
        // Recorded before the failure check, so a failed read is listed too. The span is kept in
        // an AnalyticsWeek merely as a start and an end; it may be two weeks long.
        reads.push_back({from, before});
        if (failing)
            return std::nullopt;
        auto found = m_inner->sessionsStarting(from, before);
        if (found)
            sessionsRead += found->size();
        return found;
    }
    QString errorDescription() const override { return failing ? QStringLiteral("disk gone") : QString(); }

    std::vector<AnalyticsWeek> reads;
    std::size_t sessionsRead = 0;
    bool failing = false;

private:
    std::shared_ptr<AnalyticsSessionSource> m_inner;
};

struct Counts
{
    int week = 0;
    int selected = 0;
    int previous = 0;
};

class ViewModelTest : public ::testing::Test
{
protected:
    // "Now" is Wednesday 9 April 2025; its week starts Monday 7 April.
    Date now = at(2025, 4, 9, 12);
    // `now` is the moment given to the view model at construction; the clock starts there and can
    // be moved on its own.
    FakeWallClock clock {now};
    std::shared_ptr<AnalyticsSessionList> list = std::make_shared<AnalyticsSessionList>();
    std::shared_ptr<SpySource> spy = std::make_shared<SpySource>(list);
    Counts counts;

    // Uses the spy unless given a source. The signals are connected after construction, so only
    // later changes are counted; the handlers write to the fixture, so the view model must not
    // outlive it.
    std::unique_ptr<WeeklyAnalyticsViewModel> make(std::shared_ptr<AnalyticsSessionSource> source = nullptr)
    {
        auto vm = std::make_unique<WeeklyAnalyticsViewModel>(source ? source : spy, now, berlin(), clock);
        QObject::connect(vm.get(), &WeeklyAnalyticsViewModel::weekChanged, [this] { ++counts.week; });
        QObject::connect(vm.get(), &WeeklyAnalyticsViewModel::selectedChanged, [this] { ++counts.selected; });
        QObject::connect(vm.get(), &WeeklyAnalyticsViewModel::previousChanged, [this] { ++counts.previous; });
        return vm;
    }
};

TEST_F(ViewModelTest, startsOnTheCurrentWeekWithNothingComputed)
{
    auto vm = make();
    EXPECT_EQ(vm->week(), (AnalyticsWeek {at(2025, 4, 7), at(2025, 4, 14)}));
    EXPECT_FALSE(vm->selected());
    EXPECT_FALSE(vm->previous());
    EXPECT_FALSE(vm->comparison());
    EXPECT_FALSE(vm->canGoNext());
    EXPECT_TRUE(spy->reads.empty());

    vm->load();
    ASSERT_TRUE(vm->selected() && vm->previous());
    // Weeks without sessions still give figures, with a count of zero; only the comparison stays
    // absent.
    EXPECT_EQ(vm->selected()->completedSessionCount, 0);
    EXPECT_EQ(vm->previous()->week, (AnalyticsWeek {at(2025, 3, 31), at(2025, 4, 7)}));
    EXPECT_EQ(vm->selected()->days.size(), 7u);
    EXPECT_FALSE(vm->comparison());
    EXPECT_EQ(counts.selected, 1);
    EXPECT_EQ(counts.previous, 1);
}

TEST_F(ViewModelTest, onTheSystemWallClockTheCurrentWeekIsTheLast)
{
    const SystemWallClock system;
    const Date today = system.now();
    WeeklyAnalyticsViewModel current(list, today, berlin(), system);
    EXPECT_FALSE(current.canGoNext());
    current.load();
    ASSERT_TRUE(current.selected());
    EXPECT_TRUE(current.selected()->week.contains(today));

    // Opened three weeks back, a single step forward leads to the week two weeks back, without a
    // load() in between.
    WeeklyAnalyticsViewModel earlier(list, berlin().addingWeeks(today, -3).value(), berlin(), system);
    EXPECT_TRUE(earlier.canGoNext());
    earlier.moveWeek(1);
    EXPECT_EQ(earlier.week(), AnalyticsWeek::containing(berlin().addingWeeks(today, -2).value(), berlin()));
}

TEST_F(ViewModelTest, movesBackFreelyAndForwardUpToTheCurrentWeek)
{
    auto vm = make();
    vm->load();
    vm->moveWeek(-3);
    EXPECT_EQ(vm->week().start, at(2025, 3, 17));
    EXPECT_TRUE(vm->canGoNext());
    // Back across the spring change: the week of 24 March has 167 hours.
    vm->moveWeek(1);
    EXPECT_EQ(vm->week(), (AnalyticsWeek {at(2025, 3, 24), at(2025, 3, 31)}));
    vm->moveWeek(1);
    vm->moveWeek(1);
    EXPECT_EQ(vm->week().start, at(2025, 4, 7));
    EXPECT_FALSE(vm->canGoNext());
    // Four moves so far changed the week: one of three weeks back, then three of one week forward.
    // The next one is refused and sends no signal.
    EXPECT_EQ(counts.week, 4);
    vm->moveWeek(1);
    EXPECT_EQ(vm->week().start, at(2025, 4, 7));
    EXPECT_EQ(counts.week, 4);
}

TEST_F(ViewModelTest, aNewWeekOnTheClockAllowsOneStepForward)
{
    auto vm = make();
    vm->load();
    // One second into the next Monday. The answer has to come from the clock at each call, since
    // the view model was built with the earlier moment.
    clock.setNow(at(2025, 4, 14, 0, 0, 1));
    EXPECT_TRUE(vm->canGoNext());
    vm->moveWeek(1);
    EXPECT_EQ(vm->week().start, at(2025, 4, 14));
    EXPECT_FALSE(vm->canGoNext());
}

TEST_F(ViewModelTest, comparesOnlyWithAWeekThatHasSessions)
{
    list->setSessions({
        session(at(2025, 3, 31, 9), 1200),
        session(at(2025, 4, 7, 9), 1800),
        session(at(2025, 4, 8, 9), 600),
    });
    auto vm = make();
    vm->load();
    ASSERT_TRUE(vm->comparison());
    // This week has 1800 + 600 = 2400 seconds in two sessions, last week 1200 in one: one session
    // and 1200 seconds more.
    EXPECT_EQ(vm->comparison()->sessionsCompleted, 1);
    EXPECT_DOUBLE_EQ(vm->comparison()->studyTime, 1200);

    vm->moveWeek(-1); // the first week with sessions
    EXPECT_EQ(vm->selected()->completedSessionCount, 1);
    EXPECT_FALSE(vm->comparison());

    vm->moveWeek(-5); // before any session
    EXPECT_EQ(vm->selected()->completedSessionCount, 0);
    EXPECT_EQ(vm->previous()->completedSessionCount, 0);
    EXPECT_FALSE(vm->comparison());
}

TEST_F(ViewModelTest, readsOnlyTheWeeksShownFromTheStore)
{
    // Declared before the view model, whose source reads through this store's context. Seventy
    // days from Monday 3 February end on Sunday 13 April, the last day of the current week.
    qmtest::StoreFixture store;
    // One session a day at noon for ten weeks, the week of the spring change included.
    for (int d = 0; d < 70; ++d)
        store.addFocusedSession(berlin().addingDays(at(2025, 2, 3, 12), d).value(), 1200);
    store.save();
    auto stored = std::make_shared<SpySource>(std::make_shared<StoredAnalyticsSessions>(store.context()));
    auto vm = make(stored);

    vm->load();
    ASSERT_EQ(stored->reads.size(), 1u);
    EXPECT_EQ(stored->reads[0], (AnalyticsWeek {at(2025, 3, 31), at(2025, 4, 14)}));
    // Two weeks of seven sessions come in one read, those after the present moment too; the
    // calculation leaves them out afterwards.
    EXPECT_EQ(stored->sessionsRead, 14u);
    // Monday to Wednesday noon; the rest of the week is still to come.
    EXPECT_EQ(vm->selected()->completedSessionCount, 3);
    EXPECT_EQ(vm->previous()->completedSessionCount, 7);

    // Back to the week of the spring change: only the week before it is new.
    vm->moveWeek(-1);
    vm->moveWeek(-1);
    ASSERT_EQ(stored->reads.size(), 3u);
    EXPECT_EQ(stored->reads[1], (AnalyticsWeek {at(2025, 3, 24), at(2025, 3, 31)}));
    EXPECT_EQ(stored->reads[2], (AnalyticsWeek {at(2025, 3, 17), at(2025, 3, 24)}));
    // Fourteen from load() and seven for each step back. What was read before is kept, so inputs()
    // holds all 28.
    EXPECT_EQ(stored->sessionsRead, 28u);
    EXPECT_EQ(vm->inputs().size(), 28u);
    EXPECT_EQ(vm->selected()->week.end.secondsSince(vm->selected()->week.start), hours(167));
    EXPECT_EQ(vm->selected()->days[6].sessionCount, 1);

    // The same figures as a calculation over every stored session at once.
    std::vector<AnalyticsSessionInput> everything;
    const auto all = store.context().fetchSessions();
    ASSERT_TRUE(all);
    for (const auto& s : *all)
        everything.push_back(AnalyticsSessionInput::fromSession(*s));
    ASSERT_EQ(everything.size(), 70u);
    // The figures must not depend on having only four of the ten weeks in memory.
    EXPECT_EQ(vm->selected(), AnalyticsCalculator::weeklyAnalytics(vm->week(), everything, berlin(), now));
    EXPECT_EQ(vm->previous(),
        AnalyticsCalculator::weeklyAnalytics(vm->previous()->week, everything, berlin(), now));

    // Weeks already read are not read again.
    vm->moveWeek(1);
    vm->moveWeek(-1);
    EXPECT_EQ(stored->reads.size(), 3u);

    // A change to the store is seen at the next load, which reads two weeks again.
    store.addFocusedSession(at(2025, 3, 25, 18), 600);
    store.save();
    // Saving does not refresh the view model; it still shows the seven sessions it read.
    EXPECT_EQ(vm->selected()->completedSessionCount, 7);
    vm->load();
    EXPECT_EQ(stored->reads.back(), (AnalyticsWeek {at(2025, 3, 17), at(2025, 3, 31)}));
    // load() drops the weeks kept so far and reads the two shown: fourteen sessions and the new
    // one.
    EXPECT_EQ(vm->inputs().size(), 15u);
    EXPECT_EQ(vm->selected()->completedSessionCount, 8);
}

TEST_F(ViewModelTest, aFailedReadKeepsWhatWasShownAndSaysWhy)
{
    list->setSessions({session(at(2025, 4, 8, 9), 600)});
    auto vm = make();
    vm->load();
    EXPECT_EQ(vm->lastError(), QString());
    spy->failing = true;
    vm->load();
    // The text after the colon is the source's own errorDescription().
    EXPECT_EQ(vm->lastError(), QStringLiteral("Study history could not be read: disk gone"));
    EXPECT_EQ(vm->selected()->completedSessionCount, 1);
    spy->failing = false;
    vm->load();
    EXPECT_EQ(vm->lastError(), QString());
}

} // namespace
