#pragma once

#include "app/browser/BrowserResolutionUpdate.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// The session engine's one entry into browser tracking. The engine tells it
// every change that decides what browser tracking may report (a session
// starting, pausing, resuming or ending, the user's pause of browser
// tracking, inactivity, the frontmost application) and polls it once a
// second; each call that re-resolves returns the resulting update, which the
// engine turns into activity. Every operation that needs the current moment
// takes it from the engine, so one engine operation works with one moment.
// Main thread only; no operation fails (problems are the implementation's
// own published state).
class BrowserTrackingCoordinating
{
public:
    virtual ~BrowserTrackingCoordinating() = default;

    // A session starts being tracked: queued events are dropped, the resolver
    // starts afresh, and the answer is never unchanged.
    virtual BrowserResolutionUpdate startTracking(const QUuid& sessionIdentifier,
        const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
        = 0;
    // The session ended (or its start was rolled back): nothing is tracked.
    virtual void stopTracking() = 0;
    // The session is paused: no browser activity is reported until resumed.
    virtual void pauseTracking() = 0;
    virtual BrowserResolutionUpdate resumeTracking(
        const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
        = 0;
    // The user's switch that pauses browser tracking inside a running session.
    virtual BrowserResolutionUpdate setBrowserTrackingPaused(bool paused, Date now) = 0;
    virtual BrowserResolutionUpdate updateInactivity(bool isInactive, Date time) = 0;
    // Another application came to the front (also the sleep pseudo-application
    // "com.apple.system.sleep" while the machine sleeps).
    virtual BrowserResolutionUpdate updateFrontmostApplication(
        const std::optional<QString>& bundleIdentifier, bool isInactive, Date time)
        = 0;
    // Drains, validates and resolves the queued browser events; the changed
    // resolutions in order, never an unchanged one.
    virtual std::vector<BrowserResolutionUpdate> processBridgeEvents(Date now) = 0;

    // Whether local PDFs may be labelled by their file name: passed on to the
    // browser host and kept for the diagnostics screens.
    virtual void setFilenameLabelsEnabled(bool enabled) = 0;
    // The app quits: the bridge state is withdrawn.
    virtual void shutdown() = 0;
    // All data were reset: the extension status forgets the browsers' last
    // events and local-file permissions and is worked out afresh at `now`.
    virtual void resetExtensionStatus(Date now) = 0;

    // What the engine reads back.
    virtual std::optional<QUuid> sessionIdentifier() const = 0;
    virtual std::optional<QString> frontmostBundleIdentifier() const = 0;
    virtual bool isInactive() const = 0;
    // The host name or local PDF of the current browser activity, if any.
    virtual std::optional<QString> currentHostname() const = 0;
    virtual std::optional<QUuid> currentPDFIdentifier() const = 0;
    // The current local PDF's display label (absent while it is withheld),
    // and whether the current browser activity is a private window, whose
    // pages are not inspected. What the current-activity label shows.
    virtual std::optional<QString> currentPDFLabel() const = 0;
    virtual bool isPrivateActivity() const = 0;
};
