#pragma once

#include "app/engine/checkpoint/ActiveSessionCheckpoint.h"
#include "app/engine/checkpoint/ActiveSessionCheckpointState.h"
#include "app/engine/checkpoint/CheckpointWriteMode.h"

#include <QUuid>
#include <optional>

// What the session manager knows of the checkpoint file: the checkpoint last
// written (or found valid and matching at launch), when it was written, and
// whether a segment boundary was stored since. It says when a save point
// writes and whose checkpoint may be removed; the manager holds one, fills
// and writes the file itself and tells this what came of it. Stands without
// the manager.
class CheckpointSchedule
{
public:
    // Routine save points write at most this often (plus once after each
    // recorded segment boundary).
    static constexpr double interval = 20.0;

    const std::optional<ActiveSessionCheckpoint>& knownCheckpoint() const { return m_knownCheckpoint; }
    // Monotonic seconds of the last successful write.
    const std::optional<double>& lastWriteMonotonic() const { return m_lastWriteMonotonic; }
    // A segment boundary was stored since the last write.
    bool boundaryPending() const { return m_boundaryPending; }
    void setBoundaryPending(bool pending) { m_boundaryPending = pending; }

    // Whether a save point in `mode` at `nowMonotonic` writes: never for
    // none, always for force; for due when a boundary is pending, nothing was
    // written yet, or `interval` passed since the last write (a clock that
    // is not a number writes).
    bool isWriteDue(CheckpointWriteMode mode, double nowMonotonic) const;

    // `checkpoint` was written at `monotonic`: it is the known one and
    // nothing is pending.
    void noteWritten(const ActiveSessionCheckpoint& checkpoint, double monotonic);
    // The file's checkpoint matched the session recovery offers: it is the
    // known one; the write time and the pending boundary stay as they are.
    void adopt(const ActiveSessionCheckpoint& checkpoint);

    // Whether the file may be removed for `sessionID`: a checkpoint known
    // to be another session's is not that session's to remove; without an
    // id whatever is stored goes.
    bool mayRemove(const std::optional<QUuid>& sessionID) const;
    // The file was removed: all is forgotten.
    void noteRemoved();

    // The state the known checkpoint gives the session `sessionID`, if it
    // is that session's.
    std::optional<ActiveSessionCheckpointState> stateOf(const QUuid& sessionID) const;

private:
    std::optional<ActiveSessionCheckpoint> m_knownCheckpoint;
    std::optional<double> m_lastWriteMonotonic;
    bool m_boundaryPending = false;
};
