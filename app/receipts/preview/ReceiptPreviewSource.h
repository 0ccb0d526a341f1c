#pragma once

#include "app/insights/AnalyticsModels.h"
#include "app/preferences/StudyCalendar.h"
#include "app/receipts/SessionReceiptInput.h"
#include "common/values/Date.h"

#include <variant>
#include <vector>

// What a receipt preview shows. Screens build it from snapshots taken on the
// main thread; the preview copies it and never changes it.
struct SessionReceiptSource
{
    SessionReceiptInput input;
};

struct DailyReceiptSource
{
    Date day; // a moment within the day
    std::vector<SessionReceiptInput> inputs; // the sessions to consider, in start order
    StudyCalendar calendar = StudyCalendar::current();
};

struct WeeklyReceiptSource
{
    WeeklyAnalytics analytics;
};

using ReceiptPreviewSource = std::variant<SessionReceiptSource, DailyReceiptSource, WeeklyReceiptSource>;
