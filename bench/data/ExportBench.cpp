// Session exports on the reference store (5,000 sessions, 1,000,000
// segments; an export has no limit): every session as JSON and as the
// sessions table, with the peak resident memory of the run, and one
// 3,000-segment session as JSON and as its segments table. Run the two
// whole-store exports with --benchmark_filter one at a time to read each
// one's peak.

#include "app/data/DataExportService.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// The reference store's "now": Sunday 23 April 2023, 21:00 in Berlin.
const Date exportedAt = Date::fromUnixSeconds(1682276400);

// Shared body of the two whole-store benchmarks; only the format differs. The reference store is
// opened once before the loop, mainly for its file path, while each pass opens its own context
// inside the timed part. The time therefore covers opening the store as well as exporting it.
void exportAll(benchmark::State& state, DataExportService::Format format)
{
    const auto context = qmbench::ReferenceStore::shared().open();
    qint64 bytes = 0;
    for (auto _ : state) {
        // A fresh context each time: the settings window's export reads the
        // store as it finds it.
        auto fresh = ModelContext::open(context->filePath());
        // The instant passed in is fixed, not the clock's, so each pass is asked for the same
        // export.
        auto file = DataExportService::exportAllSessions(*fresh, format, true, exportedAt);
        if (!file) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the
            // return has to follow it; otherwise the code below would use a file that is not
            // there.
            state.SkipWithError(file.error().toUtf8().constData());
            return;
        }
        bytes = file->data.size();
        benchmark::DoNotOptimize(file->data.constData());
    }
    // Set after the loop, so the counter holds the size of the last export and not a sum over the
    // passes.
    state.counters["bytes"] = double(bytes);
    state.counters["peakRSS_MB"] = qmbench::peakResidentMegabytes();
}

void BM_ExportAllSessionsAsJson(benchmark::State& state)
{
    exportAll(state, DataExportService::Format::json);
}
// One pass per repetition keeps the library from choosing its own count for a slow export. The
// three repetitions each call the function again and give a mean, median and deviation.
BENCHMARK(BM_ExportAllSessionsAsJson)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ExportAllSessionsAsCsv(benchmark::State& state)
{
    exportAll(state, DataExportService::Format::csv);
}
BENCHMARK(BM_ExportAllSessionsAsCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// One session of 3,000 segments of every source, stored and read back.
struct LongSession
{
    // Writes the session through one context, lets that context go at the end of the inner block,
    // and reads it back through a second one. The exports then work on a session loaded from the
    // store, not on the objects built here.
    LongSession()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("long.store"));
        {
            auto writer = ModelContext::open(path);
            StudySession::Fields f;
            f.id = QUuid::createUuid();
            // The comma and the quotes need quoting in a CSV field, and the goal below starts with
            // an equals sign, so the text is not all plain words.
            f.subject = QStringLiteral("Organic chemistry, \"reactions\"");
            f.goal = QStringLiteral("=Chapter 4");
            f.plannedDuration = 14400;
            f.timingModeStorage = QStringLiteral("timer");
            f.startDate = exportedAt;
            // 3000 segments at 4 seconds each make 12,000 seconds, or 3 h 20 min, which is under
            // the planned 14,400.
            f.endDate = exportedAt.addingSeconds(3000 * 4.0);
            f.statusRawValue = QStringLiteral("completed");
            f.timerDuration = 3000 * 4.0;
            f.calculationVersionStorage = 3;
            auto session = writer->insert(std::make_shared<StudySession>(f));
            const QString sources[] = {QStringLiteral("application"), QStringLiteral("website"),
                QStringLiteral("localPDF"), QStringLiteral("browserFallback")};
            const QString classes[] = {QStringLiteral("focused"), QStringLiteral("distracting"),
                QStringLiteral("neutral"), QStringLiteral("unclassified")};
            // The same i % 4 picks source and class, so the two go together: 0 is a focused
            // application, 1 a distracting website, 2 a neutral PDF, 3 an unclassified fallback.
            for (int i = 0; i < 3000; ++i) {
                ActivitySegment::Fields g;
                g.id = QUuid::createUuid();
                g.startDate = exportedAt.addingSeconds(i * 4.0);
                // Segments start every 4 seconds and last 3.7, which leaves gaps of 0.3. Segment 1
                // runs from 4.0 to 7.7, and the last one, 2999, from 11,996 to 11,999.7, inside
                // the session's end.
                g.endDate = exportedAt.addingSeconds(i * 4.0 + 3.7);
                g.duration = 3.7;
                g.applicationName = i % 4 ? QStringLiteral("Google Chrome") : QStringLiteral("Xcode");
                g.bundleIdentifier = QStringLiteral("com.google.Chrome");
                g.classificationRawValue = classes[i % 4];
                // Every tenth segment is inactive, 300 in all. Their numbers (9, 19, 29) are odd,
                // so they fall only on the website and browserFallback sources.
                g.isInactive = i % 10 == 9;
                g.activitySourceRawValue = sources[i % 4];
                if (i % 4 == 1)
                    g.hostname = QStringLiteral("developer.example.org");
                // The number in the label makes all 750 PDF labels different, from "Lecture 2.pdf"
                // to "Lecture 2998.pdf".
                if (i % 4 == 2) {
                    g.pdfDisplayLabelStorage = QStringLiteral("Lecture %1.pdf").arg(i);
                    g.pdfLabelSourceRawValue = QStringLiteral("filename");
                }
                // There is no insert for the segment itself: its link to the inserted session has
                // to carry it into the save. The count after reading back checks that it did.
                std::make_shared<ActivitySegment>(g)->setSession(session);
            }
            if (!writer->save())
                qmbench::fail("export bench: long session not saved", writer->lastErrorDescription());
        }
        context = ModelContext::open(path);
        const auto sessions = context->fetchSessions();
        if (!sessions || sessions->size() != 1)
            qmbench::fail("export bench: long session not read", path);
        session = sessions->front();
        // The review has the session's segments in memory already.
        if (session->segments().size() != 3000)
            qmbench::fail("export bench: long session has the wrong segments", path);
    }

    // Members are destroyed in reverse order: the session goes first, then the context it was
    // fetched from, and the folder with the store last.
    QTemporaryDir folder;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<StudySession> session;
};

// Built on the first call and then kept, so both single-session benchmarks share it, and a run
// filtered to the whole-store exports does not pay for it.
LongSession& longSession()
{
    static LongSession shared;
    return shared;
}

void exportOne(benchmark::State& state, DataExportService::Format format)
{
    // Fetched before the loop, so the cost of building the store stays out of the time. Unlike
    // exportAll, each pass exports the same loaded session.
    LongSession& long3000 = longSession();
    qint64 bytes = 0;
    for (auto _ : state) {
        auto file = DataExportService::exportSession(*long3000.session, format, true, exportedAt);
        if (!file) {
            state.SkipWithError(file.error().toUtf8().constData());
            return;
        }
        bytes = file->data.size();
        benchmark::DoNotOptimize(file->data.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_ExportOneLongSessionAsJson(benchmark::State& state)
{
    exportOne(state, DataExportService::Format::json);
}
BENCHMARK(BM_ExportOneLongSessionAsJson)->Unit(benchmark::kMillisecond);

void BM_ExportOneLongSessionAsCsv(benchmark::State& state)
{
    exportOne(state, DataExportService::Format::csv);
}
BENCHMARK(BM_ExportOneLongSessionAsCsv)->Unit(benchmark::kMillisecond);

} // namespace
