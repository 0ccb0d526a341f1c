/*
 * Imitates browser tracking without a browser: the driving calls log their names in m_calls, and
 * resolutions come either from m_queued or from the fixed rules in reresolve(). Both routes record
 * the result in m_lastCommitted and hand it to apply(), which fills the published fields.
 * reresolve() answers unchanged when its result equals the last committed one, so a method that
 * resets m_lastCommitted forces the next result to be reported in full. Queued updates are
 * delivered only while a session exists, tracking runs and browser tracking is not paused.
 */
#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::startTracking(const QUuid& sessionIdentifier,
    const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
{
    m_calls << QStringLiteral("startTracking");
    m_lastCommitted.reset();
    m_pausedReason = false;
    // Updates queued before the start are dropped here, so a script must queue them after this
    // call.
    m_queued.clear();
    m_sessionIdentifier = sessionIdentifier;
    m_isTrackingRunning = true;
    m_frontmost = frontmostBundleIdentifier;
    m_isInactive = isInactive;
    m_browserTrackingPaused = false;
    return reresolve(now);
}

void FakeBrowserTrackingCoordinator::stopTracking()
{
    m_calls << QStringLiteral("stopTracking");
    m_sessionIdentifier.reset();
    m_isTrackingRunning = false;
    m_isInactive = false;
    m_browserTrackingPaused = false;
    m_queued.clear();
    m_lastCommitted.reset();
    m_pausedReason = false;
    // This bypasses m_lastCommitted, which stays empty, so the next start reports its first
    // resolution whatever it is.
    apply(BrowserActivityResolution::sessionNotRunning());
}

void FakeBrowserTrackingCoordinator::pauseTracking()
{
    m_calls << QStringLiteral("pauseTracking");
    m_isTrackingRunning = false;
    m_queued.clear();
    m_lastCommitted.reset();
    // The session identifier is kept, and this flag outlives resumeTracking(): with a browser in
    // front and the user active, the resumed fallback still gives paused as its reason until
    // inactivity or the frontmost application changes.
    m_pausedReason = true;
    clearCurrentActivity();
}

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::resumeTracking(
    const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
{
    m_calls << QStringLiteral("resumeTracking");
    m_queued.clear();
    m_isTrackingRunning = true;
    m_frontmost = frontmostBundleIdentifier;
    m_isInactive = isInactive;
    return reresolve(now);
}

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::setBrowserTrackingPaused(bool paused, Date now)
{
    m_calls << QStringLiteral("setBrowserTrackingPaused");
    m_browserTrackingPaused = paused;
    // Lifting the pause leaves m_pausedReason set. With a browser in front and no inactivity,
    // pausing returns a paused fallback, and unpausing straight afterwards returns unchanged.
    if (paused) {
        m_queued.clear();
        m_lastCommitted.reset();
        m_pausedReason = true;
        clearCurrentActivity();
    }
    return reresolve(now);
}

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::updateInactivity(bool isInactive, Date time)
{
    m_calls << QStringLiteral("updateInactivity");
    // Only a real change ends the paused reason, so the comparison must come before the
    // assignment.
    if (isInactive != m_isInactive)
        m_pausedReason = false;
    m_isInactive = isInactive;
    return reresolve(time);
}

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::updateFrontmostApplication(
    const std::optional<QString>& bundleIdentifier, bool isInactive, Date time)
{
    m_calls << QStringLiteral("updateFrontmostApplication");
    if (bundleIdentifier != m_frontmost || isInactive != m_isInactive)
        m_pausedReason = false;
    m_frontmost = bundleIdentifier;
    m_isInactive = isInactive;
    return reresolve(time);
}

std::vector<BrowserResolutionUpdate> FakeBrowserTrackingCoordinator::processBridgeEvents(Date now)
{
    m_calls << QStringLiteral("processBridgeEvents");
    std::vector<BrowserResolutionUpdate> updates;
    // Updates queued while delivery is off are discarded, not held back for a later poll.
    if (!m_sessionIdentifier || !m_isTrackingRunning || m_browserTrackingPaused) {
        m_queued.clear();
        return updates;
    }
    while (!m_queued.empty()) {
        updates.push_back(m_queued.front());
        apply(m_queued.front().resolution);
        // Committing the queued resolution means a later reresolve() compares against it. After a
        // website event, even a repeated updateInactivity(false) with the browser still in front
        // replaces the website with a fallback.
        m_lastCommitted = m_queued.front().resolution;
        m_queued.pop_front();
    }
    Q_UNUSED(now);
    return updates;
}

void FakeBrowserTrackingCoordinator::setFilenameLabelsEnabled(bool enabled)
{
    m_calls << QStringLiteral("setFilenameLabelsEnabled");
    m_filenameLabelsEnabled = enabled;
}

void FakeBrowserTrackingCoordinator::shutdown()
{
    m_calls << QStringLiteral("shutdown");
    m_isShutDown = true;
}

void FakeBrowserTrackingCoordinator::resetExtensionStatus(Date now)
{
    m_calls << QStringLiteral("resetExtensionStatus");
    m_extensionStatusResetAt = now;
}

BrowserResolutionUpdate FakeBrowserTrackingCoordinator::reresolve(Date time)
{
    BrowserActivityResolution effective = BrowserActivityResolution::sessionNotRunning();
    if (m_sessionIdentifier) {
        const auto browser
            = m_frontmost ? bridge::supportedBrowserForBundleIdentifier(*m_frontmost) : std::nullopt;
        // Inactivity is tested first and so wins over any frontmost application. No branch yields
        // a website or PDF; those can only come from the queue.
        if (m_isInactive) {
            effective = BrowserActivityResolution::inactive();
        } else if (!browser) {
            effective = BrowserActivityResolution::applicationTracking();
        } else {
            const bool paused = m_browserTrackingPaused || m_pausedReason;
            effective = BrowserActivityResolution::browserFallback(BrowserFallbackActivity::make(*browser,
                false, paused ? BrowserFallbackReason::paused : BrowserFallbackReason::awaitingFreshEvent));
        }
    }
    // On a match apply() is skipped and the published fields stay as they are.
    if (m_lastCommitted == effective)
        return BrowserResolutionUpdate {BrowserActivityResolution::unchanged(), time};
    m_lastCommitted = effective;
    apply(effective);
    return BrowserResolutionUpdate {effective, time};
}

void FakeBrowserTrackingCoordinator::apply(const BrowserActivityResolution& resolution)
{
    // An unchanged resolution must leave the published activity standing, so this returns before
    // anything is cleared.
    if (resolution.kind() == BrowserActivityResolution::Kind::unchanged)
        return;
    m_currentResolution = resolution;
    // Clearing first keeps one kind of activity from leaving its values behind, such as a hostname
    // once a PDF is in front.
    clearCurrentActivity();
    if (const auto* website = resolution.websiteActivity())
        m_currentHostname = website->hostname;
    if (const auto* pdf = resolution.localPDFActivity()) {
        m_currentPDFIdentifier = pdf->pdfIdentifier;
        m_currentPDFLabel = pdf->displayLabel;
    }
    if (const auto* fallback = resolution.fallbackActivity())
        m_isPrivateActivity = fallback->isPrivate;
}

void FakeBrowserTrackingCoordinator::clearCurrentActivity()
{
    // m_currentResolution is not touched, so after pauseTracking() it still holds the resolution
    // from before the pause.
    m_currentHostname.reset();
    m_currentPDFIdentifier.reset();
    m_currentPDFLabel.reset();
    m_isPrivateActivity = false;
}
