#pragma once

#include <QString>

struct ReceiptMetrics;
struct ReceiptContent;

// Explanatory texts shown with session metrics and receipts.
namespace ReceiptTexts {

// "Calculation v3", "Mixed calculation versions" or "Calculation method
// unavailable", by the calculation versions behind the metrics.
QString calculationMethodLabel(const ReceiptMetrics& metrics);
// One sentence on what that calculation method does.
QString calculationMethodDetail(const ReceiptMetrics& metrics);

// The receipt read aloud: title, study time, and the focus score with its
// evidence and coverage when there is at least a minute of scored time.
QString accessibilitySummary(const ReceiptContent& content);

} // namespace ReceiptTexts
