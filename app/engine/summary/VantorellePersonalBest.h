#pragma once

#include "common/RawText.h"

// A personal best that a finished session reached, shown as a badge. The raw
// value is the badge's text; the order is the order of priority.
enum class VantorellePersonalBest { dailyGoal, longestFocus, highestFocusScore, longestSession };

template<> struct RawValueTraits<VantorellePersonalBest>
{
    using E = VantorellePersonalBest;
    static constexpr std::array cases {
        E::dailyGoal, E::longestFocus, E::highestFocusScore, E::longestSession};
    static constexpr std::array<std::string_view, 4> rawValues {
        "Daily goal complete", "New longest focus", "New highest focus score", "New longest session"};
};
