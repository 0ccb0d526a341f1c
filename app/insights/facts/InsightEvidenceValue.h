#pragma once

#include "app/insights/facts/LocalInsightEnums.h"

#include <QString>
#include <optional>

// One piece of evidence behind a fact, in the fact's display order.
struct InsightEvidenceValue
{
    QString key; // machine key, unique within a fact ("currentFocusScore")
    QString label; // caption shown above the value ("Selected week"); not evidence itself
    std::optional<double> numericValue; // for every unit but text
    std::optional<QString> textValue; // for the unit text
    InsightEvidenceUnit unit = InsightEvidenceUnit::count;
    InsightEvidencePrivacy privacy = InsightEvidencePrivacy::aggregate;

    // The value as the card shows it, by unit (a missing number counts as 0):
    // seconds "1h 5m"; percent "73%"; percentage points "+3 points" or
    // "−3 points" (U+2212; "+" from zero up); count "4"; text the text or "—"
    // when missing. Rounding is to the nearest whole number, halves away
    // from zero.
    QString displayValue() const;

    // Numbers compare as doubles (absent equals absent).
    friend bool operator==(const InsightEvidenceValue&, const InsightEvidenceValue&) = default;
};
