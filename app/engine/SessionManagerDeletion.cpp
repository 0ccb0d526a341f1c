// Deleting stored sessions with a timed undo: the deletion itself, its
// copies and its expiry are the SessionDeletion the manager holds; here is
// what the manager does beside it (its own caches and the error banner).

#include "app/engine/SessionManager.h"

#include <algorithm>

bool SessionManager::deleteSessions(const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    const auto deleted = m_deletion.deleteSessions(sessions);
    if (!deleted) {
        // With the active session among them, nothing was tried: the
        // deletion is refused until it ends.
        if (m_activeSession && std::find(sessions.begin(), sessions.end(), m_activeSession) != sessions.end())
            refuseWhileSessionActive(deleted.error());
        else
            setLastError(deleted.error());
        return false;
    }
    // The caches were dropped when the sessions went (sessionsDeleted).
    if (deleted.value() > 0)
        publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}

void SessionManager::forgetDeletedSessions()
{
    m_rules.clearSessionChoices();
    m_records.unclassifiedActivityGroupsCache.reset();
}

void SessionManager::clearPendingSessionDeletion()
{
    m_deletion.clear();
}

bool SessionManager::undoSessionDeletion()
{
    const auto undone = m_deletion.undo();
    if (!undone) {
        setLastError(undone.error());
        return false;
    }
    if (!undone.value())
        return false;
    // Groups listed while the sessions were gone would leave out their
    // activity until the next classification.
    m_records.unclassifiedActivityGroupsCache.reset();
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}
