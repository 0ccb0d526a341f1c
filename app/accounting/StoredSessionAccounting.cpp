// The thin layer between the stored records and the pure accounting: each
// function copies what it needs from the records (main thread) and hands the
// copies to the calculation.
#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/AnalyticsSessionInput.h"
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"

namespace {

// The session's stored values, without its children.
SessionSnapshot sessionFieldsOf(const StudySession& session)
{
    // The samples and confirmed intervals stay empty here; callers that need them add them
    // afterwards.
    SessionSnapshot snapshot;
    snapshot.fields = session.fields();
    return snapshot;
}

// Both ways of reading a segment, from its record and from a whole-store read, end here, so equal
// stored values give equal samples. The mapping must stay in step with
// ActivitySegmentSnapshot::sample() and with the names in sampleFieldNames().
ReceiptActivitySample sampleOfFields(const ActivitySegmentFields& f)
{
    return ReceiptActivitySample {f.startDate, f.endDate, f.duration,
        storedValue::classification(f.classificationRawValue), f.isInactive,
        storedValue::activitySource(f.activitySourceRawValue), uuid::toText(f.id)};
}

// One write per field, in this order, so observers see every change; the
// timer and the version are never written here.
void writeTotals(StudySession& session, const StoredSessionTotals& totals)
{
    session.setFocusedDuration(totals.focusedDuration);
    session.setDistractedDuration(totals.distractedDuration);
    session.setNeutralDuration(totals.neutralDuration);
    session.setUnclassifiedDurationStorage(totals.unclassifiedDurationStorage);
    session.setIgnoredDurationStorage(totals.ignoredDurationStorage);
    session.setInactiveDuration(totals.inactiveDuration);
    session.setPassiveStudyDurationStorage(totals.passiveStudyDurationStorage);
    session.setConfirmedBreakDurationStorage(totals.confirmedBreakDurationStorage);
    session.setSystemExcludedDurationStorage(totals.systemExcludedDurationStorage);
    session.setFocusScore(totals.focusScore);
}

// What the accounting reads: a session of an unknown version is shown by its
// stored totals alone, so its segments are not copied.
SessionSnapshot accountingSnapshotOf(const StudySession& session)
{
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return sessionFieldsOf(session);
    return SessionSnapshot::fromSession(session);
}

} // namespace

// Goes through the record's field values, so it makes the same sample as the overload of
// fromSession() that is given those values.
ReceiptActivitySample SessionSnapshot::sampleOf(const ActivitySegment& segment)
{
    return sampleOfFields(segment.fields());
}

SessionSnapshot SessionSnapshot::fromSession(const StudySession& session)
{
    SessionSnapshot snapshot = sessionFieldsOf(session);
    const auto& segments = session.segments();
    snapshot.samples.reserve(segments.size());
    // Each entry is dereferenced without a test, so the list must hold no null pointers.
    for (const auto& segment : segments)
        snapshot.samples.push_back(sampleOf(*segment));
    snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    return snapshot;
}

// Takes the segments from the caller and does not ask the session for its own list, so a pass over
// many sessions needs no separate load for each of them here.
SessionSnapshot SessionSnapshot::fromSession(
    const StudySession& session, const std::vector<ActivitySegmentFields>& segments)
{
    SessionSnapshot snapshot = sessionFieldsOf(session);
    snapshot.samples.reserve(segments.size());
    for (const auto& segment : segments)
        snapshot.samples.push_back(sampleOfFields(segment));
    snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    return snapshot;
}

// Must name each field that sampleOfFields() reads, now seven of them. When a sample gains a
// field, its name belongs here too, since a whole-store read is told by this list what to fetch.
// The list is built on the first call and lives until the program ends.
const QStringList& SessionSnapshot::sampleFieldNames()
{
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")};
    return names;
}

ActivitySegmentSnapshot ActivitySegmentSnapshot::fromSegment(const ActivitySegment& segment)
{
    ActivitySegmentSnapshot s;
    s.fields = segment.fields();
    // The copy brings the link to the session along; clearing it makes the snapshot plain data.
    // The owner's id is then taken from the record, not from the cleared copy.
    s.fields.session = {};
    if (const auto owner = segment.session())
        s.sessionId = owner->id();
    return s;
}

ReceiptMetrics ReceiptMetrics::forSession(const StudySession& session)
{
    // An unknown version never needs the segments.
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return fromStoredTotals(session);
    return forSession(SessionSnapshot::fromSession(session));
}

ReceiptMetrics ReceiptMetrics::forSession(
    const StudySession& session, const std::vector<ActivitySegmentFields>& segments)
{
    // The version is tested before the snapshot is made, so the given segments are not converted
    // for a session shown by its stored totals.
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return fromStoredTotals(session);
    return forSession(SessionSnapshot::fromSession(session, segments));
}

