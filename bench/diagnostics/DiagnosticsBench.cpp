// The browser diagnostics: a refresh with Google Chrome installed (found by
// the desktop entries and versioned from the package database, as in the
// app), the diagnostic report over the reference store, and the screen from
// creation to its first paint.
#include "app/diagnostics/DiagnosticReportBuilder.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "app/model/ModelContext.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "bench/support/FirstPaint.h"
#include "bench/support/ReferenceStore.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using diagnosticstest::DiagnosticsWorld;

// Google Chrome as a Debian package installs it: a desktop entry whose
// program exists, in a data folder of its own.
struct InstalledChrome
{
    // Lays out a data folder with one desktop entry and builds an index over it. The index is
    // given the share folder, not the applications folder, because the desktop entry standard
    // looks for entries in the applications folder below each data folder.
    InstalledChrome()
    {
        const QString applications = dir.filePath(QStringLiteral("share/applications"));
        // Creates share and applications together; opening a QFile for writing does not create
        // missing folders.
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/google-chrome.desktop"));
        entry.open(QIODevice::WriteOnly);
        // /bin/true stands in for the browser program. TryExec names a program that must exist for
        // the entry to count as installed, so it has to be one found on the machine.
        entry.write("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=/bin/true %U\n"
                    "TryExec=/bin/true\nIcon=google-chrome\n");
        // Closing flushes the buffered text to disk before the index is made over the folder.
        entry.close();
        index = std::make_unique<platform::DesktopEntryIndex>(
            QStringList {dir.filePath(QStringLiteral("share"))});
    }
    // Declared before the index, so the index is destroyed while the folder object still exists.
    qmtest::TemporaryFolder dir;
    std::unique_ptr<platform::DesktopEntryIndex> index;
};

// Every refresh of the screen after the first: the catalog keeps the
// version it read from the package database.
void BM_RefreshWithChromeInstalled(benchmark::State& state)
{
    InstalledChrome chrome;
    // One catalog serves the whole run, outside the loop, so whatever it has kept from an earlier
    // refresh stays in place for the timed ones.
    platform::DesktopApplicationCatalog catalog(*chrome.index);
    DiagnosticsWorld world;
    world.registerChrome();
    auto environment = world.environment();
    // Takes the fixture's environment but puts in the catalog over the entry written above, so the
    // browser is found through the real desktop entry lookup.
    BrowserDiagnosticsViewModel model(*world.coordinator,
        BrowserDiagnosticsViewModel::Environment {catalog, world.wall, world.clipboard, environment.bundle,
            environment.appVersion, environment.system, environment.registration});
    // The untimed first refresh does the version read, which leaves the loop with repeat refreshes
    // only.
    model.refresh();
    // Guards against timing the wrong case: without the browser a refresh would have less to look
    // up. An error set before the loop keeps its body from running.
    if (!model.statuses().front().browserInstalled)
        state.SkipWithError("Chrome was not found");
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(model.statuses());
    }
}
BENCHMARK(BM_RefreshWithChromeInstalled)->Unit(benchmark::kMillisecond);

// The first refresh, which reads the package database.
void BM_FirstRefreshWithChromeInstalled(benchmark::State& state)
{
    // The desktop entry and its index are made once, untimed. The catalog and the model are made
    // anew in each pass, because a catalog used before would already hold the version.
    InstalledChrome chrome;
    DiagnosticsWorld world;
    world.registerChrome();
    for (auto _ : state) {
        platform::DesktopApplicationCatalog catalog(*chrome.index);
        auto environment = world.environment();
        BrowserDiagnosticsViewModel model(*world.coordinator,
            BrowserDiagnosticsViewModel::Environment {catalog, world.wall, world.clipboard,
                environment.bundle, environment.appVersion, environment.system, environment.registration});
        model.refresh();
        benchmark::DoNotOptimize(model.statuses());
    }
}
// A fixed count of five keeps the run short, as each pass repeats the package database read.
BENCHMARK(BM_FirstRefreshWithChromeInstalled)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times makeReport alone: the store is opened and the sources, with the system description, are
// gathered once before the loop. The preferences are empty in-memory defaults, so nothing of the
// user's settings enters the report.
void BM_ReportOnReferenceStore(benchmark::State& state)
{
    const auto context = qmbench::ReferenceStore::shared().open();
    InMemoryUserDefaults defaults;
    PreferencesStore preferences(defaults);
    const DiagnosticReportSources sources {
        .modelContext = *context,
        .preferences = preferences,
        .browserStatuses = {BrowserExtensionStatus {}},
        .shortVersion = QStringLiteral("1.0.0"),
        .buildVersion = QStringLiteral("1"),
        .system = SystemDescription::current(),
    };
    for (auto _ : state) {
        const auto report = DiagnosticReportBuilder::makeReport(sources, diagnosticstest::start);
        benchmark::DoNotOptimize(report.text);
    }
}
BENCHMARK(BM_ReportOnReferenceStore)->Unit(benchmark::kMillisecond);

// Each pass builds a new view and runs the event loop until it has painted. Hiding is not timed,
// but the view is destroyed at the end of the pass, after timing resumes, so its destruction
// counts.
void BM_ScreenToFirstPaint(benchmark::State& state)
{
    InstalledChrome chrome;
    platform::DesktopApplicationCatalog catalog(*chrome.index);
    DiagnosticsWorld world;
    world.registerChrome();
    auto base = world.environment();
    const BrowserDiagnosticsViewModel::Environment environment {
        catalog, world.wall, world.clipboard, base.bundle, base.appVersion, base.system, base.registration};
    for (auto _ : state) {
        // Declared before the view so that the filter outlives the widget whose events it watches.
        qmbench::FirstPaint paint;
        BrowserDiagnosticsView view(*world.coordinator, environment);
        view.installEventFilter(&paint);
        view.resize(720, 480);
        // show() does not paint by itself; the paint comes through the event loop, so events are
        // processed until the filter has seen one.
        view.show();
        while (!paint.painted)
            QApplication::processEvents();
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScreenToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
