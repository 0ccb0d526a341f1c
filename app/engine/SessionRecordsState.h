#pragma once

#include "app/records/UnclassifiedActivityGroup.h"

#include <memory>
#include <optional>
#include <vector>

// The session manager's bookkeeping of the stored sessions: the cached
// unclassified groups. Empty when the manager is built. (The deletion that
// can still be undone is the manager's SessionDeletion.)
struct SessionRecordsState
{
    // Built on first demand; dropped after a group is classified, after
    // sessions are deleted (chosen ones, all, or by the reset) and when the
    // summary of a completed session is shown.
    std::optional<std::vector<UnclassifiedActivityGroup>> unclassifiedActivityGroupsCache;
};
