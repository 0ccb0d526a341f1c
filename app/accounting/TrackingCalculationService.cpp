/*
 * Turns a session's activity samples into a single timeline without overlaps and counts it into
 * metrics. Samples are first clipped to their recorded duration and the session's window. Version
 * v1 then lets the earlier start win an overlap, while the other path gives each moment to the
 * highest-priority sample and cuts the result to the timer; v3 goes on to relabel inactive time.
 * The steps must run in this order, since the later ones expect spans in time order without
 * overlaps. Inside, spans refer to identifier texts that the caller owns, so samples and intervals
 * must outlive the tables made from them.
 */
#include "app/accounting/TrackingCalculationService.h"

#include "common/values/Duration.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using Interval = TrackingCalculationService::Interval;

namespace {

double seconds(Date d)
{
    return d.secondsSinceReferenceDate();
}

// The working form of an interval: its identifier is held as the position of
// the text in a table, so that the hot loops move no strings.
struct Span
{
    Date start;
    Date end;
    ReceiptEffectiveClassification classification = ReceiptEffectiveClassification::unclassified;
    ActivitySourceType source = ActivitySourceType::application;
    std::uint32_t owner = 0; // position of the identifier text
};

using IdentifierTable = std::vector<const QString*>;

double lengthOf(Date start, Date end)
{
    return duration::sanitizedDuration(seconds(end) - seconds(start));
}

// Overlapping entries would count twice, so callers pass spans whose overlaps are already
// resolved.
template<typename T> double totalLength(const std::vector<T>& intervals)
{
    double total = 0.0;
    for (const auto& interval : intervals)
        total = duration::saturatingAdd(total, lengthOf(interval.start, interval.end));
    return total;
}

// Such text has one UTF-16 unit per character and is unchanged by normalisation, so it can be
// compared directly.
bool isAsciiOnly(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Equal in the sense of the priority order's tie-break: canonically
// equivalent texts are one identifier.
bool sameIdentifier(const Span& a, const Span& b, const IdentifierTable& ids)
{
    // Equal positions settle the question cheaply. Different positions may still hold the same
    // text, so the texts are compared next. Both spans must refer to the same table.
    return a.owner == b.owner
        || TrackingCalculationService::compareStableIdentifiers(*ids[a.owner], *ids[b.owner]) == 0;
}

// The higher rank wins. The ranks must stay below 8, the value priorityKey() adds for a special
// class.
constexpr int sourceRankOf(ActivitySourceType source)
{
    switch (source) {
    case ActivitySourceType::localPDF:
        return 5;
    case ActivitySourceType::website:
        return 4;
    case ActivitySourceType::application:
        return 3;
    case ActivitySourceType::browserFallback:
        return 2;
    case ActivitySourceType::system:
        return 1;
    }
    return 0;
}

constexpr int classRankOf(ReceiptEffectiveClassification classification)
{
    switch (classification) {
    case ReceiptEffectiveClassification::focused:
        return 5;
    case ReceiptEffectiveClassification::distracting:
        return 4;
    case ReceiptEffectiveClassification::neutral:
        return 3;
    case ReceiptEffectiveClassification::unclassified:
        return 2;
    case ReceiptEffectiveClassification::ignored:
        return 1;
    // These four share one rank, so it does not separate them from each other, and the identifier
    // decides between them.
    case ReceiptEffectiveClassification::inactive:
    case ReceiptEffectiveClassification::passiveStudy:
    case ReceiptEffectiveClassification::confirmedBreak:
    case ReceiptEffectiveClassification::systemExcluded:
        return 6;
    }
    return 0;
}

// The priority order in a form that compares without looking elsewhere:
// a special class first, then the source rank, then the later start, the
// earlier end, the class rank and last the identifier text.
struct PriorityKey
{
    double start;
    double end;
    // Leads to the identifier text when all else is equal. It takes no part in the priority
    // itself; the admission order in resolveSpans() uses it as its last tie-break.
    std::uint32_t position; // of the span
    std::uint8_t group; // special flag above the source rank
    std::uint8_t classRank;
};

PriorityKey priorityKey(const Span& span, std::uint32_t position)
{
    // The flag outweighs the source: a special class from the system source gives 8 + 1 = 9 and
    // beats an ordinary local PDF at 5.
    return PriorityKey {seconds(span.start), seconds(span.end), position,
        static_cast<std::uint8_t>(
            (isSpecialClassification(span.classification) ? 8 : 0) + sourceRankOf(span.source)),
        static_cast<std::uint8_t>(classRankOf(span.classification))};
}

// A strict order: it is false both ways for equal keys, which the sort and the heap depend on.
bool higherKey(
    const PriorityKey& a, const PriorityKey& b, const std::vector<Span>& spans, const IdentifierTable& ids)
{
    if (a.group != b.group)
        return a.group > b.group;
    // The later start wins, so an interval inside a longer one of the same group shows through: of
    // 0 to 100 and 20 to 30, the second owns 20 to 30.
    if (a.start != b.start)
        return a.start > b.start;
    // With equal starts the shorter one wins and the longer one takes over when it ends. The other
    // way round, the shorter one would get no time at all.
    if (a.end != b.end)
        return a.end < b.end;
    if (a.classRank != b.classRank)
        return a.classRank > b.classRank;
    // The texts are looked up last, so most of the order can be settled on numbers held in the
    // key.
    const std::uint32_t ownerA = spans[a.position].owner;
    const std::uint32_t ownerB = spans[b.position].owner;
    if (ownerA == ownerB)
        return false;
    return TrackingCalculationService::compareStableIdentifiers(*ids[ownerA], *ids[ownerB]) < 0;
}

bool higherPriority(const Span& a, const Span& b, const IdentifierTable& ids)
{
    // higherKey() finds the owners through positions, so the two spans are put in a list where 0
    // and 1 are valid; `ids` remains the caller's table.
    const std::vector<Span> pair {a, b};
    return higherKey(priorityKey(a, 0), priorityKey(b, 1), pair, ids);
}

// The binary max-heap of the overlap sweep. Entries move only while strictly
// higher. Intervals that ended below the top stay until they surface; when
// they make up most of the heap it is rebuilt without them, which keeps its
// depth to the number of intervals still open.
class PriorityHeap
{
public:
    // Keeps references to both lists, so they must outlive the heap and stay unchanged while it is
    // in use.
    PriorityHeap(const std::vector<Span>& spans, const IdentifierTable& ids)
        : m_spans(spans)
        , m_ids(ids)
    { }

    bool isEmpty() const { return m_slots.empty(); }
    const PriorityKey& top() const { return m_slots.front(); }

    // `now` must not lie ahead of the sweep, because a rebuild throws away the entries that ended
    // by then.
    void insert(const PriorityKey& key, double now)
    {
        if (m_slots.size() >= m_rebuildAt)
            dropEnded(now);
        m_slots.push_back(key);
        siftUp(m_slots.size() - 1);
    }

    // The heap must not be empty. With a single entry the assignment copies it onto itself, the
    // pop empties the heap, and siftDown() finds no child and stops.
    void popHighestPriority()
    {
        m_slots.front() = m_slots.back();
        m_slots.pop_back();
        siftDown(0);
    }

private:
    // Smaller heaps are not rebuilt, as scanning them would gain little.
    static constexpr std::size_t minimumRebuildSize = 64;

    bool higher(const PriorityKey& a, const PriorityKey& b) const { return higherKey(a, b, m_spans, m_ids); }

    // Moves a new entry up until its parent is at least as high, which restores the heap after an
    // append.
    void siftUp(std::size_t i)
    {
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!higher(m_slots[i], m_slots[parent]))
                break;
            std::swap(m_slots[i], m_slots[parent]);
            i = parent;
        }
    }

