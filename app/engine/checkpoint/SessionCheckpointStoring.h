#pragma once

#include "app/engine/checkpoint/SessionCheckpointLoadResult.h"
#include "app/engine/checkpoint/SessionCheckpointStoreError.h"

#include <optional>

// Where the active session's checkpoint is kept. Used only by the session
// manager, on the main thread.
class SessionCheckpointStoring
{
public:
    virtual ~SessionCheckpointStoring() = default;

    // Never fails: an unusable file is dealt with (moved aside or deleted)
    // and reported as corruptQuarantined.
    virtual SessionCheckpointLoadResult load() = 0;
    // Replaces the stored checkpoint. Nothing on success.
    virtual std::optional<SessionCheckpointStoreFailure> save(const ActiveSessionCheckpoint& checkpoint) = 0;
    // Removes the stored checkpoint; removing when there is none succeeds.
    virtual std::optional<SessionCheckpointStoreFailure> remove() = 0;
};
