#pragma once

#include "app/engine/timeline/ActivityState.h"
#include "common/values/Date.h"

// A finished stretch of the timeline. `duration` is measured on the monotonic
// clock; `endDate` is `startDate` plus `duration`, never a wall-clock reading.
struct FinalizedActivityInterval
{
    Date startDate;
    Date endDate;
    double duration = 0.0;
    ActivityState state;

    friend bool operator==(const FinalizedActivityInterval&, const FinalizedActivityInterval&) = default;
};
