/*
 * Holds a hand-set reading; advance() goes through setNow(), so both store the value before
 * emitting timeChanged.
 */
#include "app/platform/fakes/FakeMonotonicClock.h"

namespace platform {

FakeMonotonicClock::FakeMonotonicClock(double start, QObject* parent)
    : QObject(parent)
    , m_now(start)
{ }

void FakeMonotonicClock::setNow(double seconds)
{
    m_now = seconds;
    emit timeChanged(m_now);
}

void FakeMonotonicClock::advance(double seconds)
{
    setNow(m_now + seconds);
}

} // namespace platform
