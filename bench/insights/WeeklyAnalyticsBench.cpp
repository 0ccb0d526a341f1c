// The weekly analytics over the reference store (5,000 sessions with
// 1,000,000 segments, three sessions a day for four and a half years; layout
// in bench/support/ReferenceStoreGenerator.h). "Now" is the layout's: late on a Sunday
// in the middle of the history, so the shown week is complete. The counters
// show how much of the store a week actually reads.

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "app/insights/InsightsAvailability.h"
#include "app/insights/WeeklyAnalyticsViewModel.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/StudySession.h"
#include "bench/support/ReferenceStore.h"
#include "bench/support/SqliteAlone.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Duration.h"

#include <benchmark/benchmark.h>

namespace {

using qmbench::ReferenceStore;

AnalyticsCalendar calendar()
{
    return AnalyticsCalendar(referenceStore::timeZone(), Qt::Monday);
}

Date now()
{
    return referenceStore::now();
}

// Counts what a source hands out.
class CountingSource : public AnalyticsSessionSource
{
public:
    explicit CountingSource(ModelContext& context)
        : m_inner(context)
    { }
    std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) override
    {
        auto found = m_inner.sessionsStarting(from, before);
        if (found) {
            sessions += found->size();
            for (const auto& s : *found)
                segments += s.activities.size();
        }
        return found;
    }
    std::size_t sessions = 0;
    std::size_t segments = 0;

private:
    StoredAnalyticsSessions m_inner;
};

// What the Insights page does when it is shown or the store changed: read the
// shown and the previous week from the store, compute both, compare them.
void BM_WeekAndComparisonFromStore(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const FakeWallClock clock(now());
    std::size_t sessions = 0, segments = 0, counted = 0;
    for (auto _ : state) {
        // Nothing is kept between rounds, so every round reads the store.
        auto source = std::make_shared<CountingSource>(*context);
        WeeklyAnalyticsViewModel model(source, now(), calendar(), clock);
        model.load();
        const auto comparison = model.comparison();
        if (!comparison || model.selected()->completedSessionCount == 0)
            state.SkipWithError("the week has no sessions");
        benchmark::DoNotOptimize(comparison);
        sessions = source->sessions;
        segments = source->segments;
        counted = static_cast<std::size_t>(
            model.selected()->completedSessionCount + model.previous()->completedSessionCount);
    }
    state.counters["sessionsRead"] = static_cast<double>(sessions);
    state.counters["segmentsRead"] = static_cast<double>(segments);
    state.counters["sessionsCounted"] = static_cast<double>(counted);
    state.counters["storeSessions"] = referenceStore::sessionCount;
}
BENCHMARK(BM_WeekAndComparisonFromStore)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One step back: only the newly needed week is read.
void BM_MoveOneWeekBack(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const FakeWallClock clock(now());
    std::size_t sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_shared<CountingSource>(*context);
        WeeklyAnalyticsViewModel model(source, now(), calendar(), clock);
        model.load();
        const std::size_t before = source->sessions;
        state.ResumeTiming();
        model.moveWeek(-1);
        benchmark::DoNotOptimize(model.comparison());
        sessions = source->sessions - before;
    }
    state.counters["sessionsRead"] = static_cast<double>(sessions);
}
BENCHMARK(BM_MoveOneWeekBack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Reading alone: the snapshots of the two weeks, taken from the store.
void BM_ReadTwoWeeksOfSnapshots(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(now(), cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    StoredAnalyticsSessions source(*context);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.sessionsStarting(previous.start, week.end));
}
BENCHMARK(BM_ReadTwoWeeksOfSnapshots)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// SQLite alone for the store's share of the week and its comparison: the
// queries the snapshots are read with (the sessions of the two weeks, each
// one's segment values and its no-input labels), every value read.
void BM_ReadTwoWeeks_SQLiteAlone(benchmark::State& state)
{
    qmbench::SqliteAlone sqlite(ReferenceStore::shared().path());
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(now(), cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    const QString sessionsQuery = storeSchema::sessionsStartingQuery();
    const QString segmentsQuery = storeSchema::segmentFieldsQuery(AnalyticsSessionInput::segmentFieldNames());
    const QString labelsQuery = storeSchema::childrenQuery(
        ModelContextPrivate::typeInfos()[std::size_t(RecordType::confirmedNoInputInterval)]);
    std::size_t segments = 0;
    for (auto _ : state) {
        std::vector<qint64> rows;
        sqlite.readAll(sessionsQuery,
            {previous.start.secondsSinceReferenceDate(), week.end.secondsSinceReferenceDate()},
            [&](qint64 row) { rows.push_back(row); });
        segments = 0;
        for (const qint64 row : rows) {
            segments += sqlite.readAll(segmentsQuery, {row});
            sqlite.readAll(labelsQuery, {row});
        }
    }
    state.counters["segmentsRead"] = static_cast<double>(segments);
}
BENCHMARK(BM_ReadTwoWeeks_SQLiteAlone)->Unit(benchmark::kMillisecond);

// The store's share of that: the same sessions and their segments as records.
void BM_ReadTwoWeeksOfRecords(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(now(), cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    for (auto _ : state) {
        const auto sessions = context->fetchSessions(previous.start, week.end);
        std::size_t segments = 0;
        for (const auto& s : *sessions)
            segments += s->segments().size();
        benchmark::DoNotOptimize(segments);
    }
}
BENCHMARK(BM_ReadTwoWeeksOfRecords)->Unit(benchmark::kMillisecond);

// The calculation alone, from snapshots already in memory.
void BM_WeekAndComparisonFromSnapshots(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(now(), cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    const auto inputs = StoredAnalyticsSessions(*context).sessionsStarting(previous.start, week.end).value();
    for (auto _ : state) {
        const auto selected = AnalyticsCalculator::weeklyAnalytics(week, inputs, cal, now());
        const auto before = AnalyticsCalculator::weeklyAnalytics(previous, inputs, cal, now());
        benchmark::DoNotOptimize(WeeklyComparison::between(selected, before));
        benchmark::DoNotOptimize(AnalyticsCalculator::highlights(selected));
    }
    state.counters["sessions"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_WeekAndComparisonFromSnapshots)->Unit(benchmark::kMillisecond);

// The Insights gate over the whole history up to "now" (as on a real
// machine, where no session starts in the future): the exact count reads
// every session's segments; the count that stops at three study days does not.
void BM_GateOverWholeStore(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const bool untilReady = state.range(0) != 0;
    InsightsAvailability result;
    for (auto _ : state) {
        const auto sessions = context->fetchSessions(Date(-duration::maximumDuration), now());
        std::vector<std::shared_ptr<StudySession>> newestFirst(sessions->rbegin(), sessions->rend());
        result = untilReady ? InsightsAvailability::countUntilReady(newestFirst, now(), calendar())
                            : InsightsAvailability::count(newestFirst, now(), calendar());
        if (!result.isReady())
            state.SkipWithError("the gate should be open");
    }
    state.counters["completedSessions"] = static_cast<double>(result.completedSessions);
}
BENCHMARK(BM_GateOverWholeStore)
    ->ArgName("untilReady")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
