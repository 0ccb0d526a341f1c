// The weekly analytics over a store of realistic size: 5,000 sessions with
// 1,000,000 segments (about four and a half years of three one-hour sessions
// a day, 200 segments each). The fixture is written once per run into a
// temporary folder through the model's own context, in one transaction.
// The counters show how much of the store a week actually reads.

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "app/insights/InsightsAvailability.h"
#include "app/insights/WeeklyAnalyticsViewModel.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Duration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int sessionCount = 5000;
constexpr int segmentsPerSession = 200;
constexpr double sessionLength = 3600;

AnalyticsCalendar calendar()
{
    return AnalyticsCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin")), Qt::Monday);
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Date now; // a Wednesday in the middle of the history
};

Fixture* fixture = nullptr;

// Counts what a source hands out.
class CountingSource : public AnalyticsSessionSource
{
public:
    explicit CountingSource(ModelContext& context)
        : m_inner(context)
    { }
    std::optional<std::vector<AnalyticsSessionInput>> sessionsStarting(Date from, Date before) override
    {
        auto found = m_inner.sessionsStarting(from, before);
        if (found) {
            sessions += found->size();
            for (const auto& s : *found)
                segments += s.activities.size();
        }
        return found;
    }
    std::size_t sessions = 0;
    std::size_t segments = 0;

private:
    StoredAnalyticsSessions m_inner;
};

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::exit(1);
}

void buildFixture()
{
    fixture = new Fixture;
    fixture->path = fixture->dir.filePath(QStringLiteral("Quellmarch.store"));
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto context = ModelContext::open(fixture->path, &error);
    if (!context)
        fail("cannot open the fixture store", error);

    // Shared texts: every segment refers to the same few strings.
    const QString editor = QStringLiteral("Editor"), editorId = QStringLiteral("com.example.Editor");
    const QString chrome = QStringLiteral("Google Chrome"), chromeId = QStringLiteral("com.google.Chrome");
    const QString mail = QStringLiteral("Mail"), mailId = QStringLiteral("com.example.Mail");
    const QString focused = QStringLiteral("focused"), distracting = QStringLiteral("distracting");
    const QString website = QStringLiteral("website"), application = QStringLiteral("application");
    const QString hosts[] = {QStringLiteral("news.example"), QStringLiteral("video.example"),
        QStringLiteral("social.example"), QStringLiteral("docs.example")};
    const QString subjects[] = {QStringLiteral("Biology"), QStringLiteral("Chemistry"),
        QStringLiteral("History"), QStringLiteral("Maths"), QStringLiteral("Physics")};

    // Three sessions a day at 08:00, 13:00 and 19:00 Berlin time.
    const Date firstDay
        = Date::fromQDateTime(QDateTime(QDate(2021, 1, 4), QTime(0, 0), calendar().timeZone()));
    const double segmentLength = sessionLength / segmentsPerSession;
    for (int i = 0; i < sessionCount; ++i) {
        const Date day = *calendar().addingDays(firstDay, i / 3);
        const Date start = day.addingSeconds((i % 3 == 0 ? 8 : i % 3 == 1 ? 13 : 19) * 3600.0);
        // "Now" is late on a Sunday in the middle of the history, so the
        // shown week is complete.
        if (i == sessionCount / 2)
            fixture->now = calendar().addingDays(day, 6)->addingSeconds(21 * 3600.0);
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subjects[i % 5];
        f.plannedDuration = sessionLength;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = start;
        f.endDate = start.addingSeconds(sessionLength);
        f.statusRawValue = i % 50 == 7 ? QStringLiteral("interrupted") : QStringLiteral("completed");
        f.timerDuration = sessionLength;
        f.calculationVersionStorage = 3;
        auto session = context->insert(std::make_shared<StudySession>(f));
        for (int k = 0; k < segmentsPerSession; ++k) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            g.startDate = start.addingSeconds(k * segmentLength);
            g.endDate = start.addingSeconds((k + 1) * segmentLength);
            g.duration = segmentLength;
            if (k % 10 == 3) { // a distracting site
                g.applicationName = chrome;
                g.bundleIdentifier = chromeId;
                g.classificationRawValue = distracting;
                g.activitySourceRawValue = website;
                g.hostname = hosts[(i + k) % 3];
            } else if (k % 10 == 7) { // a distracting application
                g.applicationName = mail;
                g.bundleIdentifier = mailId;
                g.classificationRawValue = distracting;
                g.activitySourceRawValue = application;
            } else if (k % 2) { // reading on the web
                g.applicationName = chrome;
                g.bundleIdentifier = chromeId;
                g.classificationRawValue = focused;
                g.activitySourceRawValue = website;
                g.hostname = hosts[3];
            } else {
                g.applicationName = editor;
                g.bundleIdentifier = editorId;
                g.classificationRawValue = focused;
                g.activitySourceRawValue = application;
            }
            std::make_shared<ActivitySegment>(g)->setSession(session);
        }
    }
    if (!context->save())
        fail("fixture save failed", context->lastErrorDescription());
    std::fprintf(stderr, "fixture: %d sessions, %d segments written in %.1f s\n", sessionCount,
        sessionCount * segmentsPerSession, timer.elapsed() / 1000.0);
}

