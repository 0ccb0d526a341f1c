#pragma once

#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// Time texts of the bridge: the event timestamp and the time prefix of the
// names of queued files.
namespace bridge {

// Strict ISO 8601: "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9
// digits, then "Z", "+HH:MM" or "+HHMM" (or "-"). A blank in place of "T", a
// missing zone or a field out of range is refused. A time with at most
// millisecond digits comes back as whole milliseconds divided by 1000, so that
// writing and reading it again gives the identical value.
std::optional<Date> parseIso8601Timestamp(std::string_view text);
std::optional<Date> parseIso8601Timestamp(const QString& text);

// "2024-12-11T00:00:00.000Z": UTC, three fraction digits; time below the
// millisecond is dropped (toward the past).
QString formatIso8601Timestamp(Date date);

// Seconds since 1970 times 1,000,000, cut toward zero (0 for a time that is
// not finite or does not fit).
std::int64_t microsecondsSince1970(Date date);

// The time prefix of a queued file's name: at least 20 digits with leading
// zeros ("%020lld").
QString fileNameTimePrefix(Date date);

} // namespace bridge
