// The session records at the reference store's size (5,000 finished
// sessions, 1,000,000 segments): listing the unclassified activity in groups,
// and deleting 500 sessions (about 100,000 segments) and undoing it.

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/records/DerivedMetricsRevision.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "common/time/FakeWallClock.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <benchmark/benchmark.h>

namespace {

// Serves both as the number of sessions to delete and as the least the store must hold for the
// benchmarks to run.
constexpr int deletedSessions = 500;

// A session manager over a private copy of the reference store (it saves).
struct Engine
{
    // Members are initialized in the order of their declaration, not of this list. `defaults`
    // stands before `preferences` there, so it exists when `preferences` is given it; moving it
    // below would hand over an object not yet built.
    Engine()
        : context(ModelContext::open(qmbench::ReferenceStore::shared().workingCopy()))
        , monotonic(1000)
        , wall(referenceStore::now())
        , preferences(defaults)
    {
        // Checked before the manager is built, because `*context` below needs a store that did
        // open.
        if (!context)
            qmbench::fail("cannot open the copy of the reference store");
        // The revision and the onboarding version are written before the manager exists, so it
        // finds them in place from its construction on.
        defaults.setInteger(QString(derivedMetrics::revisionKey), derivedMetrics::currentRevision);
        preferences.setOnboardingCompletedVersion(1);
        manager = std::make_unique<SessionManager>(SessionManagerDependencies {
            .modelContext = *context,
            .monotonicTimeProvider = monotonic,
            .wallClock = wall,
            .idleTimeProvider = idle,
            .frontmostApplicationProvider = frontmost,
            .browserTracking = browser,
            .preferences = preferences,
            .notificationPoster = notifications,
            .checkpointStore = checkpoints,
            .systemEventSource = events,
        });
    }

    // The earliest sessions (199 segments and two labels each).
    std::vector<std::shared_ptr<StudySession>> earliestSessions() const
    {
        auto all = context->fetchSessions();
        if (!all || all->size() < std::size_t(deletedSessions))
            qmbench::fail("cannot read the sessions", context->lastErrorDescription());
        // Keeps the first 500 in the order `fetchSessions` returns them, so "earliest" rests on
        // that order. The caller's vector shares ownership of the sessions until it is cleared.
        all->resize(deletedSessions);
        return *all;
    }

    std::unique_ptr<ModelContext> context;
    platform::FakeMonotonicClock monotonic;
    FakeWallClock wall;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    FakeBrowserTrackingCoordinator browser;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences;
    platform::FakeNotificationPoster notifications;
    InMemorySessionCheckpointStore checkpoints;
    platform::FakeSystemEventSource events;
    // Declared last, so it would be destroyed first, before the context, clocks and fakes it was
    // given.
    std::unique_ptr<SessionManager> manager;
};

// One engine serves all benchmarks here, so a change that one leaves in the store is seen by the
// next. It is created on first use and not deleted, so no teardown runs at exit.
Engine& engine()
{
    static Engine* shared = new Engine;
    return *shared;
}

// What the Today screen asks when the list was dropped: every finished
// session's unclassified time in groups, from a cold start of the list.
void BM_UnclassifiedActivityGroups(benchmark::State& state)
{
    auto& m = *engine().manager;
    std::size_t groups = 0;
    for (auto _ : state) {
        // Without the reset, later iterations would be answered from the list kept by the first.
        // The reset is inside the timed part, next to the full read it forces.
        SessionManagerTestAccess::records(m).unclassifiedActivityGroupsCache.reset();
        groups = m.unclassifiedActivityGroups().size();
    }
    if (groups == 0)
        state.SkipWithError("no groups");
    state.counters["groups"] = double(groups);
}
// Process CPU time is asked for so that work done on other threads counts too, not just that of
// the benchmark's own thread.
BENCHMARK(BM_UnclassifiedActivityGroups)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Times the deletion alone. Fetching the sessions and undoing the deletion run with the clock
// paused, and the undo gives the next iteration the same sessions to delete again.
void BM_DeleteFiveHundredSessions(benchmark::State& state)
{
    auto& e = engine();
    for (auto _ : state) {
        state.PauseTiming();
        auto sessions = e.earliestSessions();
        state.ResumeTiming();
        if (!e.manager->deleteSessions(sessions))
            state.SkipWithError(qPrintable(e.manager->lastError().value_or(QString())));
        state.PauseTiming();
        // Lets go of the deleted session objects before the undo, so this function holds none of
        // them while the sessions are brought back.
        sessions.clear();
        if (!e.manager->undoSessionDeletion())
            state.SkipWithError("the undo failed");
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise choose it from the timed part, while each
// iteration also pays for an untimed fetch and undo.
BENCHMARK(BM_DeleteFiveHundredSessions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The counterpart of the deletion benchmark: here the deletion is the untimed preparation, and the
// timed undo leaves the sessions in place for the next round.
void BM_UndoDeletionOfFiveHundredSessions(benchmark::State& state)
{
    auto& e = engine();
    for (auto _ : state) {
        state.PauseTiming();
        // The fetched vector is a temporary that ends with this condition, so no session is held
        // here when the undo starts.
        if (!e.manager->deleteSessions(e.earliestSessions()))
            state.SkipWithError("the deletion failed");
        state.ResumeTiming();
        if (!e.manager->undoSessionDeletion())
            state.SkipWithError(qPrintable(e.manager->lastError().value_or(QString())));
    }
}
BENCHMARK(BM_UndoDeletionOfFiveHundredSessions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The same while a running session's latest activity is staged but not
// saved yet (between two save points): its segments come from its records,
// and the stored sessions' still from one read of the table.
void BM_UnclassifiedActivityGroupsWithUnsavedActivity(benchmark::State& state)
{
    auto& e = engine();
    auto& m = *e.manager;
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("Running");
    f.startDate = referenceStore::now();
    f.statusRawValue = QStringLiteral("running");
    // The session is put into the context first, and the segment is then attached to the object
    // that `insert` returned.
    auto running = e.context->insert(std::make_shared<StudySession>(f));
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = f.startDate;
    g.endDate = f.startDate.addingSeconds(10);
    g.duration = 10;
    g.applicationName = QStringLiteral("Pages");
    g.bundleIdentifier = QStringLiteral("com.apple.iWork.Pages");
    g.classificationRawValue = QStringLiteral("focused");
    auto open = std::make_shared<ActivitySegment>(g);
    open->setSession(running);
    // Saved once here, so that the changes of duration in the loop are edits to a stored segment,
    // not yet saved themselves.
    if (!e.context->save())
        qmbench::fail("cannot store the running session", e.context->lastErrorDescription());
    double length = 10;
    for (auto _ : state) {
        state.PauseTiming();
        SessionManagerTestAccess::records(m).unclassifiedActivityGroupsCache.reset();
        // The length must differ each time for a change to be staged: from 10 the first iteration
        // sets 11 and the second 12. There is no save in the loop, so the groups are asked for
        // with that change still pending.
        length += 1;
        open->setDuration(length);
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.unclassifiedActivityGroups().size());
    }
    // Drops the durations staged in the loop. The running session and its segment were saved
    // before it and stay in the working copy.
    e.context->rollback();
}
BENCHMARK(BM_UnclassifiedActivityGroupsWithUnsavedActivity)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->MeasureProcessCPUTime();

} // namespace
