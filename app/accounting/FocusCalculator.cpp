/*
 * Turns session metrics into an accounting, and an accounting into the totals a session record
 * stores. Both recalculatedTotals() overloads end in accountingOf() followed by totalsOf(), so
 * they map figures alike; they differ in whether the activity comes from a snapshot or from spans
 * the caller owns. Nothing here writes to a record.
 */
#include "app/accounting/FocusCalculator.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "common/values/Duration.h"

namespace {

// Leaves out the timer, recorded, uncovered and overrun figures, which are not assigned to the
// stored totals.
StoredSessionTotals totalsOf(const SessionAccounting& a)
{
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

// The longest focus block and the interruption count of the metrics are not carried over.
SessionAccounting accountingOf(
    const ReceiptMetrics& metrics, std::optional<TrackingCalculationVersion> version, double tolerance)
{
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
    // The tolerance only travels with the result; no figure above is altered by it.
    result.timingTolerance = duration::sanitizedDuration(tolerance);
    result.focusScore = metrics.focusScore;
    result.calculationVersion = version;
    return result;
}

} // namespace

namespace FocusCalculator {

SessionAccounting accounting(const SessionSnapshot& session, double tolerance)
{
    return accountingOf(ReceiptMetrics::forSession(session), session.calculationVersion(), tolerance);
}

std::optional<StoredSessionTotals> recalculatedTotals(const SessionSnapshot& session)
{
    // Must come before the calculation: without a version, accounting() would hand back the
    // sanitised stored totals, and totalsOf() would turn an absent optional total into a present
    // 0.
    if (!session.calculationVersion())
        return std::nullopt;
    return totalsOf(accounting(session, timingTolerance));
}

std::optional<StoredSessionTotals> recalculatedTotals(const StudySessionFields& fields,
    std::span<const ReceiptActivitySample> samples,
    std::span<const ConfirmedStudyInterval> confirmedIntervals)
{
    // The path of recalculatedTotals(SessionSnapshot) over borrowed samples.
    const auto version = TrackingCalculationVersion::resolve(fields.calculationVersionStorage);
    if (!version)
        return std::nullopt;
    // The version is known by now, so the calculation is called directly, without the
    // stored-totals branch of ReceiptMetrics::forSession(). The spans are only passed on, so they
    // need to stay valid just for this call.
    const ReceiptMetrics metrics = TrackingCalculationService::calculate(
        *version, samples, fields.startDate, fields.endDate, confirmedIntervals, fields.timerDuration);
    return totalsOf(accountingOf(metrics, version, timingTolerance));
}

} // namespace FocusCalculator
