#pragma once

#include "app/model/StudyRecordEnums.h"

#include <array>
#include <cstddef>

// The effective class of accounted time: the five activity classes plus the
// four kinds of time without input (unlabelled, confirmed study away from the
// computer, confirmed break, and time the system excluded while asleep).
enum class ReceiptEffectiveClassification {
    focused,
    distracting,
    neutral,
    unclassified,
    ignored,
    inactive,
    passiveStudy,
    confirmedBreak,
    systemExcluded
};

inline constexpr std::size_t receiptEffectiveClassificationCount = 9;

inline constexpr std::array<ReceiptEffectiveClassification, receiptEffectiveClassificationCount>
    allReceiptEffectiveClassifications {ReceiptEffectiveClassification::focused,
        ReceiptEffectiveClassification::distracting, ReceiptEffectiveClassification::neutral,
        ReceiptEffectiveClassification::unclassified, ReceiptEffectiveClassification::ignored,
        ReceiptEffectiveClassification::inactive, ReceiptEffectiveClassification::passiveStudy,
        ReceiptEffectiveClassification::confirmedBreak, ReceiptEffectiveClassification::systemExcluded};

// The activity class of the same name.
constexpr ReceiptEffectiveClassification effectiveClassification(ActivityClassification c)
{
    switch (c) {
    case ActivityClassification::focused:
        return ReceiptEffectiveClassification::focused;
    case ActivityClassification::distracting:
        return ReceiptEffectiveClassification::distracting;
    case ActivityClassification::neutral:
        return ReceiptEffectiveClassification::neutral;
    case ActivityClassification::unclassified:
        return ReceiptEffectiveClassification::unclassified;
    case ActivityClassification::ignored:
        return ReceiptEffectiveClassification::ignored;
    }
    return ReceiptEffectiveClassification::unclassified;
}

// Time without input, labelled or not, as opposed to one of the activity classes.
constexpr bool isSpecialClassification(ReceiptEffectiveClassification c)
{
    return c == ReceiptEffectiveClassification::inactive || c == ReceiptEffectiveClassification::passiveStudy
        || c == ReceiptEffectiveClassification::confirmedBreak
        || c == ReceiptEffectiveClassification::systemExcluded;
}
