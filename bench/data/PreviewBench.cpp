// The restore preview from a read report to its first paint, for the backup
// at the segment limit (5,000 sessions, 250,000 segments): the report moves
// into the sheet as the settings window hands it over.

#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/RestorePreviewView.h"
#include "app/model/ModelContext.h"
#include "bench/data/DataBenchEngine.h"
#include "bench/support/BackupLimitStore.h"
#include "bench/support/BenchSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace svc = QuellmarchBackupService;

namespace {

using Engine = qmbench::DataBenchEngine;

void BM_RestorePreviewToFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    Engine engine(qmbench::copyBackupLimitStoreInto(folder.path()));
    auto document = svc::makeDocument(*engine.manager, engine.wall.now());
    if (!document)
        qmbench::fail("preview bench: no document", document.error().description());
    auto bytes = svc::encodeVerified(*document);
    if (!bytes)
        qmbench::fail("preview bench: not encoded", bytes.error().description());
    auto read = svc::decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits());
    if (!read)
        qmbench::fail("preview bench: not read", read.error().description());
    for (auto _ : state) {
        state.PauseTiming();
        // Each sheet gets its own report, as each read does.
        BackupValidationReport report = *read;
        state.ResumeTiming();
        RestorePreviewView view(std::move(report), *engine.manager, [](const QString&) {}, {});
        view.resize(RestorePreviewView::minimumWidth, RestorePreviewView::minimumHeight);
        view.show();
        benchmark::DoNotOptimize(view.grab());
        state.PauseTiming();
        view.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestorePreviewToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
