#pragma once

#include "app/platform/time/MonotonicTimeProviding.h"
#include "app/platform/time/WallClock.h"

#include <QObject>

namespace platform {

// A monotonic clock that moves only when told. DeadlineTimers built on it
// fire synchronously inside advance()/setNow() when their deadline is reached.
class FakeMonotonicClock final : public QObject, public MonotonicTimeProviding
{
    Q_OBJECT
public:
    explicit FakeMonotonicClock(double start = 0.0, QObject* parent = nullptr);

    double now() const override { return m_now; }
    void setNow(double seconds);
    void advance(double seconds);

signals:
    // Emitted after every change of the reading.
    void timeChanged(double now);

private:
    double m_now;
};

// A wall clock that moves only when told.
class FakeWallClock final : public WallClock
{
public:
    explicit FakeWallClock(Date start = Date())
        : m_now(start)
    { }
    Date now() const override { return m_now; }
    void setNow(Date date) { m_now = date; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }

private:
    Date m_now;
};

} // namespace platform
