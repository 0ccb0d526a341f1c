/*
 * Converts copied record values into the forms the accounting works with, reading stored texts
 * through the shared `storedValue` functions.
 */
#include "app/accounting/SessionSnapshot.h"

#include "common/values/Uuid.h"

StoredSessionTotals StoredSessionTotals::of(const StudySessionFields& f)
{
    // The values are given by position and must follow the member order of StoredSessionTotals,
    // where the focus score stands between the ignored and the passive study time. Swapping two of
    // the same type would compile without an error.
    return StoredSessionTotals {f.focusedDuration, f.distractedDuration, f.neutralDuration,
        f.unclassifiedDurationStorage, f.inactiveDuration, f.ignoredDurationStorage, f.focusScore,
        f.passiveStudyDurationStorage, f.confirmedBreakDurationStorage, f.systemExcludedDurationStorage};
}

ActivityClassification ActivitySegmentSnapshot::classification() const
{
    return storedValue::classification(fields.classificationRawValue);
}

ActivitySourceType ActivitySegmentSnapshot::activitySource() const
{
    return storedValue::activitySource(fields.activitySourceRawValue);
}

bool ActivitySegmentSnapshot::isWebsiteActivity() const
{
    return activitySource() == ActivitySourceType::website && fields.hostname.has_value();
}

bool ActivitySegmentSnapshot::isLocalPDFActivity() const
{
    return activitySource() == ActivitySourceType::localPDF && fields.pdfIdentifier.has_value();
}

ReceiptActivitySample ActivitySegmentSnapshot::sample() const
{
    return ReceiptActivitySample {fields.startDate, fields.endDate, fields.duration, classification(),
        fields.isInactive, activitySource(), uuid::toText(fields.id)};
}
