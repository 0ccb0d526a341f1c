#pragma once

#include "common/values/Date.h"

#include <QLocale>
#include <QString>

class AnalyticsCalendar;

// The time span a fact's evidence covers; `end` is excluded.
struct LocalInsightPeriod
{
    Date start;
    Date end;

    // "May 6, 2024 – May 12, 2024": the first day and the last covered day
    // (the end minus one second, so a Monday-to-Monday week reads Monday to
    // Sunday), each as an abbreviated date in `calendar` and `locale`, joined
    // by an en dash between blanks.
    QString displayLabel(const AnalyticsCalendar& calendar, const QLocale& locale) const;

    friend bool operator==(const LocalInsightPeriod&, const LocalInsightPeriod&) = default;
};
