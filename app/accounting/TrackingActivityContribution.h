#pragma once

#include "app/accounting/ReceiptEffectiveClassification.h"
#include "app/model/BrowserEnums.h"
#include "common/values/Date.h"

#include <QString>

// One interval of a session's effective timeline, as the attention timeline,
// the session review and the weekly distraction analysis draw it. Several
// contributions may share the identifier of the sample they were cut from.
struct TrackingActivityContribution
{
    QString stableIdentifier;
    Date startDate;
    Date endDate;
    double duration = 0.0; // end minus start, 0 when negative
    ReceiptEffectiveClassification classification = ReceiptEffectiveClassification::unclassified;
    ActivitySourceType source = ActivitySourceType::application;

    friend bool operator==(const TrackingActivityContribution&, const TrackingActivityContribution&)
        = default;
};
