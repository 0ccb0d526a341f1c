#pragma once

#include "app/engine/checkpoint/ActiveSessionCheckpointState.h"
#include "common/values/Date.h"

#include <QUuid>
#include <cstdint>
#include <optional>

// What the next launch needs to close a session that an unclean exit left
// active: which session, whether it was recording, how much the timer had
// confirmed and up to when activity was stored, as of the last save point.
struct ActiveSessionCheckpoint
{
    // Only this version is read; any other is treated as damaged.
    static constexpr std::int64_t currentFormatVersion = 1;
    // How far the activity dates may lie outside [startedAt, savedAt] and
    // still be believed (the wall clock may have moved a little).
    static constexpr double clockTolerance = 5.0;

    std::int64_t formatVersion = currentFormatVersion;
    QUuid sessionID;
    Date startedAt;
    // The saving moment plus the planned time the timer still had to run.
    Date expectedEndAt;
    ActiveSessionCheckpointState state = ActiveSessionCheckpointState::recording;
    // The timer value at saving.
    double confirmedDuration = 0.0;
    // Wall-clock time since the start that the timer did not count.
    double accumulatedPauseDuration = 0.0;
    Date lastConfirmedActivityAt;
    Date lastPersistedSegmentBoundaryAt;
    Date savedAt;
    // The raw tracking calculation version (1, 2 or 3 when valid).
    std::int64_t calculationVersion = 3;
    std::optional<QUuid> templateID;

    friend bool operator==(const ActiveSessionCheckpoint&, const ActiveSessionCheckpoint&) = default;

    // Format version 1, a known calculation version, finite non-negative
    // durations, finite dates, the expected end not before the start, and
    // the saving and activity dates within the clock tolerance of the session's span.
    bool isValid() const;
};