    void siftDown(std::size_t i)
    {
        const std::size_t count = m_slots.size();
        while (true) {
            const std::size_t left = 2 * i + 1;
            if (left >= count)
                break;
            std::size_t child = left;
            const std::size_t right = left + 1;
            // The higher child has to be the one that moves up; otherwise it would end below its
            // lower sibling.
            if (right < count && higher(m_slots[right], m_slots[left]))
                child = right;
            if (!higher(m_slots[child], m_slots[i]))
                break;
            std::swap(m_slots[child], m_slots[i]);
            i = child;
        }
    }

    // Entries that ended at or before now can never own a span again.
    void dropEnded(double now)
    {
        std::erase_if(m_slots, [now](const PriorityKey& k) { return k.end <= now; });
        // Erasing breaks the heap order throughout, so it is restored from the last parent back to
        // the root. Slots from half the size onwards have no children: with 7 entries the loop
        // starts at slot 2.
        for (std::size_t i = m_slots.size() / 2; i-- > 0;)
            siftDown(i);
        // The limit grows with what is left. After a rebuild that leaves 100 entries the next
        // waits for 200, so its cost is spread over about 100 inserts.
        m_rebuildAt = std::max(minimumRebuildSize, 2 * m_slots.size());
    }

    const std::vector<Span>& m_spans;
    const IdentifierTable& m_ids;
    std::vector<PriorityKey> m_slots;
    std::size_t m_rebuildAt = minimumRebuildSize;
};

