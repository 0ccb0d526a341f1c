#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// The text of a custom minutes (or seconds) field: what a typed text means
// and how a value is shown, both in the user's locale, with no rounding,
// clamping or rejection of a number (that belongs to the caller).
namespace settingsMinuteText {

// The number a committed text stands for, read with the locale's decimal and
// grouping separators; nothing for text that is no number.
std::optional<double> parse(const QString& text, const QLocale& locale);

// The value as a plain decimal number: no grouping, no exponent, as many
// fraction digits as it needs (12.5, 1440, "1,5" under a decimal comma).
QString format(double value, const QLocale& locale);

} // namespace settingsMinuteText
