#pragma once

#include "app/preferences/LongSleepPreference.h"
#include "common/values/TrackingInstant.h"

#include <optional>

// Sleep and wake as the active session sees them, and the app's quitting:
// whether the machine sleeps, since when, what the timer read then, and
// whether a sleep was long enough to pause the session. The session manager
// holds one and records the session's side of each event; it stands without
// the manager.
class SleepTracking
{
public:
    bool isAsleep() const { return m_asleep; }
    // The machine went to sleep at `at`.
    void fallAsleep(const TrackingInstant& at);
    // The session's timer value at the moment of falling asleep.
    void setTimerDurationAtSleep(double seconds) { m_timerDurationAtSleep = seconds; }
    std::optional<double> timerDurationAtSleep() const { return m_timerDurationAtSleep; }
    // Awake again (or a session starts or ends): the sleep is forgotten.
    void wake();

    // Seconds from falling asleep to `now`: 0 when that moment is unknown or
    // the span is negative or not a number.
    double secondsAsleep(const TrackingInstant& now) const;
    // Whether a wake after `slept` seconds pauses the session: never with
    // the preference "never", else from the preference's length on.
    static bool pausesSession(LongSleepPreference preference, double slept);

    // The app quits: true the first time only, so that quitting runs once.
    bool beginTermination();

private:
    bool m_asleep = false;
    std::optional<TrackingInstant> m_asleepSince;
    std::optional<double> m_timerDurationAtSleep;
    bool m_terminating = false;
};
