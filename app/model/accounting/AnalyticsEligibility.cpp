/*
 * Judges a session by a chain of checks, each of which rejects it at once. Plain field checks run
 * first, and the receipt metrics are computed only for a session that has passed them all.
 */
#include "app/model/accounting/AnalyticsEligibility.h"

#include "app/model/accounting/ReceiptMetrics.h"
#include "app/model/accounting/SessionSnapshot.h"
#include "app/model/values/TextMetrics.h"

#include <cmath>

namespace analytics {

bool hasValidTimingConfiguration(SessionTimingMode timingMode, double plannedDuration)
{
    if (timingMode == SessionTimingMode::openEnded)
        return true;
    // The finite test matters because infinity would pass the comparison with 0.
    return std::isfinite(plannedDuration) && plannedDuration > 0.0;
}

bool isSetupTestSubject(const QString& subject)
{
    const QString normalized = text::trimmed(subject).toLower();
    // The prefix ends in a blank, so "Vantorelle Setup 2" matches and "vantorelle setups" does
    // not.
    return normalized == QLatin1String("vantorelle setup")
        || normalized.startsWith(QLatin1String("vantorelle setup "))
        || normalized.contains(QLatin1String("setup diagnostic"));
}

bool isIncludedInAnalytics(const SessionSnapshot& session, Date now)
{
    const double start = session.startDate.secondsSinceReferenceDate();
    if (!std::isfinite(start))
        return false;
    // A start 300 seconds ahead of now still passes and one 301 seconds ahead fails.
    if (!(start <= now.secondsSinceReferenceDate() + futureStartAllowance))
        return false;
    if (session.status != StudySessionStatus::completed)
        return false;
    if (!hasValidTimingConfiguration(session.timingMode, session.plannedDuration))
        return false;
    if (!std::isfinite(session.timerDuration) || !(session.timerDuration > 0.0))
        return false;
    // An end equal to the start passes.
    if (!session.endDate || !session.endDate->isFinite() || *session.endDate < session.startDate)
        return false;
    if (isSetupTestSubject(session.subject))
        return false;
    // The metrics last: they are the only costly step.
    const ReceiptMetrics metrics = ReceiptMetrics::forSession(session);
    if (!(metrics.focusedDuration + metrics.passiveStudyDuration > 0.0))
        return false;
    // Each figure is held to the limit separately: 1.0 uncovered plus 1.0 overrun passes.
    return metrics.uncoveredDuration <= timingTolerance && metrics.overrunDuration <= timingTolerance;
}

} // namespace analytics
