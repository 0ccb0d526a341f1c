#pragma once

#include "app/engine/SessionManager.h"

// The session manager's private state, for tests and benchmarks that need a
// session to be active before the operations that start one exist in them.
struct SessionManagerTestAccess
{
    static void setActiveSession(SessionManager& m, const std::shared_ptr<StudySession>& session)
    {
        m.setActiveSession(session);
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
};
