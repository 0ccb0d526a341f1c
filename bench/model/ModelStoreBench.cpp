// The store at size: the reference store (5,000 sessions, 1,000,000 segments,
// one long session of 1,000 segments; layout in bench/support/ReferenceStore.h).

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using qmbench::ReferenceStore;

void BM_OpenAndListSessions(benchmark::State& state)
{
    const QString path = ReferenceStore::shared().path();
    for (auto _ : state) {
        auto context = ModelContext::open(path);
        auto sessions = context->fetchSessions();
        if (!sessions || sessions->size() != referenceStore::sessionCount)
            state.SkipWithError("wrong session count");
        benchmark::DoNotOptimize(sessions);
    }
}
BENCHMARK(BM_OpenAndListSessions)->Unit(benchmark::kMillisecond);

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

void BM_SaveOneChangedSegment(benchmark::State& state)
{
    // Saves go to a private copy: the reference store stays as generated.
    QTemporaryDir dir;
    const QString copy = ReferenceStore::shared().copyInto(dir.path());
    if (copy.isEmpty())
        qmbench::fail("cannot copy the reference store into", dir.path());
    auto context = ModelContext::open(copy);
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
