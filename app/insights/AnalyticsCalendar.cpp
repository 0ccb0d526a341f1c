#include "app/insights/AnalyticsCalendar.h"

#include "app/format/DateStyle.h"
#include "app/insights/AnalyticsWeek.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

// Far beyond any real session (about 250,000 years either side of 1970) and
// well inside what QDateTime and a double's whole milliseconds can hold.
constexpr double millisecondLimit = 8.0e15;

std::optional<qint64> wholeMilliseconds(Date moment)
{
    if (!moment.isFinite())
        return std::nullopt;
    const double ms = std::round(moment.unixSeconds() * 1000.0);
    if (!(std::fabs(ms) < millisecondLimit))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

Date dateOf(const QDateTime& dt)
{
    return Date::fromMillisecondsSince1970(static_cast<double>(dt.toMSecsSinceEpoch()));
}

} // namespace

AnalyticsCalendar::AnalyticsCalendar(QTimeZone timeZone, Qt::DayOfWeek firstWeekday)
    : m_timeZone(std::move(timeZone))
    , m_firstWeekday(firstWeekday)
{ }

AnalyticsCalendar AnalyticsCalendar::system()
{
    return AnalyticsCalendar(QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek());
}

QDate AnalyticsCalendar::localDate(Date moment) const
{
    const auto ms = wholeMilliseconds(moment);
    if (!ms)
        return {};
    const QDate day = QDateTime::fromMSecsSinceEpoch(*ms, m_timeZone).date();
    if (!day.isValid())
        return {};
    // Rounding to whole milliseconds can carry a moment just before midnight
    // over it (or the other way); the day's own boundaries decide.
    if (const auto start = startOfDay(day); start && moment < *start)
        return day.addDays(-1);
    if (const auto next = startOfDay(day.addDays(1)); next && moment >= *next)
        return day.addDays(1);
    return day;
}

std::optional<Date> AnalyticsCalendar::startOfDay(QDate day) const
{
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay(m_timeZone);
    if (!start.isValid())
        return std::nullopt;
    return dateOf(start);
}

std::optional<Date> AnalyticsCalendar::startOfDay(Date moment) const
{
    return startOfDay(localDate(moment));
}

std::optional<Date> AnalyticsCalendar::addingDays(Date moment, qint64 days) const
{
    const QDate day = localDate(moment);
    if (!day.isValid())
        return std::nullopt;
    const QDate target = day.addDays(days);
    if (!target.isValid())
        return std::nullopt;
    // The common case, and the one a daylight-saving change must not bend:
    // the start of a day moves to the start of the target day.
    if (const auto start = startOfDay(day); start && *start == moment)
        return startOfDay(target);
    const auto ms = wholeMilliseconds(moment);
    if (!ms)
        return std::nullopt;
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(*ms, m_timeZone).addDays(days);
    if (!moved.isValid())
        return std::nullopt;
    // Keep the part below a millisecond that the conversion dropped.
    const double fraction = moment.secondsSince(Date::fromMillisecondsSince1970(static_cast<double>(*ms)));
    return dateOf(moved).addingSeconds(fraction);
}

std::optional<AnalyticsCalendar::Interval> AnalyticsCalendar::weekInterval(Date moment) const
{
    const QDate day = localDate(moment);
    if (!day.isValid())
        return std::nullopt;
    const int offset = (day.dayOfWeek() - static_cast<int>(m_firstWeekday) + 7) % 7;
    const QDate first = day.addDays(-offset);
    const auto start = startOfDay(first);
    const auto end = startOfDay(first.addDays(7));
    if (!start || !end)
        return std::nullopt;
    return Interval {*start, *end};
}

AnalyticsWeek AnalyticsWeek::containing(Date date, const AnalyticsCalendar& calendar)
{
    if (const auto interval = calendar.weekInterval(date))
        return AnalyticsWeek {interval->start, interval->end};
    const Date start = calendar.startOfDay(date).value_or(date);
    return AnalyticsWeek {start, calendar.addingDays(start, 7).value_or(start)};
}

QString AnalyticsWeek::displayLabel(const AnalyticsCalendar& calendar, const QLocale& locale) const
{
    return dateStyle::abbreviatedDate(calendar.localDate(start), locale) + QStringLiteral(" \u2013 ")
        + dateStyle::abbreviatedDate(calendar.localDate(end.addingSeconds(-1.0)), locale);
}
