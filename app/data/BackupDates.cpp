/*
 * Converts between a moment and the text that backup files hold for it. Writing floors the
 * seconds, splits them into a day number and a time of day, and places the digits at fixed
 * positions. Reading checks the same positions, then joins the fields into seconds and takes off
 * the zone's offset. Neither direction depends on a locale or keeps state between calls, and an
 * unfit date or text gives no value.
 */
#include "app/data/BackupDates.h"

#include "common/time/CivilCalendar.h"

#include <cmath>
#include <cstdint>

namespace {

using civil::civilFromDays;
using civil::daysFromCivil;
using civil::daysInMonth;

// The caller makes sure that the text reaches at + count, since the length is not checked here.
// After a false, `out` may hold the digits read so far.
bool digits(std::string_view text, std::size_t at, std::size_t count, unsigned& out)
{
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + unsigned(c - '0');
    }
    return true;
}

} // namespace

namespace backupDates {

bool formatInto(Date date, char* out)
{
    const double unix = date.unixSeconds();
    if (!std::isfinite(unix))
        return false;
    const double whole = std::floor(unix);
    // Years 0001 to 9999 only: the form has four year digits.
    if (whole < -62135596800.0 || whole > 253402300799.0)
        return false;
    const auto seconds = static_cast<std::int64_t>(whole);
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 can leave a negative rest: for second -1,
    // day 0 and rest -1 become day -1 and rest 86399, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(days, y, m, d);
    // Filled from the last digit back, which gives the leading zeros: 3 at width 2 becomes 03.
    const auto put = [&](std::size_t at, std::int64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[at + std::size_t(i)] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, y, 4);
    out[4] = '-';
    put(5, m, 2);
    out[7] = '-';
    put(8, d, 2);
    out[10] = 'T';
    put(11, rest / 3600, 2);
    out[13] = ':';
    put(14, rest / 60 % 60, 2);
    out[16] = ':';
    put(17, rest % 60, 2);
    out[19] = 'Z';
    return true;
}

std::optional<std::string> format(Date date)
{
    std::string text(textLength, '\0');
    if (!formatInto(date, text.data()))
        return std::nullopt;
    return text;
}

std::optional<Date> parse(std::string_view text)
{
    // 2025-03-14T09:26:53Z or 2025-03-14T09:26:53+01:00
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-'
        || !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) || text[13] != ':'
        || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    std::int64_t offset = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z')
            return std::nullopt;
    } else {
        unsigned oh = 0, om = 0;
        const char sign = text[19];
        if ((sign != '+' && sign != '-') || !digits(text, 20, 2, oh) || text[22] != ':'
            || !digits(text, 23, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (std::int64_t(oh) * 3600 + om * 60) * (sign == '-' ? -1 : 1);
    }
    // A zone ahead of UTC shows a later clock, so its offset is subtracted: 09:26:53+01:00 is
    // 08:26:53 in UTC.
    const std::int64_t unix = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset;
    return Date::fromUnixSeconds(static_cast<double>(unix));
}

} // namespace backupDates
