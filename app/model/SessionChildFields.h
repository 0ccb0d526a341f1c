#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"

#include <vector>

// The stored values of one session's children, each list in the order the
// session's relationship gives it, each child's link to its session empty.
struct SessionChildFields
{
    std::vector<ActivitySegmentFields> segments;
    std::vector<ConfirmedNoInputIntervalFields> confirmedNoInputIntervals;
    std::vector<LocalPDFIdentityFields> localPDFIdentities;
};
