#pragma once

#include "common/values/Date.h"

#include <QLocale>
#include <QString>

class AnalyticsCalendar;

// One local-calendar week: `start` included, `end` excluded. The unit of the
// Insights page, the weekly comparison and the weekly receipt.
struct AnalyticsWeek
{
    Date start;
    Date end;

    // The calendar's week that contains `date`. A calendar that cannot give a
    // week interval gives the seven days from the start of the date's day
    // (ending at that start when even the day arithmetic fails).
    static AnalyticsWeek containing(Date date, const AnalyticsCalendar& calendar);

    bool contains(Date date) const { return start <= date && date < end; }

    // "Mar 2, 2026 – Mar 8, 2026": the first day and the week's last day (its
    // end minus one second, never the next week's first day), each as the
    // abbreviated date of `calendar`'s local day in `locale`.
    QString displayLabel(const AnalyticsCalendar& calendar, const QLocale& locale = QLocale()) const;

    friend bool operator==(const AnalyticsWeek&, const AnalyticsWeek&) = default;
};
