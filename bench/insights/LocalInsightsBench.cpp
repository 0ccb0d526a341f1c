// The local insights of the Insights page: the six facts of a full week from
// its analytics, and the dismissal file behind them at its record cap, read
// once and written on every dismissal. The week is the reference store's (a
// complete week and the one before it, three sessions a day; layout in
// bench/support/ReferenceStore.h), computed once; only the engine is timed.
// The dismissal file lives in a temporary folder on the disk the build is
// on; every write is flushed.

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "app/insights/dismissals/FileInsightDismissalRepository.h"
#include "app/insights/dismissals/InsightDismissalStore.h"
#include "app/insights/facts/LocalInsightEngine.h"
#include "app/model/ModelContext.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"
#include "common/files/SafeFile.h"
#include "common/time/FakeWallClock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_WeeklyInsightsOfAFullWeek(benchmark::State& state)
{
    const AnalyticsCalendar cal(referenceStore::timeZone(), Qt::Monday);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const Date now = referenceStore::now();
    const auto week = AnalyticsWeek::containing(now, cal);
    const auto before = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    auto context = qmbench::ReferenceStore::shared().open();
    const auto inputs = StoredAnalyticsSessions(*context).sessionsStarting(before.start, week.end);
    if (!inputs)
        qmbench::fail("the reference store's weeks could not be read");
    const auto current = AnalyticsCalculator::weeklyAnalytics(week, *inputs, cal, now);
    const std::optional<WeeklyAnalytics> previous
        = AnalyticsCalculator::weeklyAnalytics(before, *inputs, cal, now);
    // A full dismissal set: every lookup misses among a thousand keys.
    InsightDismissalKeySet dismissed;
    for (int i = 0; i < 1000; ++i)
        dismissed.insert(InsightDismissalKey {QStringLiteral("fact%1").arg(i), QString(64, u'a')});
    std::size_t facts = 0;
    for (auto _ : state) {
        const auto insights = LocalInsightEngine::weeklyInsights(current, previous, dismissed, cal, locale);
        facts = insights.size();
        benchmark::DoNotOptimize(insights);
    }
    if (facts != 6)
        state.SkipWithError("the week should give all six facts");
    state.counters["facts"] = static_cast<double>(facts);
    state.counters["sessions"] = static_cast<double>(current.completedSessionCount);
}
BENCHMARK(BM_WeeklyInsightsOfAFullWeek)->Unit(benchmark::kMicrosecond);

std::vector<InsightDismissalRecord> thousandRecords(Date start)
{
    std::vector<InsightDismissalRecord> records;
    for (int i = 0; i < 1000; ++i) {
        records.push_back(InsightDismissalRecord {InsightDismissalKey {QStringLiteral("focusTrend"),
                                                      QString::number(i, 16).rightJustified(64, u'0')},
            start.addingSeconds(i * 60.0)});
    }
    return records;
}

struct DismissalFolder
{
    QTemporaryDir dir {QDir::currentPath() + QStringLiteral("/insights-bench-XXXXXX")};
    FakeWallClock clock {Date::fromUnixSeconds(1714999496.0)};
    QString file() const
    {
        return dir.path() + QStringLiteral("/Vantorelle/Insights/insight-dismissals-v1.json");
    }
};

void BM_LoadThousandDismissals(benchmark::State& state)
{
    DismissalFolder folder;
    FileInsightDismissalRepository repository(folder.clock, folder.file());
    if (!repository.save(thousandRecords(folder.clock.now())))
        state.SkipWithError("the file could not be written");
    std::size_t loaded = 0;
    for (auto _ : state) {
        const auto records = repository.load();
        loaded = records ? records->size() : 0;
        benchmark::DoNotOptimize(records);
    }
    if (loaded != 1000)
        state.SkipWithError("the file should read back 1000 records");
    state.counters["records"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadThousandDismissals)->Unit(benchmark::kMillisecond);

// The store as the Insights page creates it: one load of a full file.
void BM_CreateStoreOverThousandDismissals(benchmark::State& state)
{
    DismissalFolder folder;
    auto repository = std::make_shared<FileInsightDismissalRepository>(folder.clock, folder.file());
    if (!repository->save(thousandRecords(folder.clock.now())))
        state.SkipWithError("the file could not be written");
    for (auto _ : state) {
        InsightDismissalStore store(repository);
        if (store.records().size() != 1000)
            state.SkipWithError("the store should hold 1000 records");
    }
}
BENCHMARK(BM_CreateStoreOverThousandDismissals)->Unit(benchmark::kMillisecond);

// A dismissal at the cap: the oldest record goes, the new one is added, and
// the whole file is rewritten and flushed before the store publishes it.
void BM_DismissWithItsWrite(benchmark::State& state)
{
    DismissalFolder folder;
    auto repository = std::make_shared<FileInsightDismissalRepository>(folder.clock, folder.file());
    if (!repository->save(thousandRecords(folder.clock.now())))
        state.SkipWithError("the file could not be written");
    InsightDismissalStore store(repository);
    LocalInsightFact fact;
    fact.kind = LocalInsightKind::topSubject;
    fact.id = QStringLiteral("topSubject");
    int round = 0;
    Date when = folder.clock.now().addingSeconds(86400.0);
    for (auto _ : state) {
        fact.evidenceRevision = QString::number(++round, 16).rightJustified(64, u'f');
        when = when.addingSeconds(1.0);
        if (!store.dismiss(fact, when))
            state.SkipWithError("the dismissal was not saved");
    }
    state.counters["records"] = static_cast<double>(store.records().size());
}
BENCHMARK(BM_DismissWithItsWrite)->Unit(benchmark::kMillisecond);

// For comparison, what the disk alone costs: the same number of bytes
// replaced in one step with the same two flushes (the file, then its folder).
void BM_FlushedReplaceOfTheSameSize(benchmark::State& state)
{
    DismissalFolder folder;
    FileInsightDismissalRepository repository(folder.clock, folder.file());
    if (!repository.save(thousandRecords(folder.clock.now())))
        state.SkipWithError("the file could not be written");
    const QByteArray bytes(QFileInfo(folder.file()).size(), ' ');
    const QString directory = QFileInfo(folder.file()).path();
    for (auto _ : state) {
        if (!safefile::writeAtomically(directory, QStringLiteral("reference.json"), bytes).ok())
            state.SkipWithError("the reference file could not be written");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FlushedReplaceOfTheSameSize)->Unit(benchmark::kMillisecond);

} // namespace
