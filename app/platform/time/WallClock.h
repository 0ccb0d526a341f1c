#pragma once

#include "common/values/Date.h"

namespace platform {

// The wall-clock date. Only a label for moments: durations come from
// MonotonicTimeProviding.
class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual Date now() const = 0;
};

// The system's real-time clock.
class SystemWallClock final : public WallClock
{
public:
    Date now() const override;
};

} // namespace platform