ReceiptMetrics ReceiptMetrics::fromStoredTotals(const StudySession& session)
{
    // The timer is passed separately because StoredSessionTotals does not hold it.
    return fromStoredTotals(StoredSessionTotals::of(session.fields()), session.timerDuration());
}

namespace FocusCalculator {

// A session of an unknown version arrives here with no samples and no confirmed intervals; its
// stored totals travel in the copied fields.
SessionAccounting accounting(const StudySession& session, double tolerance)
{
    return accounting(accountingSnapshotOf(session), tolerance);
}

void recalculateTotals(StudySession& session)
{
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return; // stored totals stay as they were saved
    // Without a result nothing is written, so the session keeps its totals as a whole and is not
    // left half updated.
    if (const auto totals = recalculatedTotals(SessionSnapshot::fromSession(session)))
        writeTotals(session, *totals);
}

// For callers that already hold the samples, so the session's segments are not read. The version
// is not tested here: recalculatedTotals() gets the session's fields, and an empty result leaves
// the session untouched.
void recalculateTotals(StudySession& session, std::span<const ReceiptActivitySample> samples)
{
    const auto confirmed = session.confirmedStudyIntervals();
    if (const auto totals = recalculatedTotals(session.fields(), samples, confirmed))
        writeTotals(session, *totals);
}

bool recalculateAllTotals(ModelContext& context)
{
    // The names asked for must cover what fromSession() reads of the segments in the callback.
    return context.visitSessionsWithSegmentFields(SessionSnapshot::sampleFieldNames(),
        [](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
            // Leaves out this one session; the callback returns no value, so it cannot tell the
            // visit to stop.
            if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
                return; // stored totals stay as they were saved
            if (const auto totals = recalculatedTotals(SessionSnapshot::fromSession(session, segments)))
                writeTotals(session, *totals);
        });
}

} // namespace FocusCalculator

namespace analytics {

bool isIncludedInAnalytics(const StudySession& session, Date now)
{
    // Decide from the record's own fields first, so that sessions the rule
    // turns away never load their activity.
    const SessionRecordFacts facts {session.startDate(), session.endDate(), session.status(),
        session.timingMode(), session.plannedDuration(), session.timerDuration(), session.subject()};
    // The order of the operands matters: `&&` evaluates the right side, which may copy all
    // segments, only after the record checks have passed.
    return passesRecordChecks(facts, now) && passesMetricsChecks(accountingSnapshotOf(session));
}

} // namespace analytics

AnalyticsActivityInput AnalyticsActivityInput::fromSegment(const ActivitySegment& segment)
{
    return fromSegment(ActivitySegmentSnapshot::fromSegment(segment));
}

// Asks for the fields of a sample and also for the application name, bundle identifier and host
// name.
const QStringList& AnalyticsSessionInput::segmentFieldNames()
{
    // What AnalyticsActivityInput::fromFields() reads of a segment.
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("bundleIdentifier"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue"), QStringLiteral("hostname")};
    return names;
}

AnalyticsSessionInput AnalyticsSessionInput::fromSession(const StudySession& session,
    const std::vector<ActivitySegmentFields>& segments, const ProgramNaming& naming)
{
    // The session's part reads no samples, so none are made.
    SessionSnapshot snapshot = sessionFieldsOf(session);
    snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    // The empty list leaves the activities to the loop below, which converts the stored values
    // directly and applies `naming` to each.
    AnalyticsSessionInput input = fromSnapshot(snapshot, {});
    input.activities.reserve(segments.size());
    for (const auto& segment : segments)
        input.activities.push_back(AnalyticsActivityInput::fromFields(segment, naming));
    return input;
}

// Works from the session's own segments, copied twice in different forms: as full snapshots for
// the activities and as samples for the session's part.
AnalyticsSessionInput AnalyticsSessionInput::fromSession(const StudySession& session)
{
    std::vector<ActivitySegmentSnapshot> segments;
    segments.reserve(session.segments().size());
    for (const auto& segment : session.segments())
        segments.push_back(ActivitySegmentSnapshot::fromSegment(*segment));
    return fromSnapshot(SessionSnapshot::fromSession(session), segments);
}

std::vector<ReplayDisplaySegment> ReplaySegmentPresentationBuilder::build(
    const std::vector<std::shared_ptr<ActivitySegment>>& segments)
{
    std::vector<ActivitySegmentSnapshot> snapshots;
    snapshots.reserve(segments.size());
    for (const auto& segment : segments) {
        // Null entries are skipped, unlike in SessionSnapshot::fromSession(), which expects none.
        if (segment)
            snapshots.push_back(ActivitySegmentSnapshot::fromSegment(*segment));
    }
    // The vector of snapshots selects the other overload, which runs with its default `naming`.
    return build(std::move(snapshots));
}
