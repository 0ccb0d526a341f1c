// Corrections of a stored session's subject, goal and notes.

#include "app/engine/SessionManager.h"
#include "app/model/StudySession.h"
#include "common/values/TextMetrics.h"

namespace {

inline constexpr qsizetype subjectLimit = 200;
inline constexpr qsizetype goalLimit = 500;
inline constexpr qsizetype notesLimit = 5000;

QString tooLong(const char* what, qsizetype limit)
{
    return QString::fromLatin1(what) + QStringLiteral(" must be ") + QString::number(limit)
        + QStringLiteral(" characters or fewer.");
}

} // namespace

bool SessionManager::updateSessionDetails(
    StudySession& session, const QString& subject, const QString& goal, const QString& notes)
{
    const QString trimmedSubject = text::trimmed(subject);
    const QString trimmedGoal = text::trimmed(goal);
    const QString trimmedNotes = text::trimmed(notes);

    if (trimmedSubject.isEmpty()) {
        setLastError(QStringLiteral("Subject cannot be empty."));
        return false;
    }
    if (text::graphemeCount(trimmedSubject) > subjectLimit) {
        setLastError(tooLong("Subject", subjectLimit));
        return false;
    }
    if (text::graphemeCount(trimmedGoal) > goalLimit) {
        setLastError(tooLong("Goal", goalLimit));
        return false;
    }
    if (text::graphemeCount(trimmedNotes) > notesLimit) {
        setLastError(tooLong("Notes", notesLimit));
        return false;
    }

    session.setSubject(trimmedSubject);
    session.setGoal(trimmedGoal);
    // Cleared notes stay a present, empty text.
    session.setNotesStorage(trimmedNotes);
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}
