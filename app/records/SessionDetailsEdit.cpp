#include "app/records/SessionDetailsEdit.h"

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

Result<SessionDetailsEdit, QString> SessionDetailsEdit::checked(
    const QString& subject, const QString& goal, const QString& notes)
{
    using Checked = Result<SessionDetailsEdit, QString>;
    SessionDetailsEdit edit {text::trimmed(subject), text::trimmed(goal), text::trimmed(notes)};
    if (edit.subject.isEmpty())
        return Checked::failure(QStringLiteral("Subject cannot be empty."));
    if (text::graphemeCount(edit.subject) > subjectLimit)
        return Checked::failure(tooLong("Subject", subjectLimit));
    if (text::graphemeCount(edit.goal) > goalLimit)
        return Checked::failure(tooLong("Goal", goalLimit));
    if (text::graphemeCount(edit.notes) > notesLimit)
        return Checked::failure(tooLong("Notes", notesLimit));
    return Checked::success(std::move(edit));
}

void SessionDetailsEdit::applyTo(StudySession& session) const
{
    session.setSubject(subject);
    session.setGoal(goal);
    session.setNotesStorage(notes);
}
