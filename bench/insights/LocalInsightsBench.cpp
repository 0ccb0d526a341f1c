// The local insights of the Insights page: the six facts of a full week from
// its analytics, and the dismissal file behind them at its record cap, read
// once and written on every dismissal. The file lives in a temporary data
// folder on the same disk as the user's would; every write is flushed.

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/dismissals/FileInsightDismissalRepository.h"
#include "app/insights/dismissals/InsightDismissalStore.h"
#include "app/insights/facts/LocalInsightEngine.h"
#include "common/files/SafeFile.h"
#include "common/time/FakeWallClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

AnalyticsCalendar calendar()
{
    return AnalyticsCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin")), Qt::Monday);
}

Date berlin(int y, int m, int d, int h = 0)
{
    return Date::fromQDateTime(
        QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin"))));
}

// A busy week: three one-hour sessions a day on all seven days, in four
// subjects, each of 200 stretches that alternate between the editor and
// a handful of distracting sites.
std::vector<AnalyticsSessionInput> busyWeek(Date monday)
{
    static const QString subjects[] = {QStringLiteral("Maths"), QStringLiteral("Biology"),
        QStringLiteral("History"), QStringLiteral("Chapter 4.pdf")};
    static const QString sites[] = {QStringLiteral("video.example"), QStringLiteral("news.example"),
        QStringLiteral("social.example"), QStringLiteral("shop.example")};
    std::vector<AnalyticsSessionInput> sessions;
    const auto cal = calendar();
    for (int day = 0; day < 7; ++day) {
        const Date dayStart = *cal.addingDays(monday, day);
        for (int n = 0; n < 3; ++n) {
            AnalyticsSessionInput s;
            s.id = QUuid::createUuid();
            s.subject = subjects[(day + n) % 4];
            s.startDate = dayStart.addingSeconds(9 * 3600 + n * 4 * 3600);
            s.endDate = s.startDate.addingSeconds(3600);
            s.status = StudySessionStatus::completed;
            s.timerDuration = 3600;
            s.calculationVersion = TrackingCalculationVersion::v3;
            s.hasValidTimingConfiguration = true;
            for (int i = 0; i < 200; ++i) {
                AnalyticsActivityInput a;
                a.startDate = s.startDate.addingSeconds(i * 18.0);
                a.endDate = a.startDate.addingSeconds(18.0);
                a.duration = 18.0;
                const bool distracted = i % 5 == 4;
                a.classification
                    = distracted ? ActivityClassification::distracting : ActivityClassification::focused;
                a.source = distracted ? ActivitySourceType::website : ActivitySourceType::application;
                a.applicationName = distracted ? QStringLiteral("Browser") : QStringLiteral("Editor");
                if (distracted)
                    a.hostname = sites[(i / 5) % 4];
                a.privateIdentity = distracted ? *a.hostname : QStringLiteral("com.example.Editor");
                s.activities.push_back(std::move(a));
            }
            sessions.push_back(std::move(s));
        }
    }
    return sessions;
}

void BM_WeeklyInsightsOfAFullWeek(benchmark::State& state)
{
    const auto cal = calendar();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const Date monday = berlin(2024, 5, 6);
    const Date previousMonday = berlin(2024, 4, 29);
    const Date now = berlin(2024, 5, 13, 9);
    const auto current = AnalyticsCalculator::weeklyAnalytics(
        AnalyticsWeek::containing(monday, cal), busyWeek(monday), cal, now);
    const auto previous = AnalyticsCalculator::weeklyAnalytics(
        AnalyticsWeek::containing(previousMonday, cal), busyWeek(previousMonday), cal, now);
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
