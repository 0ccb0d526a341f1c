#pragma once

#include "app/accounting/TrackingCalculationVersion.h"

#include <optional>

// A session's accounting: its metrics without the longest block, the
// interruptions and the version set, plus the timing tolerance the caller
// passed and the resolved calculation version (absent when unknown).
struct SessionAccounting
{
    double timerDuration = 0.0;
    double focusedDuration = 0.0;
    double distractedDuration = 0.0;
    double neutralDuration = 0.0;
    double unclassifiedDuration = 0.0;
    double inactiveDuration = 0.0;
    double passiveStudyDuration = 0.0;
    double confirmedBreakDuration = 0.0;
    double systemExcludedDuration = 0.0;
    double ignoredDuration = 0.0;
    double recordedDuration = 0.0;
    double uncoveredDuration = 0.0;
    double overrunDuration = 0.0;
    double timingTolerance = 0.0;
    std::optional<double> focusScore;
    std::optional<TrackingCalculationVersion> calculationVersion;

    friend bool operator==(const SessionAccounting&, const SessionAccounting&) = default;

    // Valid timing: a running time above 0, and uncovered and overrun time
    // each within the tolerance.
    bool hasValidTiming() const
    {
        return timerDuration > 0.0 && uncoveredDuration <= timingTolerance
            && overrunDuration <= timingTolerance;
    }
};
