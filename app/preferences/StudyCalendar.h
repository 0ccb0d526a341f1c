#pragma once

#include "common/values/Date.h"

#include <QDate>
#include <QTimeZone>
#include <optional>

// The user's calendar: the Gregorian calendar in one time zone. Days, hours
// and "the same day" are all asked of it, so that tests can run under any
// zone, daylight-saving changes included, whatever the machine's zone is.
class StudyCalendar
{
public:
    // One calendar day: from its first moment to the first moment of the
    // next day. Both ends count as inside.
    struct DayInterval
    {
        Date start;
        Date end;

        bool contains(Date date) const { return start <= date && date <= end; }
        friend bool operator==(const DayInterval&, const DayInterval&) = default;
    };

    struct Components
    {
        int era = 0; // 1 for years of the common era, 0 before
        int year = 0; // counted within the era, so never 0 or negative
        int month = 0;
        int day = 0;
        int hour = 0;

        friend bool operator==(const Components&, const Components&) = default;
    };

    explicit StudyCalendar(QTimeZone zone);

    // The system's zone as it is now; call again after the settings change.
    static StudyCalendar current();

    const QTimeZone& timeZone() const { return m_zone; }

    // Each gives nothing for a moment that is not finite or outside the
    // calendar's range.
    std::optional<QDate> localDate(Date date) const;
    std::optional<Components> components(Date date) const;
    std::optional<DayInterval> dayInterval(Date date) const;
    std::optional<Date> startOfDay(Date date) const;
    std::optional<Date> startOfDay(QDate day) const;
    bool isDateInSameDay(Date a, Date b) const;

    // The moment of the given local time on a day. A time skipped by a clock
    // change gives the first moment after the gap; a time that occurs twice
    // gives the first occurrence.
    std::optional<Date> date(QDate day, int hour, int minute, int second) const;

private:
    QTimeZone m_zone;
};