// Clips one sample to its recorded duration and to the session's window. Gives nothing when the
// duration or a date is not finite, when the sample has no positive length, or when clipping
// leaves none.
std::optional<Span> makeSpan(const ReceiptActivitySample& sample, std::uint32_t owner,
    std::optional<Date> sessionStart, std::optional<Date> windowEnd)
{
    if (!std::isfinite(sample.duration) || !(sample.duration > 0.0))
        return std::nullopt;
    const double sampleStart = seconds(sample.startDate);
    const double sampleEnd = seconds(sample.endDate);
    if (!std::isfinite(sampleStart) || !std::isfinite(sampleEnd) || !(sampleEnd > sampleStart))
        return std::nullopt;

    // The recorded duration counts from the sample's own start, not from the clipped one. A sample
    // from 100 to 160 with duration 40 and a session start of 110 ends at 140 and gives 110 to
    // 140; counted from the clipped start it would wrongly reach 150.
    double start = sampleStart;
    if (sessionStart && seconds(*sessionStart) > start)
        start = seconds(*sessionStart);
    // The recorded duration shortens a stretch, never lengthens it.
    double end = std::min(sampleStart + sample.duration, sampleEnd);
    if (windowEnd && seconds(*windowEnd) < end)
        end = seconds(*windowEnd);
    if (!(end > start))
        return std::nullopt;

    // Inactivity replaces the sample's classification, which is then not looked at.
    return Span {Date(start), Date(end),
        sample.isInactive ? ReceiptEffectiveClassification::inactive
                          : effectiveClassification(sample.classification),
        sample.source, owner};
}

// Each span begins no earlier than the end of the last one kept. From 0 to 60, 30 to 90 and 40 to
// 50 the result is 0 to 60 and 60 to 90; the third would start at 90, after its own end, and is
// dropped.
std::vector<Span> legacySpans(std::vector<Span> spans)
{
    // With equal starts the earlier end comes first, so 0 to 10 and 0 to 30 give 0 to 10 and 10 to
    // 30. In the reverse order the shorter one would vanish.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.end < b.end;
    });
    std::size_t kept = 0;
    std::optional<Date> previousEnd;
    for (auto& span : spans) {
        // The earlier start always wins an overlap.
        if (previousEnd && span.start < *previousEnd)
            span.start = *previousEnd;
        if (span.end > span.start) {
            previousEnd = span.end;
            // Packs the kept spans to the front of the same vector. `kept` does not pass the entry
            // being read, so nothing unread is overwritten.
            spans[kept++] = span;
        }
    }
    spans.resize(kept);
    return spans;
}

// The sweep: one owner per elementary span between consecutive boundaries,
// the highest-priority interval covering it. Ownership can change only where
// an interval starts or the owner ends, so the sweep visits just those
// moments; the spans in between always have the same owner and would be
// joined anyway.
std::vector<Span> resolveSpans(const std::vector<Span>& spans, const IdentifierTable& ids)
{
    const auto count = static_cast<std::uint32_t>(spans.size());
    std::vector<PriorityKey> admission;
    admission.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        admission.push_back(priorityKey(spans[i], i));
    // By start, equal starts in priority order, fully equal ones in given
    // order. A session recorded by the engine lists its segments in time
    // order already, which the check finds in one pass.
    const auto admissionOrder = [&](const PriorityKey& a, const PriorityKey& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (higherKey(a, b, spans, ids))
            return true;
        if (higherKey(b, a, spans, ids))
            return false;
        return a.position < b.position;
    };
    if (!std::is_sorted(admission.begin(), admission.end(), admissionOrder))
        std::sort(admission.begin(), admission.end(), admissionOrder);

    std::vector<Span> pieces;
    pieces.reserve(spans.size());
    PriorityHeap heap(spans, ids);
    std::uint32_t next = 0;
    double at = 0.0;
    // Take A from 0 to 100 and B from 20 to 30, equal in source but not in class. At 0 A owns the
    // time until B starts at 20. B then wins by its later start and owns it until 30, where it is
    // popped and A takes over until 100, giving three pieces.
    while (true) {
        if (heap.isEmpty()) {
            if (next == count)
                break;
            // Jumps over a gap to the next start, which ensures that the next loop admits at least
            // one interval.
            at = admission[next].start;
        }
        // All intervals that start at this moment must be in the heap before the owner is read, or
        // a lower one could be given the time.
        while (next < count && admission[next].start <= at)
            heap.insert(admission[next++], at);
        while (!heap.isEmpty() && heap.top().end <= at)
            heap.popHighestPriority();
        if (heap.isEmpty())
            continue; // a gap no interval covers
        const Span& owner = spans[heap.top().position];
        // The top ends after `at`, and so does the next start, since both loops above have run.
        // `until` therefore lies ahead of `at`, and each piece moves the sweep forward.
        double until = heap.top().end;
        // Stops at the next start because the newcomer may have the higher priority. If it has
        // not, the owner's two pieces are joined again below.
        if (next < count)
            until = std::min(until, admission[next].start);

        if (!pieces.empty()) {
            Span& last = pieces.back();
            // The class, the source and the identifier must all match, so samples with different
            // identifiers stay separate pieces even when they touch.
            if (last.classification == owner.classification && last.source == owner.source
                && std::abs(at - seconds(last.end)) <= TrackingCalculationService::joinTolerance
                && sameIdentifier(last, owner, ids)) {
                // The joined piece keeps the owner position of its first part, which is also the
                // sample that effectiveTimelineBySample() reports.
                last.end = Date(until);
                at = until;
                continue;
            }
        }
        pieces.push_back(Span {Date(at), Date(until), owner.classification, owner.source, owner.owner});
        at = until;
    }
    return pieces;
}

