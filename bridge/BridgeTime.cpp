/*
 * Converts between Date values and the time texts of the bridge, and builds the number that starts
 * a queued file's name. Parsing checks the text position by position and then computes in whole
 * milliseconds; formatting goes back through a day number and the time of day. A Date counts
 * seconds from 2001-01-01 UTC while the calendar helpers count days from 1970, so both directions
 * shift by the same constant.
 */
#include "bridge/BridgeTime.h"

#include "common/time/CivilCalendar.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bridge {

namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::daysInMonth;

// Reads exactly count decimal digits, so a sign, a blank or a text that ends too early fails. On
// failure out keeps its old value.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& out)
{
    if (at + count > s.size())
        return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// 11323 days of 86400 seconds, from 1970-01-01 to 2001-01-01.
constexpr std::int64_t referenceOffsetSeconds = 978307200;

} // namespace

std::optional<Date> parseIso8601Timestamp(std::string_view s)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must stay ahead of s[4] and the later indexes, because string_view does not
    // check them.
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-'
        || !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':'
        || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    // The month is tested before daysInMonth receives it. Second 60 is refused, so a leap second
    // does not parse.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::size_t pos = 19;
    std::int64_t nanoseconds = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t count = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (++count > 9)
                return std::nullopt;
            nanoseconds = nanoseconds * 10 + (s[pos] - '0');
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        // Scales the fraction to nanoseconds: ".25" gives 25, and seven more factors of ten make
        // 250000000.
        for (std::size_t i = count; i < 9; ++i)
            nanoseconds *= 10;
    }

    int offsetSeconds = 0;
    if (pos >= s.size())
        return std::nullopt; // no zone
    if (s[pos] == 'Z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        int zh = 0, zm = 0;
        if (!digits(s, pos + 1, 2, zh))
            return std::nullopt;
        std::size_t minutesAt = pos + 3;
        if (minutesAt < s.size() && s[minutesAt] == ':')
            ++minutesAt;
        if (!digits(s, minutesAt, 2, zm) || zh > 23 || zm > 59)
            return std::nullopt;
        offsetSeconds = sign * (zh * 3600 + zm * 60);
        pos = minutesAt + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;

    // Local time minus its offset is UTC: 2001-01-01T01:00:00+01:00 ends as 978307200, which is
    // reference second 0.
    const std::int64_t unixSeconds
        = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600
        + minute * 60 + second - offsetSeconds;
    const std::int64_t referenceMilliseconds
        = (unixSeconds - referenceOffsetSeconds) * 1000 + nanoseconds / 1000000;
    // Digits below the millisecond are added separately, so they do not disturb the single
    // division above: .1234567 is 123 ms plus 456700 ns.
    const std::int64_t belowMillisecond = nanoseconds % 1000000;
    double value = static_cast<double>(referenceMilliseconds) / 1000.0;
    if (belowMillisecond != 0)
        value += static_cast<double>(belowMillisecond) / 1e9;
    return Date(value);
}

std::optional<Date> parseIso8601Timestamp(const QString& text)
{
    // Only ASCII can match; anything longer than the longest form is refused
    // before converting.
    if (text.size() > 40)
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    return parseIso8601Timestamp(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

QString formatIso8601Timestamp(Date date)
{
    // Time below the millisecond is dropped, not rounded: 12.3459 s is
    // "12.345". Whole microseconds first, so that a time read from a
    // millisecond text (which a double cannot hold exactly) is not pushed
    // below its own millisecond.
    const double microseconds = std::round(date.secondsSinceReferenceDate() * 1e6);
    double ms = std::floor(microseconds / 1000.0);
    // Years 0 to 9999 keep the four-digit form; anything else is clamped.
    constexpr double minimum = -(referenceOffsetSeconds + 62167219200.0) * 1000.0; // 0000-01-01
    constexpr double maximum = (253402300799.0 - referenceOffsetSeconds) * 1000.0 + 999.0; // 9999-12-31
    // NaN and infinity become the reference date, 2001-01-01, because converting them to an
    // integer below would be undefined.
    if (!std::isfinite(ms))
        ms = 0.0;
    ms = std::clamp(ms, minimum, maximum);
    const std::int64_t unixMs = static_cast<std::int64_t>(ms) + referenceOffsetSeconds * 1000;
    std::int64_t days = unixMs / 86400000;
    std::int64_t rest = unixMs % 86400000;
    // Division cuts toward zero, so a time before 1970 needs a borrow: -1 ms gives day 0 and rest
    // -1, corrected to day -1 and 86399999, which is 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    const int millis = static_cast<int>(rest % 1000);
    const int secs = static_cast<int>(rest / 1000);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(y), m, d,
        secs / 3600, secs / 60 % 60, secs % 60, millis);
    return QString::fromLatin1(buffer);
}

std::int64_t microsecondsSince1970(Date date)
{
    // The bound of 9.2e18 lies just inside the 64-bit range, so the cast below cannot overflow.
    const double us = std::trunc(date.unixSeconds() * 1000000.0);
    if (!std::isfinite(us) || us >= 9.2e18 || us <= -9.2e18)
        return 0;
    return static_cast<std::int64_t>(us);
}

QString fileNameTimePrefix(Date date)
{
    // Zero padding makes names sort by time from 1970 on, which the store relies on when it sorts
    // a folder: 1.5 s after 1970 gives 00000000000001500000.
    return QString::asprintf("%020lld", static_cast<long long>(microsecondsSince1970(date)));
}

} // namespace bridge
