#pragma once

#include "common/values/Date.h"

#include <QDate>
#include <QTimeZone>
#include <optional>

// The local calendar that weeks and days are counted in: a time zone and the
// weekday a week starts on. Injected everywhere so that results never depend
// on the machine's settings, and so that a day across a daylight-saving change
// keeps its real length (23 or 25 hours). Plain value; any thread.
class AnalyticsCalendar
{
public:
    AnalyticsCalendar(QTimeZone timeZone, Qt::DayOfWeek firstWeekday);

    // The user's current time zone and the first weekday of the current locale.
    static AnalyticsCalendar system();

    const QTimeZone& timeZone() const { return m_timeZone; }
    Qt::DayOfWeek firstWeekday() const { return m_firstWeekday; }

    // The local calendar day of a moment; invalid for a moment the calendar
    // cannot place (not finite, or beyond the calendar's range).
    QDate localDate(Date moment) const;

    // The first moment of a local day (the day's midnight, or the end of a
    // gap when midnight is skipped); nothing for an invalid day.
    std::optional<Date> startOfDay(QDate day) const;
    std::optional<Date> startOfDay(Date moment) const;

    // Whole days added by the calendar: the same local time `days` days later
    // (a start of day stays a start of day across a daylight-saving change).
    std::optional<Date> addingDays(Date moment, qint64 days) const;

    // Whole weeks added by the calendar (seven days each).
    std::optional<Date> addingWeeks(Date moment, qint64 weeks) const { return addingDays(moment, weeks * 7); }

    struct Interval
    {
        Date start;
        Date end;
    };
    // The week-of-year interval that contains a moment: from the start of the
    // latest first weekday on or before the moment's day, to the start of the
    // same weekday seven days later.
    std::optional<Interval> weekInterval(Date moment) const;

    friend bool operator==(const AnalyticsCalendar& a, const AnalyticsCalendar& b)
    {
        return a.m_timeZone == b.m_timeZone && a.m_firstWeekday == b.m_firstWeekday;
    }

private:
    QTimeZone m_timeZone;
    Qt::DayOfWeek m_firstWeekday;
};
