/*
 * Decides whether a session snapshot counts, in two stages. isIncludedInAnalytics() copies the
 * snapshot's fields into a SessionRecordFacts for passesRecordChecks(), which leans on the timing
 * and subject helpers; a session that passes goes on to passesMetricsChecks(), which works out its
 * metrics. No function here keeps state, and the current time comes in as an argument.
 */
#include "app/accounting/AnalyticsEligibility.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "common/values/TextMetrics.h"

#include <cmath>

namespace analytics {

bool hasValidTimingConfiguration(SessionTimingMode timingMode, double plannedDuration)
{
    // The planned duration is not looked at here, so an open-ended session passes even with 0 or
    // NaN stored.
    if (timingMode == SessionTimingMode::openEnded)
        return true;
    return std::isfinite(plannedDuration) && plannedDuration > 0.0;
}

bool isSetupTestSubject(const QString& subject)
{
    const QString normalized = text::trimmed(subject).toLower();
    // The blank ending the prefix keeps a longer word such as "setups" from matching.
    return normalized == QLatin1String("vantorelle setup")
        || normalized.startsWith(QLatin1String("vantorelle setup "))
        || normalized.contains(QLatin1String("setup diagnostic"));
}

bool passesRecordChecks(const SessionRecordFacts& facts, Date now)
{
    const double start = facts.startDate.secondsSinceReferenceDate();
    if (!std::isfinite(start))
        return false;
    // Written as a negated comparison so that a NaN "now" rejects the session. A start 300 s ahead
    // still passes, 301 s does not.
    if (!(start <= now.secondsSinceReferenceDate() + futureStartAllowance))
        return false;
    if (facts.status != StudySessionStatus::completed)
        return false;
    if (!hasValidTimingConfiguration(facts.timingMode, facts.plannedDuration))
        return false;
    if (!std::isfinite(facts.timerDuration) || !(facts.timerDuration > 0.0))
        return false;
    // An end equal to the start passes.
    if (!facts.endDate || !facts.endDate->isFinite() || *facts.endDate < facts.startDate)
        return false;
    return !isSetupTestSubject(facts.subject);
}

bool passesMetricsChecks(const SessionSnapshot& session)
{
    const ReceiptMetrics metrics = ReceiptMetrics::forSession(session);
    if (!(metrics.focusedDuration + metrics.passiveStudyDuration > 0.0))
        return false;
    return metrics.uncoveredDuration <= timingTolerance && metrics.overrunDuration <= timingTolerance;
}

bool isIncludedInAnalytics(const SessionSnapshot& session, Date now)
{
    // The metrics last: they are the only costly step.
    const StudySessionFields& f = session.fields;
    return passesRecordChecks({f.startDate, f.endDate, session.status(), session.timingMode(),
                                  f.plannedDuration, f.timerDuration, f.subject},
               now)
        && passesMetricsChecks(session);
}

} // namespace analytics
