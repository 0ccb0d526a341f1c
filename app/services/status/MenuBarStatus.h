#pragma once

#include "app/engine/passivestudy/LiveStudyState.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>
#include <optional>

// The small value the status item shows: whether a session is recorded, its
// timer value and whether the student studies away from the computer. The
// status item derives one every second and redraws only when it differs from
// the one drawn last; since `elapsed` is compared exactly, a running session
// changes the value on every tick while a paused one or none keeps it.
struct MenuBarStatus
{
    enum class Activity { idle, recording, paused };

    Activity activity = Activity::idle;
    // The active session's timer value in seconds; 0 without a session.
    double elapsed = 0;
    // The session manager's live study state; nothing without a session.
    std::optional<LiveStudyState> studyState;

    // From the session manager's state: the active session's status (nothing
    // when there is none), its timer value and the live study state. Any
    // status but paused, even a finished one, reads as recording.
    static MenuBarStatus derive(std::optional<StudySessionStatus> activeSessionStatus, double timerDuration,
        LiveStudyState liveState);

    // The spoken status, for the accessibility label and the tooltip.
    QString accessibilityDescription() const;
    // "m:ss" under an hour, else "h:mm", capped at 99 hours; "0:00" for a
    // negative or non-finite value.
    QString clockText() const;
    // A duration in words: "no time recorded", "under a minute",
    // "5 minutes", "1 hour 0 minutes"; capped at 99 hours.
    static QString spokenDuration(double seconds);

    friend bool operator==(const MenuBarStatus&, const MenuBarStatus&) = default;
};
