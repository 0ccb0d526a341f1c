#include "app/platform/system/SystemMonotonicTimeProvider.h"

namespace platform {

namespace {
timespec readBootTime()
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ts;
}
} // namespace

SystemMonotonicTimeProvider::SystemMonotonicTimeProvider()
    : m_origin(readBootTime())
{ }

double SystemMonotonicTimeProvider::now() const
{
    const timespec ts = readBootTime();
    // Subtract whole seconds and nanoseconds apart so that precision is not
    // lost to a large absolute reading.
    const double seconds = double(ts.tv_sec - m_origin.tv_sec);
    const double nanos = double(ts.tv_nsec - m_origin.tv_nsec);
    return seconds + nanos / 1e9;
}

double SystemMonotonicTimeProvider::bootTimeNow()
{
    const timespec ts = readBootTime();
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace platform
