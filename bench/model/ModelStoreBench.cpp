// The store at a realistic size: 2,000 sessions with 500,000 segments, one of
// them a long session of 1,000 segments. The fixture is written once per run
// into a temporary folder through the context itself.

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int sessionCount = 2000;
constexpr int segmentCount = 500000;
constexpr int longSessionIndex = 1000;
constexpr int longSessionSegments = 1000;
constexpr double day = 86400;

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QUuid longSession;
    double firstStart = 700000000;
};

Fixture* fixture = nullptr;

void buildFixture()
{
    fixture = new Fixture;
    fixture->path = fixture->dir.filePath(QStringLiteral("Quellmarch.store"));
    QElapsedTimer timer;
    timer.start();
    auto context = ModelContext::open(fixture->path);
    if (!context) {
        std::fprintf(stderr, "cannot open the fixture store\n");
        std::exit(1);
    }
    // Every session but the long one shares the remaining segments evenly.
    const int others = sessionCount - 1;
    const int remaining = segmentCount - longSessionSegments;
    const int base = remaining / others;
    const int extra = remaining % others;
    int otherIndex = 0;
    for (int i = 0; i < sessionCount; ++i) {
        const double start = fixture->firstStart + i * day / 2;
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = QStringLiteral("Subject %1").arg(i % 12);
        f.goal = QStringLiteral("Read chapter %1").arg(i % 30);
        f.notesStorage = QString::fromLatin1("");
        f.plannedDuration = 3600;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = Date(start);
        f.endDate = Date(start + 3600);
        f.statusRawValue = QStringLiteral("completed");
        f.timerDuration = 3600;
        f.focusedDuration = 3000;
        f.calculationVersionStorage = 3;
        f.studyModeStorage = QStringLiteral("computerBased");
        f.schemaVersionStorage = 2;
        auto session = context->insert(std::make_shared<StudySession>(f));
        int n;
        if (i == longSessionIndex) {
            n = longSessionSegments;
            fixture->longSession = f.id;
        } else {
            n = base + (otherIndex++ < extra ? 1 : 0);
        }
        const double length = 3600.0 / n;
        for (int k = 0; k < n; ++k) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            g.startDate = Date(start + k * length);
            g.endDate = Date(start + (k + 1) * length);
            g.duration = length;
            g.applicationName = k % 3 ? QStringLiteral("Google Chrome") : QStringLiteral("Pages");
            g.bundleIdentifier
                = k % 3 ? QStringLiteral("com.google.Chrome") : QStringLiteral("com.apple.iWork.Pages");
            g.classificationRawValue = QStringLiteral("focused");
            g.activitySourceRawValue = k % 3 ? QStringLiteral("website") : QStringLiteral("application");
            if (k % 3)
                g.hostname = QStringLiteral("en.wikipedia.org");
            auto segment = std::make_shared<ActivitySegment>(g);
            segment->setSession(session);
        }
        if (i % 100 == 99 && !context->save()) {
            std::fprintf(stderr, "fixture save failed: %s\n", qPrintable(context->lastErrorDescription()));
            std::exit(1);
        }
    }
    if (!context->save()) {
        std::fprintf(stderr, "fixture save failed: %s\n", qPrintable(context->lastErrorDescription()));
        std::exit(1);
    }
    std::fprintf(stderr, "fixture: %d sessions, %d segments written in %.1f s\n", sessionCount, segmentCount,
        timer.elapsed() / 1000.0);
}

void BM_OpenAndListSessions(benchmark::State& state)
{
    for (auto _ : state) {
        auto context = ModelContext::open(fixture->path);
        auto sessions = context->fetchSessions();
        if (!sessions || sessions->size() != sessionCount)
            state.SkipWithError("wrong session count");
        benchmark::DoNotOptimize(sessions);
    }
}
BENCHMARK(BM_OpenAndListSessions)->Unit(benchmark::kMillisecond);

void BM_LoadOneSessionsSegments(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    for (auto _ : state) {
        // Nothing is kept between iterations, so every round reads the store.
        auto session = context->session(fixture->longSession);
        const auto& segments = session->segments();
        if (segments.size() != longSessionSegments)
            state.SkipWithError("wrong segment count");
        benchmark::DoNotOptimize(segments.data());
    }
}
BENCHMARK(BM_LoadOneSessionsSegments)->Unit(benchmark::kMillisecond);

void BM_SaveOneChangedSegment(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    auto session = context->session(fixture->longSession);
    auto segment = session->segments()[500];
    const double original = segment->duration();
    int round = 0;
    for (auto _ : state) {
        segment->setDuration(original + (++round % 2));
        if (!context->save())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneChangedSegment)->Unit(benchmark::kMillisecond);

// What the weekly analytics read: two weeks of sessions and their segments.
void BM_TwoWeeksOfSessionsWithSegments(benchmark::State& state)
{
    auto context = ModelContext::open(fixture->path);
    const Date from(fixture->firstStart + 500 * day);
    for (auto _ : state) {
        auto sessions = context->fetchSessions(from, from.addingSeconds(14 * day));
        std::size_t segments = 0;
        for (const auto& s : *sessions)
            segments += s->segments().size();
        if (sessions->size() != 28)
            state.SkipWithError("wrong session count");
        benchmark::DoNotOptimize(segments);
    }
}
BENCHMARK(BM_TwoWeeksOfSessionsWithSegments)->Unit(benchmark::kMillisecond);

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
