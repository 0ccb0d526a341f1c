/*
 * Reads the system's real-time clock as Unix seconds; 500000000 ns become 0.5.
 */
#include "app/platform/time/WallClock.h"

#include <ctime>

namespace platform {

Date SystemWallClock::now() const
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return Date::fromUnixSeconds(double(ts.tv_sec) + double(ts.tv_nsec) / 1e9);
}

} // namespace platform
