#include "app/platform/interfaces/DeadlineTimer.h"

#include "app/platform/fakes/FakeMonotonicClock.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Every timer of the thread that made it, for beats to find their
// followers. Timers live on the main thread; none is shared across threads.
std::vector<DeadlineTimer*>& liveTimers()
{
    thread_local std::vector<DeadlineTimer*> timers;
    return timers;
}

bool isLive(const DeadlineTimer* timer)
{
    const auto& timers = liveTimers();
    return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

} // namespace

DeadlineTimer::DeadlineTimer(const MonotonicTimeProviding& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_fake(dynamic_cast<const FakeMonotonicClock*>(&clock))
{
    liveTimers().push_back(this);
    if (m_fake) {
        connect(m_fake, &FakeMonotonicClock::timeChanged, this, [this] { check(); });
        return;
    }
    m_timerFd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            while (::read(m_timerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) { }
            check();
        });
    }
}

DeadlineTimer::~DeadlineTimer()
{
    auto& timers = liveTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

void DeadlineTimer::startAt(double deadline)
{
    if (!std::isfinite(deadline)) {
        stop();
        return;
    }
    m_deadline = deadline;
    arm();
}

void DeadlineTimer::startAfter(double seconds)
{
    startAt(m_clock.now() + (std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0));
}

void DeadlineTimer::stop()
{
    m_deadline.reset();
    if (m_timerFd >= 0) {
        itimerspec off {};
        timerfd_settime(m_timerFd, 0, &off, nullptr);
    }
}

void DeadlineTimer::setSlack(double seconds)
{
    m_slack = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void DeadlineTimer::setBeat(bool beat)
{
    m_beat = beat;
}

bool DeadlineTimer::beatArmed() const
{
    for (const DeadlineTimer* timer : liveTimers()) {
        if (timer != this && timer->m_beat && timer->m_deadline && &timer->m_clock == &m_clock)
            return true;
    }
    return false;
}

void DeadlineTimer::arm()
{
    if (!m_deadline)
        return;
    double remaining = *m_deadline - m_clock.now();
    // A beat will come first (it is armed, and a beat is more frequent than
    // its followers' slack): the own wake-up is only the latest moment.
    if (m_slack > 0.0 && !m_fake && remaining > 0.0 && beatArmed())
        remaining += m_slack;
    if (m_timerFd < 0 && !m_fake && remaining > 0.0) {
        // No timerfd: a plain timer, still re-checked against the clock.
        QTimer::singleShot(int(std::ceil(remaining * 1000.0)), this, [this] { check(); });
        return;
    }
    if (remaining <= 0.0 || m_fake) {
        // Due already (or the fake decides): fire from the event loop so that a
        // caller restarting the timer inside its timeout handler never recurses.
        if (remaining <= 0.0 && !m_firePending) {
            m_firePending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_firePending = false;
                    check();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    itimerspec spec {};
    const double whole = std::floor(remaining);
    spec.it_value.tv_sec = time_t(whole);
    spec.it_value.tv_nsec = long((remaining - whole) * 1e9);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1;
    timerfd_settime(m_timerFd, 0, &spec, nullptr);
}

void DeadlineTimer::check()
{
    if (!m_deadline)
        return;
    if (m_clock.now() >= *m_deadline) {
        fire();
        return;
    }
    // Woken early (or the fake moved but not far enough): wait for the rest.
    if (!m_fake)
        arm();
}

void DeadlineTimer::fire()
{
    m_deadline.reset();
    if (!m_beat || m_fake) {
        emit timeout();
        return;
    }
    const QPointer<DeadlineTimer> self(this);
    emit timeout();
    if (self)
        fireFollowers();
}

void DeadlineTimer::fireFollowers()
{
    const double now = m_clock.now();
    // A handler may make or delete timers: walk a copy, asking before each.
    const std::vector<DeadlineTimer*> timers = liveTimers();
    for (DeadlineTimer* timer : timers) {
        if (timer == this || !isLive(timer) || timer->m_slack <= 0.0 || &timer->m_clock != &m_clock
            || !timer->m_deadline || now < *timer->m_deadline)
            continue;
        // Its own wake-up is no longer wanted.
        if (timer->m_timerFd >= 0) {
            itimerspec off {};
            timerfd_settime(timer->m_timerFd, 0, &off, nullptr);
        }
        timer->fire();
    }
}

} // namespace platform
