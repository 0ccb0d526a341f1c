/*
 * Derives labelled periods of no-input time from a session's segments and label rows, and rewrites
 * those rows when a range is relabelled. Reading goes from segments to runs and from runs to
 * periods, each computed afresh on every call. Writing checks the session, its version, the
 * clamped range and the presence of no-input time before it touches a row, so a refusal leaves the
 * store as it was. Rows are retired by a superseded date instead of being edited, and the totals
 * are recomputed last, from the finished set of rows.
 */
#include "app/engine/passivestudy/SessionStudyStateEditor.h"

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <algorithm>

namespace SessionStudyStateEditor {

namespace {

// Compares the resolved version, not the raw stored value, so whatever resolve maps to version 3
// is accepted. Both functions that write rows depend on this check.
bool isVersion3(const StudySession& session)
{
    return TrackingCalculationVersion::resolve(session.calculationVersionStorage())
        == TrackingCalculationVersion(TrackingCalculationVersion::v3);
}

Date later(Date a, Date b)
{
    return b > a ? b : a;
}

Date earlier(Date a, Date b)
{
    return b < a ? b : a;
}

// Whether [start, end) and [from, to) share time.
bool overlaps(Date start, Date end, Date from, Date to)
{
    // Both comparisons are strict, so ranges that merely touch do not overlap: 0-10 and 10-20
    // share nothing. A zero-length row strictly inside the range does count.
    return start < to && end > from;
}

// A new active row carrying `state` and `source` over [start, end).
std::shared_ptr<ConfirmedNoInputInterval> insertRow(const std::shared_ptr<StudySession>& session,
    ModelContext& context, Date start, Date end, ConfirmedStudyState state, ConfirmedStudyStateSource source,
    Date createdAt)
{
    ConfirmedNoInputInterval::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = start;
    f.endDate = end;
    f.stateRawValue = toRawValue(state);
    f.sourceRawValue = toRawValue(source);
    f.createdAt = createdAt;
    auto row = context.insert(std::make_shared<ConfirmedNoInputInterval>(f));
    // The row is tied to its session only after the context has taken it. From here on it belongs
    // to the session's list, which is why apply loops over a copy.
    row->setSession(session);
    return row;
}

} // namespace

bool isNoInputSegment(const ActivitySegment& segment)
{
    return segment.isInactive() && segment.activitySource() != ActivitySourceType::system
        && segment.duration() > 0;
}

// Sorts the qualifying segments by start and merges neighbours in one pass. The sort is what makes
// comparing with the last run alone sufficient.
std::vector<Run> noInputRuns(const StudySession& session)
{
    std::vector<std::shared_ptr<ActivitySegment>> segments;
    for (const auto& segment : session.segments()) {
        if (isNoInputSegment(*segment))
            segments.push_back(segment);
    }
    std::stable_sort(segments.begin(), segments.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a->startDate(), b->startDate()); });

    std::vector<Run> runs;
    for (const auto& segment : segments) {
        // The gap is measured from the furthest end reached so far and is negative for overlaps.
        // With the 1.25 s tolerance, 0-10 and 11-20 become one run 0-20, while a segment starting
        // at 12 opens a new one. Taking the later end below keeps a short segment nested in a long
        // one from shrinking the run.
        if (runs.empty() || segment->startDate().secondsSince(runs.back().end) > runJoinTolerance) {
            runs.push_back(Run {segment->id(), segment->startDate(), segment->endDate()});
            continue;
        }
        // Touching, close or overlapping: the run goes on.
        runs.back().end = later(runs.back().end, segment->endDate());
    }
    return runs;
}

