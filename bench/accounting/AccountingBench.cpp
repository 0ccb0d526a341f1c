// The accounting's hot paths: a long session's timeline and metrics, the
// one-second tick of a running session, and recomputing the stored totals of
// the whole reference store (bench/support/ReferenceStoreGenerator.h).
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/StudySession.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "bench/support/SqliteAlone.h"
#include "common/values/Uuid.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One session's activity as the calculation sees it, shaped by the
// benchmarks' generator (bench/support/ActivityGenerator.h).
struct GeneratedSession
{
    std::vector<ReceiptActivitySample> samples;
    std::vector<ConfirmedStudyInterval> labels;
    double span = 0.0;
};

GeneratedSession generate(int segments, int labels, double averageLength, bool shuffled)
{
    const auto activity
        = qmbench::generateActivity(qmbench::ActivityShape {segments, labels, averageLength, shuffled});
    GeneratedSession g;
    g.span = activity.span;
    for (const auto& s : activity.segments) {
        g.samples.push_back(ReceiptActivitySample {Date(s.start), Date(s.end), s.duration, s.classification,
            s.isInactive, s.source, uuid::toText(s.id)});
    }
    for (const auto& l : activity.labels) {
        g.labels.push_back(ConfirmedStudyInterval {
            l.id, Date(l.start), Date(l.end), l.state, ConfirmedStudyStateSource::returnPrompt});
    }
    return g;
}

TrackingCalculationInput inputOf(const GeneratedSession& g)
{
    return TrackingCalculationInput {
        TrackingCalculationVersion::v3, g.samples, Date(0), Date(g.span), g.labels, g.span * 0.98};
}

// 10,000 segments and 500 confirmed labels: timeline and metrics. The
// argument says whether the segments come in shuffled order (1) or in time
// order (0).
void BM_TimelineAndMetrics_10kSegments(benchmark::State& state)
{
    const auto input = inputOf(generate(10000, 500, 20.0, state.range(0) != 0));
    for (auto _ : state) {
        auto timeline = TrackingCalculationService::effectiveTimeline(input);
        auto metrics = TrackingCalculationService::calculate(input);
        benchmark::DoNotOptimize(timeline);
        benchmark::DoNotOptimize(metrics);
    }
}
BENCHMARK(BM_TimelineAndMetrics_10kSegments)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Metrics_10kSegments(benchmark::State& state)
{
    const auto input = inputOf(generate(10000, 500, 20.0, state.range(0) != 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingCalculationService::calculate(input));
}
BENCHMARK(BM_Metrics_10kSegments)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A running 12-hour session with 3,000 segments: what each tick recomputes.
void BM_TickMetrics_12h3kSegments(benchmark::State& state)
{
    auto g = generate(3000, 40, 12 * 3600.0 / 3000.0, false);
    const auto input = TrackingCalculationInput {
        TrackingCalculationVersion::v3, g.samples, Date(0), std::nullopt, g.labels, g.span};
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingCalculationService::calculate(input));
}
BENCHMARK(BM_TickMetrics_12h3kSegments)->Unit(benchmark::kMicrosecond);

