#pragma once

#include "common/time/WallClockProviding.h"

// The system's real-time clock (CLOCK_REALTIME).
class SystemWallClock final : public WallClockProviding
{
public:
    Date now() const override;
};