// Keeps time from the front until the timer is used up; gaps use none of it. With a timer of 60,
// spans 0 to 40 and 50 to 90 become 0 to 40 and 50 to 70. A timer that is not above 0 keeps
// nothing.
std::vector<Span> limitSpans(const std::vector<Span>& spans, double timer)
{
    double remaining = duration::sanitizedDuration(timer);
    if (!(remaining > 0.0))
        return {};
    std::vector<Span> kept;
    kept.reserve(spans.size());
    for (const auto& span : spans) {
        if (!(remaining > 0.0))
            break;
        const double length = std::max(0.0, seconds(span.end) - seconds(span.start));
        const double take = std::min(length, remaining);
        if (take > 0.0) {
            Span copy = span;
            copy.end = Date(seconds(span.start) + take);
            kept.push_back(copy);
            remaining = std::max(0.0, remaining - take);
        }
    }
    return kept;
}

// Changes the class alone. The span keeps its times, source and owner, so totals over all classes
// are not affected.
void excludeSystemTime(std::vector<Span>& spans)
{
    for (auto& span : spans) {
        if (span.classification == ReceiptEffectiveClassification::inactive
            && span.source == ActivitySourceType::system)
            span.classification = ReceiptEffectiveClassification::systemExcluded;
    }
}

// Cuts inactive spans along the confirmed labels and passes other spans through unchanged.
// Inactive time from 0 to 100 with a passive study label from 20 to 50 becomes inactive to 20,
// passive study to 50 and inactive to 100.
std::vector<Span> confirmedSpans(std::span<const ConfirmedStudyInterval> confirmed, std::vector<Span> spans)
{
    const std::vector<ConfirmedStudyInterval> labels = ConfirmedStudyInterval::normalized(
        std::vector<ConfirmedStudyInterval>(confirmed.begin(), confirmed.end()));
    if (labels.empty())
        return spans;
    if (spans.empty())
        return {};

    // The labels are in start order; the running maximum of their ends lets
    // each inactive span find its first candidate by binary search.
    std::vector<double> endsSoFar(labels.size());
    double maximum = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < labels.size(); ++k) {
        maximum = std::max(maximum, seconds(labels[k].endDate));
        endsSoFar[k] = maximum;
    }

    std::vector<Span> out;
    out.reserve(spans.size());
    for (const auto& span : spans) {
        if (span.classification != ReceiptEffectiveClassification::inactive) {
            out.push_back(span);
            continue;
        }
        const double start = seconds(span.start);
        const double end = seconds(span.end);
        // Labels before `k` all end at or before the span's start. The running maximum is needed
        // because the search requires a rising list: ends of 50, 30 and 80 become 50, 50 and 80,
        // and a span starting at 40 begins with label 0.
        auto k = static_cast<std::size_t>(
            std::upper_bound(endsSoFar.begin(), endsSoFar.end(), start) - endsSoFar.begin());
        bool anyOverlap = false;
        bool labelled = false;
        double cursor = start;
        auto emitPiece = [&](double from, double to, ReceiptEffectiveClassification classification) {
            out.push_back(Span {Date(from), Date(to), classification, span.source, span.owner});
        };
        for (; k < labels.size() && seconds(labels[k].startDate) < end; ++k) {
            const ConfirmedStudyInterval& label = labels[k];
            // The search bounds the candidates by the running maximum, so a label in the range may
            // itself have ended before the span.
            if (!(label.startDate < span.end && label.endDate > span.start))
                continue;
            anyOverlap = true;
            // `cursor` marks how far the span has been handed out, so where two labels overlap,
            // the earlier one keeps the shared part.
            double s = std::max(seconds(label.startDate), cursor);
            const double e = std::min(seconds(label.endDate), end);
            // Nothing of this label is left once earlier ones have taken their share.
            if (!(e > s))
                continue;
            // A rounding remainder before the label is the label's.
            if (s - cursor < TrackingCalculationService::roundingRemainder)
                s = cursor;
            if (s > cursor)
                emitPiece(cursor, s, ReceiptEffectiveClassification::inactive);
            emitPiece(s, e,
                label.state == ConfirmedStudyState::passiveStudy
                    ? ReceiptEffectiveClassification::passiveStudy
                    : ReceiptEffectiveClassification::confirmedBreak);
            // Set after a label's piece has been added for this span, so the remainder step below
            // extends that piece and not one of an earlier span.
            labelled = true;
            cursor = e;
        }
        // The span goes out as it came, without a round trip through new dates.
        if (!anyOverlap) {
            out.push_back(span);
            continue;
        }
        // So is one after it.
        if (labelled && end > cursor && end - cursor < TrackingCalculationService::roundingRemainder)
            out.back().end = Date(end);
        else if (end > cursor)
            emitPiece(cursor, end, ReceiptEffectiveClassification::inactive);
    }
    return out;
}

