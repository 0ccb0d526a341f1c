/*
 * Turns a session snapshot into pieces of one horizontal track and into spoken text. pieces()
 * builds a SegmentLookup, takes contributions from TrackingCalculationService or straight from the
 * segments, sorts them, measures the track and makes one piece per contribution. Identifiers
 * travel as views into the lookup's text buffer, so the lookup has to outlive the contributions.
 * timeRange() and accessibilitySummary() work from finished pieces alone.
 */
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
    // Inactivity is tested first and so overrides whatever class the segment stores.
    if (segment.isInactive)
        return ReceiptEffectiveClassification::inactive;
    return effectiveClassification(storedValue::classification(segment.classificationRawValue));
}

// Dereferences calculationVersion and timerDuration, so the caller must have found both set, as
// pieces() does. `identifiers` runs parallel to the segments.
std::vector<TrackingActivityContribution> calculatedContributions(
    const AttentionTimelineInput& input, const std::vector<QString>& identifiers)
{
    std::vector<ReceiptActivitySample> samples;
    samples.reserve(input.segments.size());
    for (std::size_t i = 0; i < input.segments.size(); ++i) {
        const TimelineSegment& s = input.segments[i];
        // No segment is filtered out here, unlike in recordedContributions(): the calculation
        // receives zero lengths and odd dates as stored. Copying the identifier keeps it a view
        // into the lookup's buffer.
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
        // Skipped segments leave no gap, so a contribution's position is not its segment's index;
        // the identifier is what leads back to the segment.
        contributions.push_back(TrackingActivityContribution {identifiers[i], s.startDate, s.endDate,
            s.duration, recordedClass(s), storedValue::activitySource(s.activitySourceRawValue)});
    }
    return contributions;
}

// Stretches cut from one segment share its stable identifier, and the start tells them apart. A
// 36-character identifier with start 12.5 gives 36 + 1 + 4 = 41 characters, ending in "|12.5".
QString pieceIdentifier(const QString& stableIdentifier, Date start)
{
    char number[numberText::shortestDecimalCapacity];
    // The length is needed before the string is allocated, so the number goes through a stack
    // buffer first.
    const qsizetype length = numberText::writeShortestDecimal(number, start.secondsSinceReferenceDate());
    // Written in place: one allocation per piece.
    QString id(stableIdentifier.size() + 1 + length, Qt::Uninitialized);
    QChar* out = id.data();
    out = std::copy(stableIdentifier.cbegin(), stableIdentifier.cend(), out);
    *out++ = u'|';
    for (qsizetype i = 0; i < length; ++i)
        *out++ = QLatin1Char(number[i]);
    return id;
}

} // namespace

SegmentLookup::SegmentLookup(const std::vector<TimelineSegment>& segments)
    : m_segments(segments)
    , m_text(segments.size() * textLength)
{
    const std::size_t count = segments.size();
    m_identifiers.reserve(count);
    m_first.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const QString text = uuid::toText(segments[i].id);
        Q_ASSERT(text.size() == textLength);
        // The buffer got its full size in the initialiser list and must never grow, or the views
        // made below would dangle. Text i begins at i * 36, so the third one fills positions 72 to
        // 107.
        QChar* at = m_text.data() + i * textLength;
        std::copy_n(text.constData(), textLength, at);
        // fromRawData() copies nothing, which is what lets find() recognise the text by its
        // address.
        m_identifiers.push_back(QString::fromRawData(at, textLength));
        // The owner table appears at the first repeat, starting as the identity for all segments,
        // so later unique ones need no entry written. Identifiers A, B, A give owners 0, 1, 0.
        if (const auto it = m_first.constFind(segments[i].id); it != m_first.constEnd()) {
            if (m_owner.empty()) {
                m_owner.resize(count);
                for (std::size_t j = 0; j < count; ++j)
                    m_owner[j] = j;
            }
            m_owner[i] = *it;
        } else {
            m_first.insert(segments[i].id, i);
        }
    }
}

