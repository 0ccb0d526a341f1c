#pragma once

#include "common/Result.h"

#include <QString>

class StudySession;

// A correction of a stored session's subject, goal and notes: the texts
// trimmed and checked (subject 1 to 200 characters, goal up to 500, notes up
// to 5000, counted as the user sees them).
struct SessionDetailsEdit
{
    QString subject;
    QString goal;
    QString notes;

    // The trimmed texts, or the sentence that refuses them (an empty subject
    // first, then the first text that is too long).
    static Result<SessionDetailsEdit, QString> checked(
        const QString& subject, const QString& goal, const QString& notes);

    // Stores the texts in the session; does not save. Cleared notes stay a
    // present, empty text.
    void applyTo(StudySession& session) const;
};
