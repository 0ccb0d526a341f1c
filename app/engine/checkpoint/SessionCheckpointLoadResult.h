#pragma once

#include "app/engine/checkpoint/ActiveSessionCheckpoint.h"

#include <optional>

// The outcome of loading the checkpoint: a valid checkpoint, none at all, or
// a file that was present but unusable and has been moved aside (or deleted).
class SessionCheckpointLoadResult
{
public:
    enum class Kind { checkpoint, missing, corruptQuarantined };

    static SessionCheckpointLoadResult loaded(const ActiveSessionCheckpoint& checkpoint)
    {
        return SessionCheckpointLoadResult(Kind::checkpoint, checkpoint);
    }
    static SessionCheckpointLoadResult missing() { return SessionCheckpointLoadResult(Kind::missing, {}); }
    static SessionCheckpointLoadResult corruptQuarantined()
    {
        return SessionCheckpointLoadResult(Kind::corruptQuarantined, {});
    }

    Kind kind() const { return m_kind; }
    // Present exactly for Kind::checkpoint.
    const std::optional<ActiveSessionCheckpoint>& checkpoint() const { return m_checkpoint; }

    friend bool operator==(const SessionCheckpointLoadResult&, const SessionCheckpointLoadResult&) = default;

private:
    SessionCheckpointLoadResult(Kind kind, std::optional<ActiveSessionCheckpoint> checkpoint)
        : m_kind(kind)
        , m_checkpoint(std::move(checkpoint))
    { }

    Kind m_kind;
    std::optional<ActiveSessionCheckpoint> m_checkpoint;
};
