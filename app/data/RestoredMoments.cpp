#include "app/data/RestoredMoments.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// A stretch whose duration agrees with its whole-second dates: its true start
// lies in the second of its start date, and start plus duration in the
// second of its end date.
bool isPlaceable(const ActivitySegmentFields& s)
{
    if (!s.startDate.isFinite() || !s.endDate.isFinite() || !std::isfinite(s.duration) || s.duration < 0)
        return false;
    return std::abs(s.endDate.secondsSince(s.startDate) - s.duration) < 1.0;
}

// Stretches that follow each other without a gap, each starting where the one
// before ended; where the first of them truly started is `anchor` plus an
// offset within [lo, hi).
class Chain
{
public:
    bool empty() const { return m_members.empty(); }

    // Takes the stretch when the offsets it allows still meet those of the
    // chain; false, and nothing changed, otherwise.
    bool extend(std::size_t index, const ActivitySegmentFields& s)
    {
        if (m_members.empty()) {
            m_anchor = s.startDate;
            m_length = 0.0;
            m_lo = 0.0;
            m_hi = 1.0;
        }
        // The stretch's start is anchor + offset + length, its end that plus
        // its duration; each must fall within the second the file gives.
        const double start = s.startDate.secondsSince(m_anchor) - m_length;
        const double end = s.endDate.secondsSince(m_anchor) - m_length - s.duration;
        const double lo = std::max({m_lo, start, end});
        const double hi = std::min({m_hi, start + 1.0, end + 1.0});
        if (!(lo < hi))
            return false;
        m_lo = lo;
        m_hi = hi;
        m_length += s.duration;
        m_members.push_back(index);
        return true;
    }

    // Rewrites the members' dates: from the file's own second when that
    // agrees with every member, else from the middle of the offsets allowed.
    void place(std::vector<ActivitySegmentFields>& segments)
    {
        const double offset = m_lo <= 0.0 ? 0.0 : (m_lo + m_hi) / 2.0;
        Date at = m_anchor.addingSeconds(offset);
        for (const std::size_t i : m_members) {
            auto& s = segments[i];
            s.startDate = at;
            s.endDate = at.addingSeconds(s.duration);
            at = s.endDate;
        }
        m_members.clear();
    }

private:
    std::vector<std::size_t> m_members;
    Date m_anchor;
    double m_length = 0.0;
    double m_lo = 0.0;
    double m_hi = 1.0;
};

bool inSecondOf(Date moment, Date second)
{
    const double d = moment.secondsSince(second);
    return d >= 0.0 && d < 1.0;
}

} // namespace

namespace restoredMoments {

void recoverFractions(StudySessionFields& session, SessionChildFields& children)
{
    auto& segments = children.segments;
    std::vector<std::size_t> order(segments.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return isEarlierNaNLast(segments[a].startDate, segments[b].startDate);
    });

    Chain chain;
    // The file's end of the chain's last stretch, while there is a chain.
    Date previousEnd;
    for (const std::size_t i : order) {
        // Placing a chain rewrites only the stretches before this one.
        const ActivitySegmentFields& file = segments[i];
        if (!isPlaceable(file)) {
            chain.place(segments);
            continue;
        }
        const bool follows = !chain.empty() && previousEnd == file.startDate;
        if (!follows || !chain.extend(i, file)) {
            chain.place(segments);
            chain.extend(i, file); // a placeable stretch always starts a chain
        }
        previousEnd = file.endDate;
    }
    chain.place(segments);

    // A label of no-input time was set on the bounds of the stretches without
    // input; where such a bound lies in the label's first or last second, the
    // label reaches it again. The bounds are looked up in sorted lists: a
    // file may hold tens of thousands of labels and stretches.
    std::vector<Date> starts;
    std::vector<Date> ends;
    for (const auto& s : segments) {
        if (s.isInactive && s.startDate.isFinite() && s.endDate.isFinite()) {
            starts.push_back(s.startDate);
            ends.push_back(s.endDate);
        }
    }
    std::sort(starts.begin(), starts.end(), isEarlierNaNLast);
    std::sort(ends.begin(), ends.end(), isEarlierNaNLast);
    // How many of those stretches share time with the second from `moment`:
    // begun before its end and not ended by its start (no stretch ends
    // before it begins).
    const auto withinSecondFrom = [&](Date moment) {
        const auto begun
            = std::lower_bound(starts.begin(), starts.end(), moment.addingSeconds(1.0), isEarlierNaNLast)
            - starts.begin();
        const auto ended
            = std::upper_bound(ends.begin(), ends.end(), moment, isEarlierNaNLast) - ends.begin();
        return begun - ended;
    };
    for (auto& label : children.confirmedNoInputIntervals) {
        if (!label.startDate.isFinite() || !label.endDate.isFinite())
            continue;
        Date newStart = label.startDate;
        Date newEnd = label.endDate;
        // The earliest start in the label's first second.
        if (const auto it = std::lower_bound(starts.begin(), starts.end(), label.startDate, isEarlierNaNLast);
            it != starts.end() && inSecondOf(*it, label.startDate))
            newStart = *it;
        // The latest end in the label's last second.
        const auto afterLast
            = std::lower_bound(ends.begin(), ends.end(), label.endDate.addingSeconds(1.0), isEarlierNaNLast);
        const auto beforeLast = std::lower_bound(ends.begin(), ends.end(), label.endDate, isEarlierNaNLast);
        if (afterLast != ends.begin() && inSecondOf(*std::prev(afterLast), label.endDate)) {
            newEnd = *std::prev(afterLast);
        } else if (label.endDate.secondsSince(label.startDate) == 1.0 && withinSecondFrom(label.endDate) == 0
            && beforeLast != ends.begin() && *std::prev(beforeLast) > newStart
            && inSecondOf(*std::prev(beforeLast), label.startDate)) {
            // A label one second long may have lain inside its first second,
            // its end written as the next one. Where no time without input
            // lies in that next second, the label carries nothing there
            // either way, and it ends where that time ends in its first one.
            newEnd = *std::prev(beforeLast);
        }
        if (newEnd > newStart) {
            label.startDate = newStart;
            label.endDate = newEnd;
        }
    }

    // Likewise the session starts where its first stretch does when only the
    // dropped fraction of its first second stood between them: the tracker
    // starts both at one reading of the clock, and a receipt's number rounds
    // that moment to the nearest second. Nothing of the session is left
    // before its start.
    if (session.startDate.isFinite()) {
        std::optional<Date> first;
        for (const auto& s : segments) {
            if (s.startDate.isFinite() && (!first || s.startDate < *first))
                first = s.startDate;
        }
        if (first) {
            for (const auto& label : children.confirmedNoInputIntervals) {
                if (label.startDate.isFinite() && label.startDate < *first)
                    first = label.startDate;
            }
            if (*first > session.startDate && inSecondOf(*first, session.startDate))
                session.startDate = *first;
        }
    }

    // The session ends no earlier than its activity where only the dropped
    // fraction of its last second stood between them.
    if (session.endDate && session.endDate->isFinite()) {
        std::optional<Date> last;
        for (const auto& s : segments) {
            if (s.endDate.isFinite() && (!last || s.endDate > *last))
                last = s.endDate;
        }
        if (last && *last > *session.endDate && inSecondOf(*last, *session.endDate))
            session.endDate = last;
    }
}

} // namespace restoredMoments
