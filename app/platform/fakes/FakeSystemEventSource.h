/*
 * Turns plain calls into the system event signals of its base class, so a test chooses which event
 * arrives and when. The events keep no state here; only the sleep delay flag is stored.
 */
#pragma once

#include "app/platform/interfaces/SystemEventProviding.h"

namespace platform {

// A source that tests drive by hand.
class FakeSystemEventSource final : public SystemEventProviding
{
    Q_OBJECT
public:
    using SystemEventProviding::SystemEventProviding;

    // Just remembers the latest wish, for isSleepDelayHeld() to report.
    void setSleepDelayWanted(bool wanted) override { m_held = wanted; }
    bool isSleepDelayHeld() const override { return m_held; }

    void activate(const QString& name, const QString& bundleIdentifier)
    {
        emit applicationActivated(name, bundleIdentifier);
    }
    // Emits whether or not the delay is held, and leaves the flag as it is.
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
    void sleepScreens() { emit screensDidSleep(); }
    void wakeScreens() { emit screensDidWake(); }
    void switchSessionAway() { emit sessionDidResignActive(); }
    void switchSessionBack() { emit sessionDidBecomeActive(); }
    void resignActive() { emit applicationDidResignActive(); }
    void terminate() { emit willTerminate(); }

private:
    bool m_held = false;
};

} // namespace platform
