#pragma once

#include "app/accounting/TrackingActivityContribution.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "app/visuals/TimelinePiece.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// What the attention timeline derives from a session without drawing: its
// pieces, the time range of its track and its spoken texts. Pure functions
// over the input; nothing is kept between calls.
namespace AttentionTimeline {

// The pieces in ascending order of start (equal starts keep the order the
// calculation or the segment list gave). With both a calculation version
// and a timer duration they are the session's effective timeline; otherwise
// every segment with a positive stored duration and an end after its start,
// as recorded. Empty when nothing can be placed or the track has no length.
std::vector<TimelinePiece> pieces(const AttentionTimelineInput& input);

// The session's segments by the text of their identifiers, which is also the
// stable identifier every contribution carries: of two segments with one
// identifier (the store allows none) the first is kept. The texts handed to
// the calculation are views into one buffer of this lookup and come back as
// such, so a contribution usually finds its segment by where its text lies;
// the text itself is looked up only when that fails. One buffer instead of a
// string per segment: a long session's pieces are computed every second.
// Lives no longer than the segments it is built from.
class SegmentLookup
{
public:
    static constexpr qsizetype textLength = 36;

    explicit SegmentLookup(const std::vector<TimelineSegment>& segments);
    SegmentLookup(const SegmentLookup&) = delete;
    SegmentLookup& operator=(const SegmentLookup&) = delete;

    // Each segment's identifier as upper-case text, in the segments' order.
    const std::vector<QString>& identifiers() const { return m_identifiers; }
    // The segment whose identifier reads exactly `stableIdentifier`, or null.
    const TimelineSegment* find(const QString& stableIdentifier) const;

private:
    const std::vector<TimelineSegment>& m_segments;
    std::vector<QChar> m_text;
    std::vector<QString> m_identifiers;
    QHash<QUuid, std::size_t> m_first;
    // Filled only when identifiers repeat: the segment each one stands for.
    std::vector<std::size_t> m_owner;
};

// One piece of a track from s0 to s1 (span = s1 - s0 > 0) for a stretch of
// the effective or recorded timeline; `segment` is the session's segment
// with the stretch's stable identifier, null when there is none.
TimelinePiece piece(const TrackingActivityContribution& contribution, const TimelineSegment* segment,
    double s0, double span, double s1);

// Sorts by start, ascending, keeping the order of equal starts.
void sortContributions(std::vector<TrackingActivityContribution>& contributions);

// The earliest start and the latest end of the pieces; absent without pieces.
std::optional<std::pair<Date, Date>> timeRange(const std::vector<TimelinePiece>& pieces);

// "Focused 5m 3s" for every name, in the given order (0 for a name the map lacks).
QStringList durationPhrases(const QStringList& names, const QHash<QString, double>& seconds);

// "Attention timeline, total 1h 5m. Break 5m, Focused 1h." (classes in code-point
// order of their names), or "Attention timeline. No recorded activity.".
QString accessibilitySummary(const std::vector<TimelinePiece>& pieces);

// The application name of a piece that no segment of the session explains.
inline constexpr char16_t recordedActivityName[] = u"Recorded activity";

} // namespace AttentionTimeline
