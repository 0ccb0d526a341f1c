// Corrections of a stored session's subject, goal and notes: the checks are
// SessionDetailsEdit's; the manager stores the texts and saves.

#include "app/engine/SessionManager.h"
#include "app/records/SessionDetailsEdit.h"

bool SessionManager::updateSessionDetails(
    StudySession& session, const QString& subject, const QString& goal, const QString& notes)
{
    const auto edit = SessionDetailsEdit::checked(subject, goal, notes);
    if (!edit) {
        setLastError(edit.error());
        return false;
    }
    edit->applyTo(session);
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}
