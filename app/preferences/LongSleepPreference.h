#pragma once

#include <array>
#include <cstdint>
#include <optional>

// After how long a sleep of the computer a running session is paused. Stored
// as its number of seconds; never (0) means that no sleep pauses a session.
enum class LongSleepPreference { fiveMinutes, tenMinutes, thirtyMinutes, never };

namespace longSleep {

inline constexpr std::array<LongSleepPreference, 4> allCases {LongSleepPreference::fiveMinutes,
    LongSleepPreference::tenMinutes, LongSleepPreference::thirtyMinutes, LongSleepPreference::never};

constexpr std::int64_t seconds(LongSleepPreference value)
{
    switch (value) {
    case LongSleepPreference::fiveMinutes:
        return 300;
    case LongSleepPreference::tenMinutes:
        return 600;
    case LongSleepPreference::thirtyMinutes:
        return 1800;
    case LongSleepPreference::never:
        return 0;
    }
    return 600;
}

// The case with exactly these seconds, or nothing.
constexpr std::optional<LongSleepPreference> fromSeconds(std::int64_t seconds)
{
    for (const auto c : allCases) {
        if (longSleep::seconds(c) == seconds)
            return c;
    }
    return std::nullopt;
}

} // namespace longSleep
