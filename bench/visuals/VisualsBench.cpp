// The activity visuals' hot paths: a long session's timeline pieces, the live
// card's pieces every second of a long running session, painting a full-size
// track and fetching a cached application icon.
#include "app/accounting/TrackingCalculationService.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/linux/fakes/FakeApplicationIcons.h"
#include "app/visuals/AttentionTimeline.h"
#include "app/visuals/view/ApplicationIconCache.h"
#include "app/visuals/view/AttentionTimelineView.h"
#include "bench/support/ActivityGenerator.h"
#include "common/values/Uuid.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const Date sessionStart = Date(794152800.0);

// A session shaped by the benchmarks' generator, as the screens hand it to
// the timeline: a version-3 timer session.
AttentionTimelineInput session(int segments, int labels, double averageLength, bool running)
{
    const auto activity
        = qmbench::generateActivity(qmbench::ActivityShape {segments, labels, averageLength, false});
    AttentionTimelineInput input;
    input.segments.reserve(activity.segments.size());
    for (const auto& s : activity.segments) {
        input.segments.push_back(TimelineSegment {s.id, sessionStart.addingSeconds(s.start),
            sessionStart.addingSeconds(s.end), s.duration, s.applicationName, toRawValue(s.classification),
            s.isInactive, toRawValue(s.source)});
    }
    for (const auto& l : activity.labels) {
        input.confirmedIntervals.push_back(ConfirmedStudyInterval {l.id, sessionStart.addingSeconds(l.start),
            sessionStart.addingSeconds(l.end), l.state, ConfirmedStudyStateSource::returnPrompt});
    }
    input.calculationVersion = TrackingCalculationVersion::v3;
    input.sessionStart = sessionStart;
    if (running) {
        // Still running: no end, the timer is what has run so far.
        input.timerDuration = activity.span;
    } else {
        input.sessionEnd = sessionStart.addingSeconds(activity.span);
        input.timerDuration = activity.span * 0.98;
    }
    return input;
}

// 10,000 segments and 500 confirmed labels (the session review).
void BM_Pieces_10kSegments(benchmark::State& state)
{
    const auto input = session(10000, 500, 20.0, false);
    std::size_t pieces = 0;
    for (auto _ : state) {
        auto result = AttentionTimeline::pieces(input);
        pieces = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_Pieces_10kSegments)->Unit(benchmark::kMillisecond);

// The tracking calculation's share of the above: its effective timeline from
// the same samples.
void BM_EffectiveTimelineAlone_10kSegments(benchmark::State& state)
{
    const auto input = session(10000, 500, 20.0, false);
    std::vector<ReceiptActivitySample> samples;
    for (const auto& s : input.segments) {
        samples.push_back(ReceiptActivitySample {s.startDate, s.endDate, s.duration,
            storedValue::classification(s.classificationRawValue), s.isInactive,
            storedValue::activitySource(s.activitySourceRawValue), uuid::toText(s.id)});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(TrackingCalculationService::effectiveTimeline(*input.calculationVersion,
            samples, input.sessionStart, input.sessionEnd, input.confirmedIntervals, *input.timerDuration));
    }
}
BENCHMARK(BM_EffectiveTimelineAlone_10kSegments)->Unit(benchmark::kMillisecond);

// A running 12-hour session with 3,000 segments: the live card, every second.
void BM_Pieces_Running12h3kSegments(benchmark::State& state)
{
    const auto input = session(3000, 40, 12 * 3600.0 / 3000.0, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(AttentionTimeline::pieces(input));
}
BENCHMARK(BM_Pieces_Running12h3kSegments)->Unit(benchmark::kMicrosecond);

// The summary the timeline speaks, over the same 3,000 pieces.
void BM_Summary_3kPieces(benchmark::State& state)
{
    const auto pieces = AttentionTimeline::pieces(session(3000, 40, 12 * 3600.0 / 3000.0, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(AttentionTimeline::accessibilitySummary(pieces));
}
BENCHMARK(BM_Summary_3kPieces)->Unit(benchmark::kMicrosecond);

// A 46-pt track of 3,000 pieces, 900 wide, with a selection marked; the
// argument says whether a hovered piece dims the others (1) or not (0).
void BM_PaintTrack_46pt3kPieces(benchmark::State& state)
{
    const auto pieces = AttentionTimeline::pieces(session(3000, 40, 12 * 3600.0 / 3000.0, true));
    AttentionTimelineView::TrackDrawing drawing;
    drawing.size = QSizeF(900, 46);
    drawing.trackHeight = 46;
    drawing.pieces = &pieces;
    drawing.markedSegment = pieces[pieces.size() / 2].segmentID;
    if (state.range(0) != 0) {
        drawing.opacities.assign(pieces.size(), AttentionTimelineView::dimmedOpacity);
        drawing.opacities[pieces.size() / 3] = 1.0;
    }
    QImage image(900, 46, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AttentionTimelineView::paintTrack(painter, drawing);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["pieces"] = static_cast<double>(pieces.size());
}
BENCHMARK(BM_PaintTrack_46pt3kPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An icon already in the cache, asked for with the untrimmed identifier a
// segment may carry.
void BM_CachedIcon(benchmark::State& state)
{
    platform::FakeApplicationCatalog catalog;
    platform::FakeApplicationIcons icons;
    platform::ApplicationInfo info;
    info.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    catalog.install(info);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::blue);
    icons.setIcon(info.bundleIdentifier, QIcon(pixmap));
    ApplicationIconCache cache(catalog, icons);
    const QString identifier = state.range(0) != 0 ? QStringLiteral(" org.mozilla.firefox\n")
                                                   : QStringLiteral("org.mozilla.firefox");
    if (!cache.icon(identifier))
        state.SkipWithError("no icon");
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.icon(identifier));
}
BENCHMARK(BM_CachedIcon)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

} // namespace
