#pragma once

#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ActivitySegment.h"
#include "app/model/BrowserEnums.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/StudyRecordEnums.h"
#include "app/model/StudySession.h"
#include "common/values/Date.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

// The per-class totals and score stored on a session: a cache of the
// calculation, shown as saved only for a session whose version is unknown.
// Field names are the stored names; absent optionals count as 0.
struct StoredSessionTotals
{
    double focusedDuration = 0.0;
    double distractedDuration = 0.0;
    double neutralDuration = 0.0;
    std::optional<double> unclassifiedDurationStorage;
    double inactiveDuration = 0.0;
    std::optional<double> ignoredDurationStorage;
    std::optional<double> focusScore;
    std::optional<double> passiveStudyDurationStorage;
    std::optional<double> confirmedBreakDurationStorage;
    std::optional<double> systemExcludedDurationStorage;

    friend bool operator==(const StoredSessionTotals&, const StoredSessionTotals&) = default;

    // The totals as a session's stored values hold them.
    static StoredSessionTotals of(const StudySessionFields& fields);
};

// A copy of one stored activity segment with its session's identifier, for
// computations that must not touch the store (review rows, analytics). It
// holds the record's stored values as they are, so a field added to the
// record is in the snapshot too.
struct ActivitySegmentSnapshot
{
    // `fields.session` stays empty: a snapshot is plain data that may be read
    // on another thread and holds no link into the store.
    ActivitySegmentFields fields;
    std::optional<QUuid> sessionId; // absent when the segment belongs to no session

    friend bool operator==(const ActivitySegmentSnapshot&, const ActivitySegmentSnapshot&) = default;

    // As the record reads its stored texts: an unrecognised classification is
    // unclassified; an absent or unrecognised source is application.
    ActivityClassification classification() const;
    ActivitySourceType activitySource() const;
    bool isWebsiteActivity() const;
    bool isLocalPDFActivity() const;

    // The calculation's sample of this segment (identifier as upper-case UUID text).
    ReceiptActivitySample sample() const;

    // Main thread: copies a stored segment.
    static ActivitySegmentSnapshot fromSegment(const ActivitySegment& segment);
};

// What the accounting needs of one stored session, copied on the main thread:
// the record's stored values as they are, with its activity as samples.
struct SessionSnapshot
{
    StudySessionFields fields;
    // One per segment, in the order the session's segment list gives them.
    std::vector<ReceiptActivitySample> samples;
    // The session's active no-input labels, normalised.
    std::vector<ConfirmedStudyInterval> confirmedIntervals;

    // As the record reads its stored texts (unrecognised status: interrupted;
    // anything but "open_ended": a timer).
    StudySessionStatus status() const { return storedValue::status(fields.statusRawValue); }
    SessionTimingMode timingMode() const { return storedValue::timingMode(fields.timingModeStorage); }
    std::optional<TrackingCalculationVersion> calculationVersion() const
    {
        return TrackingCalculationVersion::resolve(fields.calculationVersionStorage);
    }
    StoredSessionTotals storedTotals() const { return StoredSessionTotals::of(fields); }

    // Main thread: copies a stored session, one sample per segment in the
    // order its segment list gives, and its active no-input labels.
    static SessionSnapshot fromSession(const StudySession& session);
    // The same with the segments' values as a whole-store read gives them
    // (ModelContext::visitSessionsWithSegmentFields), read with at least
    // sampleFieldNames().
    static SessionSnapshot fromSession(
        const StudySession& session, const std::vector<ActivitySegmentFields>& segments);
    // What a sample reads of a segment.
    static const QStringList& sampleFieldNames();
    // The sample of one stored segment.
    static ReceiptActivitySample sampleOf(const ActivitySegment& segment);
};

// The accounting's copy of a sample has exactly the sample's fields.
using SessionAccountingSample = ReceiptActivitySample;
