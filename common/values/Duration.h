#pragma once

#include <cmath>

// Durations are seconds in a double. Every total is built from sanitised
// values so that a broken record can never produce NaN, infinity or a
// negative figure on screen.
namespace duration {

// About one hundred years.
inline constexpr double maximumDuration = 3155760000.0;

// Non-finite or negative becomes 0; anything above the maximum is capped.
// Inline: the tracking calculation calls these for every piece of every
// session, and the running session's totals are recomputed every second.
inline double sanitizedDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 0.0;
    return seconds > maximumDuration ? maximumDuration : seconds;
}

// Adds two sanitised durations and sanitises the sum.
inline double saturatingAdd(double a, double b)
{
    return sanitizedDuration(sanitizedDuration(a) + sanitizedDuration(b));
}

} // namespace duration
