// The session engine's save point and its construction, at the sizes the
// app meets: a running session of 3,000 segments (a long day), and the
// reference store of 5,000 sessions with 1,000,000 segments.

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/FileSessionCheckpointStore.h"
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

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr double firstStart = 700000000; // seconds since 2001

void fail(const char* what, const ModelContext& context)
{
    qmbench::fail(what, context.lastErrorDescription());
}

std::shared_ptr<StudySession> insertSession(
    ModelContext& context, Date start, int segments, const QString& status)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("Subject %1").arg(qint64(start.secondsSinceReferenceDate()) % 12);
    f.goal = QStringLiteral("Chapter 4");
    f.notesStorage = QString::fromLatin1("");
    f.plannedDuration = 12 * 3600;
    f.timingModeStorage = QStringLiteral("timer");
    f.startDate = start;
    if (status != u"running")
        f.endDate = start.addingSeconds(segments * 10.0);
    f.statusRawValue = status;
    f.timerDuration = segments * 10.0;
    f.focusedDuration = segments * 10.0;
    f.unclassifiedDurationStorage = 0.0;
    f.ignoredDurationStorage = 0.0;
    f.calculationVersionStorage = 3;
    f.studyModeStorage = QStringLiteral("computerBased");
    f.schemaVersionStorage = 2;
    auto session = context.insert(std::make_shared<StudySession>(f));
    for (int k = 0; k < segments; ++k) {
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = start.addingSeconds(k * 10.0);
        g.endDate = start.addingSeconds((k + 1) * 10.0);
        g.duration = 10.0;
        g.applicationName = k % 3 ? QStringLiteral("Google Chrome") : QStringLiteral("Pages");
        g.bundleIdentifier
            = k % 3 ? QStringLiteral("com.google.Chrome") : QStringLiteral("com.apple.iWork.Pages");
        g.classificationRawValue = QStringLiteral("focused");
        g.activitySourceRawValue = k % 3 ? QStringLiteral("website") : QStringLiteral("application");
        if (k % 3)
            g.hostname = QStringLiteral("en.wikipedia.org");
        auto segment = std::make_shared<ActivitySegment>(g);
        segment->setSession(session);
    }
    return session;
}

