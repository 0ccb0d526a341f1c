#include "app/engine/ticker/SessionTicker.h"

#include "app/platform/interfaces/DeadlineTimer.h"

SessionTicker::SessionTicker(
    const platform::MonotonicTimeProviding& clock, double interval, std::function<void()> onTick)
    : m_clock(clock)
    , m_interval(interval > 0 ? interval : 1.0)
    , m_onTick(std::move(onTick))
{ }

SessionTicker::~SessionTicker() = default;

void SessionTicker::start()
{
    if (!m_timer) {
        m_timer = std::make_unique<platform::DeadlineTimer>(m_clock);
        // Timers that need not be exact (the bridge presence) wake with it.
        m_timer->setBeat(true);
        // The timer is the connection's context: it ends with this ticker.
        QObject::connect(m_timer.get(), &platform::DeadlineTimer::timeout, m_timer.get(), [this] {
            m_onTick();
            // The tick may have ended the session and stopped the ticker.
            if (m_running)
                m_timer->startAfter(m_interval);
        });
    }
    m_running = true;
    m_timer->startAfter(m_interval);
}

void SessionTicker::stop()
{
    m_running = false;
    if (m_timer)
        m_timer->stop();
}

bool SessionTicker::countTowardSave()
{
    if (++m_ticksSinceSave < ticksPerSave)
        return false;
    m_ticksSinceSave = 0;
    return true;
}
