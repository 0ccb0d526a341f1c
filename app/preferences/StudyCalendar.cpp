#include "app/preferences/StudyCalendar.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// QDateTime's range is far wider, but beyond a few thousand years time zone
// rules mean nothing and the millisecond conversion must not overflow.
constexpr double maximumUnixSeconds = 100000.0 * 365.25 * 86400.0;
constexpr qint64 dayMs = 86400LL * 1000;

std::optional<qint64> unixMilliseconds(Date date)
{
    const double seconds = date.unixSeconds();
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumUnixSeconds)
        return std::nullopt;
    // Rounded down, so that a moment just before a boundary stays before it.
    return static_cast<qint64>(std::floor(seconds * 1000.0));
}

Date fromUnixMilliseconds(qint64 ms)
{
    return Date::fromUnixSeconds(static_cast<double>(ms) / 1000.0);
}

} // namespace

StudyCalendar::StudyCalendar(QTimeZone zone)
    : m_zone(zone.isValid() ? std::move(zone) : QTimeZone::utc())
{ }

StudyCalendar StudyCalendar::current()
{
    return StudyCalendar(QTimeZone::systemTimeZone());
}

std::optional<QDate> StudyCalendar::localDate(Date date) const
{
    const auto ms = unixMilliseconds(date);
    if (!ms)
        return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms, m_zone);
    if (!local.isValid())
        return std::nullopt;
    return local.date();
}

std::optional<StudyCalendar::Components> StudyCalendar::components(Date date) const
{
    const auto ms = unixMilliseconds(date);
    if (!ms)
        return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms, m_zone);
    if (!local.isValid())
        return std::nullopt;
    const QDate day = local.date();
    Components c;
    // QDate has no year 0: year -1 is the first year before the common era.
    c.era = day.year() > 0 ? 1 : 0;
    c.year = day.year() > 0 ? day.year() : -day.year();
    c.month = day.month();
    c.day = day.day();
    c.hour = local.time().hour();
    return c;
}

std::optional<Date> StudyCalendar::startOfDay(QDate day) const
{
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay(m_zone);
    if (!start.isValid())
        return std::nullopt;
    return fromUnixMilliseconds(start.toMSecsSinceEpoch());
}

std::optional<Date> StudyCalendar::startOfDay(Date date) const
{
    const auto day = localDate(date);
    if (!day)
        return std::nullopt;
    return startOfDay(*day);
}

std::optional<StudyCalendar::DayInterval> StudyCalendar::dayInterval(Date date) const
{
    const auto day = localDate(date);
    if (!day)
        return std::nullopt;
    const auto start = startOfDay(*day);
    const auto end = startOfDay(day->addDays(1));
    if (!start || !end)
        return std::nullopt;
    return DayInterval {*start, *end};
}

bool StudyCalendar::isDateInSameDay(Date a, Date b) const
{
    const auto first = localDate(a);
    const auto second = localDate(b);
    return first && second && *first == *second;
}

std::optional<Date> StudyCalendar::date(QDate day, int hour, int minute, int second) const
{
    const QTime time(hour, minute, second);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The wall time written as if it were UTC; every real moment that shows
    // it is this minus the offset in force at that moment.
    const qint64 wall = QDateTime(day, time, QTimeZone::utc()).toMSecsSinceEpoch();

    struct Change
    {
        qint64 atUtc;
        qint64 before; // offset in ms just before the change
        qint64 after;
    };
    std::vector<qint64> offsets;
    std::vector<Change> changes;
    const auto offsetAt = [this](qint64 utcMs) {
        return static_cast<qint64>(
                   m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc())))
            * 1000;
    };
    const qint64 from = wall - 2 * dayMs;
    const qint64 to = wall + 2 * dayMs;
    offsets.push_back(offsetAt(from));
    if (m_zone.hasTransitions()) {
        const auto list = m_zone.transitions(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()),
            QDateTime::fromMSecsSinceEpoch(to, QTimeZone::utc()));
        for (const auto& t : list) {
            const qint64 at = t.atUtc.toMSecsSinceEpoch();
            const qint64 after = static_cast<qint64>(t.offsetFromUtc) * 1000;
            changes.push_back(Change {at, offsetAt(at - 1), after});
            offsets.push_back(after);
        }
    }

    std::optional<qint64> earliest;
    for (const qint64 offset : offsets) {
        const qint64 candidate = wall - offset;
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return fromUnixMilliseconds(*earliest);

    // Skipped by a clock change: the first moment after the gap is the change itself.
    for (const auto& change : changes) {
        if (change.after > change.before && wall >= change.atUtc + change.before
            && wall < change.atUtc + change.after)
            return fromUnixMilliseconds(change.atUtc);
    }
    return std::nullopt;
}
