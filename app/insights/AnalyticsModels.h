#pragma once

#include "app/accounting/ReceiptMetrics.h"
#include "app/insights/AnalyticsWeek.h"
#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The results of the weekly analytics. Plain values, equal field by field.

// One local day of the week.
struct DailyAnalytics
{
    Date date; // the day's first moment
    ReceiptMetrics metrics; // the day's counted sessions combined
    std::int64_t sessionCount = 0;

    friend bool operator==(const DailyAnalytics&, const DailyAnalytics&) = default;
};

// The sessions of one subject in the week.
struct SubjectAnalytics
{
    QString subject; // the subject key (blanks collapsed, "Study Session" when empty)
    double totalStudyTime = 0.0; // focused plus passive-study time
    double focusedTime = 0.0;
    std::optional<double> focusScore; // only on at least 60 s of focused plus distracting time
    std::int64_t sessionCount = 0;

    friend bool operator==(const SubjectAnalytics&, const SubjectAnalytics&) = default;
};

// One distracting application, site, PDF or kind of activity in the week.
struct DistractionAnalytics
{
    QString displayName;
    double duration = 0.0;
    std::int64_t occurrences = 0; // recorded activities, however often the timeline cut them

    friend bool operator==(const DistractionAnalytics&, const DistractionAnalytics&) = default;
};

// The analytics of one local-calendar week.
struct WeeklyAnalytics
{
    AnalyticsWeek week;
    ReceiptMetrics metrics; // the counted sessions combined
    std::int64_t completedSessionCount = 0;
    std::int64_t activeStudyDays = 0; // distinct local days on which a counted session started
    std::vector<DailyAnalytics> days; // always seven, first day first
    std::vector<SubjectAnalytics> subjects; // most study time first
    std::vector<DistractionAnalytics> distractions; // longest first
    std::int64_t sessionsWithUnclassified = 0;

    friend bool operator==(const WeeklyAnalytics&, const WeeklyAnalytics&) = default;
};