struct AccountedSpans
{
    std::vector<Span> spans;
    // The length of the resolved spans before the timer cuts them; the overrun is worked out from
    // it.
    double uncutTotal = 0.0;
    // Points at the texts inside the caller's samples, so the result must not outlive them.
    IdentifierTable ids;
};

AccountedSpans accountedSpans(TrackingCalculationVersion version,
    std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
    std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
    double timerDuration)
{
    const double timer = duration::sanitizedDuration(timerDuration);
    const std::optional<Date> end = TrackingCalculationService::windowEnd(sessionStart, sessionEnd);

    AccountedSpans result;
    result.ids.reserve(samples.size());
    std::vector<Span> spans;
    spans.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Added for rejected samples too, so that a position in the table is also the index of the
        // sample. effectiveTimelineBySample() depends on this.
        result.ids.push_back(&samples[i].stableIdentifier);
        if (auto span = makeSpan(samples[i], static_cast<std::uint32_t>(i), sessionStart, end))
            spans.push_back(*span);
    }

    // Version v1 is neither cut to the timer nor relabelled, so its recorded time can exceed the
    // timer.
    if (version == TrackingCalculationVersion::v1) {
        result.spans = legacySpans(std::move(spans));
        result.uncutTotal = totalLength(result.spans);
        return result;
    }
    const std::vector<Span> resolved = resolveSpans(spans, result.ids);
    // Measured before the cut; afterwards the time beyond the timer would be gone and no overrun
    // could be seen.
    result.uncutTotal = totalLength(resolved);
    result.spans = limitSpans(resolved, timer);
    if (version == TrackingCalculationVersion::v3) {
        // System time must be relabelled first. It is then no longer inactive, so confirmedSpans()
        // passes it through and a label cannot turn it into study or break time. Both steps work
        // on the spans already cut to the timer, so labels do not bring back time beyond it.
        excludeSystemTime(result.spans);
        result.spans = confirmedSpans(confirmedIntervals, std::move(result.spans));
    }
    return result;
}

// Public steps take and give intervals with their texts; these convert.
std::vector<Span> toSpans(const std::vector<Interval>& intervals, IdentifierTable& ids)
{
    // The table gets pointers to the texts in `intervals`, which must stay alive and unmoved until
    // toIntervals() has copied them.
    std::vector<Span> spans;
    spans.reserve(intervals.size());
    ids.reserve(intervals.size());
    for (const auto& interval : intervals) {
        spans.push_back(Span {interval.start, interval.end, interval.classification, interval.source,
            static_cast<std::uint32_t>(ids.size())});
        ids.push_back(&interval.stableIdentifier);
    }
    return spans;
}

// Copies each identifier text, so the result no longer depends on the table or on what it points
// at.
std::vector<Interval> toIntervals(const std::vector<Span>& spans, const IdentifierTable& ids)
{
    std::vector<Interval> intervals;
    intervals.reserve(spans.size());
    for (const auto& span : spans)
        intervals.push_back(
            Interval {span.start, span.end, span.classification, span.source, *ids[span.owner]});
    return intervals;
}

// Expects intervals in time order and looks at class and times alone, so a change of program does
// not end a block. Focused time from 0 to 60 and 60 to 100, a neutral second, then focused time
// from 101 to 150 gives 100.
template<typename T> double longestFocusBlockOf(std::span<const T> intervals)
{
    bool hasRun = false;
    double runStart = 0.0;
    double runEnd = 0.0;
    double best = 0.0;
    auto closeFocusRun = [&] {
        if (hasRun)
            best = std::max(best, duration::sanitizedDuration(runEnd - runStart));
    };
    for (const auto& interval : intervals) {
        const double start = seconds(interval.start);
        const double end = seconds(interval.end);
        if (interval.classification != ReceiptEffectiveClassification::focused) {
            // Any other class ends the block, even without a gap.
            closeFocusRun();
            hasRun = false;
            continue;
        }
        // The distance is taken without its sign, so a tiny overlap joins as well as a tiny gap.
        if (hasRun && std::abs(start - runEnd) <= TrackingCalculationService::joinTolerance) {
            // The maximum keeps an interval that ends earlier from shortening the block.
            runEnd = std::max(runEnd, end);
        } else {
            closeFocusRun();
            hasRun = true;
            runStart = start;
            runEnd = end;
        }
    }
    // A block that reaches the end of the list is still open here and would otherwise not be
    // counted.
    closeFocusRun();
    return std::max(best, 0.0);
}

