#pragma once

#include "app/accounting/ReceiptMetrics.h"
#include "app/receipts/ReceiptContent.h"
#include "common/values/Date.h"

#include <cstdint>
#include <vector>

// What the weekly receipt reads of a week's analytics. The analytics live in
// a library that builds on this one, so they are handed over as this value.
struct WeeklyReceiptInput
{
    Date weekStart; // first moment of the week
    Date weekEnd; // first moment after it
    ReceiptMetrics metrics;
    std::int64_t completedSessionCount = 0;
    std::int64_t activeStudyDays = 0;
    // One row per subject (subject and total study time), in the analytics' order.
    std::vector<ReceiptSubjectSummary> subjects;

    friend bool operator==(const WeeklyReceiptInput&, const WeeklyReceiptInput&) = default;

    // From any weekly analytics value with the fields `week.start`,
    // `week.end`, `metrics`, `completedSessionCount`, `activeStudyDays` and
    // `subjects` (each with `subject` and `totalStudyTime`).
    template<typename WeeklyAnalytics>
    static WeeklyReceiptInput fromAnalytics(const WeeklyAnalytics& analytics)
    {
        WeeklyReceiptInput input;
        input.weekStart = analytics.week.start;
        input.weekEnd = analytics.week.end;
        input.metrics = analytics.metrics;
        input.completedSessionCount = analytics.completedSessionCount;
        input.activeStudyDays = analytics.activeStudyDays;
        input.subjects.reserve(analytics.subjects.size());
        for (const auto& subject : analytics.subjects)
            input.subjects.push_back(ReceiptSubjectSummary {subject.subject, subject.totalStudyTime});
        return input;
    }
};
