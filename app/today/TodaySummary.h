#pragma once

#include "app/accounting/ReceiptMetrics.h"
#include "app/preferences/StudyCalendar.h"
#include "common/values/Date.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class StudySession;

// The figure, sentence and goal card of the Today screen's summary. Pure
// over their inputs (the goal reads the session records on the main thread).
namespace TodaySummary {

// Focused plus studying-away time of today's metrics; 0 without them.
double studyTime(const std::optional<ReceiptMetrics>& metrics);
// "45m", "1h 0m", "0m".
QString studyTimeText(const std::optional<ReceiptMetrics>& metrics);
// What follows the figure: "of study recorded today." or "of study across 2
// sessions · 85% focus." and its low-coverage form.
QString summarySentence(std::size_t todaySessionCount, const std::optional<ReceiptMetrics>& metrics);

struct DailyGoalCard
{
    qint64 goalMinutes = 0;
    double studiedSeconds = 0.0;
    qint64 studiedMinutes = 0;
    bool reached = false;
    double progress = 0.0;

    // "Daily goal complete" or "Daily goal · 25 of 60 minutes".
    QString text() const;
    // "25 of 60 minutes complete".
    QString accessibilityValue() const;
};

// Counts each session once, only when it started on the day of now and
// counts for analytics (an interrupted session does not), with its focused
// and studying-away time. None for a goal under one minute or a day the
// calendar cannot give.
std::optional<DailyGoalCard> dailyGoalCard(qint64 goalMinutes,
    const std::vector<std::shared_ptr<StudySession>>& sessions, Date now, const StudyCalendar& calendar);

} // namespace TodaySummary
