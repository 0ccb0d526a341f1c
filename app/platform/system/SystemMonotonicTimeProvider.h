#pragma once

#include "app/platform/interfaces/MonotonicTimeProviding.h"

#include <ctime>

namespace platform {

// CLOCK_BOOTTIME, which (unlike CLOCK_MONOTONIC, steady_clock and QTimer)
// advances during suspend. Readings start near 0 at creation.
class SystemMonotonicTimeProvider final : public MonotonicTimeProviding
{
public:
    SystemMonotonicTimeProvider();
    double now() const override;

    // The raw CLOCK_BOOTTIME reading, in seconds.
    static double bootTimeNow();

private:
    timespec m_origin {};
};

} // namespace platform