// Walks each run with a cursor, emitting unconfirmed time up to the next label and then the
// labelled part. A run 0-600 with a label 120-300 gives unconfirmed 0-120, labelled 120-300 and
// unconfirmed 300-600. A label that spans two runs yields a period in each, both with the same
// label id, so that id does not identify a single period.
std::vector<NoInputPeriod> noInputPeriods(const StudySession& session)
{
    const std::vector<Run> runs = noInputRuns(session);
    const std::vector<ConfirmedStudyInterval> labels = session.confirmedStudyIntervals();

    std::vector<NoInputPeriod> periods;
    const auto unconfirmed = [&](Date from, Date to) {
        periods.push_back(NoInputPeriod {from, to, {}, {}, {}});
    };
    for (const Run& run : runs) {
        std::vector<ConfirmedStudyInterval> covering;
        std::copy_if(labels.begin(), labels.end(), std::back_inserter(covering),
            [&](const auto& label) { return overlaps(label.startDate, label.endDate, run.start, run.end); });
        std::stable_sort(covering.begin(), covering.end(),
            [](const auto& a, const auto& b) { return isEarlierNaNLast(a.startDate, b.startDate); });

        // Unlabelled time beside a label that is only the rounding of the
        // moments is the label's, as the accounting counts it.
        const auto rounding = [](Date from, Date to) {
            return to.secondsSince(from) < TrackingCalculationService::roundingRemainder;
        };
        Date cursor = run.start;
        bool labelled = false;
        for (const auto& label : covering) {
            // Starting no earlier than the cursor keeps periods from overlapping: where two labels
            // share time, the one that starts first keeps it. A label with nothing left after
            // clamping, including a zero-length one, is skipped.
            Date s = later(label.startDate, cursor);
            const Date e = earlier(label.endDate, run.end);
            if (!(e > s))
                continue;
            // Pulls the label back to the cursor when the gap is below the rounding remainder, so
            // no sliver of unconfirmed time appears before it.
            if (rounding(cursor, s))
                s = cursor;
            if (s > cursor)
                unconfirmed(cursor, s);
            periods.push_back(NoInputPeriod {s, e, label.state, label.source, label.id});
            labelled = true;
            cursor = e;
        }
        // The flag guards periods.back(): without a label in this run, the list may be empty or
        // end with another run's period. Once it is set, the last entry is this run's last label,
        // which can absorb the rounding tail.
        if (labelled && run.end > cursor && rounding(cursor, run.end))
            periods.back().endDate = run.end;
        else if (run.end > cursor)
            unconfirmed(cursor, run.end);
    }

    // Written as a negated comparison so that a length that is not a number is dropped along with
    // zero and negative ones.
    std::erase_if(periods, [](const auto& p) { return !(p.endDate.secondsSince(p.startDate) > 0); });
    std::stable_sort(periods.begin(), periods.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a.startDate, b.startDate); });
    return periods;
}

Result<Range, SessionStudyStateEditError> validatedRange(const StudySession& session, Date start, Date end)
{
    // The finite checks come first because an infinite bound could pass the order test and then be
    // clamped into a range nobody selected.
    if (!start.isFinite() || !end.isFinite() || !(end > start))
        return SessionStudyStateEditError::emptyRange;

    // Starting from the session's own start means a running session without segments has no length
    // and is refused below.
    Date sessionEnd = session.startDate();
    if (session.endDate()) {
        sessionEnd = *session.endDate();
    } else if (!session.segments().empty()) {
        // A running session reaches as far as its last segment.
        std::optional<Date> latest;
        // Looks for the latest end over all segments instead of trusting the last list entry, so
        // the order of the list does not matter.
        for (const auto& segment : session.segments()) {
            if (!latest || isEarlierNaNLast(*latest, segment->endDate()))
                latest = segment->endDate();
        }
        sessionEnd = *latest;
    }
    if (!(sessionEnd > session.startDate()))
        return SessionStudyStateEditError::rangeOutsideSession;

    // For a session 100-500, a request 50-200 becomes 100-200. A request 600-700 becomes 600-500,
    // which the next test refuses as outside the session.
    const Date s = later(start, session.startDate());
    const Date e = earlier(end, sessionEnd);
    if (!(e > s))
        return SessionStudyStateEditError::rangeOutsideSession;
    return Range {s, e};
}

