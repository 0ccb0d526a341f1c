#include "app/engine/SessionManager.h"

// The engine's observers of application activation, sleep and wake, focus
// loss and termination. Installed once, during construction.
void SessionManager::startObservingSystemEvents()
{
    // No system event is followed yet.
}
