// The thin layer between the stored records and the pure accounting: each
// function copies what it needs from the records (main thread) and hands the
// copies to the calculation.
#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/AnalyticsSessionInput.h"
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/UuidText.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

namespace {

StoredSessionTotals storedTotalsOf(const StudySessionFields& f)
{
    StoredSessionTotals totals;
    totals.focusedDuration = f.focusedDuration;
    totals.distractedDuration = f.distractedDuration;
    totals.neutralDuration = f.neutralDuration;
    totals.unclassifiedDurationStorage = f.unclassifiedDurationStorage;
    totals.inactiveDuration = f.inactiveDuration;
    totals.ignoredDurationStorage = f.ignoredDurationStorage;
    totals.focusScore = f.focusScore;
    totals.passiveStudyDurationStorage = f.passiveStudyDurationStorage;
    totals.confirmedBreakDurationStorage = f.confirmedBreakDurationStorage;
    totals.systemExcludedDurationStorage = f.systemExcludedDurationStorage;
    return totals;
}

// The session's own fields and stored totals, without its children.
SessionSnapshot sessionFieldsOf(const StudySession& session)
{
    const StudySessionFields& f = session.fields();
    SessionSnapshot snapshot;
    snapshot.id = f.id;
    snapshot.subject = f.subject;
    snapshot.startDate = f.startDate;
    snapshot.endDate = f.endDate;
    snapshot.status = session.status();
    snapshot.timingMode = session.timingMode();
    snapshot.plannedDuration = f.plannedDuration;
    snapshot.timerDuration = f.timerDuration;
    if (f.calculationVersionStorage)
        snapshot.calculationVersionStorage = *f.calculationVersionStorage;
    snapshot.storedTotals = storedTotalsOf(f);
    return snapshot;
}

ReceiptActivitySample sampleOfFields(const ActivitySegmentFields& f)
{
    return ReceiptActivitySample {f.startDate, f.endDate, f.duration,
        storedValue::classification(f.classificationRawValue), f.isInactive,
        storedValue::activitySource(f.activitySourceRawValue), accounting::upperUuidText(f.id)};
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

ReceiptActivitySample SessionSnapshot::sampleOf(const ActivitySegment& segment)
{
    return sampleOfFields(segment.fields());
}

SessionSnapshot SessionSnapshot::fromSession(const StudySession& session)
{
    SessionSnapshot snapshot = sessionFieldsOf(session);
    const auto& segments = session.segments();
    snapshot.samples.reserve(segments.size());
    for (const auto& segment : segments)
        snapshot.samples.push_back(sampleOf(*segment));
    snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    return snapshot;
}

ActivitySegmentSnapshot ActivitySegmentSnapshot::fromSegment(const ActivitySegment& segment)
{
    const ActivitySegmentFields& f = segment.fields();
    ActivitySegmentSnapshot s;
    s.id = f.id;
    if (const auto owner = segment.session())
        s.sessionId = owner->id();
    s.startDate = f.startDate;
    s.endDate = f.endDate;
    s.duration = f.duration;
    s.applicationName = f.applicationName;
    s.bundleIdentifier = f.bundleIdentifier;
    s.classificationRawValue = f.classificationRawValue;
    s.isInactive = f.isInactive;
    s.activitySource = segment.activitySource();
    s.browserBundleIdentifier = f.browserBundleIdentifier;
    s.hostname = f.hostname;
    s.tabSessionIdentifier = f.tabSessionIdentifier;
    s.pdfIdentifier = f.pdfIdentifier;
    s.pdfDisplayLabelStorage = f.pdfDisplayLabelStorage;
    s.pdfLabelSourceRawValue = f.pdfLabelSourceRawValue;
    s.browserFallbackReasonRawValue = f.browserFallbackReasonRawValue;
    return s;
}

ReceiptMetrics ReceiptMetrics::forSession(const StudySession& session)
{
    // An unknown version never needs the segments.
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return fromStoredTotals(session);
    return forSession(SessionSnapshot::fromSession(session));
}

ReceiptMetrics ReceiptMetrics::fromStoredTotals(const StudySession& session)
{
    return fromStoredTotals(storedTotalsOf(session.fields()), session.timerDuration());
}

namespace FocusCalculator {

SessionAccounting accounting(const StudySession& session, double tolerance)
{
    return accounting(accountingSnapshotOf(session), tolerance);
}

void recalculateTotals(StudySession& session)
{
    if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
        return; // stored totals stay as they were saved
    if (const auto totals = recalculatedTotals(SessionSnapshot::fromSession(session)))
        writeTotals(session, *totals);
}

bool recalculateAllTotals(ModelContext& context)
{
    // What a sample reads of a segment.
    static const QStringList sampleFields {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")};
    return context.visitSessionsWithSegmentFields(
        sampleFields, [](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
            if (!TrackingCalculationVersion::resolve(session.calculationVersionStorage()))
                return; // stored totals stay as they were saved
            // As SessionSnapshot::fromSession, with the samples from the values read.
            SessionSnapshot snapshot = sessionFieldsOf(session);
            snapshot.samples.reserve(segments.size());
            for (const auto& segment : segments)
                snapshot.samples.push_back(sampleOfFields(segment));
            snapshot.confirmedIntervals = session.confirmedStudyIntervals();
            if (const auto totals = recalculatedTotals(snapshot))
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
    return passesRecordChecks(facts, now) && passesMetricsChecks(accountingSnapshotOf(session));
}

} // namespace analytics

AnalyticsActivityInput AnalyticsActivityInput::fromSegment(const ActivitySegment& segment)
{
    return fromSegment(ActivitySegmentSnapshot::fromSegment(segment));
}

const QStringList& AnalyticsSessionInput::segmentFieldNames()
{
    // What AnalyticsActivityInput::fromFields() reads of a segment.
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("bundleIdentifier"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue"), QStringLiteral("hostname")};
    return names;
}

AnalyticsSessionInput AnalyticsSessionInput::fromSession(
    const StudySession& session, const std::vector<ActivitySegmentFields>& segments)
{
    // The session's part reads no samples, so none are made.
    SessionSnapshot snapshot = sessionFieldsOf(session);
    snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    AnalyticsSessionInput input = fromSnapshot(snapshot, {});
    input.activities.reserve(segments.size());
    for (const auto& segment : segments)
        input.activities.push_back(AnalyticsActivityInput::fromFields(segment));
    return input;
}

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
        if (segment)
            snapshots.push_back(ActivitySegmentSnapshot::fromSegment(*segment));
    }
    return build(std::move(snapshots));
}
