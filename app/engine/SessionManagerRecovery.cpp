#include "app/engine/SessionManager.h"

// Recovery after an unclean exit: sessions that the store still holds as
// running or paused are closed as interrupted and one of them is offered
// again, with the checkpoint's help. Runs once, during construction, after
// the first save.
void SessionManager::recoverUnfinishedSessionIfNeeded(Date recoveryTime)
{
    // Nothing is recovered yet: sessions left active stay as stored and the
    // checkpoint file is left for the recovery that reads it.
    Q_UNUSED(recoveryTime);
}
