#pragma once

#include "app/insights/facts/InsightDismissalKey.h"
#include "common/values/Date.h"

// One dismissal of a local insight: which fact under which evidence, and when.
struct InsightDismissalRecord
{
    InsightDismissalKey key;
    Date dismissedAt;

    friend bool operator==(const InsightDismissalRecord&, const InsightDismissalRecord&) = default;
};
