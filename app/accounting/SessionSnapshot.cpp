#include "app/accounting/SessionSnapshot.h"

#include "common/values/Uuid.h"

ActivityClassification ActivitySegmentSnapshot::classification() const
{
    return storedValue::classification(classificationRawValue);
}

bool ActivitySegmentSnapshot::isWebsiteActivity() const
{
    return activitySource == ActivitySourceType::website && hostname.has_value();
}

bool ActivitySegmentSnapshot::isLocalPDFActivity() const
{
    return activitySource == ActivitySourceType::localPDF && pdfIdentifier.has_value();
}

ReceiptActivitySample ActivitySegmentSnapshot::sample() const
{
    return ReceiptActivitySample {
        startDate, endDate, duration, classification(), isInactive, activitySource, uuid::toText(id)};
}