// Counts distracting or inactive runs that directly follow focused time and last long enough.
// Expects intervals in time order.
template<typename T> std::int64_t meaningfulInterruptionsOf(std::span<const T> intervals)
{
    struct Run
    {
        ReceiptEffectiveClassification classification;
        double start;
        double end;
    };
    // Coalesce neighbours of the same class (the source does not matter).
    std::vector<Run> runs;
    runs.reserve(intervals.size());
    for (const auto& interval : intervals) {
        const double start = seconds(interval.start);
        const double end = seconds(interval.end);
        // Joining comes before measuring, so two short distractions in a row from different
        // sources can reach the minimum together, and they count once.
        if (!runs.empty() && runs.back().classification == interval.classification
            && std::abs(start - runs.back().end) <= TrackingCalculationService::joinTolerance) {
            runs.back().end = std::max(runs.back().end, end);
            continue;
        }
        runs.push_back(Run {interval.classification, start, end});
    }
    if (runs.size() < 2)
        return 0;
    std::int64_t count = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Run& previous = runs[i - 1];
        const Run& run = runs[i];
        // Looks at the run just before: focused, then neutral, then distracting counts nothing,
        // because the distraction follows neutral time. A gap wider than the tolerance after the
        // focused run rules it out too.
        if (previous.classification == ReceiptEffectiveClassification::focused
            && std::abs(run.start - previous.end) <= TrackingCalculationService::joinTolerance
            && run.end - run.start >= TrackingCalculationService::interruptionMinimum
            && (run.classification == ReceiptEffectiveClassification::distracting
                || run.classification == ReceiptEffectiveClassification::inactive))
            ++count;
    }
    return count;
}

} // namespace

int TrackingCalculationService::sourceRank(ActivitySourceType source)
{
    return sourceRankOf(source);
}

int TrackingCalculationService::classRank(ReceiptEffectiveClassification classification)
{
    return classRankOf(classification);
}

int TrackingCalculationService::compareStableIdentifiers(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    // The identifiers the app writes are upper-case UUID texts: plain ASCII,
    // already normalised, where UTF-16 order is scalar order.
    if (isAsciiOnly(a) && isAsciiOnly(b))
        return a < b ? -1 : 1;
    // Normalising makes an accented letter equal to its base letter with a combining accent. The
    // comparison then uses whole code points, because UTF-16 order would put characters stored as
    // surrogate pairs before those from U+E000 to U+FFFF.
    const QList<uint> sa = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> sb = b.normalized(QString::NormalizationForm_C).toUcs4();
    if (sa == sb)
        return 0;
    return std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end()) ? -1 : 1;
}

// Tells where samples are cut off at the end. With a start of 100 and an end of 100 the result is
// empty, so the samples are not clipped there. Without a start there is nothing to check the end
// against, and it is used as it is.
std::optional<Date> TrackingCalculationService::windowEnd(
    std::optional<Date> sessionStart, std::optional<Date> sessionEnd)
{
    if (!sessionStart)
        return sessionEnd;
    // An end at or before the start clips nothing.
    if (sessionEnd && seconds(*sessionEnd) > seconds(*sessionStart))
        return sessionEnd;
    return std::nullopt;
}

std::optional<Interval> TrackingCalculationService::makeInterval(
    const ReceiptActivitySample& sample, std::optional<Date> sessionStart, std::optional<Date> windowEnd)
{
    // The owner position 0 is not looked up here, since the text is taken straight from the
    // sample.
    const auto span = makeSpan(sample, 0, sessionStart, windowEnd);
    if (!span)
        return std::nullopt;
    return Interval {span->start, span->end, span->classification, span->source, sample.stableIdentifier};
}

std::vector<Interval> TrackingCalculationService::legacyIntervals(std::vector<Interval> intervals)
{
    IdentifierTable ids;
    // The table points into the `intervals` parameter, so it must not be moved from or changed
    // before the conversion back.
    const auto spans = toSpans(intervals, ids);
    return toIntervals(legacySpans(spans), ids);
}

bool TrackingCalculationService::isHigherPriority(const Interval& a, const Interval& b)
{
    // The order of the texts must match the positions 0 and 1 given to the two spans below.
    const IdentifierTable ids {&a.stableIdentifier, &b.stableIdentifier};
    return higherPriority(Span {a.start, a.end, a.classification, a.source, 0},
        Span {b.start, b.end, b.classification, b.source, 1}, ids);
}

