#pragma once

#include "app/platform/interfaces/IdleTimeProviding.h"

namespace platform {

// An idle time set by hand; unavailable until set.
class FakeIdleTimeProvider final : public IdleTimeProviding
{
public:
    std::optional<double> secondsSinceLastInput() override
    {
        ++m_queries;
        return m_seconds;
    }
    // With a known bound set, a caller that only asks about a limit above it
    // gets the bound without a reading, as from a real provider whose last
    // reading rules the limit out.
    std::optional<double> secondsSinceLastInputUpTo(double limit) override
    {
        if (m_knownBelow && *m_knownBelow < limit)
            return m_knownBelow;
        return secondsSinceLastInput();
    }
    void setSeconds(std::optional<double> seconds) { m_seconds = seconds; }
    void setUnavailable() { m_seconds.reset(); }
    void setKnownBelow(std::optional<double> bound) { m_knownBelow = bound; }
    // Readings only; answers from the bound are not counted.
    int queryCount() const { return m_queries; }

private:
    std::optional<double> m_seconds;
    std::optional<double> m_knownBelow;
    int m_queries = 0;
};

} // namespace platform
