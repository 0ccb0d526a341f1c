#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The text of a minutes field and its reading, shared by session setup and
// the template editor. Both read numbers the same way whatever the user's
// locale, so that "1,5" never silently becomes 15 or 1.5 depending on the
// machine.
namespace MinutesText {

// seconds / 60 as an integer when whole ("25", "1440"), else with one decimal
// and a point ("1.5", "37.5", "1.7"; printf's "%.1f").
QString fromSeconds(double seconds);

// The whole text as a number in the C locale's syntax: an optional sign,
// digits with a point as decimal separator, an optional exponent. No
// hexadecimal, no blanks anywhere, nothing left over; "inf" and "nan" read
// as the values they name (the callers refuse them as not finite).
std::optional<double> readNumber(QStringView text);

} // namespace MinutesText