// Everything a session manager is built from, in a temporary XDG data folder.
struct Engine
{
    explicit Engine(const QString& storePath)
        : context(ModelContext::open(storePath))
        , monotonic(1000)
        , wall(referenceStore::now())
        , preferences(defaults)
        , checkpoints(FileSessionCheckpointStore::defaultRootPath(), wall)
    {
        if (!context)
            qmbench::fail("cannot open the store", storePath);
        frontmost.activate(QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"));
        defaults.setInteger(QString(derivedMetrics::revisionKey), derivedMetrics::currentRevision);
        preferences.setOnboardingCompletedVersion(1);
    }

    std::unique_ptr<SessionManager> build()
    {
        return std::make_unique<SessionManager>(SessionManagerDependencies {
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

    std::unique_ptr<ModelContext> context;
    platform::FakeMonotonicClock monotonic;
    FakeWallClock wall;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    FakeBrowserTrackingCoordinator browser;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences;
    platform::FakeNotificationPoster notifications;
    FileSessionCheckpointStore checkpoints;
    platform::FakeSystemEventSource events;
};

// A temporary XDG data folder for the whole run: the checkpoint folder and
// the private stores live in it.
const QTemporaryDir& dataHome()
{
    static const QTemporaryDir* home = [] {
        auto* dir = new QTemporaryDir;
        if (!dir->isValid())
            qmbench::fail("cannot make a temporary folder");
        qputenv("XDG_DATA_HOME", dir->path().toUtf8());
        return dir;
    }();
    return *home;
}

QString storePath(const char* name)
{
    return dataHome().filePath(QString::fromLatin1(name));
}

// One save point of a running session: the tick has extended the open
// segment and the timer; persist(due) saves them. state.range(0): 0 when the
// checkpoint is not due (written less than 20 s ago), 1 when it is (a segment
// boundary was recorded), so the file is written too.
void BM_PersistDueRunningSession(benchmark::State& state)
{
    const bool checkpointDue = state.range(0) != 0;
    const QString path = storePath(checkpointDue ? "persist-due.store" : "persist.store");
    Engine engine(path);
    // Built first: a manager built over a session the store holds as running
    // would recover it as interrupted, as a launch does.
    auto manager = engine.build();
    auto session = insertSession(*engine.context, Date(firstStart), 3000, QStringLiteral("running"));
    if (!engine.context->save())
        fail("saving the running session", *engine.context);
    SessionManagerTestAccess::setActiveSession(*manager, session);
    std::shared_ptr<ActivitySegment> open;
    for (const auto& s : session->segments()) {
        if (!open || s->startDate() > open->startDate())
            open = s;
    }
    SessionManagerTestAccess::persist(*manager, CheckpointWriteMode::force);
    double extended = open->duration();
    for (auto _ : state) {
        extended += 1.0;
        open->setEndDate(open->startDate().addingSeconds(extended));
        open->setDuration(extended);
        session->setTimerDuration(session->timerDuration() + 1.0);
        if (checkpointDue)
            SessionManagerTestAccess::checkpoint(*manager).setBoundaryPending(true);
        if (!SessionManagerTestAccess::persist(*manager, CheckpointWriteMode::due))
            state.SkipWithError("the save failed");
    }
    if (checkpointDue
        != (SessionManagerTestAccess::checkpoint(*manager).knownCheckpoint()->confirmedDuration
            == session->timerDuration()))
        state.SkipWithError("the checkpoint was not written as expected");
}
BENCHMARK(BM_PersistDueRunningSession)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// A running session of `segments` stretches spread over `hours`, recorded
// through the engine itself (its stored segments, open interval and
// accounting as a real day leaves them), with the ticker stopped so that the
// benchmark calls tick() itself. Applications, websites and inactivity
// alternate.
std::unique_ptr<SessionManager> startLongSession(Engine& engine, int segments, double hours)
{
    auto manager = engine.build();
    StartSessionRequest request;
    request.subject = QStringLiteral("Organic chemistry");
    request.timingMode = SessionTimingMode::openEnded;
    if (!manager->startSession(request))
        qmbench::fail("cannot start a session", manager->lastError().value_or(QString()));
    SessionManagerTestAccess::stopTicker(*manager);
    const auto session = manager->activeSession();
    const double stretch = segments > 1 ? hours * 3600.0 / segments : 0.0;
    for (int k = 1; k < segments; ++k) {
        engine.wall.advance(stretch);
        engine.monotonic.advance(stretch);
        ActivityState state;
        switch (k % 4) {
        case 0:
            state = SessionManagerTestAccess::applicationActivityState(
                *manager, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), false);
            break;
        case 1:
            state = SessionManagerTestAccess::applicationActivityState(
                *manager, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"), false);
            break;
        case 2: {
            ResolvedBrowserActivity site;
            site.browserDisplayName = QStringLiteral("Google Chrome");
            site.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
            site.hostname = QStringLiteral("en.wikipedia.org");
            site.tabSessionIdentifier = QUuid::createUuid();
            state = SessionManagerTestAccess::activityState(
                *manager, BrowserActivityResolution::website(site), {}, {}, false);
            break;
        }
        default:
            state = SessionManagerTestAccess::applicationActivityState(
                *manager, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), true);
            break;
        }
        SessionManagerTestAccess::applyActivityState(
            *manager, state, SessionManagerTestAccess::currentInstant(*manager), *session);
        SessionManagerTestAccess::updateActiveDuration(*manager, engine.monotonic.now());
    }
    if (int(session->segments().size()) != segments)
        qmbench::fail("the session does not have the segments asked for");
    SessionManagerTestAccess::recalculateActiveSessionTotals(*manager);
    if (!SessionManagerTestAccess::persist(*manager, CheckpointWriteMode::force))
        qmbench::fail("cannot save the long session", manager->lastError().value_or(QString()));
    return manager;
}

// One tick of a running 12-hour session of 3,000 segments with nothing
// changing: the timer, the idle time, the browser poll, the open segment,
// the totals, and on every fifth tick the save (with the checkpoint every
// 20 seconds). The ticker runs this every second all day.
void BM_TickLongRunningSession(benchmark::State& state)
{
    Engine engine(storePath("tick.store"));
    engine.idle.setSeconds(0);
    auto manager = startLongSession(engine, 3000, 12);
    for (auto _ : state) {
        engine.wall.advance(1);
        engine.monotonic.advance(1);
        SessionManagerTestAccess::tick(*manager);
    }
    if (manager->lastError())
        state.SkipWithError(qPrintable(*manager->lastError()));
}
BENCHMARK(BM_TickLongRunningSession)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// An hour of ticking (3,600 ticks) with nothing changing, in a session just
// started (argument 1: one segment) and at the end of a long day (3,000
// segments over 12 hours). The whole tracking overhead must stay below 0.1 %
// of a core: under a second of CPU an hour.
void BM_HourOfTicking(benchmark::State& state)
{
    const int segments = int(state.range(0));
    Engine engine(storePath(segments > 1 ? "hour-long.store" : "hour-new.store"));
    engine.idle.setSeconds(0);
    auto manager = startLongSession(engine, segments, segments > 1 ? 12 : 0);
    for (auto _ : state) {
        for (int second = 0; second < 3600; ++second) {
            engine.wall.advance(1);
            engine.monotonic.advance(1);
            SessionManagerTestAccess::tick(*manager);
        }
    }
    if (manager->lastError())
        state.SkipWithError(qPrintable(*manager->lastError()));
}
BENCHMARK(BM_HourOfTicking)
    ->Arg(1)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// A private copy of the reference store, made once per run: construction
// saves (the first launch stores the app's own rule and the PDF preferences).
const QString& referenceCopy()
{
    static const QString path = [] {
        const QString folder = storePath("reference");
        QDir().mkpath(folder);
        const QString copy = qmbench::ReferenceStore::shared().copyInto(folder);
        if (copy.isEmpty())
            qmbench::fail("cannot copy the reference store");
        return copy;
    }();
    return path;
}

// What the app does before its first window: open the store and build the
// session manager (a launch after the first: the rules, the PDF preferences
// and the totals' revision are in place).
void BM_OpenStoreAndConstructSessionManager(benchmark::State& state)
{
    { // the first launch stores the app's own rule and the PDF preferences
        Engine first(referenceCopy());
        first.build();
    }
    for (auto _ : state) {
        Engine engine(referenceCopy());
        auto manager = engine.build();
        benchmark::DoNotOptimize(manager.get());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStoreAndConstructSessionManager)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ConstructSessionManagerOnAnOpenStore(benchmark::State& state)
{
    Engine engine(referenceCopy());
    engine.build();
    for (auto _ : state) {
        auto manager = engine.build();
        benchmark::DoNotOptimize(manager.get());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructSessionManagerOnAnOpenStore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Ending a session over the reference store's history of 5,000 sessions: the
// final save and the post-session summary, whose personal bests compare the
// session with every stored one.
void BM_EndSessionOverALargeHistory(benchmark::State& state)
{
    Engine engine(referenceCopy());
    engine.idle.setSeconds(0);
    auto manager = engine.build();
    for (auto _ : state) {
        state.PauseTiming();
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = SessionTimingMode::openEnded;
        if (!manager->startSession(request))
            qmbench::fail("cannot start a session", manager->lastError().value_or(QString()));
        SessionManagerTestAccess::stopTicker(*manager);
        for (int second = 0; second < 600; ++second) {
            engine.wall.advance(1);
            engine.monotonic.advance(1);
            SessionManagerTestAccess::tick(*manager);
        }
        state.ResumeTiming();
        manager->endSession();
        if (!manager->pendingPostSession())
            state.SkipWithError("no summary was offered");
        state.PauseTiming();
        manager->dismissPostSessionSummary();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EndSessionOverALargeHistory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The launch that finds the totals' revision old recalculates every
// session's totals once (a one-time migration, not every launch).
void BM_ConstructWithTheTotalsRefresh(benchmark::State& state)
{
    Engine engine(referenceCopy());
    for (auto _ : state) {
        engine.defaults.removeValue(QString(derivedMetrics::revisionKey));
        auto manager = engine.build();
        if (manager->lastError())
            state.SkipWithError(qPrintable(*manager->lastError()));
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructWithTheTotalsRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

} // namespace
