#include "app/accounting/FocusCalculator.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "common/values/Duration.h"

namespace FocusCalculator {

SessionAccounting accounting(const SessionSnapshot& session, double tolerance)
{
    const ReceiptMetrics metrics = ReceiptMetrics::forSession(session);
    SessionAccounting result;
    result.timerDuration = metrics.timerDuration;
    result.focusedDuration = metrics.focusedDuration;
    result.distractedDuration = metrics.distractedDuration;
    result.neutralDuration = metrics.neutralDuration;
    result.unclassifiedDuration = metrics.unclassifiedDuration;
    result.inactiveDuration = metrics.inactiveDuration;
    result.passiveStudyDuration = metrics.passiveStudyDuration;
    result.confirmedBreakDuration = metrics.confirmedBreakDuration;
    result.systemExcludedDuration = metrics.systemExcludedDuration;
    result.ignoredDuration = metrics.ignoredDuration;
    result.recordedDuration = metrics.recordedDuration;
    result.uncoveredDuration = metrics.uncoveredDuration;
    result.overrunDuration = metrics.overrunDuration;
    result.timingTolerance = duration::sanitizedDuration(tolerance);
    result.focusScore = metrics.focusScore;
    result.calculationVersion = session.calculationVersion();
    return result;
}

std::optional<StoredSessionTotals> recalculatedTotals(const SessionSnapshot& session)
{
    if (!session.calculationVersion())
        return std::nullopt;
    const SessionAccounting a = accounting(session, timingTolerance);
    StoredSessionTotals totals;
    totals.focusedDuration = a.focusedDuration;
    totals.distractedDuration = a.distractedDuration;
    totals.neutralDuration = a.neutralDuration;
    totals.unclassifiedDurationStorage = a.unclassifiedDuration;
    totals.ignoredDurationStorage = a.ignoredDuration;
    totals.inactiveDuration = a.inactiveDuration;
    totals.passiveStudyDurationStorage = a.passiveStudyDuration;
    totals.confirmedBreakDurationStorage = a.confirmedBreakDuration;
    totals.systemExcludedDurationStorage = a.systemExcludedDuration;
    totals.focusScore = a.focusScore;
    return totals;
}

} // namespace FocusCalculator
