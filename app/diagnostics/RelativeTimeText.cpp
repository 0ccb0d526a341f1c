/*
 * Turns the signed distance between two dates into one English phrase. text() walks a table of
 * units from the largest down and stops at the first that fits at least once; the sign of the
 * distance picks the past or the future wording.
 */
#include "app/diagnostics/RelativeTimeText.h"

#include <array>
#include <cmath>

namespace RelativeTimeText {

namespace {

struct Unit
{
    double seconds;
    const char* singular;
    const char* plural;
    // The named form of one unit back and ahead ("yesterday"), or null.
    const char* last;
    const char* next;
};

// The order must stay largest first, as the first fit wins. Months and years have fixed lengths,
// so 364 days back gives "12 months ago", not "last year".
constexpr std::array units {
    Unit {365.0 * 86400.0, "year", "years", "last year", "next year"},
    Unit {30.0 * 86400.0, "month", "months", "last month", "next month"},
    Unit {7.0 * 86400.0, "week", "weeks", "last week", "next week"},
    Unit {86400.0, "day", "days", "yesterday", "tomorrow"},
    Unit {3600.0, "hour", "hours", nullptr, nullptr},
    Unit {60.0, "minute", "minutes", nullptr, nullptr},
    Unit {1.0, "second", "seconds", nullptr, nullptr},
};

} // namespace

QString text(Date moment, Date now)
{
    const double delta = moment.secondsSinceReferenceDate() - now.secondsSinceReferenceDate();
    // An infinite or NaN distance has no whole count to convert to an integer.
    if (!std::isfinite(delta))
        return QStringLiteral("now");
    const bool past = delta < 0;
    const double magnitude = std::fabs(delta);
    for (const Unit& unit : units) {
        const double count = std::floor(magnitude / unit.seconds);
        if (count < 1)
            continue;
        // Judged by elapsed time, not by the calendar: 90000 seconds back is one whole day, hence
        // "yesterday".
        if (count == 1 && unit.last)
            return QString::fromLatin1(past ? unit.last : unit.next);
        const QString amount = QStringLiteral("%1 %2")
                                   .arg(static_cast<qint64>(count))
                                   .arg(QString::fromLatin1(count == 1 ? unit.singular : unit.plural));
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    // Less than one second apart, in either direction.
    return QStringLiteral("now");
}

} // namespace RelativeTimeText
