#pragma once

#include <QString>
#include <QtGlobal>

// Numbers written the way identifiers built from moments and durations need
// them: the shortest decimal text that reads back to the same double, in full
// (exponent form only below 1e-4 or from 1e16 on, as "1e-05" and "1e+16"); a
// whole number keeps ".0", so that "300" and "300.0" never name different
// things. Infinities and NaN are written "inf", "-inf" and "nan".
namespace numberText {

// Room that writeShortestDecimal needs at most.
inline constexpr qsizetype shortestDecimalCapacity = 64;

// Writes into a buffer of shortestDecimalCapacity characters and returns the
// length; for loops that build many identifiers without allocating.
qsizetype writeShortestDecimal(char* buffer, double value);

QString shortestDecimal(double value);

} // namespace numberText
