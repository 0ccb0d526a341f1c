#pragma once

#include "common/values/Date.h"

// The wall-clock date: what "now" is for every stamp, week and age the two
// programs compute. Only a label for moments: durations that must survive
// suspend come from the monotonic clock. Injected everywhere "now" is read,
// so tests move it by hand.
class WallClockProviding
{
public:
    virtual ~WallClockProviding() = default;
    virtual Date now() const = 0;
};
