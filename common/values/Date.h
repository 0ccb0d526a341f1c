#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

class QDateTime;

// A moment in time as seconds since 2001-01-01 00:00:00 UTC, the form that
// stored records and bridge files use. All conversions to other clocks and
// text forms live here.
class Date
{
public:
    // Seconds between 1970-01-01 and 2001-01-01 (UTC).
    static constexpr double referenceOffsetFromUnix = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate)
        : m_seconds(secondsSinceReferenceDate)
    { }

    static constexpr Date fromReferenceSeconds(double s) { return Date(s); }
    static constexpr Date fromUnixSeconds(double s) { return Date(s - referenceOffsetFromUnix); }
    static Date fromMillisecondsSince1970(double ms);
    static Date fromQDateTime(const QDateTime& dt);

    constexpr double secondsSinceReferenceDate() const { return m_seconds; }
    constexpr double unixSeconds() const { return m_seconds + referenceOffsetFromUnix; }
    // Milliseconds since 1970, rounded to the nearest whole millisecond.
    std::int64_t millisecondsSince1970() const;
    QDateTime toQDateTime() const;

    bool isFinite() const;

    constexpr Date addingSeconds(double s) const { return Date(m_seconds + s); }
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    // ISO-8601 in UTC with a "Z" zone: "2026-01-02T03:04:05Z", or with three
    // fraction digits "2026-01-02T03:04:05.123Z".
    QString toIso8601(bool withFraction = false) const;

    // Strict ISO-8601: "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9
    // digits, then "Z" or "+HH:MM" / "-HH:MM". A space for "T", a missing
    // zone or an out-of-range field is refused.
    static std::optional<Date> parseIso8601(const QString& text);

    friend constexpr bool operator==(Date a, Date b) { return a.m_seconds == b.m_seconds; }
    friend constexpr auto operator<=>(Date a, Date b) { return a.m_seconds <=> b.m_seconds; }

private:
    double m_seconds = 0.0;
};

// The order in which lists of moments are sorted: earlier first, and a
// moment that is not a number after every one that is. Comparing the seconds
// alone is no strict order once a NaN is among them (it compares neither
// before nor after anything), and sorting by such an order is undefined.
constexpr bool isEarlierNaNLast(Date a, Date b)
{
    const double x = a.secondsSinceReferenceDate();
    const double y = b.secondsSinceReferenceDate();
    const bool xIsNaN = x != x;
    const bool yIsNaN = y != y;
    if (xIsNaN || yIsNaN)
        return !xIsNaN && yIsNaN;
    return x < y;
}
