// The Insights page over the reference store (5,000 sessions, 1,000,000
// segments), "now" late in a complete week:
//   BM_SwitchToInsightsFirstPaint: from choosing Insights in the sidebar to
//   the main window painted (fresh view model and dismissal store, the two
//   weeks read and computed, the facts, the page built and drawn).
//   BM_PageFromComputedValues: the page alone, built from values already
//   computed and drawn.
//   BM_MoveWeek: a week arrow pressed to the window painted again.
//   BM_DismissalToRepaint: a card's dismiss button to the window painted
//   without it (the file is written on the way).
//   BM_AppearanceChangeRepaintsCharts: light to dark (and back) to both
//   charts painted in the new colours.
#include "app/insights/view/InsightsChartView.h"
#include "app/insights/view/WeeklyAnalyticsView.h"
#include "app/shell/InsightsDestinationView.h"
#include "bench/support/ReferenceStore.h"
#include "bench/support/ReferenceStoreGenerator.h"
#include "tests/shell/ShellHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// The app on the reference store with its main window shown on Insights'
// sidebar neighbour, the clock at the store's "now".
struct ReferenceApp
{
    ReferenceApp()
    {
        harness.writeUserDefaults(R"({"metrics.derivedRevision":1,"onboarding.completedVersion":1})");
        QuellmarchAppOptions options;
        options.storage.storePath = qmbench::ReferenceStore::shared().workingCopy();
        options.trayAvailable = false;
        harness.wall.setNow(referenceStore::now());
        harness.launch(options);
        harness.app->start();
        harness.app->mainWindow()->resize(1120, 780);
        QApplication::processEvents();
    }

    MainWindowView& view() { return *harness.app->mainWindowView(); }
    InsightsDestinationView* insights()
    {
        return qobject_cast<InsightsDestinationView*>(view().destinationView());
    }
    void openInsights()
    {
        view().navigate(SidebarDestination::insights);
        paint();
    }
    void paint()
    {
        harness.app->mainWindow()->repaint();
        QApplication::processEvents();
    }
    template<typename T = QWidget> T* find(const QString& name) { return insights()->findChild<T*>(name); }

    shelltest::ShellHarness harness;
};

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

static void BM_SwitchToInsightsFirstPaint(benchmark::State& state)
{
    ReferenceApp app;
    for (auto _ : state) {
        state.PauseTiming();
        app.view().navigate(SidebarDestination::today);
        app.paint();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        app.openInsights();
        state.SetIterationTime(seconds(timer));
    }
    const auto* page = app.find<WeeklyAnalyticsView>(QStringLiteral("insights.weekly"));
    if (!page || page->content() != WeeklyAnalyticsView::Content::sections)
        state.SkipWithError("the reference week does not show its sections");
}
BENCHMARK(BM_SwitchToInsightsFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_PageFromComputedValues(benchmark::State& state)
{
    ReferenceApp app;
    app.openInsights();
    const auto* shown = app.find<WeeklyAnalyticsView>(QStringLiteral("insights.weekly"));
    if (!shown) {
        state.SkipWithError("no page");
        return;
    }
    const WeeklyAnalyticsViewInputs inputs = shown->inputs();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        WeeklyAnalyticsView page(inputs);
        page.resize(780, 2600);
        benchmark::DoNotOptimize(page.grab());
        state.SetIterationTime(seconds(timer));
    }
}
BENCHMARK(BM_PageFromComputedValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_MoveWeek(benchmark::State& state)
{
    ReferenceApp app;
    app.openInsights();
    bool back = true;
    for (auto _ : state) {
        auto* arrow = app.find<QAbstractButton>(
            back ? QStringLiteral("insights.previousWeek") : QStringLiteral("insights.nextWeek"));
        QElapsedTimer timer;
        timer.start();
        arrow->click();
        app.paint();
        state.SetIterationTime(seconds(timer));
        back = !back;
    }
}
BENCHMARK(BM_MoveWeek)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_DismissalToRepaint(benchmark::State& state)
{
    ReferenceApp app;
    const QString file
        = app.harness.home() + QStringLiteral("/data/Vantorelle/Insights/insight-dismissals-v1.json");
    app.openInsights();
    for (auto _ : state) {
        auto* dismiss = app.find<QAbstractButton>(QStringLiteral("insights.card.dismiss"));
        if (!dismiss) {
            // Every card is gone: start again with no dismissals.
            state.PauseTiming();
            QFile::remove(file);
            app.view().navigate(SidebarDestination::today);
            app.openInsights();
            dismiss = app.find<QAbstractButton>(QStringLiteral("insights.card.dismiss"));
            state.ResumeTiming();
            if (!dismiss) {
                state.SkipWithError("the reference week has no insight cards");
                return;
            }
        }
        QElapsedTimer timer;
        timer.start();
        dismiss->click();
        app.paint();
        state.SetIterationTime(seconds(timer));
    }
}
BENCHMARK(BM_DismissalToRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

static void BM_AppearanceChangeRepaintsCharts(benchmark::State& state)
{
    ReferenceApp app;
    app.openInsights();
    const auto charts = app.insights()->findChildren<InsightsChartView*>();
    if (charts.isEmpty()) {
        state.SkipWithError("the reference week draws no chart");
        return;
    }
    bool dark = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        VTAppearance::instance().setMode(dark ? VTAppearance::Mode::dark : VTAppearance::Mode::light);
        for (InsightsChartView* chart : charts)
            chart->viewport()->repaint();
        state.SetIterationTime(seconds(timer));
        dark = !dark;
    }
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    state.counters["charts"] = double(charts.size());
}
BENCHMARK(BM_AppearanceChangeRepaintsCharts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
