// The settings window at the size of the reference store (5,000 sessions,
// 1,000,000 segments), over fakes for the machine and the clocks. The
// settings read no session: opening them costs the same at any store size.
#include "app/settings/BrowsersPaneModel.h"
#include "app/settings/view/QuellmarchSettingsView.h"
#include "app/shell/LiveSessionList.h"
#include "bench/support/ReferenceStore.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <benchmark/benchmark.h>

namespace {

// Counts the paint and timer events that reach the widgets of one window.
class WindowEventCounter final : public QObject
{
public:
    explicit WindowEventCounter(QWidget* window)
        : m_window(window)
    { }
    int paints = 0;
    int timers = 0;
    bool trace = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        bool inside = widget && widget->window() == m_window;
        for (QObject* o = watched; !inside && o; o = o->parent())
            inside = o == m_window;
        if (inside && event->type() == QEvent::Paint) {
            ++paints;
            if (trace)
                qInfo("paint %s %s", watched->metaObject()->className(), qPrintable(watched->objectName()));
        }
        if (inside && event->type() == QEvent::Timer)
            ++timers;
        return false;
    }

private:
    QWidget* m_window;
};

struct Launched
{
    Launched()
    {
        harness.writeUserDefaults(R"({"metrics.derivedRevision":1,"onboarding.completedVersion":1})");
        QuellmarchAppOptions options;
        options.storage.storePath = qmbench::ReferenceStore::shared().workingCopy();
        options.trayAvailable = false;
        harness.launch(options);
        harness.app->start();
        QApplication::processEvents();
    }
    shelltest::ShellHarness harness;
};

// Runs the event loop until `window` has painted once.
void untilFirstPaint(QWidget* window)
{
    WindowEventCounter counter(window);
    qApp->installEventFilter(&counter);
    QElapsedTimer guard;
    guard.start();
    while (counter.paints == 0 && guard.elapsed() < 5000)
        QApplication::processEvents();
    qApp->removeEventFilter(&counter);
}

} // namespace

// From "Settings…" (the window built, General laid out) to its first paint.
static void BM_SettingsWindowToFirstPaint(benchmark::State& state)
{
    Launched launched;
    QuellmarchApp& app = *launched.harness.app;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        app.openSettings();
        untilFirstPaint(app.settingsWindow());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        delete app.settingsWindow();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsWindowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One category switch in the open window, to its repaint.
static void BM_SettingsCategorySwitch(benchmark::State& state)
{
    Launched launched;
    QuellmarchApp& app = *launched.harness.app;
    app.openSettings();
    untilFirstPaint(app.settingsWindow());
    auto* view = app.settingsWindow()->findChild<QuellmarchSettingsView*>();
    const auto cases = allCases<QuellmarchSettingsCategory>();
    std::size_t next = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view->setCategory(cases[next % cases.size()]);
        untilFirstPaint(app.settingsWindow());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ++next;
    }
}
BENCHMARK(BM_SettingsCategorySwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

// Two seconds of the open window on each pane with nothing changing: the
// paints and timer events that reach it.
static void BM_SettingsIdle(benchmark::State& state)
{
    Launched launched;
    QuellmarchApp& app = *launched.harness.app;
    app.openSettings();
    untilFirstPaint(app.settingsWindow());
    auto* view = app.settingsWindow()->findChild<QuellmarchSettingsView*>();
    int paints = 0;
    int timers = 0;
    for (auto _ : state) {
        for (auto category : allCases<QuellmarchSettingsCategory>()) {
            view->setCategory(category);
            untilFirstPaint(app.settingsWindow());
            // The sidebar rows ease into their new look over 100 ms first.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 500)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            WindowEventCounter counter(app.settingsWindow());
            counter.trace = qEnvironmentVariableIsSet("QM_BENCH_TRACE");
            qApp->installEventFilter(&counter);
            QElapsedTimer idle;
            idle.start();
            while (idle.elapsed() < 2000 / 9)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            qApp->removeEventFilter(&counter);
            paints += counter.paints;
            timers += counter.timers;
        }
    }
    state.counters["paints"] = paints;
    state.counters["timerEvents"] = timers;
}
BENCHMARK(BM_SettingsIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

// A switch from General to one of the categories built over the engine and
// browser tracking, to its first paint: Tracking with its first status
// refresh, Classifications with both starter lists open, Privacy with its
// tools open, Data.
static void BM_SettingsSwitchToPane(benchmark::State& state)
{
    Launched launched;
    QuellmarchApp& app = *launched.harness.app;
    app.openSettings();
    untilFirstPaint(app.settingsWindow());
    auto* view = app.settingsWindow()->findChild<QuellmarchSettingsView*>();
    view->state().setShowsStarterApplications(true);
    view->state().setShowsStarterWebsites(true);
    view->state().setShowsDiagnosticsDetail(true);
    const auto category = static_cast<QuellmarchSettingsCategory>(state.range(0));
    state.SetLabel(toRawValue(category).toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        view->setCategory(QuellmarchSettingsCategory::general);
        untilFirstPaint(app.settingsWindow());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        view->setCategory(category);
        untilFirstPaint(app.settingsWindow());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SettingsSwitchToPane)
    ->Arg(static_cast<int>(QuellmarchSettingsCategory::tracking))
    ->Arg(static_cast<int>(QuellmarchSettingsCategory::classifications))
    ->Arg(static_cast<int>(QuellmarchSettingsCategory::privacy))
    ->Arg(static_cast<int>(QuellmarchSettingsCategory::data))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One two-second refresh of the shown browsers pane: the status service
// reads the bridge folder and the host manifest, the catalog is asked for
// Chrome, and the row is set again.
static void BM_BrowsersPaneRefresh(benchmark::State& state)
{
    Launched launched;
    QuellmarchApp& app = *launched.harness.app;
    app.openSettings();
    untilFirstPaint(app.settingsWindow());
    auto* view = app.settingsWindow()->findChild<QuellmarchSettingsView*>();
    view->setCategory(QuellmarchSettingsCategory::tracking);
    untilFirstPaint(app.settingsWindow());
    if (!view->browsersPane()) {
        state.SkipWithError("no browsers pane");
        return;
    }
    for (auto _ : state) {
        // The fake boot clock fires the pane's deadline synchronously.
        launched.harness.monotonic.advance(BrowsersPaneModel::refreshInterval);
    }
}
BENCHMARK(BM_BrowsersPaneRefresh)->Unit(benchmark::kMicrosecond);