// Growth with the number of segments, for each version.
void BM_MetricsScaling(benchmark::State& state)
{
    const auto g
        = generate(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) / 20), 20.0, true);
    auto input = inputOf(g);
    input.version = *TrackingCalculationVersion::fromRawValue(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingCalculationService::calculate(input));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MetricsScaling)
    ->ArgsProduct({{1000, 4000, 16000, 64000, 256000}, {3}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_MetricsScaling)->ArgsProduct({{1000, 16000, 256000}, {1, 2}})->Unit(benchmark::kMillisecond);

// The stored path of one tick: a stored running session with 3,000 segments,
// snapshot plus totals written back.
void BM_TickRecalculateTotals_Stored3k(benchmark::State& state)
{
    QTemporaryDir dir;
    auto context = ModelContext::open(dir.filePath(QStringLiteral("bench.store")));
    if (!context) {
        state.SkipWithError("store could not be opened");
        return;
    }
    const auto g = generate(3000, 40, 12 * 3600.0 / 3000.0, false);
    auto session = std::make_shared<StudySession>();
    session->setId(QUuid::createUuid());
    session->setStartDate(Date(0));
    session->setStatus(StudySessionStatus::running);
    session->setTimerDuration(g.span);
    session->setCalculationVersionStorage(3);
    session = context->insert(session);
    for (const auto& s : g.samples) {
        auto segment = std::make_shared<ActivitySegment>();
        segment->setId(uuid::parse(s.stableIdentifier).value_or(QUuid::createUuid()));
        segment->setStartDate(s.startDate);
        segment->setEndDate(s.endDate);
        segment->setDuration(s.duration);
        segment->setClassification(s.classification);
        segment->setIsInactive(s.isInactive);
        segment->setActivitySource(s.source);
        segment->setSession(session);
    }
    if (!context->save()) {
        state.SkipWithError("store could not be saved");
        return;
    }
    for (auto _ : state)
        FocusCalculator::recalculateTotals(*session);
}
BENCHMARK(BM_TickRecalculateTotals_Stored3k)->Unit(benchmark::kMicrosecond);

using qmbench::Clock;
using qmbench::millisecondsSince;

// Recomputing the stored totals of the whole store as the engine does it:
// open, recalculate every session (reading all segments in one pass), save.
// The read and the accounting run interleaved and are reported together;
// the save apart.
void BM_RecalculateAllSessions_5kSessions1M(benchmark::State& state)
{
    // Saves go to a private copy: the reference store stays as generated.
    const QString& path = qmbench::ReferenceStore::shared().workingCopy();
    for (auto _ : state) {
        const auto recalculateStart = Clock::now();
        auto context = ModelContext::open(path);
        // Stale totals so that every save writes every session.
        auto sessions = context->fetchSessions();
        for (const auto& session : *sessions)
            session->setFocusScore(std::nullopt);
        if (!FocusCalculator::recalculateAllTotals(*context))
            state.SkipWithError("store could not be read");
        const double recalculateMs = millisecondsSince(recalculateStart);
        const auto saveStart = Clock::now();
        if (!context->save())
            state.SkipWithError("store could not be saved");
        state.counters["recalculate_ms"] = recalculateMs;
        state.counters["save_ms"] = millisecondsSince(saveStart);
        // Closing the store (which folds its log back into the file) is
        // not part of the recalculation.
        state.PauseTiming();
        sessions.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["segments"] = referenceStore::segmentCount;
}
BENCHMARK(BM_RecalculateAllSessions_5kSessions1M)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// SQLite alone for what that recalculation reads: a fresh connection, every
// session, the sample fields of every segment in one pass, and each
// session's no-input labels, with the store's own queries.
void BM_RecalculateAllSessions_SQLiteAlone(benchmark::State& state)
{
    const auto& infos = ModelContextPrivate::typeInfos();
    const QString sessionsQuery = storeSchema::allRowsQuery(infos[std::size_t(RecordType::studySession)]);
    // The fields FocusCalculator::recalculateAllTotals reads of a segment.
    const QString segmentsQuery
        = storeSchema::allSegmentFieldsQuery({QStringLiteral("id"), QStringLiteral("startDate"),
            QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("classificationRawValue"),
            QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")});
    const QString labelsQuery
        = storeSchema::childrenQuery(infos[std::size_t(RecordType::confirmedNoInputInterval)]);
    const QString path = qmbench::ReferenceStore::shared().path();
    for (auto _ : state) {
        qmbench::SqliteAlone sqlite(path);
        std::vector<qint64> rows;
        sqlite.readAll(sessionsQuery, {}, [&](qint64 row) { rows.push_back(row); });
        if (sqlite.readAll(segmentsQuery) != std::size_t(referenceStore::segmentCount))
            state.SkipWithError("wrong segment count");
        for (const qint64 row : rows)
            sqlite.readAll(labelsQuery, {row});
    }
}
BENCHMARK(BM_RecalculateAllSessions_SQLiteAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the records, one session at a time: every segment is
// loaded as a record (the cost of the object path at this size). The phases
// are reported apart: reading the store, the accounting itself, and writing
// the totals back.
void BM_RecalculateEachSessionThroughRecords_5kSessions1M(benchmark::State& state)
{
    // Saves go to a private copy: the reference store stays as generated.
    const QString& path = qmbench::ReferenceStore::shared().workingCopy();
    for (auto _ : state) {
        const auto loadStart = Clock::now();
        auto context = ModelContext::open(path);
        auto sessions = context->fetchSessions();
        std::size_t segments = 0;
        for (const auto& session : *sessions) {
            segments += session->segments().size();
            benchmark::DoNotOptimize(session->confirmedNoInputIntervals().size());
        }
        const double loadMs = millisecondsSince(loadStart);
        const auto accountingStart = Clock::now();
        for (const auto& session : *sessions) {
            // Stale totals so that every save writes every session.
            session->setFocusScore(std::nullopt);
            FocusCalculator::recalculateTotals(*session);
        }
        const double accountingMs = millisecondsSince(accountingStart);
        const auto saveStart = Clock::now();
        if (!context->save() || segments != referenceStore::segmentCount)
            state.SkipWithError("store could not be saved or lost segments");
        state.counters["load_ms"] = loadMs;
        state.counters["accounting_ms"] = accountingMs;
        state.counters["save_ms"] = millisecondsSince(saveStart);
    }
    state.counters["segments"] = referenceStore::segmentCount;
}
BENCHMARK(BM_RecalculateEachSessionThroughRecords_5kSessions1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
