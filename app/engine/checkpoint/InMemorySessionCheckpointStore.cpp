/*
 * Keeps one checkpoint in a public member that load, save and remove share, so a caller can set it
 * up or inspect it directly.
 */
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"

#include <cerrno>

SessionCheckpointLoadResult InMemorySessionCheckpointStore::load()
{
    if (returnsCorrupt) {
        // The switch works once: unless something is saved in between, the following load reports
        // missing.
        returnsCorrupt = false;
        checkpoint.reset();
        return SessionCheckpointLoadResult::corruptQuarantined();
    }
    if (checkpoint)
        return SessionCheckpointLoadResult::loaded(*checkpoint);
    return SessionCheckpointLoadResult::missing();
}

std::optional<SessionCheckpointStoreFailure> InMemorySessionCheckpointStore::save(
    const ActiveSessionCheckpoint& value)
{
    // Returns before the counter, so saveCount holds successful saves only.
    if (failWrites)
        return SessionCheckpointStoreFailure {std::nullopt, EIO};
    checkpoint = value;
    ++saveCount;
    return std::nullopt;
}

std::optional<SessionCheckpointStoreFailure> InMemorySessionCheckpointStore::remove()
{
    checkpoint.reset();
    // Counts calls, including those that found nothing stored.
    ++removeCount;
    return std::nullopt;
}
