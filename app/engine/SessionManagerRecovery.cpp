// Recovery after an unclean exit: sessions that the store still holds as
// running or paused are closed as interrupted and one of them is offered
// again, with the checkpoint's help. Launch-time recovery runs once, during
// construction, after the first save; the panel's three actions follow.

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/SessionCheckpointStoring.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "app/records/PersistenceSaveOperation.h"
#include "common/values/Duration.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

const QString checkpointDamaged = QStringLiteral(
    "A damaged recovery checkpoint was isolated. Persisted study activity remains available.");
const QString couldNotRecover = QStringLiteral("Vantorelle could not recover an unfinished session: ");

bool sameVersion(const StudySession& session, const ActiveSessionCheckpoint& checkpoint)
{
    const auto version = TrackingCalculationVersion::resolve(session.calculationVersionStorage());
    return version && version->rawValue() == checkpoint.calculationVersion;
}

// The checkpoint describes this session, whatever its status.
bool describes(const ActiveSessionCheckpoint& checkpoint, const StudySession& session)
{
    return checkpoint.sessionID == session.id() && sameVersion(session, checkpoint);
}

} // namespace

Date SessionManager::recoveryEndDate(
    const StudySession& session, const std::optional<ActiveSessionCheckpoint>& checkpoint, Date recoveryTime)
{
    const Date start = session.startDate();
    // A segment with a broken duration says nothing about how long the
    // session really ran.
    Date latestSegmentEnd = start;
    bool anySegment = false;
    for (const auto& segment : session.segments()) {
        const double length = segment->duration();
        const Date end = segment->endDate();
        if (!std::isfinite(length) || length < 0 || !end.isFinite())
            continue;
        if (!anySegment || end > latestSegmentEnd)
            latestSegmentEnd = end;
        anySegment = true;
    }
    // Activity that ran on after the last store save is known from the checkpoint.
    const Date boundary = checkpoint
        ? std::max(checkpoint->lastPersistedSegmentBoundaryAt, checkpoint->lastConfirmedActivityAt)
        : start;
    // Never after the recovery itself (a wall clock set back), never before the start.
    return std::max(start, std::min(recoveryTime, std::max(boundary, latestSegmentEnd)));
}

bool SessionManager::checkpointMatches(const StudySession& session, const ActiveSessionCheckpoint& checkpoint)
{
    return session.status() == StudySessionStatus::interrupted && describes(checkpoint, session);
}

ActiveSessionCheckpointState SessionManager::recoveredCheckpointState(const StudySession& session) const
{
    if (m_pendingRecoverySummary && m_pendingRecoverySummary->sessionID == session.id())
        return m_pendingRecoverySummary->originalState;
    return m_checkpoint.stateOf(session.id()).value_or(ActiveSessionCheckpointState::recording);
}

void SessionManager::recoverUnfinishedSessionIfNeeded(Date recoveryTime)
{
    std::optional<ActiveSessionCheckpoint> loaded;
    const auto load = m_checkpointStore.load();
    if (load.kind() == SessionCheckpointLoadResult::Kind::checkpoint)
        loaded = load.checkpoint();
    else if (load.kind() == SessionCheckpointLoadResult::Kind::corruptQuarantined)
        setLastError(checkpointDamaged);

    const auto sessions = m_modelContext.fetchSessions();
    if (!sessions) {
        // The checkpoint stays for a launch that can read the store.
        setLastError(couldNotRecover + m_modelContext.lastErrorDescription());
        return;
    }

    std::vector<std::shared_ptr<StudySession>> recovered;
    QHash<QUuid, ActiveSessionCheckpointState> stateBefore;
    for (const auto& session : *sessions) {
        // Exactly the two texts: an unknown status already reads as interrupted.
        const auto status = fromRawValue<StudySessionStatus>(QStringView(session->statusRawValue()));
        if (status != StudySessionStatus::running && status != StudySessionStatus::paused)
            continue;
        const bool paused = status == StudySessionStatus::paused;
        stateBefore[session->id()]
            = paused ? ActiveSessionCheckpointState::paused : ActiveSessionCheckpointState::recording;
        std::optional<ActiveSessionCheckpoint> own;
        if (loaded && describes(*loaded, *session))
            own = loaded;
        const Date end = recoveryEndDate(*session, own, recoveryTime);
        // The stored segments stay as they are; only the session is closed.
        session->setStatus(StudySessionStatus::interrupted);
        session->setEndDate(end);
        FocusCalculator::recalculateTotals(*session);
        recovered.push_back(session);
    }

    if (recovered.empty()) {
        // No session is left active: a checkpoint can only be stale (the
        // final save of a quit reached the store).
        if (loaded)
            removeRecoveryCheckpoint(std::nullopt);
        return;
    }

    // A recovery that cannot be saved is still offered, and the checkpoint
    // that describes the offered session stays until a save brings the
    // recovery into the store: otherwise a later save would store the
    // sessions as interrupted without anyone having seen the offer, and the
    // next launch would find nothing to offer and drop the checkpoint as stale.
    if (const auto saved = m_persistenceSaveOperation(m_modelContext); !saved) {
        setLastError(couldNotRecover + saved.error().description);
        m_recoveryAwaitsSave = true;
        connect(
            &m_modelContext, &ModelContext::didSave, this, [this] { m_recoveryAwaitsSave = false; },
            Qt::SingleShotConnection);
    }

    std::shared_ptr<StudySession> chosen;
    if (loaded) {
        const auto it = std::find_if(recovered.begin(), recovered.end(),
            [&](const auto& session) { return checkpointMatches(*session, *loaded); });
        if (it != recovered.end())
            chosen = *it;
    }
    if (!chosen) {
        // The latest start; the first of equal starts stays chosen.
        for (const auto& session : recovered) {
            if (!chosen || session->startDate() > chosen->startDate())
                chosen = session;
        }
    }

    const bool matched = loaded && describes(*loaded, *chosen);
    const ActiveSessionCheckpointState originalState
        = matched ? loaded->state : stateBefore.value(chosen->id(), ActiveSessionCheckpointState::recording);
    const Date lastConfirmed
        = recoveryEndDate(*chosen, matched ? loaded : std::optional<ActiveSessionCheckpoint>(), recoveryTime);

    ActiveSessionRecoverySummary summary;
    summary.sessionID = chosen->id();
    summary.originalState = originalState;
    summary.startTime = chosen->startDate();
    summary.lastConfirmedActivityAt = lastConfirmed;
    summary.confirmedDuration = duration::sanitizedDuration(chosen->timerDuration());
    const double uncertain = recoveryTime.secondsSince(lastConfirmed);
    summary.uncertainDuration = std::isnan(uncertain) || uncertain < 0 ? 0.0 : uncertain;
    summary.recoveredAt = recoveryTime;
    publish(m_pendingRecoverySession, chosen, &SessionManager::pendingRecoverySessionChanged);
    publish(m_pendingRecoverySummary, std::optional(summary), &SessionManager::pendingRecoverySummaryChanged);

    if (matched) {
        m_checkpoint.adopt(*loaded);
        return;
    }
    // The file now describes the offered session, replacing a stale or
    // foreign one, so that a launch before the offer is answered finds it.
    const TrackingInstant at {lastConfirmed, m_monotonicTimeProvider.now()};
    saveRecoveryCheckpoint(makeCheckpoint(*chosen, originalState, at));
}

