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
};

// For systems where nothing can tell.
class UnavailableIdleTimeProvider final : public IdleTimeProviding
{
public:
    std::optional<double> secondsSinceLastInput() override { return std::nullopt; }
};

} // namespace platform
