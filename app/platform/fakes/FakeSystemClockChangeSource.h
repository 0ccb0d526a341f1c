#pragma once

#include "app/platform/interfaces/SystemClockChangeProviding.h"

namespace platform {

// A source of clock and time-zone changes that tests fire by hand.
class FakeSystemClockChangeSource final : public SystemClockChangeProviding
{
    Q_OBJECT
public:
    using SystemClockChangeProviding::SystemClockChangeProviding;

    void changeClock() { emit systemClockChanged(); }
    void changeTimeZone() { emit timeZoneChanged(); }
};

} // namespace platform
