// The accounting's hot paths: a long session's timeline and metrics, the
// one-second tick of a running session, and recomputing the stored totals of
// a whole store.
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace {

// A session shaped like real use: consecutive application stretches, every
// fifth one with a website inside it, every tenth one inactive (some asleep),
// and confirmed labels over part of the inactive time.
struct GeneratedSession
{
    std::vector<ReceiptActivitySample> samples;
    std::vector<ConfirmedStudyInterval> labels;
    double span = 0.0;
};

GeneratedSession generate(int segments, int labels, double averageLength, bool shuffled, unsigned seed = 42)
{
    GeneratedSession g;
    std::mt19937 random(seed);
    std::exponential_distribution<double> lengthOf(1.0 / averageLength);
    const ActivityClassification classes[] = {ActivityClassification::focused,
        ActivityClassification::focused, ActivityClassification::distracting, ActivityClassification::neutral,
        ActivityClassification::unclassified};
    std::vector<std::pair<double, double>> inactive;
    double t = 0.0;
    for (int i = 0; i < segments; ++i) {
        const double length = 0.5 + lengthOf(random);
        ReceiptActivitySample s;
        s.startDate = Date(t);
        s.endDate = Date(t + length);
        s.duration = length;
        s.classification = classes[i % 5];
        s.isInactive = i % 10 == 9;
        s.source
            = s.isInactive && i % 30 == 29 ? ActivitySourceType::system : ActivitySourceType::application;
        if (i % 5 == 4 && !s.isInactive && length > 2.0) {
            // A website inside the application stretch (overlap).
            ReceiptActivitySample w = s;
            w.startDate = Date(t + length * 0.25);
            w.endDate = Date(t + length * 0.75);
            w.duration = length * 0.5;
            w.source = ActivitySourceType::website;
            w.classification = ActivityClassification::distracting;
            w.stableIdentifier = uuid::createText();
            g.samples.push_back(w);
            ++i;
        }
        s.stableIdentifier = uuid::createText();
        if (s.isInactive)
            inactive.emplace_back(t, t + length);
        g.samples.push_back(std::move(s));
        t += length;
    }
    g.span = t;
    for (int k = 0; k < labels && !inactive.empty(); ++k) {
        const auto& [from, to] = inactive[(static_cast<std::size_t>(k) * inactive.size()) / labels];
        g.labels.push_back(ConfirmedStudyInterval {QUuid::createUuid(), Date(from + (to - from) * 0.1),
            Date(to + 1.0), k % 2 ? ConfirmedStudyState::passiveStudy : ConfirmedStudyState::confirmedBreak,
            ConfirmedStudyStateSource::returnPrompt});
    }
    // Labels arrive in store order, not start order. A session recorded by
    // the engine lists its segments in time order; a merged or restored one
    // may not, which costs the sort more.
    std::shuffle(g.labels.begin(), g.labels.end(), random);
    if (shuffled)
        std::shuffle(g.samples.begin(), g.samples.end(), random);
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

// A store of 5,000 sessions with 1,000,000 segments, written once per run
// and shared by the whole-store benchmarks.
struct WholeStore
{
    QTemporaryDir dir;
    QString path;
    std::size_t segments = 0;
};

const WholeStore* wholeStore()
{
    static const std::unique_ptr<WholeStore> store = []() -> std::unique_ptr<WholeStore> {
        auto s = std::make_unique<WholeStore>();
        s->path = s->dir.filePath(QStringLiteral("bench.store"));
        auto context = ModelContext::open(s->path);
        if (!context)
            return nullptr;
        for (int n = 0; n < 5000; ++n) {
            const auto g = generate(200, 4, 15.0, false, static_cast<unsigned>(n));
            auto session = std::make_shared<StudySession>();
            session->setId(QUuid::createUuid());
            session->setSubject(QStringLiteral("Session %1").arg(n));
            session->setStartDate(Date(n * 10000.0));
            session->setEndDate(Date(n * 10000.0 + g.span));
            session->setStatus(StudySessionStatus::completed);
            session->setTimerDuration(g.span);
            session->setCalculationVersionStorage(3);
            session = context->insert(session);
            for (const auto& sample : g.samples) {
                auto segment = std::make_shared<ActivitySegment>();
                segment->setId(QUuid::createUuid());
                segment->setStartDate(sample.startDate.addingSeconds(n * 10000.0));
                segment->setEndDate(sample.endDate.addingSeconds(n * 10000.0));
                segment->setDuration(sample.duration);
                segment->setClassification(sample.classification);
                segment->setIsInactive(sample.isInactive);
                segment->setActivitySource(sample.source);
                segment->setSession(session);
            }
            s->segments += g.samples.size();
            if (n % 500 == 499 && !context->save())
                return nullptr;
        }
        if (!context->save())
            return nullptr;
        return s;
    }();
    return store.get();
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Recomputing the stored totals of the whole store as the engine does it:
// open, recalculate every session (reading all segments in one pass), save.
// The read and the accounting run interleaved and are reported together;
// the save apart.
void BM_RecalculateAllSessions_5kSessions1M(benchmark::State& state)
{
    const auto* store = wholeStore();
    if (!store) {
        state.SkipWithError("store could not be written");
        return;
    }
    for (auto _ : state) {
        const auto recalculateStart = Clock::now();
        auto context = ModelContext::open(store->path);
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
    }
    state.counters["segments"] = static_cast<double>(store->segments);
}
BENCHMARK(BM_RecalculateAllSessions_5kSessions1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the records, one session at a time: every segment is
// loaded as a record (the cost of the object path at this size). The phases
// are reported apart: reading the store, the accounting itself, and writing
// the totals back.
void BM_RecalculateEachSessionThroughRecords_5kSessions1M(benchmark::State& state)
{
    const auto* store = wholeStore();
    if (!store) {
        state.SkipWithError("store could not be written");
        return;
    }
    for (auto _ : state) {
        const auto loadStart = Clock::now();
        auto context = ModelContext::open(store->path);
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
        if (!context->save() || segments != store->segments)
            state.SkipWithError("store could not be saved or lost segments");
        state.counters["load_ms"] = loadMs;
        state.counters["accounting_ms"] = accountingMs;
        state.counters["save_ms"] = millisecondsSince(saveStart);
    }
    state.counters["segments"] = static_cast<double>(store->segments);
}
BENCHMARK(BM_RecalculateEachSessionThroughRecords_5kSessions1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
