#pragma once

#include "app/engine/timeline/ActivityState.h"
#include "app/engine/timeline/FinalizedActivityInterval.h"

class ActivitySegment;

// Writing the timeline's activity into a stored segment. Both do nothing for
// a null segment, so callers can pass the open segment whether or not one is
// open.
namespace activitySegment {

// Writes the twelve activity fields of `state` (name to fallback reason) and
// nothing else; each optional field is written as present or absent.
void applyState(ActivitySegment* segment, const ActivityState& state);

// Writes the interval's start date, end date and duration (0 when negative
// or not a number), then its state's twelve fields.
void applyInterval(ActivitySegment* segment, const FinalizedActivityInterval& interval);

} // namespace activitySegment