// Splits or retires every active row that meets the range, then adds at most one new row. With a
// row 0-600 and a relabelling of 200-300, the old row is superseded, 0-200 and 300-600 are written
// with its label, and 200-300 gets the new one. The caller still has to save.
Result<std::vector<ConfirmedStudyInterval>, SessionStudyStateEditError> apply(
    const std::shared_ptr<StudySession>& session, Date start, Date end,
    std::optional<ConfirmedStudyState> state, ConfirmedStudyStateSource source, ModelContext& context,
    Date now)
{
    if (!session)
        return SessionStudyStateEditError::sessionUnavailable;
    if (!isVersion3(*session))
        return SessionStudyStateEditError::unsupportedCalculationVersion;
    // From here on only the clamped bounds are used; the raw start and end may reach beyond the
    // session.
    const auto range = validatedRange(*session, start, end);
    if (!range)
        return range.error();
    const Date s = range->start;
    const Date e = range->end;

    // Only time without input is ever relabelled; a range of recorded
    // computer activity alone is refused before anything changes.
    const auto& segments = session->segments();
    // One overlapping no-input segment is enough. The range may also cover recorded activity, and
    // the new row still spans all of it; noInputPeriods shows the label only where it meets a run.
    const bool touchesNoInputTime = std::any_of(segments.begin(), segments.end(), [&](const auto& segment) {
        return isNoInputSegment(*segment) && overlaps(segment->startDate(), segment->endDate(), s, e);
    });
    if (!touchesNoInputTime)
        return SessionStudyStateEditError::notANoInputPeriod;

    // Over a copy: the rows written below join the session's list.
    const std::vector<std::shared_ptr<ConfirmedNoInputInterval>> rows = session->confirmedNoInputIntervals();
    for (const auto& row : rows) {
        // Rows already superseded are history and stay untouched; splitting them again would bring
        // old labels back as active ones.
        if (row->supersededAt() || !overlaps(row->startDate(), row->endDate(), s, e))
            continue;
        // The parts outside the range keep the old label, written back
        // through its accessors so an unrecognised stored text becomes its
        // fall-back.
        if (row->startDate() < s)
            insertRow(session, context, row->startDate(), s, row->state(), row->source(), row->createdAt());
        // The strict tests here and above avoid zero-length leftovers when a row ends exactly at
        // the range's edge. Leftovers keep the old creation date, since their label was not
        // decided now.
        if (row->endDate() > e)
            insertRow(session, context, e, row->endDate(), row->state(), row->source(), row->createdAt());
        row->setSupersededAt(now);
    }

    // With no state, superseding alone returns the time to unconfirmed. A range of 0.6 s likewise
    // loses its old label but gets no new row.
    if (state && e.secondsSince(s) >= minimumLabelLength)
        insertRow(session, context, s, e, *state, source, now);

    // Has to follow the row changes, as the totals are derived from the session with its new
    // labels.
    FocusCalculator::recalculateTotals(*session);
    return session->confirmedStudyIntervals();
}

std::shared_ptr<ConfirmedNoInputInterval> makeInterval(const std::shared_ptr<StudySession>& session,
    const TrackingInstant& at, ConfirmedStudyStateSource source, ModelContext& context)
{
    if (!session || !isVersion3(*session))
        return nullptr;
    for (const auto& row : session->confirmedNoInputIntervals()) {
        // Half-open test: with an active row 100-200, a moment of 100 is refused and 200 is
        // accepted, so a new stretch can begin exactly where the last one ended.
        if (!row->supersededAt() && row->startDate() <= at.wall && row->endDate() > at.wall)
            return nullptr;
    }
    // The row starts and ends at the same moment, so it covers no time until its end date is moved
    // on. Totals are not recomputed here, unlike in apply.
    return insertRow(session, context, at.wall, at.wall, ConfirmedStudyState::passiveStudy, source, at.wall);
}

} // namespace SessionStudyStateEditor
