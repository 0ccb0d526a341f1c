#pragma once

#include "app/preferences/StudyCalendar.h"
#include "app/receipts/SessionReceiptInput.h"
#include "app/receipts/WeeklyReceiptInput.h"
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

// The week as the receipt reads it; the Insights page makes it from its
// analytics with WeeklyReceiptInput::fromAnalytics.
struct WeeklyReceiptSource
{
    WeeklyReceiptInput week;
};

using ReceiptPreviewSource = std::variant<SessionReceiptSource, DailyReceiptSource, WeeklyReceiptSource>;
