/*
 * Forwards the shell's session operations straight to the session manager, which holds all session
 * state and must outlive this object. The one thing added here is a flag that lets the preparation
 * for quitting through a single time.
 */
#include "app/shell/EngineSessionControl.h"

#include "app/engine/SessionManager.h"

// The tracker is accepted so that the arguments match those of a custom control factory, but it is
// not kept.
EngineSessionControl::EngineSessionControl(SessionManager& sessionManager, BrowserTrackingCoordinating&)
    : m_sessionManager(sessionManager)
{ }

void EngineSessionControl::pause()
{
    m_sessionManager.pause();
}

void EngineSessionControl::resume()
{
    m_sessionManager.resume();
}

void EngineSessionControl::endSession()
{
    m_sessionManager.endSession();
}

void EngineSessionControl::startPassiveStudy(ConfirmedStudyStateSource source)
{
    m_sessionManager.startPassiveStudy(source);
}

void EngineSessionControl::returnToComputerStudy()
{
    m_sessionManager.returnToComputerStudy();
}

void EngineSessionControl::prepareForTermination()
{
    if (m_preparedForTermination)
        return;
    // Set before the call, so a second request that arrives while the manager is still preparing
    // returns at once.
    m_preparedForTermination = true;
    m_sessionManager.prepareForTermination();
}

void EngineSessionControl::continueRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    m_sessionManager.continueRecoveredSession(session);
}

void EngineSessionControl::reviewRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    m_sessionManager.reviewRecoveredSession(session);
}

void EngineSessionControl::discardRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    m_sessionManager.discardRecoveredSession(session);
}

bool EngineSessionControl::undoSessionDeletion()
{
    return m_sessionManager.undoSessionDeletion();
}

void EngineSessionControl::clearPendingSessionDeletion()
{
    m_sessionManager.clearPendingSessionDeletion();
}
