#pragma once

#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>

// One recorded stretch of activity as the tracking calculation sees it; for a
// stored session there is one per activity segment.
struct ReceiptActivitySample
{
    Date startDate;
    Date endDate;
    double duration = 0.0; // recorded length; shortens the stretch, never lengthens it
    ActivityClassification classification = ActivityClassification::unclassified;
    bool isInactive = false;
    ActivitySourceType source = ActivitySourceType::application;
    QString stableIdentifier; // carried into every piece cut from this stretch

    friend bool operator==(const ReceiptActivitySample&, const ReceiptActivitySample&) = default;
};
