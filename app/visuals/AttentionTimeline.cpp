#include "app/visuals/AttentionTimeline.h"

#include "app/accounting/TrackingCalculationService.h"
#include "app/format/VTFormat.h"
#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Duration.h"
#include "common/values/NumberText.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <array>

namespace AttentionTimeline {

namespace {

// The effective class of a segment recorded as it is.
ReceiptEffectiveClassification recordedClass(const TimelineSegment& segment)
{
    if (segment.isInactive)
        return ReceiptEffectiveClassification::inactive;
    return effectiveClassification(storedValue::classification(segment.classificationRawValue));
}

std::vector<TrackingActivityContribution> calculatedContributions(
    const AttentionTimelineInput& input, const std::vector<QString>& identifiers)
{
    std::vector<ReceiptActivitySample> samples;
    samples.reserve(input.segments.size());
    for (std::size_t i = 0; i < input.segments.size(); ++i) {
        const TimelineSegment& s = input.segments[i];
        samples.push_back(ReceiptActivitySample {s.startDate, s.endDate, s.duration,
            storedValue::classification(s.classificationRawValue), s.isInactive,
            storedValue::activitySource(s.activitySourceRawValue), identifiers[i]});
    }
    return TrackingCalculationService::effectiveTimeline(*input.calculationVersion, samples,
        input.sessionStart, input.sessionEnd, input.confirmedIntervals, *input.timerDuration);
}

std::vector<TrackingActivityContribution> recordedContributions(
    const AttentionTimelineInput& input, const std::vector<QString>& identifiers)
{
    std::vector<TrackingActivityContribution> contributions;
    contributions.reserve(input.segments.size());
    for (std::size_t i = 0; i < input.segments.size(); ++i) {
        const TimelineSegment& s = input.segments[i];
        // Written so that a stored duration or date that is not a number fails.
        if (!(s.duration > 0.0)
            || !(s.endDate.secondsSinceReferenceDate() > s.startDate.secondsSinceReferenceDate()))
            continue;
        contributions.push_back(TrackingActivityContribution {identifiers[i], s.startDate, s.endDate,
            s.duration, recordedClass(s), storedValue::activitySource(s.activitySourceRawValue)});
    }
    return contributions;
}

QString pieceIdentifier(const QString& stableIdentifier, Date start)
{
    char buffer[numberText::shortestDecimalCapacity];
    const qsizetype length = numberText::writeShortestDecimal(buffer, start.secondsSinceReferenceDate());
    QString id;
    id.reserve(stableIdentifier.size() + 1 + length);
    id += stableIdentifier;
    id += u'|';
    id += QLatin1StringView(buffer, length);
    return id;
}

} // namespace

TimelinePiece piece(
    const TrackingActivityContribution& c, const TimelineSegment* segment, double s0, double span, double s1)
{
    TimelinePiece piece;
    const double start = c.startDate.secondsSinceReferenceDate();
    piece.id = pieceIdentifier(c.stableIdentifier, c.startDate);
    if (segment) {
        piece.segmentID = segment->id;
        piece.applicationName = segment->applicationName;
    } else {
        piece.applicationName = QString::fromUtf16(recordedActivityName);
    }
    const double startOffset = std::max(0.0, start - s0);
    piece.offset = startOffset / span;
    const double width = std::min(c.endDate.secondsSinceReferenceDate(), s1) - start;
    const double fraction = std::min(width / span, 1.0 - piece.offset);
    piece.fraction = fraction >= 0.0 ? fraction : 0.0;
    piece.classification = c.classification;
    piece.startDate = c.startDate;
    piece.endDate = c.endDate;
    piece.duration = c.duration;
    return piece;
}

void sortContributions(std::vector<TrackingActivityContribution>& contributions)
{
    std::stable_sort(contributions.begin(), contributions.end(),
        [](const TrackingActivityContribution& a, const TrackingActivityContribution& b) {
            return isEarlierNaNLast(a.startDate, b.startDate);
        });
}

std::vector<TimelinePiece> pieces(const AttentionTimelineInput& input)
{
    // The segments by the text form of their identifiers, which is also the
    // stable identifier every contribution carries. Of two segments with one
    // identifier (the store allows none) the first is kept.
    const std::size_t count = input.segments.size();
    std::vector<QString> identifiers;
    identifiers.reserve(count);
    QHash<QString, std::size_t> lookup;
    lookup.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        identifiers.push_back(uuid::toText(input.segments[i].id));
        if (!lookup.contains(identifiers.back()))
            lookup.insert(identifiers.back(), i);
    }

    std::vector<TrackingActivityContribution> contributions = input.calculationVersion && input.timerDuration
        ? calculatedContributions(input, identifiers)
        : recordedContributions(input, identifiers);
    sortContributions(contributions);
    if (contributions.empty())
        return {};

    // The track runs from the earliest start to the latest end.
    double s0 = contributions.front().startDate.secondsSinceReferenceDate();
    double s1 = contributions.front().endDate.secondsSinceReferenceDate();
    for (const auto& c : contributions) {
        s0 = std::min(s0, c.startDate.secondsSinceReferenceDate());
        s1 = std::max(s1, c.endDate.secondsSinceReferenceDate());
    }
    const double span = s1 - s0;
    if (!(span > 0.0))
        return {};

    std::vector<TimelinePiece> result;
    result.reserve(contributions.size());
    for (const auto& c : contributions) {
        const auto it = lookup.constFind(c.stableIdentifier);
        result.push_back(piece(c, it == lookup.constEnd() ? nullptr : &input.segments[*it], s0, span, s1));
    }
    return result;
}

std::optional<std::pair<Date, Date>> timeRange(const std::vector<TimelinePiece>& pieces)
{
    if (pieces.empty())
        return std::nullopt;
    Date start = pieces.front().startDate;
    Date end = pieces.front().endDate;
    for (const auto& piece : pieces) {
        if (piece.startDate < start)
            start = piece.startDate;
        if (piece.endDate > end)
            end = piece.endDate;
    }
    return std::pair {start, end};
}

QStringList durationPhrases(const QStringList& names, const QHash<QString, double>& seconds)
{
    QStringList phrases;
    phrases.reserve(names.size());
    for (const QString& name : names)
        phrases << name + u' ' + VTFormat::compactDuration(seconds.value(name, 0.0));
    return phrases;
}

QString accessibilitySummary(const std::vector<TimelinePiece>& pieces)
{
    if (pieces.empty())
        return QStringLiteral("Attention timeline. No recorded activity.");
    QHash<QString, double> totals;
    double total = 0.0;
    for (const auto& piece : pieces) {
        const double seconds = piece.duration > 0.0 ? piece.duration : 0.0;
        const QString name = piece.classificationTitle();
        totals[name] = duration::saturatingAdd(totals.value(name, 0.0), seconds);
        total = duration::saturatingAdd(total, seconds);
    }
    QStringList names = totals.keys();
    // QString's order compares UTF-16 code units, which for these names is
    // the order of their code points.
    std::sort(names.begin(), names.end());
    return QStringLiteral("Attention timeline, total ") + VTFormat::compactDuration(total)
        + QStringLiteral(". ") + durationPhrases(names, totals).join(QStringLiteral(", ")) + u'.';
}

} // namespace AttentionTimeline