// Accepts intervals in any order and returns them in time order without overlaps, as the later
// steps expect.
std::vector<Interval> TrackingCalculationService::resolveOverlaps(const std::vector<Interval>& intervals)
{
    IdentifierTable ids;
    const auto spans = toSpans(intervals, ids);
    return toIntervals(resolveSpans(spans, ids), ids);
}

// Expects time order: whatever comes after the timer is used up is dropped, so in an unsorted list
// the wrong intervals would go.
std::vector<Interval> TrackingCalculationService::limitToAccountableDuration(
    const std::vector<Interval>& intervals, double timer)
{
    IdentifierTable ids;
    const auto spans = toSpans(intervals, ids);
    return toIntervals(limitSpans(spans, timer), ids);
}

// Applies the same rule as excludeSystemTime() to the public form; the two must change together.
std::vector<Interval> TrackingCalculationService::applySystemExclusions(std::vector<Interval> intervals)
{
    for (auto& interval : intervals) {
        if (interval.classification == ReceiptEffectiveClassification::inactive
            && interval.source == ActivitySourceType::system)
            interval.classification = ReceiptEffectiveClassification::systemExcluded;
    }
    return intervals;
}

// Touching ends do not overlap: a label from 10 to 20 misses an interval from 20 to 30.
// confirmedSpans() applies the same test.
bool TrackingCalculationService::overlaps(const ConfirmedStudyInterval& confirmed, const Interval& interval)
{
    return confirmed.startDate < interval.end && confirmed.endDate > interval.start;
}

std::vector<Interval> TrackingCalculationService::applyConfirmedStates(
    std::span<const ConfirmedStudyInterval> confirmed, std::vector<Interval> intervals)
{
    IdentifierTable ids;
    const auto spans = toSpans(intervals, ids);
    return toIntervals(confirmedSpans(confirmed, spans), ids);
}

double TrackingCalculationService::longestFocusBlock(std::span<const Interval> intervals)
{
    return longestFocusBlockOf(intervals);
}

std::int64_t TrackingCalculationService::meaningfulInterruptions(std::span<const Interval> intervals)
{
    return meaningfulInterruptionsOf(intervals);
}

TrackingCalculationService::AccountedIntervals TrackingCalculationService::accountedIntervals(
    TrackingCalculationVersion version, std::span<const ReceiptActivitySample> samples,
    std::optional<Date> sessionStart, std::optional<Date> sessionEnd,
    std::span<const ConfirmedStudyInterval> confirmedIntervals, double timerDuration)
{
    const AccountedSpans accounted
        = accountedSpans(version, samples, sessionStart, sessionEnd, confirmedIntervals, timerDuration);
    return AccountedIntervals {toIntervals(accounted.spans, accounted.ids), accounted.uncutTotal};
}

TrackingCalculationService::AccountedIntervals TrackingCalculationService::accountedIntervals(
    const TrackingCalculationInput& input)
{
    return accountedIntervals(input.version, input.samples, input.sessionStart, input.sessionEnd,
        input.confirmedIntervals, input.timerDuration);
}

// Gives one contribution per accounted span and copies the identifier text, so the result stays
// valid after the samples are gone.
std::vector<TrackingActivityContribution> TrackingCalculationService::effectiveTimeline(
    TrackingCalculationVersion version, std::span<const ReceiptActivitySample> samples,
    std::optional<Date> sessionStart, std::optional<Date> sessionEnd,
    std::span<const ConfirmedStudyInterval> confirmedIntervals, double timerDuration)
{
    const AccountedSpans accounted
        = accountedSpans(version, samples, sessionStart, sessionEnd, confirmedIntervals, timerDuration);
    std::vector<TrackingActivityContribution> contributions;
    contributions.reserve(accounted.spans.size());
    for (const auto& span : accounted.spans) {
        contributions.push_back(
            TrackingActivityContribution {*accounted.ids[span.owner], span.start, span.end,
                std::max(0.0, seconds(span.end) - seconds(span.start)), span.classification, span.source});
    }
    return contributions;
}

// Reports the sample's index instead of its text, so a caller can find the sample even when
// identifiers repeat. A sample that was cut up appears several times, and one that was outranked
// throughout does not appear.
std::vector<TrackingCalculationService::SamplePiece> TrackingCalculationService::effectiveTimelineBySample(
    TrackingCalculationVersion version, std::span<const ReceiptActivitySample> samples,
    std::optional<Date> sessionStart, std::optional<Date> sessionEnd,
    std::span<const ConfirmedStudyInterval> confirmedIntervals, double timerDuration)
{
    const AccountedSpans accounted
        = accountedSpans(version, samples, sessionStart, sessionEnd, confirmedIntervals, timerDuration);
    std::vector<SamplePiece> pieces;
    pieces.reserve(accounted.spans.size());
    // Every span of a sample-based timeline is owned by the sample at its
    // position in the identifier table.
    for (const auto& span : accounted.spans) {
        pieces.push_back(SamplePiece {span.owner, span.start, span.end,
            std::max(0.0, seconds(span.end) - seconds(span.start)), span.classification, span.source});
    }
    return pieces;
}

