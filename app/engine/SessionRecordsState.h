#pragma once

#include "app/model/ModelContext.h"
#include "app/records/SessionDeletionBatch.h"
#include "app/records/UnclassifiedActivityGroup.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DeadlineTimer;
}

// How long a deletion can be undone, on the clock that keeps counting
// while the machine sleeps.
inline constexpr double sessionDeletionUndoWindow = 9.0;

// The session manager's bookkeeping of the stored sessions: the cached
// unclassified groups and the deletion that can still be undone. Empty when
// the manager is built.
struct SessionRecordsState
{
    // Built on first demand; dropped after a group is classified, after
    // sessions are deleted (chosen ones, all, or by the reset) and when the
    // summary of a completed session is shown.
    std::optional<std::vector<UnclassifiedActivityGroup>> unclassifiedActivityGroupsCache;
    // The one deletion that can be undone.
    std::optional<SessionDeletionBatch> pendingSessionDeletion;
    // The expiry of the pending deletion, a child of the manager made on
    // first use: active exactly while a deletion is pending.
    platform::DeadlineTimer* sessionDeletionUndoTask = nullptr;
    // The batch the running expiry belongs to.
    QUuid sessionDeletionUndoBatchID;
    // Held while a deletion is pending: an undo writes the rows back into
    // the very pages the deletion changed, which the store then still holds
    // in memory instead of reading each again (the deletion of hundreds of
    // sessions changes nearly every page of the children's key index).
    std::shared_ptr<ModelContext::LargeCacheScope> pendingDeletionPages;
    // The undo window; only a test of the real timer shortens it.
    double undoWindow = sessionDeletionUndoWindow;
};
