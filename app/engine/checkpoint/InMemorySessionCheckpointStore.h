#pragma once

#include "app/engine/checkpoint/SessionCheckpointStoring.h"

// A checkpoint store in memory, with switches that make the next load report
// a damaged file or every save fail, and counters of what happened.
// Validates nothing.
class InMemorySessionCheckpointStore final : public SessionCheckpointStoring
{
public:
    SessionCheckpointLoadResult load() override;
    std::optional<SessionCheckpointStoreFailure> save(const ActiveSessionCheckpoint& checkpoint) override;
    std::optional<SessionCheckpointStoreFailure> remove() override;

    std::optional<ActiveSessionCheckpoint> checkpoint;
    // The next load reports a damaged checkpoint and forgets the stored one.
    bool returnsCorrupt = false;
    int saveCount = 0;
    int removeCount = 0;
    // Saves fail with a generic write error and change nothing.
    bool failWrites = false;
};
