#pragma once

#include <cmath>

// "To the nearest" means halves away from zero throughout the app.
namespace rounding {

inline double halfAwayFromZero(double v)
{
    return std::round(v);
}

// Rounds to `digits` decimal places, halves away from zero.
inline double halfAwayFromZero(double v, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::round(v * scale) / scale;
}

} // namespace rounding
