#pragma once

#include "common/values/Date.h"

// The wall-clock date. Only a label for moments: durations come from the
// monotonic clock.
class WallClockProviding
{
public:
    virtual ~WallClockProviding() = default;
    virtual Date now() const = 0;
};
