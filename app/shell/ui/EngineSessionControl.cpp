/*
 * Passes pause, resume and end-of-session requests straight to the session manager, which does the
 * work and holds the session. Preparing for termination goes through once per object, guarded by a
 * flag.
 */
#include "app/shell/ui/EngineSessionControl.h"

#include "app/engine/SessionManager.h"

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

void EngineSessionControl::startPassiveStudy(ConfirmedStudyStateSource)
{ }

void EngineSessionControl::returnToComputerStudy()
{ }

void EngineSessionControl::prepareForTermination()
{
    if (m_preparedForTermination)
        return;
    // Set before the call, so a second request returns early even if it arrives while the manager
    // is still preparing. The flag is not reset here.
    m_preparedForTermination = true;
    m_sessionManager.prepareForTermination();
}

void EngineSessionControl::continueRecoveredSession(const std::shared_ptr<StudySession>&)
{ }

void EngineSessionControl::reviewRecoveredSession(const std::shared_ptr<StudySession>&)
{ }

void EngineSessionControl::discardRecoveredSession(const std::shared_ptr<StudySession>&)
{ }

bool EngineSessionControl::undoSessionDeletion()
{
    return false;
}

void EngineSessionControl::clearPendingSessionDeletion()
{ }
