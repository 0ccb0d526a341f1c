#pragma once

#include "app/engine/SessionManager.h"
#include "tests/records/SessionDeletionTestAccess.h"

// The session manager's private state, for tests and benchmarks that need a
// session to be active before the operations that start one exist in them.
struct SessionManagerTestAccess
{
    static void setActiveSession(SessionManager& m, const std::shared_ptr<StudySession>& session)
    {
        m.setActiveSession(session);
    }
    // Publishes a prompt (or none) as the engine would after a run without input.
    static void setPendingNoInputPrompt(
        SessionManager& m, const std::optional<NoInputClassificationPrompt>& prompt)
    {
        m.publish(m.m_pendingNoInputPrompt, prompt, &SessionManager::pendingNoInputPromptChanged);
    }
    static CheckpointBookkeeping& checkpoint(SessionManager& m) { return m.m_checkpoint; }
    static ActivityTimelineEngine& timeline(SessionManager& m) { return m.m_timelineEngine; }
    static SessionTimingState& timing(SessionManager& m) { return m.m_timing; }
    static SystemEventState& systemEvents(SessionManager& m) { return m.m_systemEvents; }
    static PassiveStudyState& passiveStudy(SessionManager& m) { return m.m_passiveStudy; }
    static const RunningSessionAccounting& runningAccounting(SessionManager& m)
    {
        return m.m_runningAccounting;
    }
    static void truncateSessionAtPromptStart(
        SessionManager& m, StudySession& session, const NoInputClassificationPrompt& prompt)
    {
        m.truncateSessionAtPromptStart(session, prompt);
    }
    static ClassificationRules& rules(SessionManager& m) { return m.m_rules; }
    static SessionRecordsState& records(SessionManager& m) { return m.m_records; }
    static SessionDeletion& deletion(SessionManager& m) { return m.m_deletion; }
    static const std::shared_ptr<LocalPDFPreferences>& localPDFPreferences(SessionManager& m)
    {
        return m.m_localPDFPreferences;
    }
    static ActiveSessionCheckpoint makeCheckpoint(const SessionManager& m, const StudySession& session,
        ActiveSessionCheckpointState state, const TrackingInstant& instant)
    {
        return m.makeCheckpoint(session, state, instant);
    }
    static void saveRecoveryCheckpoint(SessionManager& m, const ActiveSessionCheckpoint& checkpoint)
    {
        m.saveRecoveryCheckpoint(checkpoint);
    }
    static void removeRecoveryCheckpoint(SessionManager& m, const std::optional<QUuid>& sessionID)
    {
        m.removeRecoveryCheckpoint(sessionID);
    }
    static void updateCurrentActivity(
        SessionManager& m, const QString& name, const QString& bundle, bool inactive)
    {
        m.updateCurrentActivity(name, bundle, inactive);
    }
    static void setLastError(SessionManager& m, const QString& sentence) { m.setLastError(sentence); }
    // Another application came to the front, as the system would say.
    static void activateApplication(SessionManager& m, const QString& name, const QString& bundle)
    {
        m.handleApplicationActivated(name, bundle);
    }
    static void setSessionDeletionUndo(
        SessionManager& m, bool canUndo, const std::optional<QString>& description)
    {
        SessionDeletionTestAccess::publish(m.m_deletion, canUndo, description);
    }
    static void setPendingPostSession(SessionManager& m, const std::shared_ptr<StudySession>& session)
    {
        m.publish(m.m_pendingPostSession, session, &SessionManager::pendingPostSessionChanged);
    }
    static void setPendingRecovery(SessionManager& m, const std::shared_ptr<StudySession>& session,
        const std::optional<ActiveSessionRecoverySummary>& summary)
    {
        m.publish(m.m_pendingRecoverySummary, summary, &SessionManager::pendingRecoverySummaryChanged);
        m.publish(m.m_pendingRecoverySession, session, &SessionManager::pendingRecoverySessionChanged);
    }
};