const TimelineSegment* SegmentLookup::find(const QString& stableIdentifier) const
{
    const QChar* data = stableIdentifier.constData();
    const QChar* base = m_text.data();
    // Tests whether the text is one of this lookup's own views: full length, inside the buffer and
    // at the start of a slot. An address 72 characters in gives 72 / 36 = index 2 without parsing
    // or hashing.
    if (stableIdentifier.size() == textLength && data >= base && data < base + m_text.size()
        && (data - base) % textLength == 0) {
        const auto index = static_cast<std::size_t>((data - base) / textLength);
        // Goes through the owner table so that a repeated identifier gives the same first segment
        // here as by the hash below.
        return &m_segments[m_owner.empty() ? index : m_owner[index]];
    }
    // Exact text equality: only the upper-case form names a segment.
    if (!uuid::isCanonicalText(stableIdentifier))
        return nullptr;
    const auto id = uuid::parse(stableIdentifier);
    const auto it = id ? m_first.constFind(*id) : m_first.constEnd();
    return it == m_first.constEnd() ? nullptr : &m_segments[*it];
}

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
    // With 0.0 as the first argument, std::max also returns 0.0 when the start is not a number.
    const double startOffset = std::max(0.0, start - s0);
    piece.offset = startOffset / span;
    const double width = std::min(c.endDate.secondsSinceReferenceDate(), s1) - start;
    // Capping by the room left after the offset keeps rounding from pushing the piece past the
    // track's end.
    const double fraction = std::min(width / span, 1.0 - piece.offset);
    // The comparison is false for NaN as well, so an unusable or reversed end gives width zero.
    piece.fraction = fraction >= 0.0 ? fraction : 0.0;
    piece.classification = c.classification;
    piece.startDate = c.startDate;
    piece.endDate = c.endDate;
    piece.duration = c.duration;
    return piece;
}

void sortContributions(std::vector<TrackingActivityContribution>& contributions)
{
    // Plain less-than is no strict weak ordering once NaN is among the values, and the standard
    // sort requires one; hence a comparison that gives NaN dates a fixed place.
    const auto earlier = [](const TrackingActivityContribution& a, const TrackingActivityContribution& b) {
        return isEarlierNaNLast(a.startDate, b.startDate);
    };
    // The calculation hands them over in time order already.
    if (!std::is_sorted(contributions.begin(), contributions.end(), earlier))
        std::stable_sort(contributions.begin(), contributions.end(), earlier);
}

std::vector<TimelinePiece> pieces(const AttentionTimelineInput& input)
{
    // Declared before the contributions so that it is destroyed after them. pieceIdentifier()
    // copies the text into its own string, so the returned pieces may outlive the lookup.
    const SegmentLookup lookup(input.segments);
    std::vector<TrackingActivityContribution> contributions = input.calculationVersion && input.timerDuration
        ? calculatedContributions(input, lookup.identifiers())
        : recordedContributions(input, lookup.identifiers());
    sortContributions(contributions);
    if (contributions.empty())
        return {};

    // The track runs from the earliest start to the latest end.
    double s0 = contributions.front().startDate.secondsSinceReferenceDate();
    double s1 = contributions.front().endDate.secondsSinceReferenceDate();
    // Sorting by start says nothing about the ends: with stretches 0 to 100 and 20 to 50 the track
    // ends at 100, not at the last one's 50.
    for (const auto& c : contributions) {
        s0 = std::min(s0, c.startDate.secondsSinceReferenceDate());
        s1 = std::max(s1, c.endDate.secondsSinceReferenceDate());
    }
    const double span = s1 - s0;
    // Written as a negation so that a NaN span is rejected too; piece() divides by this value.
    if (!(span > 0.0))
        return {};

    std::vector<TimelinePiece> result;
    result.reserve(contributions.size());
    for (const auto& c : contributions)
        result.push_back(piece(c, lookup.find(c.stableIdentifier), s0, span, s1));
    return result;
}

// Looks at each piece because a long early one can end after all later ones. The dates are the
// stretches' own, not recomputed from offset and fraction.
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

// The order comes from `names`, as a QHash has no dependable order of its own.
QStringList durationPhrases(const QStringList& names, const QHash<QString, double>& seconds)
{
    QStringList phrases;
    phrases.reserve(names.size());
    for (const QString& name : names)
        phrases << name + u' ' + VTFormat::compactDuration(seconds.value(name, 0.0));
    return phrases;
}

// Adds up durations by display title. Focused 60, Break 30 and Focused 40 give Break 30, Focused
// 100 and a total of 130 seconds.
QString accessibilitySummary(const std::vector<TimelinePiece>& pieces)
{
    if (pieces.empty())
        return QStringLiteral("Attention timeline. No recorded activity.");
    QHash<QString, double> totals;
    double total = 0.0;
    for (const auto& piece : pieces) {
        // A negative or NaN duration counts as zero, so one bad piece cannot spoil the sums.
        const double seconds = piece.duration > 0.0 ? piece.duration : 0.0;
        const QString name = piece.classificationTitle();
        totals[name] = duration::saturatingAdd(totals.value(name, 0.0), seconds);
        total = duration::saturatingAdd(total, seconds);
    }
    // The hash returns its keys in arbitrary order; sorting them keeps the spoken text the same
    // for the same pieces.
    QStringList names = totals.keys();
    // QString's order compares UTF-16 code units, which for these names is
    // the order of their code points.
    std::sort(names.begin(), names.end());
    return QStringLiteral("Attention timeline, total ") + VTFormat::compactDuration(total)
        + QStringLiteral(". ") + durationPhrases(names, totals).join(QStringLiteral(", ")) + u'.';
}

} // namespace AttentionTimeline
