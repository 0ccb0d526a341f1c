/*
 * Turns a double into its shortest decimal text with std::to_chars: NaN and infinities are written
 * first, then the magnitude picks fixed or exponent form, and shortestDecimal wraps the buffer
 * writer in a QString.
 */
#include "common/values/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace numberText {

qsizetype writeShortestDecimal(char* buffer, double value)
{
    if (std::isnan(value)) {
        std::memcpy(buffer, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(buffer, "-inf", 4);
            return 4;
        }
        std::memcpy(buffer, "inf", 3);
        return 3;
    }
    const double size = std::fabs(value);
    // Zero is excluded because 0.0 lies below 1e-4 and would otherwise take the exponent form.
    const bool exponent = value != 0.0 && (size < 1e-4 || size >= 1e16);
    // Two characters stay free for the ".0" of a whole number.
    const auto result = std::to_chars(buffer, buffer + shortestDecimalCapacity - 2, value,
        exponent ? std::chars_format::scientific : std::chars_format::fixed);
    char* last = result.ptr;
    // Fixed form writes 300.0 as "300", so the suffix is added here; "1e+16" stays as it is.
    if (!exponent && std::find(buffer, last, '.') == last) {
        *last++ = '.';
        *last++ = '0';
    }
    return static_cast<qsizetype>(last - buffer);
}

QString shortestDecimal(double value)
{
    char buffer[shortestDecimalCapacity];
    const qsizetype length = writeShortestDecimal(buffer, value);
    return QString::fromLatin1(buffer, length);
}

} // namespace numberText
