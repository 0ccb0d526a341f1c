#pragma once

#include "common/values/Date.h"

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

    friend bool operator==(const AnalyticsWeek&, const AnalyticsWeek&) = default;
};
