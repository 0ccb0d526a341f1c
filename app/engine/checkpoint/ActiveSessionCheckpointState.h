#pragma once

#include "common/RawText.h"

// Whether the active session was recording (its timer counting) or paused
// when its checkpoint was made. Stored as the case name.
enum class ActiveSessionCheckpointState { recording, paused };

template<> struct RawValueTraits<ActiveSessionCheckpointState>
{
    using E = ActiveSessionCheckpointState;
    static constexpr std::array cases {E::recording, E::paused};
    static constexpr std::array<std::string_view, 2> rawValues {"recording", "paused"};
};
