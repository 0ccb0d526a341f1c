// The store at size: the reference store (5,000 sessions, 1,000,000 segments,
// one long session of 1,000 segments; layout in bench/support/ReferenceStoreGenerator.h).

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/StudySession.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "bench/support/SqliteAlone.h"
#include "common/values/Uuid.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using qmbench::ReferenceStore;

const TypeInfo& typeInfo(RecordType type)
{
    return ModelContextPrivate::typeInfos()[std::size_t(type)];
}

// Opening and listing, timed without dropping it all again afterwards
// (reported apart as close_ms): the app opens its store once.
void BM_OpenAndListSessions(benchmark::State& state)
{
    const QString path = ReferenceStore::shared().path();
    double openMs = 0, listMs = 0, closeMs = 0;
    for (auto _ : state) {
        const auto openStart = qmbench::Clock::now();
        auto context = ModelContext::open(path);
        const auto listStart = qmbench::Clock::now();
        auto sessions = context->fetchSessions();
        const auto listEnd = qmbench::Clock::now();
        if (!sessions || sessions->size() != referenceStore::sessionCount)
            state.SkipWithError("wrong session count");
        benchmark::DoNotOptimize(sessions);
        state.PauseTiming();
        sessions.reset();
        context.reset();
        state.ResumeTiming();
        openMs += std::chrono::duration<double, std::milli>(listStart - openStart).count();
        listMs += std::chrono::duration<double, std::milli>(listEnd - listStart).count();
        closeMs += qmbench::millisecondsSince(listEnd);
    }
    state.counters["open_ms"] = benchmark::Counter(openMs, benchmark::Counter::kAvgIterations);
    state.counters["list_ms"] = benchmark::Counter(listMs, benchmark::Counter::kAvgIterations);
    state.counters["close_ms"] = benchmark::Counter(closeMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenAndListSessions)->Unit(benchmark::kMillisecond);

// SQLite alone for the same: a fresh connection set up as the store's, and
// the store's own query with every value read; closing it is not timed.
void BM_OpenAndListSessions_SQLiteAlone(benchmark::State& state)
{
    const QString path = ReferenceStore::shared().path();
    const QString sql = storeSchema::allRowsQuery(typeInfo(RecordType::studySession));
    for (auto _ : state) {
        auto sqlite = std::make_unique<qmbench::SqliteAlone>(path);
        if (sqlite->readAll(sql) != std::size_t(referenceStore::sessionCount))
            state.SkipWithError("wrong session count");
        state.PauseTiming();
        sqlite.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndListSessions_SQLiteAlone)->Unit(benchmark::kMillisecond);

void BM_LoadOneSessionsSegments(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const QUuid longSession = referenceStore::sessionId(referenceStore::longSessionIndex);
    for (auto _ : state) {
        // Nothing is kept between iterations, so every round reads the store.
        auto session = context->session(longSession);
        const auto& segments = session->segments();
        if (segments.size() != referenceStore::longSessionSegments)
            state.SkipWithError("wrong segment count");
        benchmark::DoNotOptimize(segments.data());
    }
}
BENCHMARK(BM_LoadOneSessionsSegments)->Unit(benchmark::kMillisecond);

// SQLite alone for the same: the session by its identifier, then its segments.
void BM_LoadOneSessionsSegments_SQLiteAlone(benchmark::State& state)
{
    qmbench::SqliteAlone sqlite(ReferenceStore::shared().path());
    const QString byKey = storeSchema::byKeyQuery(typeInfo(RecordType::studySession));
    const QString children = storeSchema::childrenQuery(typeInfo(RecordType::activitySegment));
    const QString id = uuid::toText(referenceStore::sessionId(referenceStore::longSessionIndex));
    for (auto _ : state) {
        qint64 row = 0;
        sqlite.readAll(byKey, {id}, [&](qint64 found) { row = found; });
        if (sqlite.readAll(children, {row}) != std::size_t(referenceStore::longSessionSegments))
            state.SkipWithError("wrong segment count");
    }
}
BENCHMARK(BM_LoadOneSessionsSegments_SQLiteAlone)->Unit(benchmark::kMillisecond);

void BM_SaveOneChangedSegment(benchmark::State& state)
{
    // Saves go to a private copy: the reference store stays as generated.
    auto context = ModelContext::open(ReferenceStore::shared().workingCopy());
    auto session = context->session(referenceStore::sessionId(referenceStore::longSessionIndex));
    auto segment = session->segments()[500];
    const double original = segment->duration();
    int round = 0;
    for (auto _ : state) {
        segment->setDuration(original + (++round % 2));
        if (!context->save())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneChangedSegment)->Unit(benchmark::kMillisecond);

// What the weekly analytics read: two weeks of sessions and their segments.
void BM_TwoWeeksOfSessionsWithSegments(benchmark::State& state)
{
    auto context = ReferenceStore::shared().open();
    const Date from = referenceStore::dayStart(500);
    const Date before = referenceStore::dayStart(514);
    for (auto _ : state) {
        auto sessions = context->fetchSessions(from, before);
        std::size_t segments = 0;
        for (const auto& s : *sessions)
            segments += s->segments().size();
        if (sessions->size() != 14 * referenceStore::sessionsPerDay)
            state.SkipWithError("wrong session count");
        benchmark::DoNotOptimize(segments);
    }
}
BENCHMARK(BM_TwoWeeksOfSessionsWithSegments)->Unit(benchmark::kMillisecond);

} // namespace
