/*
 * Answers from remembered facts whether a checkpoint write is due and whose checkpoint may be
 * removed. Asking changes nothing: a write that was due stays due until noteWritten is called, so
 * after a failed write the next save point tries again.
 */
#include "app/engine/checkpoint/CheckpointSchedule.h"

bool CheckpointSchedule::isWriteDue(CheckpointWriteMode mode, double nowMonotonic) const
{
    switch (mode) {
    case CheckpointWriteMode::none:
        return false;
    case CheckpointWriteMode::force:
        return true;
    // With the last write at 100.0 and no boundary pending, 119.5 waits and 120.0 writes.
    case CheckpointWriteMode::due:
        break;
    }
    // Written as "not recent" so that a difference that is not a number
    // writes rather than waits.
    return m_boundaryPending || !m_lastWriteMonotonic || !(nowMonotonic - *m_lastWriteMonotonic < interval);
}

void CheckpointSchedule::noteWritten(const ActiveSessionCheckpoint& checkpoint, double monotonic)
{
    m_knownCheckpoint = checkpoint;
    m_lastWriteMonotonic = monotonic;
    m_boundaryPending = false;
}

void CheckpointSchedule::adopt(const ActiveSessionCheckpoint& checkpoint)
{
    // If no write time is set yet, it stays empty, so the next due save point writes at once.
    m_knownCheckpoint = checkpoint;
}

bool CheckpointSchedule::mayRemove(const std::optional<QUuid>& sessionID) const
{
    return !sessionID || !m_knownCheckpoint || m_knownCheckpoint->sessionID == *sessionID;
}

void CheckpointSchedule::noteRemoved()
{
    m_knownCheckpoint.reset();
    m_lastWriteMonotonic.reset();
    m_boundaryPending = false;
}

std::optional<ActiveSessionCheckpointState> CheckpointSchedule::stateOf(const QUuid& sessionID) const
{
    if (m_knownCheckpoint && m_knownCheckpoint->sessionID == sessionID)
        return m_knownCheckpoint->state;
    return std::nullopt;
}
