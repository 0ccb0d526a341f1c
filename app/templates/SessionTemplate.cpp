#include "app/templates/SessionTemplate.h"

SessionTimingMode SessionTemplate::timingMode() const
{
    if (timingModeStorage && *timingModeStorage == toRawValue(SessionTimingMode::openEnded))
        return SessionTimingMode::openEnded;
    return SessionTimingMode::timer;
}

void SessionTemplate::setTimingMode(SessionTimingMode mode)
{
    if (mode == SessionTimingMode::openEnded)
        timingModeStorage = toRawValue(SessionTimingMode::openEnded);
    else
        timingModeStorage.reset();
}

std::optional<double> SessionTemplate::effectivePlannedDuration() const
{
    if (timingMode() == SessionTimingMode::openEnded)
        return std::nullopt;
    return duration;
}
