/*
 * Reads the real-time clock and turns seconds plus nanoseconds into a Date.
 */
#include "common/time/SystemWallClock.h"

#include <ctime>

Date SystemWallClock::now() const
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Date::fromUnixSeconds(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}
