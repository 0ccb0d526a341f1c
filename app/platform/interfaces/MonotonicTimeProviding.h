#pragma once

namespace platform {

// Seconds on a clock that never goes back and keeps counting while the
// machine is suspended. Readings are only compared within one process.
class MonotonicTimeProviding
{
public:
    virtual ~MonotonicTimeProviding() = default;
    virtual double now() const = 0;
};

} // namespace platform
