#pragma once

#include "app/accounting/ReceiptMetrics.h"
#include "app/receipts/ReceiptKind.h"
#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What a receipt includes besides its figures. Copied unchanged into the
// content; the defaults are the receipt preview's.
struct ReceiptContentOptions
{
    bool includeStudyGoal = true; // the session receipt carries the goal
    bool includeExactTimes = false; // session and daily receipts carry start and end times
    bool includeBranding = true; // for the drawing code only
    bool includeSubjectSummary = true; // daily and weekly receipts carry subject rows

    friend bool operator==(const ReceiptContentOptions&, const ReceiptContentOptions&) = default;
};

// One subject row of a daily or weekly receipt. Its identity is the subject.
struct ReceiptSubjectSummary
{
    QString subject;
    double duration = 0.0; // seconds

    friend bool operator==(const ReceiptSubjectSummary&, const ReceiptSubjectSummary&) = default;
};

// The receipt document: everything a receipt shows, built by ReceiptBuilder.
struct ReceiptContent
{
    ReceiptKind kind = ReceiptKind::session;
    QString title;
    std::optional<QString> goal; // session receipts only, when asked for
    Date date; // session start, start of the day, or start of the week
    std::optional<Date> dateRangeEnd; // weekly: the last second of the week
    std::optional<Date> startTime;
    std::optional<Date> endTime;
    std::optional<QString> status; // session receipts: "Completed" or "Interrupted"
    std::int64_t sessionCount = 0;
    std::optional<std::int64_t> activeStudyDays; // weekly only
    ReceiptMetrics metrics;
    std::vector<ReceiptSubjectSummary> subjects;
    ReceiptContentOptions options;

    friend bool operator==(const ReceiptContent&, const ReceiptContent&) = default;
};
