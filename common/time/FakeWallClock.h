#pragma once

#include "common/time/WallClockProviding.h"

// A wall clock that moves only when told. With an advance per reading set,
// each reading moves it on by that much afterwards, which shows a test how
// many times an operation read the clock.
class FakeWallClock final : public WallClockProviding
{
public:
    explicit FakeWallClock(Date start = Date())
        : m_now(start)
    { }

    Date now() const override
    {
        const Date reading = m_now;
        m_now = m_now.addingSeconds(m_advancePerReading);
        return reading;
    }
    void setNow(Date date) { m_now = date; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }
    void setAdvancePerReading(double seconds) { m_advancePerReading = seconds; }

private:
    mutable Date m_now;
    double m_advancePerReading = 0.0;
};
