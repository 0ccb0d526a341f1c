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
    // With a reading known to still hold (no input since), a caller that only
    // asks whether input came back after a limit at or below it gets that
    // without a reading, as from a provider told of input as it happens.
    std::optional<double> secondsSinceLastInputFrom(double limit) override
    {
        if (m_knownFrom && limit <= *m_knownFrom)
            return m_knownFrom;
        return secondsSinceLastInput();
    }
    void setSeconds(std::optional<double> seconds) { m_seconds = seconds; }
    void setUnavailable() { m_seconds.reset(); }
    void setKnownBelow(std::optional<double> bound) { m_knownBelow = bound; }
    void setKnownFrom(std::optional<double> reading) { m_knownFrom = reading; }
    // Readings only; answers from the bound are not counted.
    int queryCount() const { return m_queries; }

private:
    std::optional<double> m_seconds;
    std::optional<double> m_knownBelow;
    std::optional<double> m_knownFrom;
    int m_queries = 0;
};

} // namespace platform
