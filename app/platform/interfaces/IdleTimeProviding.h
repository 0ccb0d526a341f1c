#pragma once

#include <optional>

namespace platform {

// Seconds since the user's last keyboard, pointer or other input. Nothing
// (never 0) when the system cannot say, so a failed probe never looks like
// activity.
class IdleTimeProviding
{
public:
    virtual ~IdleTimeProviding() = default;
    virtual std::optional<double> secondsSinceLastInput() = 0;
    // For a caller that only asks whether the idle time reached `limit`: a
    // provider that knows without asking the system that it is still below
    // may answer with a bound below `limit` that is never less than the idle
    // time; otherwise this is secondsSinceLastInput().
    virtual std::optional<double> secondsSinceLastInputUpTo(double limit)
    {
        (void)limit;
        return secondsSinceLastInput();
    }
    // For a caller that only asks whether input came back after the idle
    // time reached `limit`: a provider that is told of input as it happens
    // may answer from its last reading (at least `limit`, plus the time
    // since) while none came; otherwise this is secondsSinceLastInput().
    virtual std::optional<double> secondsSinceLastInputFrom(double limit)
    {
        (void)limit;
        return secondsSinceLastInput();
    }
};

// What a provider of the system's idle time can tell without asking again:
// since a reading the idle time grew by at most the time that passed on the
// clock that keeps counting during suspend (input only makes it smaller).
class IdleTimeBound
{
public:
    // A reading, and that clock's time taken before asking for it.
    void note(std::optional<double> idle, double askedAt)
    {
        m_idle = idle;
        m_askedAt = askedAt;
    }
    void forget() { m_idle.reset(); }
    // The idle time at `now` if no input came since the reading.
    std::optional<double> withoutInputSince(double now) const
    {
        if (!m_idle)
            return std::nullopt;
        return *m_idle + (now > m_askedAt ? now - m_askedAt : 0.0);
    }
    // The largest the idle time can be at `now`, when that is below `limit`.
    std::optional<double> below(double limit, double now) const
    {
        const auto bound = withoutInputSince(now);
        if (!bound || !(*bound < limit))
            return std::nullopt;
        return bound;
    }

private:
    std::optional<double> m_idle;
    double m_askedAt = 0.0;
};

// For systems where nothing can tell.
class UnavailableIdleTimeProvider final : public IdleTimeProviding
{
public:
    std::optional<double> secondsSinceLastInput() override { return std::nullopt; }
};

} // namespace platform
