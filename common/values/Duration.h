#pragma once

// Durations are seconds in a double. Every total is built from sanitised
// values so that a broken record can never produce NaN, infinity or a
// negative figure on screen.
namespace duration {

// About one hundred years.
inline constexpr double maximumDuration = 3155760000.0;

// Non-finite or negative becomes 0; anything above the maximum is capped.
double sanitizedDuration(double seconds);

// Adds two sanitised durations and sanitises the sum.
double saturatingAdd(double a, double b);

} // namespace duration
