// The setup test: one run over the reference store (the notification state
// answered at once, Chrome installed and registered), the report from its
// facts, and the results sheet and the report preview to their first paint.
#include "app/data/view/DiagnosticPreviewView.h"
#include "app/design/panels/FileChooser.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/diagnostics/view/SetupTestResultsView.h"
#include "app/model/ModelContext.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "bench/support/FirstPaint.h"
#include "bench/support/ReferenceStore.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using diagnosticstest::DiagnosticsWorld;

namespace {

// What a setup test run needs: fakes for the desktop services, in-memory preferences, and the
// caller's store. The context is only borrowed, so the caller must keep it alive longer than this
// object; the benchmarks declare it first.
struct SetupBench
{
    explicit SetupBench(ModelContext& context)
    {
        world.installChrome();
        world.registerChrome();
        // Both preferences are switched on before the model exists, so its runs see notifications
        // and browser tracking as enabled.
        preferences.setNotificationsEnabled(true);
        preferences.setBrowserTrackingEnabled(true);
        // The model is held by pointer so that it can be made here, after the browser and the
        // preferences are set up, and not together with the other members.
        model = std::make_unique<SetupDiagnosticsViewModel>(*world.coordinator,
            SetupDiagnosticsViewModel::Environment {
                .catalog = world.catalog,
                .frontmost = frontmost,
                .notifications = notifications,
                .preferences = preferences,
                .modelContext = context,
                .clipboard = world.clipboard,
                .wallClock = world.wall,
                .registration = NativeHostRegistrationChecker(world.dir.filePath(QStringLiteral("home"))),
                .appVersion = QStringLiteral("1.4.0"),
                .appBuild = QStringLiteral("7"),
                .system = world.system,
            });
    }

    // The order of the members matters. The defaults come before the preferences and the poster
    // before the notification service, since each is built from the other; the model comes last,
    // so it is destroyed before everything it was given.
    DiagnosticsWorld world;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
    platform::FakeFrontmostApplicationProvider frontmost;
    platform::FakeNotificationPoster poster;
    QuellmarchNotificationService notifications {poster};
    std::unique_ptr<SetupDiagnosticsViewModel> model;
};

// Runs the same model again in each pass; building it and opening the store are not timed.
void BM_SetupTestRunOnReferenceStore(benchmark::State& state)
{
    const auto context = qmbench::ReferenceStore::shared().open();
    SetupBench bench(*context);
    for (auto _ : state) {
        bench.model->run();
        // The loop processes no events, so a run that waited for an answer would still be running
        // here. The check stops the benchmark then, and it also protects the use of the report
        // below.
        if (bench.model->isRunning() || !bench.model->report()) {
            state.SkipWithError("the run did not finish at once");
            return;
        }
        benchmark::DoNotOptimize(bench.model->report()->diagnosticText);
    }
}
BENCHMARK(BM_SetupTestRunOnReferenceStore)->Unit(benchmark::kMillisecond);

// Times the making of the report from facts filled in by hand, with no store, model or widget
// involved. That leaves so little work that the result is given in microseconds.
void BM_SetupTestReportMake(benchmark::State& state)
{
    SetupTestInput input;
    input.applicationObservationAvailable = true;
    input.samplingPipelinePassed = true;
    input.persistenceReadable = true;
    input.chromeInstalled = true;
    input.chromeVersion = QStringLiteral("120.0.6099.109");
    input.browserTrackingEnabled = true;
    // The flags are set by position, so they follow the order of the struct's fields. As all five
    // are true, a change in that order would not show here.
    input.nativeHost = {true, true, true, true, true};
    input.extensionState = BrowserExtensionConnectionState::connected;
    input.protocolVersion = 1;
    input.notificationPreferenceEnabled = true;
    input.notificationState = platform::NotificationAuthorizationState::authorized;
    // One issue keeps the list from being empty, so the report is made with an entry in it.
    input.recentIssues = {bridge::BrowserDiagnosticIssue::bridgeStale};
    input.appVersion = QStringLiteral("1.4.0");
    input.appBuild = QStringLiteral("7");
    input.macOSVersion = QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)");
    input.architecture = QStringLiteral("x86-64 (x86_64)");
    // Has the shape of a Chrome extension identifier: 32 letters from a to p, here the sixteen
    // letters twice.
    input.configuredExtensionIdentifier = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");
    for (auto _ : state) {
        auto report = SetupTestReport::make(input, diagnosticstest::start);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_SetupTestReportMake)->Unit(benchmark::kMicrosecond);

// Shows the widget and returns once it has painted, so a caller's timing ends at the first paint.
// The filter is a local that goes away on return while the widget lives on; Qt drops a destroyed
// filter from the widget by itself.
void showUntilPainted(QWidget& widget, QSize size)
{
    qmbench::FirstPaint paint;
    // Installed before show() so that the first paint cannot be missed.
    widget.installEventFilter(&paint);
    widget.resize(size);
    widget.show();
    // processEvents returns when nothing is pending, which may be before the paint has come, so it
    // is called until the filter reports one.
    while (!paint.painted)
        QApplication::processEvents();
}

void BM_SetupSheetToFirstPaint(benchmark::State& state)
{
    const auto context = qmbench::ReferenceStore::shared().open();
    SetupBench bench(*context);
    // Run once before the loop, so each sheet is built over the results of this one run and the
    // run itself is not timed.
    bench.model->run();
    for (auto _ : state) {
        // Nothing is clicked in the benchmark, so both callbacks can be empty.
        SetupTestResultsView view(
            *bench.model, [] {}, [](SetupTestAction) {});
        showUntilPainted(view, QSize(700, 660));
        // Only the hiding is left out of the time; the view is destroyed after timing resumes.
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetupSheetToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PreviewToFirstPaint(benchmark::State& state)
{
    const auto context = qmbench::ReferenceStore::shared().open();
    SetupBench bench(*context);
    bench.model->run();
    // Needs the run above, since it reads the text from the model's report. It is made once, so
    // each preview shows the same text.
    const DiagnosticReport report {diagnosticstest::start, bench.model->report()->diagnosticText};
    // Lives outside the loop because each view in turn is given the same chooser.
    FakeFileChooser chooser;
    for (auto _ : state) {
        DiagnosticPreviewView view(report, chooser, bench.world.clipboard);
        showUntilPainted(view, QSize(660, 540));
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
