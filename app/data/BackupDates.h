#pragma once

#include "common/values/Date.h"

#include <optional>
#include <string>
#include <string_view>

// The one date form of backup files: "2025-03-14T09:26:53Z", whole seconds in UTC.
namespace backupDates {

// The date with its fraction of a second dropped (rounded down, so that the
// order of two dates is kept), as text; nothing for a date that is not finite
// or lies outside the years 0001 to 9999.
std::optional<std::string> format(Date date);

// The same text written into `out`, which holds textLength characters (no
// terminating NUL); false, and nothing written, where format() gives nothing.
inline constexpr std::size_t textLength = 20;
bool formatInto(Date date, char* out);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM" / "-HH:MM". A
// fraction of a second, a missing zone or a field out of range is refused.
std::optional<Date> parse(std::string_view text);

} // namespace backupDates
