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
    void setSeconds(std::optional<double> seconds) { m_seconds = seconds; }
    void setUnavailable() { m_seconds.reset(); }
    int queryCount() const { return m_queries; }

private:
    std::optional<double> m_seconds;
    int m_queries = 0;
};

} // namespace platform
