#pragma once

#include "app/receipts/ReceiptContent.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <vector>

struct ReceiptMetrics;

// The texts and figures a drawn receipt shows, as pure functions of its
// content. Dates follow the locale and zone passed in (the app's own by
// default); nothing else depends on where the code runs.
namespace ReceiptCanvasView {

// One duration row of the activity or off-computer section.
struct ReceiptLine
{
    QString id;
    QString label;
    double duration = 0.0; // seconds

    friend bool operator==(const ReceiptLine&, const ReceiptLine&) = default;
};

// Focused, distracted, neutral and unclassified time, in that order, each only
// when greater than zero.
std::vector<ReceiptLine> activityLines(const ReceiptMetrics& metrics);
// Away from the computer, break, unconfirmed and unavailable time, in that
// order, each only when greater than zero.
std::vector<ReceiptLine> offComputerLines(const ReceiptMetrics& metrics);

// Seconds, sums saturating at the duration cap.
double studyTotal(const ReceiptMetrics& metrics); // focused + passive study
double scoredTime(const ReceiptMetrics& metrics); // focused + distracted
// Scored time over scored, neutral, unclassified and passive-study time, in
// percent (0–100); absent when that base is 0.
std::optional<double> coverage(const ReceiptMetrics& metrics);
// A score is printed only on at least a minute of scored time.
inline constexpr double minimumScoredTime = 60.0;
inline constexpr double lowCoverageBelow = 50.0;
bool isScored(const ReceiptMetrics& metrics);

// "0:59", "12:34", "1:00:00": rounded to whole seconds (halves away from
// zero); negative or non-finite is 0:00; capped at one hundred years.
QString formatDuration(double seconds);

// "12 MAR 2025", and for a range "12 MAR 2025 – 18 MAR 2025", in the given
// locale and zone, upper-cased without the locale's rules.
QString dateText(const ReceiptContent& content, const QLocale& locale, const QTimeZone& zone);
QString dateText(const ReceiptContent& content);

// "HH:mm", 24 hours, in the given zone; empty for a moment outside the
// calendar's range.
QString clockText(Date date, const QTimeZone& zone);

// The whole seconds since the reference date that the receipt number hashes:
// rounded halves away from zero; 0 when the moment is not finite or does not
// fit in 64 bits (converting such a value would be undefined).
std::int64_t receiptNumberSeconds(Date date);
// "NO. VT-12B4-076E": a 64-bit FNV-1a hash of the stored title, the rounded
// date and the rounded timer duration, folded to 32 bits. Goal, subjects and
// options never change it.
QString receiptNumber(const ReceiptContent& content);

// "Study Receipt for Biology. Total study 1h 5m. Focus score 80%. Score
// coverage 90%." — the whole receipt as one spoken label.
QString accessibilityLabelText(const ReceiptContent& content);

} // namespace ReceiptCanvasView
