/*
 * Judges whether a checkpoint can be believed, returning false at the first failed check; dates
 * are proved finite before they are compared.
 */
#include "app/engine/checkpoint/ActiveSessionCheckpoint.h"

#include "app/accounting/TrackingCalculationVersion.h"

#include <cmath>

bool ActiveSessionCheckpoint::isValid() const
{
    if (formatVersion != currentFormatVersion)
        return false;
    if (!TrackingCalculationVersion::fromRawValue(calculationVersion))
        return false;
    // Negative zero compares equal to zero and passes.
    if (!std::isfinite(confirmedDuration) || confirmedDuration < 0)
        return false;
    if (!std::isfinite(accumulatedPauseDuration) || accumulatedPauseDuration < 0)
        return false;
    for (const Date d :
        {startedAt, expectedEndAt, lastConfirmedActivityAt, lastPersistedSegmentBoundaryAt, savedAt}) {
        if (!d.isFinite())
            return false;
    }
    if (expectedEndAt < startedAt)
        return false;
    // With the tolerance of 5, a session started at second 1000 and saved at 1060 accepts activity
    // dates from 995 to 1065. The saving date is held only to the lower bound, because the upper
    // one is derived from it.
    const Date lower = startedAt.addingSeconds(-clockTolerance);
    const Date upper = savedAt.addingSeconds(clockTolerance);
    const auto within = [&](Date d) { return d >= lower && d <= upper; };
    return savedAt >= lower && within(lastConfirmedActivityAt) && within(lastPersistedSegmentBoundaryAt);
}
