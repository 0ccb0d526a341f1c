#pragma once

#include <QObject>

namespace platform {

// Tells, on the main thread, that the wall clock was set (by the user, NTP
// stepping it, or a resume that corrected it) or that the system's time zone
// changed. Screens that show times of day read the clock and the zone again
// at once instead of waiting for their next timer.
class SystemClockChangeProviding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void systemClockChanged();
    void timeZoneChanged();
};

} // namespace platform
