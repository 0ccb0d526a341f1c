#pragma once

#include "app/platform/interfaces/MonotonicTimeProviding.h"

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

} // namespace platform
