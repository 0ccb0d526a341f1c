/*
 * Measures a sleep as the difference of two monotonic readings, so a changed wall clock cannot
 * alter it. fallAsleep stores the first reading and wake discards it.
 */
#include "app/engine/systemevents/SleepTracking.h"

#include <cmath>

void SleepTracking::fallAsleep(const TrackingInstant& at)
{
    m_asleep = true;
    m_asleepSince = at;
}

void SleepTracking::wake()
{
    m_asleep = false;
    m_asleepSince.reset();
    m_timerDurationAtSleep.reset();
}

// Has to be read before wake(), which clears the start and would leave 0 here.
double SleepTracking::secondsAsleep(const TrackingInstant& now) const
{
    if (!m_asleepSince)
        return 0.0;
    const double slept = now.monotonic - m_asleepSince->monotonic;
    return std::isnan(slept) || slept < 0 ? 0.0 : slept;
}

bool SleepTracking::pausesSession(LongSleepPreference preference, double slept)
{
    return preference != LongSleepPreference::never && double(longSleep::seconds(preference)) <= slept;
}

bool SleepTracking::beginTermination()
{
    if (m_terminating)
        return false;
    m_terminating = true;
    return true;
}
