/*
 * Converts Date to and from milliseconds, QDateTime and ISO-8601 text. The conversions meet at
 * Unix seconds, which the header's inline functions shift to or from the stored 2001-based count.
 * Output passes through whole milliseconds, so finer fractions are lost there.
 */
#include "common/values/Date.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

Date Date::fromMillisecondsSince1970(double ms)
{
    return fromUnixSeconds(ms / 1000.0);
}

Date Date::fromQDateTime(const QDateTime& dt)
{
    return fromMillisecondsSince1970(static_cast<double>(dt.toMSecsSinceEpoch()));
}

std::int64_t Date::millisecondsSince1970() const
{
    return static_cast<std::int64_t>(std::llround(unixSeconds() * 1000.0));
}

QDateTime Date::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSince1970(), Qt::UTC);
}

bool Date::isFinite() const
{
    return std::isfinite(m_seconds);
}

// Rounding to milliseconds comes first; without the fraction, the remaining milliseconds are then
// cut off, so 5.9994 s prints as 05 but 5.9996 s as 06.
QString Date::toIso8601(bool withFraction) const
{
    const QDateTime dt = toQDateTime();
    return dt.toString(
        withFraction ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ") : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

std::optional<Date> Date::parseIso8601(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(?:\\.([0-9]{1,9}))?(Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The pattern checks only digit counts, so ranges are checked here: February 30 fails in
    // QDate, and a leap second written as 60 is refused.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    int offsetSeconds = 0;
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        const int zh = zone.mid(1, 2).toInt();
        const int zm = zone.mid(4, 2).toInt();
        if (zh > 23 || zm > 59)
            return std::nullopt;
        // The offset is local time minus UTC and is subtracted below: 12:00:00+02:00 gives 7200
        // and so 10:00:00 UTC.
        offsetSeconds = (zh * 3600 + zm * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }

    double fraction = 0.0;
    if (m.hasCaptured(7) && !m.captured(7).isEmpty())
        fraction = (QStringLiteral("0.") + m.captured(7)).toDouble();

    // Counting days between Julian day numbers keeps the system's time zone out of the result;
    // 1970-01-02 gives 1.
    const qint64 dayNumber = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const double unix = static_cast<double>(dayNumber) * 86400.0 + hour * 3600 + minute * 60 + second
        + fraction - offsetSeconds;
    return fromUnixSeconds(unix);
}
