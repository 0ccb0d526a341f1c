// The backup service on the store at the backup's segment limit (250,000
// segments in 5,000 sessions, bench/support/BackupLimitStore.h) and on the
// reference store, which is past that limit and must be refused with it.
// Each restore runs once per repetition on a fresh copy, as the user does it.

#include "app/data/QuellmarchBackupService.h"
#include "app/model/ModelContext.h"
#include "bench/data/DataBenchEngine.h"
#include "bench/support/BackupLimitStore.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "common/files/SafeFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace svc = QuellmarchBackupService;

namespace {

using Engine = qmbench::DataBenchEngine;

// The backup of the limit store as a file, written once.
const QString& limitBackupFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        // The manager saves at start-up: never on the cached file.
        Engine engine(qmbench::copyBackupLimitStoreInto(folder.path()));
        auto document = svc::makeDocument(*engine.manager, engine.wall.now());
        if (!document)
            qmbench::fail("backup bench: no document", document.error().description());
        auto bytes = svc::encodeVerified(*document);
        if (!bytes)
            qmbench::fail("backup bench: not encoded", bytes.error().description());
        const QString name = QStringLiteral("limit.quellmarchbackup");
        if (!safefile::writeAtomically(folder.path(), name, *bytes).ok())
            qmbench::fail("backup bench: not written", folder.path());
        return QDir(folder.path()).filePath(name);
    }();
    return path;
}

// The longest stretch of an operation without a progress report: the
// operations hold the main thread, and only a report redraws their sheet.
class LongestStep
{
public:
    void start() { m_last = qmbench::Clock::now(), m_longest = 0; }
    DataProgressReporting listener()
    {
        return [this](const DataOperationProgress&) { step(); };
    }
    // The stretch from the last report to the end counts too.
    double finish()
    {
        step();
        return m_longest;
    }

private:
    void step()
    {
        const auto now = qmbench::Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }
    qmbench::Clock::time_point m_last;
    double m_longest = 0;
};

// Create, verify, write and read back, as the settings window does, with a
// listener to the progress as its sheet listens.
void BM_BackupAtTheSegmentLimit(benchmark::State& state)
{
    QTemporaryDir folder;
    // The manager saves at start-up: never on the cached file.
    const QString store = qmbench::copyBackupLimitStoreInto(folder.path());
    std::int64_t bytes = 0;
    std::int64_t reports = 0;
    LongestStep longest;
    double longestStep = 0;
    const DataProgressReporting progress = [&, steps = longest.listener()](const DataOperationProgress& p) {
        ++reports;
        steps(p);
    };
    Engine engine(store);
    for (auto _ : state) {
        reports = 0;
        longest.start();
        auto document = svc::makeDocument(*engine.manager, engine.wall.now(), progress);
        auto encoded = document ? svc::encodeVerified(*document, progress)
                                : Result<QByteArray, BackupFailure>(document.error());
        if (!encoded) {
            state.SkipWithError(encoded.error().description().toUtf8().constData());
            return;
        }
        bytes = encoded->size();
        if (!safefile::writeAtomically(folder.path(), QStringLiteral("b.quellmarchbackup"), *encoded).ok()
            || !svc::readBackup(QDir(folder.path()).filePath(QStringLiteral("b.quellmarchbackup")),
                backupReadCap, progress)) {
            state.SkipWithError("read back failed");
            return;
        }
        longestStep = std::max(longestStep, longest.finish());
    }
    state.counters["file MB"] = double(bytes) / 1048576.0;
    state.counters["longest step ms"] = longestStep;
    state.counters["progress reports"] = double(reports);
    state.counters["peak RSS MB"] = qmbench::peakResidentMegabytes();
}
BENCHMARK(BM_BackupAtTheSegmentLimit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

// Replacing the limit store with its own backup: snapshot, safety backup,
// deletion, insertion, one save and the recalculation.
void BM_ReplaceWithItsOwnBackup(benchmark::State& state)
{
    const QString file = limitBackupFile();
    LongestStep longest;
    double longestStep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString copy = qmbench::copyBackupLimitStoreInto(folder.path());
        auto report = svc::readBackup(file);
        Engine engine(copy);
        state.ResumeTiming();
        longest.start();
        auto result = svc::restoreReplacing(
            report->document, *engine.manager, engine.wall.now(), saveModelContext,
            [&](const QuellmarchBackupDocument& d) {
                return svc::writePreRestoreBackup(d, folder.path(), Date());
            },
            longest.listener());
        if (!result) {
            state.SkipWithError(result.error().description().toUtf8().constData());
            return;
        }
        longestStep = std::max(longestStep, longest.finish());
    }
    state.counters["longest step ms"] = longestStep;
    state.counters["peak RSS MB"] = qmbench::peakResidentMegabytes();
}
BENCHMARK(BM_ReplaceWithItsOwnBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void BM_MergeIntoAnEmptyStore(benchmark::State& state)
{
    const QString file = limitBackupFile();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto report = svc::readBackup(file);
        Engine engine(QDir(folder.path()).filePath(QStringLiteral("Quellmarch.store")));
        state.ResumeTiming();
        auto result = svc::restoreMerging(report->document, *engine.manager);
        if (!result || result->sessionsAdded != backupLimitStore::sessionCount) {
            state.SkipWithError("merge failed");
            return;
        }
    }
    state.counters["peak RSS MB"] = qmbench::peakResidentMegabytes();
}
BENCHMARK(BM_MergeIntoAnEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

// The reference store holds four times the segment limit: refused with the
// limit's sentence.
void BM_RefuseTheReferenceStore(benchmark::State& state)
{
    // The manager saves at start-up: never on the cached file.
    const QString store = qmbench::ReferenceStore::shared().workingCopy();
    for (auto _ : state) {
        Engine engine(store);
        auto document = svc::makeDocument(*engine.manager, engine.wall.now());
        auto encoded
            = document ? svc::encodeVerified(*document) : Result<QByteArray, BackupFailure>(document.error());
        if (encoded
            || encoded.error().description()
                != QStringLiteral("The backup contains an invalid record: too many activity segments.")) {
            state.SkipWithError("not refused with the segment limit");
            return;
        }
    }
    state.counters["peak RSS MB"] = qmbench::peakResidentMegabytes();
}
BENCHMARK(BM_RefuseTheReferenceStore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

} // namespace