// What the Insights page does when it is shown or the store changed: read the
// shown and the previous week from the store, compute both, compare them.
void BM_WeekAndComparisonFromStore(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const FakeWallClock clock(fixture->now);
    std::size_t sessions = 0, segments = 0, counted = 0;
    for (auto _ : state) {
        // Nothing is kept between rounds, so every round reads the store.
        auto source = std::make_shared<CountingSource>(*context);
        WeeklyAnalyticsViewModel model(source, fixture->now, calendar(), clock);
        model.load();
        const auto comparison = model.comparison();
        if (!comparison || model.selected()->completedSessionCount == 0)
            state.SkipWithError("the week has no sessions");
        benchmark::DoNotOptimize(comparison);
        sessions = source->sessions;
        segments = source->segments;
        counted = static_cast<std::size_t>(
            model.selected()->completedSessionCount + model.previous()->completedSessionCount);
    }
    state.counters["sessionsRead"] = static_cast<double>(sessions);
    state.counters["segmentsRead"] = static_cast<double>(segments);
    state.counters["sessionsCounted"] = static_cast<double>(counted);
    state.counters["storeSessions"] = sessionCount;
}
BENCHMARK(BM_WeekAndComparisonFromStore)->Unit(benchmark::kMillisecond);

// One step back: only the newly needed week is read.
void BM_MoveOneWeekBack(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const FakeWallClock clock(fixture->now);
    std::size_t sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_shared<CountingSource>(*context);
        WeeklyAnalyticsViewModel model(source, fixture->now, calendar(), clock);
        model.load();
        const std::size_t before = source->sessions;
        state.ResumeTiming();
        model.moveWeek(-1);
        benchmark::DoNotOptimize(model.comparison());
        sessions = source->sessions - before;
    }
    state.counters["sessionsRead"] = static_cast<double>(sessions);
}
BENCHMARK(BM_MoveOneWeekBack)->Unit(benchmark::kMillisecond);

// Reading alone: the snapshots of the two weeks, taken from the store.
void BM_ReadTwoWeeksOfSnapshots(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(fixture->now, cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    StoredAnalyticsSessions source(*context);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.sessionsStarting(previous.start, week.end));
}
BENCHMARK(BM_ReadTwoWeeksOfSnapshots)->Unit(benchmark::kMillisecond);

// The store's share of that: the same sessions and their segments as records.
void BM_ReadTwoWeeksOfRecords(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(fixture->now, cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    for (auto _ : state) {
        const auto sessions = context->fetchSessions(previous.start, week.end);
        std::size_t segments = 0;
        for (const auto& s : *sessions)
            segments += s->segments().size();
        benchmark::DoNotOptimize(segments);
    }
}
BENCHMARK(BM_ReadTwoWeeksOfRecords)->Unit(benchmark::kMillisecond);

// The calculation alone, from snapshots already in memory.
void BM_WeekAndComparisonFromSnapshots(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const auto cal = calendar();
    const auto week = AnalyticsWeek::containing(fixture->now, cal);
    const auto previous = AnalyticsWeek::containing(*cal.addingWeeks(week.start, -1), cal);
    const auto inputs = StoredAnalyticsSessions(*context).sessionsStarting(previous.start, week.end).value();
    for (auto _ : state) {
        const auto selected = AnalyticsCalculator::weeklyAnalytics(week, inputs, cal, fixture->now);
        const auto before = AnalyticsCalculator::weeklyAnalytics(previous, inputs, cal, fixture->now);
        benchmark::DoNotOptimize(WeeklyComparison::between(selected, before));
        benchmark::DoNotOptimize(AnalyticsCalculator::highlights(selected));
    }
    state.counters["sessions"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_WeekAndComparisonFromSnapshots)->Unit(benchmark::kMillisecond);

// The Insights gate over the whole history up to "now" (as on a real
// machine, where no session starts in the future): the exact count reads
// every session's segments; the count that stops at three study days does not.
void BM_GateOverWholeStore(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const bool untilReady = state.range(0) != 0;
    InsightsAvailability result;
    for (auto _ : state) {
        const auto sessions = context->fetchSessions(Date(-duration::maximumDuration), fixture->now);
        std::vector<std::shared_ptr<StudySession>> newestFirst(sessions->rbegin(), sessions->rend());
        result = untilReady ? InsightsAvailability::countUntilReady(newestFirst, fixture->now, calendar())
                            : InsightsAvailability::count(newestFirst, fixture->now, calendar());
        if (!result.isReady())
            state.SkipWithError("the gate should be open");
    }
    state.counters["completedSessions"] = static_cast<double>(result.completedSessions);
}
BENCHMARK(BM_GateOverWholeStore)
    ->ArgName("untilReady")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    buildFixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fixture;
    return 0;
}
