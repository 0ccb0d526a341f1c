#pragma once

#include "app/model/StudyRecordEnums.h"

#include <QString>
#include <QUuid>
#include <optional>

// What a new study session is started with, as named fields so that callers
// (session setup, templates, the setup assistant) cannot mix up the order.
struct StartSessionRequest
{
    // Trimmed of white space and line breaks before use; must not be empty.
    QString subject;
    // Trimmed the same way; may be empty.
    QString goal;
    SessionTimingMode timingMode = SessionTimingMode::timer;
    // The planned seconds of a timer session (above 0, at most 24 hours);
    // ignored for an open-ended one, which stores 0.
    double duration = 0.0;
    StudySessionMode studyMode = StudySessionMode::computerBased;
    // The template the session was started from.
    std::optional<QUuid> originatingTemplateID;
};
