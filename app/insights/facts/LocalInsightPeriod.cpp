/*
 * Turns a period's two instants into days through the calendar, then formats those days with the
 * locale, so the calendar decides which dates are named.
 */
#include "app/insights/facts/LocalInsightPeriod.h"

#include "app/format/DateStyle.h"
#include "app/insights/AnalyticsCalendar.h"

QString LocalInsightPeriod::displayLabel(const AnalyticsCalendar& calendar, const QLocale& locale) const
{
    const QDate first = calendar.localDate(start);
    const QDate last = calendar.localDate(end.addingSeconds(-1.0));
    return dateStyle::abbreviatedDate(first, locale) + QStringLiteral(" \u2013 ")
        + dateStyle::abbreviatedDate(last, locale);
}
