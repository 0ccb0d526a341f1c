#include "app/accounting/SessionSnapshot.h"
#include "app/engine/summary/PersonalBests.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/StudyCalendar.h"
#include "app/preferences/defaults/FileUserDefaults.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/receipts/ReceiptBuilder.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr double day = 86400.0;

// A completed session of `segments` alternating focused and distracting
// minutes, starting `start` seconds after the reference date (for the daily
// receipt, which needs no store).
SessionSnapshot session(double start, int segments)
{
    SessionSnapshot s;
    s.fields.id = QUuid::createUuid();
    s.fields.subject = QStringLiteral("Subject %1").arg(segments % 7);
    s.fields.startDate = Date(start);
    s.fields.timerDuration = 60.0 * segments;
    s.fields.plannedDuration = s.fields.timerDuration;
    s.fields.endDate = Date(start + s.fields.timerDuration);
    s.fields.statusRawValue = toRawValue(StudySessionStatus::completed);
    s.fields.calculationVersionStorage = 3;
    for (int i = 0; i < segments; ++i) {
        s.samples.push_back(ReceiptActivitySample {Date(start + 60.0 * i), Date(start + 60.0 * (i + 1)), 60.0,
            i % 3 == 2 ? ActivityClassification::distracting : ActivityClassification::focused, false,
            ActivitySourceType::application, QString::number(i)});
    }
    s.fields.focusedDuration = 40.0 * segments;
    s.fields.distractedDuration = 20.0 * segments;
    s.fields.focusScore = 66.7;
    return s;
}

// The `count` sessions of the reference store that started last before its
// "now", oldest first, as the accounting copies them.
const std::vector<SessionSnapshot>& historyUpToNow(int count)
{
    static std::map<int, std::vector<SessionSnapshot>> cache;
    auto& history = cache[count];
    if (history.empty()) {
        // Sessions are numbered in start order, three a day.
        int last = 0;
        while (last + 1 < referenceStore::sessionCount
            && referenceStore::sessionStart(last + 1) < referenceStore::now())
            ++last;
        auto context = qmbench::ReferenceStore::shared().open();
        const auto sessions
            = context->fetchSessions(referenceStore::sessionStart(last + 1 - count), referenceStore::now());
        if (!sessions || sessions->size() != static_cast<std::size_t>(count))
            qmbench::fail("the reference store has too few sessions before its now");
        for (const auto& session : *sessions)
            history.push_back(SessionSnapshot::fromSession(*session));
    }
    return history;
}

// Personal bests of the newest session against the N sessions before the
// reference store's "now" (three a day, about 200 segments each).
void BM_PersonalBests(benchmark::State& state)
{
    const auto& history = historyUpToNow(static_cast<int>(state.range(0)));
    const SessionSnapshot& newest = history.back();
    const StudyCalendar calendar(referenceStore::timeZone());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            PersonalBests::personalBests(newest, history, 120, referenceStore::now(), calendar));
    }
}
BENCHMARK(BM_PersonalBests)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// A daily receipt of ten sessions of 100 segments each.
void BM_DailyReceipt(benchmark::State& state)
{
    std::vector<SessionReceiptInput> inputs;
    for (int i = 0; i < 10; ++i) {
        const auto s = session(7200.0 * i, 100);
        SessionReceiptInput in;
        in.id = s.fields.id;
        in.subject = s.fields.subject;
        in.startDate = s.fields.startDate;
        in.endDate = s.fields.endDate;
        in.status = s.status();
        in.timerDuration = s.fields.timerDuration;
        in.samples = s.samples;
        in.calculationVersion = TrackingCalculationVersion::v3;
        inputs.push_back(in);
    }
    const StudyCalendar calendar(QTimeZone::utc());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptBuilder::dailyReceipt(Date(0), inputs, {}, Date(day), calendar));
}
BENCHMARK(BM_DailyReceipt)->Unit(benchmark::kMicrosecond);

// One assignment through the file-backed defaults: a whole-file atomic
// rewrite with a flush to disk.
void BM_FileDefaultsAssignment(benchmark::State& state)
{
    QTemporaryDir dir;
    FileUserDefaults defaults(dir.path());
    PreferencesStore store(defaults);
    store.resetAll();
    double value = 60;
    for (auto _ : state) {
        store.setDefaultDuration(value);
        value = value == 60 ? 120 : 60;
    }
}
BENCHMARK(BM_FileDefaultsAssignment)->Unit(benchmark::kMicrosecond);

// Reset of every setting over the file-backed defaults (65 rewrites).
void BM_FileDefaultsResetAll(benchmark::State& state)
{
    QTemporaryDir dir;
    FileUserDefaults defaults(dir.path());
    PreferencesStore store(defaults);
    for (auto _ : state)
        store.resetAll();
}
BENCHMARK(BM_FileDefaultsResetAll)->Unit(benchmark::kMillisecond);

} // namespace
