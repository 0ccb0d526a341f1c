#pragma once

#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/BrowserEnums.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

class ActivitySegment;
class StudySession;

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
};

// A copy of one stored activity segment with its session's identifier, for
// computations that must not touch the store (review rows, analytics).
struct ActivitySegmentSnapshot
{
    QUuid id;
    std::optional<QUuid> sessionId; // absent when the segment belongs to no session
    Date startDate;
    Date endDate;
    double duration = 0.0;
    QString applicationName;
    QString bundleIdentifier;
    QString classificationRawValue; // as stored, not parsed
    bool isInactive = false;
    ActivitySourceType activitySource = ActivitySourceType::application; // as the record reads it
    std::optional<QString> browserBundleIdentifier;
    std::optional<QString> hostname;
    std::optional<QUuid> tabSessionIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::optional<QString> pdfDisplayLabelStorage;
    std::optional<QString> pdfLabelSourceRawValue;
    std::optional<QString> browserFallbackReasonRawValue;

    friend bool operator==(const ActivitySegmentSnapshot&, const ActivitySegmentSnapshot&) = default;

    // An unrecognised raw value reads as unclassified.
    ActivityClassification classification() const;
    bool isWebsiteActivity() const;
    bool isLocalPDFActivity() const;

    // The calculation's sample of this segment (identifier as upper-case UUID text).
    ReceiptActivitySample sample() const;

    // Main thread: copies a stored segment.
    static ActivitySegmentSnapshot fromSegment(const ActivitySegment& segment);
};

// What the accounting needs of one stored session, copied on the main thread.
struct SessionSnapshot
{
    QUuid id;
    QString subject;
    Date startDate;
    std::optional<Date> endDate;
    StudySessionStatus status = StudySessionStatus::interrupted;
    SessionTimingMode timingMode = SessionTimingMode::timer;
    double plannedDuration = 0.0;
    double timerDuration = 0.0;
    std::optional<std::int64_t> calculationVersionStorage;
    StoredSessionTotals storedTotals;
    // One per segment, in the order the session's segment list gives them.
    std::vector<ReceiptActivitySample> samples;
    // The session's active no-input labels, normalised.
    std::vector<ConfirmedStudyInterval> confirmedIntervals;

    std::optional<TrackingCalculationVersion> calculationVersion() const
    {
        return TrackingCalculationVersion::resolve(calculationVersionStorage);
    }

    // Main thread: copies a stored session, one sample per segment in the
    // order its segment list gives, and its active no-input labels.
    static SessionSnapshot fromSession(const StudySession& session);
    // The sample of one stored segment.
    static ReceiptActivitySample sampleOf(const ActivitySegment& segment);
};

// The accounting's copy of a sample has exactly the sample's fields.
using SessionAccountingSample = ReceiptActivitySample;
