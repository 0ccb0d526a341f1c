#pragma once

#include "app/engine/checkpoint/ActiveSessionCheckpointState.h"
#include "common/values/Date.h"

#include <QUuid>

// The figures of the recovery panel for a session that an unclean exit left
// unfinished and the next launch closed as interrupted.
struct ActiveSessionRecoverySummary
{
    QUuid sessionID;
    // Recording or paused when the app ended.
    ActiveSessionCheckpointState originalState = ActiveSessionCheckpointState::recording;
    Date startTime;
    // The end date recovery gave the session.
    Date lastConfirmedActivityAt;
    // The session's stored timer value.
    double confirmedDuration = 0.0;
    // From the last confirmed activity to the recovery: time nobody can account for.
    double uncertainDuration = 0.0;
    Date recoveredAt;

    friend bool operator==(const ActiveSessionRecoverySummary&, const ActiveSessionRecoverySummary&)
        = default;
};
