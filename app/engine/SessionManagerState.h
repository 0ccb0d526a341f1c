#pragma once

#include "common/values/TrackingInstant.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class ActivitySegment;

// The session manager's own bookkeeping, by role. Everything starts absent,
// zero or false when the manager is built.

// The active session's timer and its open stored segment.
struct SessionTimingState
{
    // The stored segment that mirrors the timeline's open interval.
    std::shared_ptr<ActivitySegment> openPersistedSegment;
    // While the app itself is in front: the segment that was open when it
    // came there, what the student was using when they reached for the app.
    // Absent when the app was in front from the start of the recording.
    std::shared_ptr<ActivitySegment> segmentBeforeOwnApplication;
    // Monotonic seconds up to which that segment was last extended.
    std::optional<double> openSegmentExtendedTo;
    // Timer time counted before the current running stretch.
    double timerBaseDuration = 0.0;
    // Monotonic seconds at which the current running stretch began; absent while paused.
    std::optional<double> timerAnchor;
    // Monotonic seconds at which the current pause began.
    std::optional<double> pauseAnchor;
    // The end moment kept when a session's final save failed.
    std::optional<TrackingInstant> pendingFinalizationInstant;
    // The name each program of the session `namesSession` went by at its
    // latest stretch, by program identifier.
    QUuid namesSession;
    QHash<QString, QString> programNames;
};
