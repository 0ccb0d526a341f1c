#pragma once

#include "app/model/StudyRecordEnums.h"

#include <memory>

class StudySession;

// The session engine's operations as the shell's screens call them: the
// panel's and the menu's session controls, the recovery panel's three ways
// out, the undo banner and the quit guard. Screens read the engine's
// published state from the session manager itself; they change it only
// through these. Every operation runs on the main thread, returns at once
// and reports a failure only through the session manager's lastError().
class SessionControlling
{
public:
    virtual ~SessionControlling() = default;

    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void endSession() = 0;
    virtual void startPassiveStudy(ConfirmedStudyStateSource source) = 0;
    virtual void returnToComputerStudy() = 0;
    // Once per process: finishes an active session as interrupted (or saves
    // the store), stops the ticker and withdraws the bridge state.
    virtual void prepareForTermination() = 0;

    virtual void continueRecoveredSession(const std::shared_ptr<StudySession>& session) = 0;
    virtual void reviewRecoveredSession(const std::shared_ptr<StudySession>& session) = 0;
    virtual void discardRecoveredSession(const std::shared_ptr<StudySession>& session) = 0;

    // True when sessions were restored.
    virtual bool undoSessionDeletion() = 0;
    virtual void clearPendingSessionDeletion() = 0;
};
