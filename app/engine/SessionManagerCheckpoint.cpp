// The checkpoint save points: filling the active session's checkpoint,
// writing it when a save point asks for it, and removing it.

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/SessionCheckpointStoring.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "common/values/Duration.h"

#include <algorithm>
#include <cmath>

namespace {

const QString checkpointNotSaved = QStringLiteral(
    "The recovery checkpoint could not be saved. Persisted study activity remains available.");
const QString checkpointNotRemoved = QStringLiteral("The completed recovery checkpoint could not be removed. "
                                                    "It will be reconciled safely on the next launch.");

} // namespace

// Fills a checkpoint from the session without storing it. The wall clock may have been set back
// since the start, so the moments worked out here are held to the session's start or later.
ActiveSessionCheckpoint SessionManager::makeCheckpoint(
    const StudySession& session, ActiveSessionCheckpointState state, const TrackingInstant& instant) const
{
    const Date saving = instant.wall;
    const Date start = session.startDate();
    ActiveSessionCheckpoint c;
    c.formatVersion = ActiveSessionCheckpoint::currentFormatVersion;
    c.sessionID = session.id();
    c.startedAt = start;
    c.state = state;
    c.templateID = session.originatingTemplateIDStorage();
    c.confirmedDuration = duration::sanitizedDuration(session.timerDuration());

    std::optional<Date> latestEnd;
    for (const auto& segment : session.segments()) {
        const Date end = segment->endDate();
        // An end that is not finite is passed over, so one damaged segment cannot decide the last
        // activity.
        if (end.isFinite() && (!latestEnd || end > *latestEnd))
            latestEnd = end;
    }
    // Activity stored after the saving moment is cut off here, not in the store.
    const Date lastActivity = std::max(start, std::min(saving, latestEnd.value_or(start)));
    // Both fields take the same moment. With a start at 10:00 and segments up to 10:30, saving at
    // 10:20 gives 10:20; with no segments it is 10:00.
    c.lastConfirmedActivityAt = lastActivity;
    c.lastPersistedSegmentBoundaryAt = lastActivity;

    double remaining = 0.0;
    if (const auto planned = session.effectivePlannedDuration()) {
        // With 3600 s planned and 1500 s confirmed, 2100 s remain and the end is expected 35
        // minutes after saving. An overrun or a session without a plan leaves 0, which makes the
        // saving moment the expected end.
        remaining = *planned - c.confirmedDuration;
        if (std::isnan(remaining) || remaining < 0)
            remaining = 0.0;
    }
    c.expectedEndAt = std::max(saving.addingSeconds(remaining), start);
    c.savedAt = std::max(saving, start);
    // Pauses are whatever wall time the timer did not count: 3000 s since the start with 2400 s
    // confirmed leaves 600 s.
    c.accumulatedPauseDuration
        = duration::sanitizedDuration(std::max(0.0, saving.secondsSince(start)) - c.confirmedDuration);
    const auto version = TrackingCalculationVersion::resolve(session.calculationVersionStorage());
    c.calculationVersion = version ? version->rawValue() : TrackingCalculationVersion::v3;
    return c;
}

// Writes at once, without asking whether a write is due. finishSession uses it for an interrupted
// session, whose checkpoint has to be stored.
void SessionManager::saveRecoveryCheckpoint(const ActiveSessionCheckpoint& checkpoint)
{
    if (!m_checkpointStore.save(checkpoint)) {
        setLastError(checkpointNotSaved);
        return;
    }
    m_checkpoint.noteWritten(checkpoint, m_monotonicTimeProvider.now());
}

// Writes the active session's checkpoint when the mode and the time since earlier writes call for
// it. Mode none and a missing or ended session write nothing.
void SessionManager::writeCheckpointIfDue(
    CheckpointWriteMode mode, const std::optional<TrackingInstant>& given)
{
    if (mode == CheckpointWriteMode::none)
        return;
    if (!m_activeSession || !isActive(m_activeSession->status()))
        return;
    const TrackingInstant instant = given.value_or(currentInstant());
    // Whether a write is due is judged by monotonic time, so a changed wall clock neither delays
    // nor hurries it.
    if (!m_checkpoint.isWriteDue(mode, instant.monotonic))
        return;
    const auto state = m_activeSession->status() == StudySessionStatus::paused
        ? ActiveSessionCheckpointState::paused
        : ActiveSessionCheckpointState::recording;
    const ActiveSessionCheckpoint checkpoint = makeCheckpoint(*m_activeSession, state, instant);
    if (!m_checkpointStore.save(checkpoint)) {
        // The bookkeeping stays, so the write stays due for the next save point.
        setLastError(checkpointNotSaved);
        return;
    }
    m_checkpoint.noteWritten(checkpoint, instant.monotonic);
}

// Removes the stored checkpoint. The removal is noted only once the store has succeeded; after a
// failure the bookkeeping still counts the checkpoint as present.
void SessionManager::removeRecoveryCheckpoint(const std::optional<QUuid>& sessionID)
{
    // A checkpoint of another session is not this one's to remove.
    if (!m_checkpoint.mayRemove(sessionID))
        return;
    if (!m_checkpointStore.remove()) {
        setLastError(checkpointNotRemoved);
        return;
    }
    m_checkpoint.noteRemoved();
}
