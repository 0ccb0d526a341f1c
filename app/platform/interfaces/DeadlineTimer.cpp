#include "app/platform/interfaces/DeadlineTimer.h"

#include "app/platform/fakes/FakeMonotonicClock.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

DeadlineTimer::DeadlineTimer(const MonotonicTimeProviding& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_fake(dynamic_cast<const FakeMonotonicClock*>(&clock))
{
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

void DeadlineTimer::arm()
{
    if (!m_deadline)
        return;
    const double remaining = *m_deadline - m_clock.now();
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
    emit timeout();
}

} // namespace platform
