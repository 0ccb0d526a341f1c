// The Today destination at the size of the reference store (5,000 sessions,
// 1,000,000 segments), over the real engine with fake clocks.
#include "app/design/controls/VTText.h"
#include "app/model/ActivitySegment.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/today/view/ActiveSessionView.h"
#include "app/today/view/TodayView.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FirstPaint.h"
#include "bench/support/ReferenceStore.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <benchmark/benchmark.h>
#include <ctime>
#include <unistd.h>

namespace {

// The engine over a store: the reference store's working copy, or an empty
// store in the harness's folder. "Now" is the reference store's evening.
struct Engine
{
    explicit Engine(bool reference)
    {
        if (reference)
            h.context = ModelContext::open(qmbench::ReferenceStore::shared().workingCopy());
        h.useMemoryCheckpoints = true;
        h.defaults.setValue(QStringLiteral("metrics.derivedRevision"), 1);
        h.preferences.setOnboardingCompletedVersion(1);
        h.preferences.setDailyStudyGoalMinutes(90);
        h.wall.setNow(qmtest::local("Europe/Berlin", 2023, 4, 23, 21, 0));
        store = std::make_unique<SessionTemplateStore>(
            FileSessionTemplateRepository::makeDefault(h.wall), h.wall);
        h.build();
    }

    TodayServices services()
    {
        return TodayServices {
            .sessionManager = *h.manager,
            .templateStore = *store,
            .preferences = h.preferences,
            .modelContext = *h.context,
            .wallClock = h.wall,
            .monotonicClock = h.monotonic,
            .browserTracking = h.browser,
            .browserStatus = [] { return LiveBrowserStatus {}; },
            .clockChanges = nullptr,
            .calendar = [] { return StudyCalendar(qmtest::zone("Europe/Berlin")); },
        };
    }

    TodaySessionList sessions()
    {
        auto fetched = h.context->fetchSessions();
        return fetched ? std::move(*fetched) : TodaySessionList {};
    }

    // Shows the idle page and returns the milliseconds to its first paint.
    double showIdlePage(const TodaySessionList& list, std::unique_ptr<TodayView>& view)
    {
        qmbench::FirstPaint paint;
        QElapsedTimer timer;
        timer.start();
        view = std::make_unique<TodayView>(services(), list, nullptr, nullptr);
        view->resize(1000, 900);
        qApp->installEventFilter(&paint);
        view->show();
        while (!paint.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&paint);
        return ms;
    }

    enginetest::EngineHarness h;
    std::unique_ptr<SessionTemplateStore> store;
};

} // namespace

// From building the page (the main window hands it the fetched sessions) to
// its first paint: the figures, the goal and the three rows, each iteration
// on a fresh engine and store connection, so segments are read cold.
static void BM_IdlePageToFirstPaint(benchmark::State& state)
{
    double fetchMs = 0;
    for (auto _ : state) {
        // Each round meets the page's texts for the first time.
        VTText::forgetMeasurements();
        Engine engine(true);
        QElapsedTimer fetch;
        fetch.start();
        const TodaySessionList list = engine.sessions();
        fetchMs = double(fetch.nsecsElapsed()) / 1e6;
        std::unique_ptr<TodayView> view;
        state.SetIterationTime(engine.showIdlePage(list, view) / 1e3);
        benchmark::DoNotOptimize(view->recentSessions().size());
    }
    state.counters["fetchMs"] = fetchMs;
}
BENCHMARK(BM_IdlePageToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The live card's work for one tick of a running 12-hour session with 3,000
// segments: the timer and the open segment grow by a second, and the card
// reads everything again and repaints. CPU time of the main thread.
static void BM_LiveCardTick(benchmark::State& state)
{
    Engine engine(false);
    const Date start = engine.h.wall.now().addingSeconds(-12 * 3600);
    auto session = enginetest::insertRunningSession(*engine.h.context, start, 3000, 14.4);
    SessionManagerTestAccess::setActiveSession(*engine.h.manager, session);
    ActiveSessionView card(engine.services(), session);
    card.resize(1000, 900);
    card.show();
    QApplication::processEvents();
    const auto& last = session->segments().back();
    double cpu = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        const double before = qmbench::threadCpuSeconds();
        session->setTimerDuration(session->timerDuration() + 1);
        last->setDuration(last->duration() + 1);
        card.update();
        card.repaint();
        cpu += qmbench::threadCpuSeconds() - before;
        ++ticks;
        state.SetIterationTime(qmbench::threadCpuSeconds() - before);
    }
    state.counters["cpuMsPerTick"] = ticks ? cpu * 1e3 / double(ticks) : 0;
    SessionManagerTestAccess::setActiveSession(*engine.h.manager, nullptr);
}
BENCHMARK(BM_LiveCardTick)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resident memory after showing the idle page: first over an empty store,
// then over the reference store; the difference is what the store's page costs.
static void BM_ResidentMemoryOfTheIdlePage(benchmark::State& state)
{
    double empty = 0;
    double reference = 0;
    for (auto _ : state) {
        {
            Engine engine(false);
            std::unique_ptr<TodayView> view;
            engine.showIdlePage(engine.sessions(), view);
            empty = qmbench::residentMegabytes();
        }
        {
            Engine engine(true);
            state.counters["afterEngineMB"] = qmbench::residentMegabytes();
            const TodaySessionList list = engine.sessions();
            state.counters["afterFetchMB"] = qmbench::residentMegabytes();
            std::unique_ptr<TodayView> view;
            engine.showIdlePage(list, view);
            reference = qmbench::residentMegabytes();
        }
    }
    state.counters["emptyStoreMB"] = empty;
    state.counters["referenceStoreMB"] = reference;
    state.counters["differenceMB"] = reference - empty;
}
BENCHMARK(BM_ResidentMemoryOfTheIdlePage)->Iterations(1)->Unit(benchmark::kMillisecond);