std::vector<TrackingActivityContribution> TrackingCalculationService::effectiveTimeline(
    const TrackingCalculationInput& input)
{
    return effectiveTimeline(input.version, input.samples, input.sessionStart, input.sessionEnd,
        input.confirmedIntervals, input.timerDuration);
}

ReceiptMetrics TrackingCalculationService::calculate(TrackingCalculationVersion version,
    std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
    std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
    double timerDuration)
{
    const double timer = duration::sanitizedDuration(timerDuration);
    const AccountedSpans accounted
        = accountedSpans(version, samples, sessionStart, sessionEnd, confirmedIntervals, timerDuration);
    const std::span<const Span> spans(accounted.spans);

    ReceiptMetrics metrics;
    metrics.timerDuration = timer;
    // The spans no longer overlap, so each moment is added to one class and the class totals can
    // be summed.
    for (const auto& span : spans) {
        metrics.setClassDuration(span.classification,
            duration::saturatingAdd(
                metrics.classDuration(span.classification), lengthOf(span.start, span.end)));
    }
    metrics.recordedDuration = metrics.totalOfClassDurations();
    metrics.focusScore = ReceiptMetrics::focusScoreFor(metrics.focusedDuration, metrics.distractedDuration);
    metrics.longestFocusBlock = longestFocusBlockOf(spans);
    metrics.meaningfulInterruptions = meaningfulInterruptionsOf(spans);
    // With a timer of 100 and 80 recorded, 20 is uncovered. If the resolved spans came to 130 and
    // were cut to the timer, 100 is recorded and the overrun is 30.
    metrics.uncoveredDuration = duration::sanitizedDuration(timer - metrics.recordedDuration);
    metrics.overrunDuration = duration::sanitizedDuration(accounted.uncutTotal - timer);
    metrics.calculationVersions = TrackingCalculationVersionSet {version};
    return metrics;
}

ReceiptMetrics TrackingCalculationService::calculate(const TrackingCalculationInput& input)
{
    return calculate(input.version, input.samples, input.sessionStart, input.sessionEnd,
        input.confirmedIntervals, input.timerDuration);
}

// Sums most values over the records, but takes the largest longest block, since blocks of
// different sessions do not join. An empty list gives the default metrics with the derived values
// worked out from them.
ReceiptMetrics TrackingCalculationService::aggregateBreakdown(std::span<const ReceiptMetrics> records)
{
    ReceiptMetrics combined;
    bool countSaturated = false;
    for (const auto& record : records) {
        combined.timerDuration = duration::saturatingAdd(combined.timerDuration, record.timerDuration);
        for (const auto c : allReceiptEffectiveClassifications)
            combined.setClassDuration(
                c, duration::saturatingAdd(combined.classDuration(c), record.classDuration(c)));
        combined.overrunDuration = duration::saturatingAdd(combined.overrunDuration, record.overrunDuration);
        combined.longestFocusBlock
            = std::max(combined.longestFocusBlock, duration::sanitizedDuration(record.longestFocusBlock));
        // Counts of 0 or less are skipped. A negative one would also make the subtraction below
        // overflow.
        if (!countSaturated && record.meaningfulInterruptions > 0) {
            // Compares against the room that is left instead of adding first, because overflow of
            // a signed integer is undefined. Once the limit is reached, the flag leaves the count
            // there.
            if (combined.meaningfulInterruptions
                > std::numeric_limits<std::int64_t>::max() - record.meaningfulInterruptions) {
                combined.meaningfulInterruptions = std::numeric_limits<std::int64_t>::max();
                countSaturated = true;
            } else {
                combined.meaningfulInterruptions += record.meaningfulInterruptions;
            }
        }
        combined.calculationVersions.unite(record.calculationVersions);
    }
    // Recorded and uncovered time come from the sums, so one session's
    // overrun may offset another's uncovered time.
    combined.recordedDuration = combined.totalOfClassDurations();
    // For two sessions with timers of 100 that recorded 90 and 110, both sums are 200 and nothing
    // is uncovered, although the first alone lacks 10.
    combined.uncoveredDuration
        = duration::sanitizedDuration(combined.timerDuration - combined.recordedDuration);
    // Worked out again from the summed durations and not averaged over the records' scores.
    combined.focusScore
        = ReceiptMetrics::focusScoreFor(combined.focusedDuration, combined.distractedDuration);
    return combined;
}
