#pragma once

#include "app/services/session/SessionControlling.h"

class BrowserTrackingCoordinating;
class SessionManager;

// The session engine's operations for the shell's screens, over the one
// session manager. prepareForTermination runs once per process, whichever
// way the app quits (the Quit the user picks, a signal, the end of the
// desktop session).
class EngineSessionControl final : public SessionControlling
{
public:
    EngineSessionControl(SessionManager& sessionManager, BrowserTrackingCoordinating& browserTracking);

    void pause() override;
    void resume() override;
    void endSession() override;
    void startPassiveStudy(ConfirmedStudyStateSource source) override;
    void returnToComputerStudy() override;
    void prepareForTermination() override;
    void continueRecoveredSession(const std::shared_ptr<StudySession>& session) override;
    void reviewRecoveredSession(const std::shared_ptr<StudySession>& session) override;
    void discardRecoveredSession(const std::shared_ptr<StudySession>& session) override;
    bool undoSessionDeletion() override;
    void clearPendingSessionDeletion() override;

    bool hasPreparedForTermination() const { return m_preparedForTermination; }

private:
    SessionManager& m_sessionManager;
    bool m_preparedForTermination = false;
};
