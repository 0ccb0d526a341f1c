/*
 * Writes single fields of the manager's published state through publish or setLastError, without
 * checking for an active session.
 */
#include "app/engine/SessionManager.h"

void SessionManager::clearLastError()
{
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
}

void SessionManager::reportError(const QString& sentence)
{
    setLastError(sentence);
}

// The summary stays, unlike in clearPendingRecovery, so recoveredCheckpointState can still read
// its original state.
void SessionManager::clearPendingRecoverySession()
{
    publish(m_pendingRecoverySession, std::shared_ptr<StudySession>(),
        &SessionManager::pendingRecoverySessionChanged);
}

void SessionManager::setOnboardingPresented(bool presented)
{
    publish(m_isOnboardingPresented, presented, &SessionManager::isOnboardingPresentedChanged);
}
