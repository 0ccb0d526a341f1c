/*
 * Derives in one pass what the session review displays, from a snapshot of the session and copies
 * of its segments. The copies first take their present program names; then come the accounting,
 * the breakdown built from it, a state text per segment, the id index, the sorted positions and
 * the grouped rows. States, index and sorted positions all refer to segments by position, so the
 * segment vector must not be reordered or resized afterwards. The lookups at the end go from an id
 * through the index to the segment or its state.
 */
#include "app/review/ReplayDerivation.h"

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/model/StudySession.h"
#include "app/review/ReplayTexts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A century of seconds: the longest running time the calculation is asked about.
constexpr double timerCap = 3'155'760'000.0;

// NaN, infinite and negative timers become 0, and larger finite ones are cut to the cap. The
// finiteness test has to come first, because std::min would pass a NaN through.
double calculationTimer(double stored)
{
    if (!std::isfinite(stored) || stored < 0)
        return 0.0;
    return std::min(stored, timerCap);
}

} // namespace

std::vector<QString> replayResolvedStates(
    const SessionSnapshot& session, const std::vector<ActivitySegmentSnapshot>& segments)
{
    std::vector<QString> states;
    states.reserve(segments.size());
    const auto version = session.calculationVersion();
    // Samples and segments are matched purely by position, so differing counts would give a
    // segment another one's state. In that case, as under an unknown version, each segment gets
    // its own fallback text.
    if (!version || session.samples.size() != segments.size()) {
        for (const auto& segment : segments)
            states.push_back(replay::fallbackStateText(segment));
        return states;
    }
    const auto pieces = TrackingCalculationService::effectiveTimelineBySample(*version, session.samples,
        session.fields.startDate, session.fields.endDate, session.confirmedIntervals,
        calculationTimer(session.fields.timerDuration));
    // The distinct effective classes of each segment, as a bit set.
    std::vector<unsigned> classes(segments.size(), 0u);
    for (const auto& piece : pieces) {
        // A segment's time may be split into several pieces; setting a bit twice has no effect, so
        // a class appears once however many pieces carry it. The bound check skips a sample index
        // beyond the segments.
        if (piece.sample < classes.size())
            classes[piece.sample] |= 1u << static_cast<unsigned>(piece.classification);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // No bit set means the timeline gave this segment no piece, so its stored state is used.
        // Pushing a text here keeps states aligned with segments.
        if (classes[i] == 0) {
            states.push_back(replay::fallbackStateText(segments[i]));
            continue;
        }
        QStringList texts;
        for (const auto classification : allReceiptEffectiveClassifications) {
            if (classes[i] & (1u << static_cast<unsigned>(classification)))
                texts << replay::effectiveClassText(classification);
        }
        if (texts.size() == 1) {
            states.push_back(texts.front());
            continue;
        }
        // Sorted by character code, as the comparison of the texts' UTF-16 units does.
        std::sort(texts.begin(), texts.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        // A segment with both focused and distracting pieces reads "Mixed: Distracted, Focused".
        states.push_back(QStringLiteral("Mixed: ") + texts.join(QStringLiteral(", ")));
    }
    return states;
}

ReplayDerivation ReplayDerivation::of(const StudySession& session, const ProgramNaming& naming)
{
    std::vector<ActivitySegmentSnapshot> segments;
    segments.reserve(session.segments().size());
    // Copied in the session's own order, which the position-based lookups and the tie-breaking of
    // the sort rely on. The pointers are dereferenced unchecked, so none may be null.
    for (const auto& segment : session.segments())
        segments.push_back(ActivitySegmentSnapshot::fromSegment(*segment));
    return of(SessionSnapshot::fromSession(session), std::move(segments), naming);
}

ReplayDerivation ReplayDerivation::of(
    SessionSnapshot snapshot, std::vector<ActivitySegmentSnapshot> segments, const ProgramNaming& given)
{
    // The same naming serves the renaming loop and the row builder below, so single segments and
    // grouped rows agree on a program's name.
    const ProgramNaming naming = given.remembered();
    ReplayDerivation d;
    d.snapshot = std::move(snapshot);
    d.segments = std::move(segments);
    // Only the copies shown take the program's present name; the records
    // keep the one they were stored with.
    for (auto& segment : d.segments) {
        // Website and PDF segments keep their stored application name.
        if (segment.activitySource() == ActivitySourceType::application)
            segment.fields.applicationName
                = naming.shownName(segment.fields.bundleIdentifier, segment.fields.applicationName);
    }
    d.accounting = FocusCalculator::accounting(d.snapshot, replay::receiptTolerance);
    d.breakdown = SessionBreakdown(d.accounting);
    d.states = replayResolvedStates(d.snapshot, d.segments);
    d.indexByID.reserve(static_cast<qsizetype>(d.segments.size()));
    for (std::size_t i = 0; i < d.segments.size(); ++i) {
        // The index covers segments without duration too, so they can still be looked up. If two
        // segments shared an id, the later position would replace the earlier one.
        d.indexByID.insert(d.segments[i].fields.id, static_cast<int>(i));
        if (d.segments[i].fields.duration > 0)
            d.sortedSegments.push_back(static_cast<int>(i));
    }
    // Equal starts keep the order the session lists them in.
    std::stable_sort(d.sortedSegments.begin(), d.sortedSegments.end(),
        [&d](int a, int b) { return d.segments[a].fields.startDate < d.segments[b].fields.startDate; });
    auto rows = ReplaySegmentPresentationBuilder::build(d.segments, naming);
    for (auto& row : rows) {
        if (row.totalDuration() > 0)
            d.groupedRows.push_back(std::move(row));
    }
    return d;
}

// The pointer leads into this derivation's own vector and lasts only as long as that vector is
// unchanged; an unknown id gives null.
const ActivitySegmentSnapshot* ReplayDerivation::segment(const QUuid& segmentID) const
{
    const auto it = indexByID.constFind(segmentID);
    return it == indexByID.constEnd() ? nullptr : &segments[static_cast<std::size_t>(*it)];
}

QString ReplayDerivation::stateText(const QUuid& segmentID) const
{
    const auto it = indexByID.constFind(segmentID);
    return it == indexByID.constEnd() ? QString() : states[static_cast<std::size_t>(*it)];
}

// Looks up by id, not by address, so a copy of a segment finds its resolved state as well. A
// segment that is not indexed still gets a text from its own fields.
QString ReplayDerivation::stateText(const ActivitySegmentSnapshot& segment) const
{
    const auto it = indexByID.constFind(segment.fields.id);
    return it == indexByID.constEnd() ? replay::fallbackStateText(segment)
                                      : states[static_cast<std::size_t>(*it)];
}
