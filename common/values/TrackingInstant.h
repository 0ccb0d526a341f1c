#pragma once

#include "common/values/Date.h"

// One reading of "now": the wall-clock date, read first, and the monotonic
// seconds of the clock that keeps counting during suspend. An operation takes
// one instant and hands it to every step it runs.
struct TrackingInstant
{
    Date wall;
    double monotonic = 0.0;

    friend constexpr bool operator==(const TrackingInstant&, const TrackingInstant&) = default;
};
