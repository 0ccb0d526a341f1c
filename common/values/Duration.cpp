/*
 * Clamps durations in seconds to the range from 0 to maximumDuration and adds them without leaving
 * that range.
 */
#include "common/values/Duration.h"

#include <cmath>

namespace duration {

double sanitizedDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 0.0;
    return seconds > maximumDuration ? maximumDuration : seconds;
}

double saturatingAdd(double a, double b)
{
    return sanitizedDuration(sanitizedDuration(a) + sanitizedDuration(b));
}

} // namespace duration
