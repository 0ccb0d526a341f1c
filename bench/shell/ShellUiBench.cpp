// The app's windows at the size of the reference store (5,000 sessions,
// 1,000,000 segments), over fakes for the machine and the clocks.
#include "app/shell/LiveSessionList.h"
#include "app/shell/QuellmarchStatusItemController.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// Counts paint events of every widget while installed.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A returning user: the stored totals are current and the first-run
// assistant is done, so the launch does only what every launch does.
void returningUser(shelltest::ShellHarness& harness)
{
    harness.writeUserDefaults(R"({"metrics.derivedRevision":1,"onboarding.completedVersion":1})");
}

QuellmarchAppOptions referenceOptions()
{
    QuellmarchAppOptions options;
    options.storage.storePath = qmbench::ReferenceStore::shared().workingCopy();
    options.trayAvailable = false;
    return options;
}

} // namespace

// From building the application object (store, engine, windows) to the main
// window on screen.
static void BM_StartToMainWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        shelltest::ShellHarness harness;
        returningUser(harness);
        QElapsedTimer timer;
        timer.start();
        harness.launch(referenceOptions());
        harness.app->start();
        QApplication::processEvents();
        benchmark::DoNotOptimize(harness.app->mainWindow()->isVisible());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        harness.app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of the whole process with the main window closed and only
// the tray item left, after the store has been read at launch.
static void BM_ResidentMemoryWithOnlyTheTray(benchmark::State& state)
{
    double megabytes = 0;
    for (auto _ : state) {
        shelltest::ShellHarness harness;
        returningUser(harness);
        QuellmarchAppOptions options = referenceOptions();
        options.trayAvailable = true;
        harness.launch(options);
        harness.app->start();
        harness.app->mainWindow()->close();
        spin(200);
        megabytes = qmbench::residentMegabytes();
    }
    state.counters["residentMB"] = megabytes;
}
BENCHMARK(BM_ResidentMemoryWithOnlyTheTray)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two seconds of an idle app (no session) with its main window shown: how
// many widgets paint and how often the status item draws.
static void BM_IdleRedraws(benchmark::State& state)
{
    int paints = 0;
    int renders = 0;
    for (auto _ : state) {
        shelltest::ShellHarness harness;
        returningUser(harness);
        harness.launch(referenceOptions());
        harness.app->start();
        spin(300); // the first paints
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        const int before = harness.app->delegate().statusItemController()->renderCount();
        spin(2000);
        qApp->removeEventFilter(&counter);
        paints = counter.paints;
        renders = harness.app->delegate().statusItemController()->renderCount() - before;
    }
    state.counters["paints"] = paints;
    state.counters["statusItemDraws"] = renders;
}
BENCHMARK(BM_IdleRedraws)->Iterations(1)->Unit(benchmark::kMillisecond);

// The shell's share of a running tick: the status item reads the session and
// draws the new clock (the panel is closed, as it mostly is).
static void BM_ShellShareOfARunningTick(benchmark::State& state)
{
    shelltest::ShellHarness harness;
    returningUser(harness);
    harness.launch(referenceOptions());
    harness.app->start();
    auto session = harness.app->sessions()->sessions().front();
    session->setStatusRawValue(QStringLiteral("running"));
    SessionManagerTestAccess::setActiveSession(harness.manager(), session);
    QuellmarchStatusItemController& item = *harness.app->delegate().statusItemController();
    double timer = session->timerDuration();
    for (auto _ : state) {
        timer += 1;
        session->setTimerDuration(timer);
        benchmark::DoNotOptimize(item.render(item.currentStatus()));
        QApplication::processEvents();
    }
    SessionManagerTestAccess::setActiveSession(harness.manager(), nullptr);
}
BENCHMARK(BM_ShellShareOfARunningTick)->Unit(benchmark::kMicrosecond);

// The first launch after the stored totals' revision changed: every
// session's totals are recalculated once (1,000,000 segments), for scale.
static void BM_StartWithTotalsMigration(benchmark::State& state)
{
    for (auto _ : state) {
        shelltest::ShellHarness harness;
        QElapsedTimer timer;
        timer.start();
        AppDependencies dependencies(
            ShellPlatform {
                .monotonicClock = harness.monotonic,
                .wallClock = harness.wall,
                .idleTime = harness.idle,
                .frontmostApplication = harness.frontmost,
                .systemEvents = harness.events,
                .notifications = harness.notifications,
                .globalHotkey = harness.hotkey,
                .applicationIdentity = harness.applicationIdentity,
            },
            AppStorageLocations {.storePath = qmbench::ReferenceStore::shared().workingCopy()});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_StartWithTotalsMigration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
