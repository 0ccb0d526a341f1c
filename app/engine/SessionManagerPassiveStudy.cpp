#include "app/engine/SessionManager.h"

// Studying away from the computer and the no-input prompt: the hooks that
// the session lifecycle and the ticker call. Nothing is labelled yet, so
// each leaves the session as it is.

void SessionManager::startSessionModeStudy(
    const std::shared_ptr<StudySession>& session, const TrackingInstant& instant)
{
    Q_UNUSED(session);
    Q_UNUSED(instant);
}

void SessionManager::closePassiveStudyInterval(const TrackingInstant& instant)
{
    Q_UNUSED(instant);
}

void SessionManager::adjustOpenPassiveStudyInterval(const TrackingInstant& now)
{
    Q_UNUSED(now);
}

void SessionManager::evaluateNoInputPrompt(const TrackingInstant& now)
{
    Q_UNUSED(now);
}
