#pragma once

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/insights/facts/InsightEvidenceValue.h"
#include "app/insights/facts/InsightMinimumDataRule.h"
#include "app/insights/facts/LocalInsightEnums.h"
#include "app/insights/facts/LocalInsightPeriod.h"

#include <QString>
#include <cstdint>
#include <vector>

// One observation about the user's study week, derived on this machine from
// the week's analytics, with the evidence it rests on and the rule it passed.
// Never stored: only its dismissal is (under `id` and `evidenceRevision`).
struct LocalInsightFact
{
    QString id; // always the raw text of `kind`
    LocalInsightKind kind = LocalInsightKind::focusTrend;
    LocalInsightPeriod period;
    std::int64_t sampleSize = 0; // sessions, or distracting intervals for commonDistraction
    std::vector<InsightEvidenceValue> evidenceValues; // display order
    InsightMinimumDataRule minimumDataRule;
    InsightEvidenceQuality evidenceQuality = InsightEvidenceQuality::limited;
    QString title;
    QString statement;
    QString explanation;
    bool isDismissed = false;
    TrackingCalculationVersionSet calculationVersions;
    InsightPrivacyClassification privacyClassification = InsightPrivacyClassification::aggregateOnly;
    QString evidenceRevision; // 64 lower-case hexadecimal digits
    InsightLanguageDirection languageDirection = InsightLanguageDirection::neutral;

    // "Calculation v3" for one version, "Mixed calculation versions" for
    // several, "Calculation method unavailable" for none.
    QString calculationVersionLabel() const;

    friend bool operator==(const LocalInsightFact&, const LocalInsightFact&) = default;
};