void SessionManager::continueRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    if (m_activeSession || !session || session->status() != StudySessionStatus::interrupted)
        return;
    const TrackingInstant now = currentInstant();
    const bool paused = recoveredCheckpointState(*session) == ActiveSessionCheckpointState::paused;
    session->setStatus(paused ? StudySessionStatus::paused : StudySessionStatus::running);
    session->setEndDate(std::nullopt);

    m_runningAccounting.reset();
    setActiveSession(session);
    m_timing.timerBaseDuration = session->timerDuration();
    m_timing.timerAnchor = paused ? std::nullopt : std::optional<double>(now.monotonic);
    m_timing.pauseAnchor = paused ? std::optional<double>(now.monotonic) : std::nullopt;
    m_timing.pendingFinalizationInstant.reset();
    setCurrentPauseDuration(0.0);
    m_timelineEngine.reset();
    m_timing.openPersistedSegment.reset();
    m_timing.segmentBeforeOwnApplication.reset();
    m_passiveStudy.reset();
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);
    m_rules.clearSessionChoices();

    const ApplicationIdentity frontmost = frontmostApplication();
    const BrowserResolutionUpdate update
        = m_browserTracking.startTracking(session->id(), frontmost.bundleIdentifier, false, now.wall);
    const ActivityState state
        = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
    updateCurrentActivity(state);
    if (paused) {
        m_browserTracking.pauseTracking();
    } else {
        m_timelineEngine.begin(state, now);
        m_timing.openPersistedSegment = insertActivitySegment(state, now.wall, session);
    }
    // The time between the recovered end and now gets no segment and is not
    // added to the timer: the timer goes on from its stored value.
    persist(CheckpointWriteMode::force);
    m_ticker.start();
    clearPendingRecovery();
}

void SessionManager::reviewRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    if (!session || session->status() != StudySessionStatus::interrupted)
        return;
    session->setStatus(StudySessionStatus::completed);
    // The review shows what was recorded: it ends where the activity ends
    // (a segment of broken length counts here; an end that is no moment does not).
    std::optional<Date> latestEnd;
    for (const auto& segment : session->segments()) {
        const Date end = segment->endDate();
        if (end.isFinite() && (!latestEnd || end > *latestEnd))
            latestEnd = end;
    }
    session->setEndDate(latestEnd.value_or(session->startDate()));
    FocusCalculator::recalculateTotals(*session);
    persist(CheckpointWriteMode::none);
    // Until the recovery is in the store the session is stored as running,
    // and the next launch needs the checkpoint to close it at the right moment.
    if (!m_recoveryAwaitsSave)
        removeRecoveryCheckpoint(session->id());
    clearPendingRecovery();
}

void SessionManager::discardRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    if (!session || session->status() != StudySessionStatus::interrupted)
        return;
    // A refused or failed deletion leaves its own sentence, the session and the offer.
    if (!deleteSessions({session}))
        return;
    removeRecoveryCheckpoint(session->id());
    clearPendingRecovery();
}

void SessionManager::clearPendingRecovery()
{
    publish(m_pendingRecoverySession, std::shared_ptr<StudySession>(),
        &SessionManager::pendingRecoverySessionChanged);
    publish(m_pendingRecoverySummary, std::optional<ActiveSessionRecoverySummary>(),
        &SessionManager::pendingRecoverySummaryChanged);
}
