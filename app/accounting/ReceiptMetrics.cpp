#include "app/accounting/ReceiptMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "common/values/Duration.h"

#include <algorithm>
#include <cmath>

double ReceiptMetrics::classDuration(ReceiptEffectiveClassification c) const
{
    switch (c) {
    case ReceiptEffectiveClassification::focused:
        return focusedDuration;
    case ReceiptEffectiveClassification::distracting:
        return distractedDuration;
    case ReceiptEffectiveClassification::neutral:
        return neutralDuration;
    case ReceiptEffectiveClassification::unclassified:
        return unclassifiedDuration;
    case ReceiptEffectiveClassification::ignored:
        return ignoredDuration;
    case ReceiptEffectiveClassification::inactive:
        return inactiveDuration;
    case ReceiptEffectiveClassification::passiveStudy:
        return passiveStudyDuration;
    case ReceiptEffectiveClassification::confirmedBreak:
        return confirmedBreakDuration;
    case ReceiptEffectiveClassification::systemExcluded:
        return systemExcludedDuration;
    }
    return 0.0;
}

void ReceiptMetrics::setClassDuration(ReceiptEffectiveClassification c, double seconds)
{
    switch (c) {
    case ReceiptEffectiveClassification::focused:
        focusedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::distracting:
        distractedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::neutral:
        neutralDuration = seconds;
        break;
    case ReceiptEffectiveClassification::unclassified:
        unclassifiedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::ignored:
        ignoredDuration = seconds;
        break;
    case ReceiptEffectiveClassification::inactive:
        inactiveDuration = seconds;
        break;
    case ReceiptEffectiveClassification::passiveStudy:
        passiveStudyDuration = seconds;
        break;
    case ReceiptEffectiveClassification::confirmedBreak:
        confirmedBreakDuration = seconds;
        break;
    case ReceiptEffectiveClassification::systemExcluded:
        systemExcludedDuration = seconds;
        break;
    }
}

std::optional<double> ReceiptMetrics::focusScoreFor(double focused, double distracted)
{
    const double scored = duration::saturatingAdd(focused, distracted);
    if (!(scored >= 1.0))
        return std::nullopt;
    const double score = duration::sanitizedDuration(focused) / scored * 100.0;
    return std::clamp(score, 0.0, 100.0);
}

double ReceiptMetrics::totalOfClassDurations() const
{
    double total = 0.0;
    for (const auto c : allReceiptEffectiveClassifications)
        total = duration::saturatingAdd(total, classDuration(c));
    return total;
}

ReceiptMetrics ReceiptMetrics::fromStoredTotals(const StoredSessionTotals& totals, double timerDuration)
{
    using duration::sanitizedDuration;
    ReceiptMetrics metrics;
    metrics.timerDuration = sanitizedDuration(timerDuration);
    metrics.focusedDuration = sanitizedDuration(totals.focusedDuration);
    metrics.distractedDuration = sanitizedDuration(totals.distractedDuration);
    metrics.neutralDuration = sanitizedDuration(totals.neutralDuration);
    metrics.unclassifiedDuration = sanitizedDuration(totals.unclassifiedDurationStorage.value_or(0.0));
    metrics.ignoredDuration = sanitizedDuration(totals.ignoredDurationStorage.value_or(0.0));
    metrics.inactiveDuration = sanitizedDuration(totals.inactiveDuration);
    metrics.passiveStudyDuration = sanitizedDuration(totals.passiveStudyDurationStorage.value_or(0.0));
    metrics.confirmedBreakDuration = sanitizedDuration(totals.confirmedBreakDurationStorage.value_or(0.0));
    metrics.systemExcludedDuration = sanitizedDuration(totals.systemExcludedDurationStorage.value_or(0.0));
    metrics.recordedDuration = metrics.totalOfClassDurations();
    // The stored score is shown as saved, never recomputed, but only when it
    // is a real percentage.
    if (totals.focusScore && std::isfinite(*totals.focusScore) && *totals.focusScore >= 0.0
        && *totals.focusScore <= 100.0)
        metrics.focusScore = totals.focusScore;
    metrics.uncoveredDuration = sanitizedDuration(metrics.timerDuration - metrics.recordedDuration);
    // No uncut total exists for stored totals: overrun is measured against
    // the recorded total.
    metrics.overrunDuration = sanitizedDuration(metrics.recordedDuration - metrics.timerDuration);
    return metrics;
}

ReceiptMetrics ReceiptMetrics::forSession(const SessionSnapshot& session)
{
    const auto version = session.calculationVersion();
    if (!version)
        return fromStoredTotals(session.storedTotals(), session.fields.timerDuration);
    return TrackingCalculationService::calculate(*version, session.samples, session.fields.startDate,
        session.fields.endDate, session.confirmedIntervals, session.fields.timerDuration);
}
