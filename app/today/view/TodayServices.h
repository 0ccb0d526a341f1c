#pragma once

#include "app/browser/BrowserActivityResolution.h"
#include "app/browser/BrowserExtensionStatus.h"
#include "app/preferences/StudyCalendar.h"

#include <QList>
#include <functional>

class BrowserTrackingCoordinating;
class ModelContext;
class PreferencesStore;
class SessionManager;
class SessionTemplateStore;
class WallClockProviding;

namespace platform {
class MonotonicTimeProviding;
class SystemClockChangeProviding;
} // namespace platform

// What the live card reads of browser tracking besides the current activity.
struct LiveBrowserStatus
{
    BrowserActivityResolution resolution = BrowserActivityResolution::sessionNotRunning();
    QList<BrowserExtensionStatus> statuses;
    bool browserTrackingPaused = false;
};

// The services the Today screen works with; they must outlive it.
struct TodayServices
{
    SessionManager& sessionManager;
    SessionTemplateStore& templateStore;
    PreferencesStore& preferences;
    // The store's change notices: the live card follows the active session's
    // saves through them.
    ModelContext& modelContext;
    const WallClockProviding& wallClock;
    // The clock the greeting waits on; it counts during suspend.
    const platform::MonotonicTimeProviding& monotonicClock;
    const BrowserTrackingCoordinating& browserTracking;
    std::function<LiveBrowserStatus()> browserStatus;
    // Notices of a set clock or a new time zone; none observed when null.
    platform::SystemClockChangeProviding* clockChanges = nullptr;
    // The user's calendar as it is now; asked again at every use.
    std::function<StudyCalendar()> calendar = [] { return StudyCalendar::current(); };
};
