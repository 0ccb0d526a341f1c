#pragma once

#include <functional>
#include <memory>

namespace platform {
class DeadlineTimer;
class MonotonicTimeProviding;
} // namespace platform

// The ticker of an active session and its count toward the periodic save.
// One tick comes an interval after the previous tick ended, on the clock
// that counts during suspend, so ticks are at least an interval apart and
// one is due right after a wake. The session manager holds one and says
// what a tick does; it stands without the manager.
class SessionTicker
{
public:
    // A running session is saved on every this many ticks.
    static constexpr int ticksPerSave = 5;

    // `onTick` runs for every tick while the ticker runs; it may stop the
    // ticker, and then no next tick is scheduled. An interval that is not
    // above 0 is one second.
    SessionTicker(
        const platform::MonotonicTimeProviding& clock, double interval, std::function<void()> onTick);
    ~SessionTicker();
    SessionTicker(const SessionTicker&) = delete;
    SessionTicker& operator=(const SessionTicker&) = delete;

    // (Re)starts: the next tick is an interval from now, replacing a
    // pending one.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    double interval() const { return m_interval; }

    // Counts a tick of a running session toward the periodic save: true on
    // every ticksPerSave-th, which starts the count anew.
    bool countTowardSave();
    // Ticks counted since the last periodic save.
    int ticksSinceSave() const { return m_ticksSinceSave; }

private:
    const platform::MonotonicTimeProviding& m_clock;
    double m_interval = 1.0;
    std::function<void()> m_onTick;
    // Made on the first start.
    std::unique_ptr<platform::DeadlineTimer> m_timer;
    bool m_running = false;
    int m_ticksSinceSave = 0;
};
