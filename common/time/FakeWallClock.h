#pragma once

#include "common/time/WallClockProviding.h"

// A wall clock that moves only when told.
class FakeWallClock final : public WallClockProviding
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
