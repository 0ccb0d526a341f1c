#pragma once

#include "app/browser/BrowserTrackingCoordinating.h"

#include <QStringList>
#include <deque>

// Browser tracking without a bridge folder: it keeps the state the engine
// gives it and answers like the real one does without any browser event (a
// supported browser in front gives the browser itself, with the reason
// "awaitingFreshEvent", or "paused" while paused; another application gives
// applicationTracking), answering unchanged when nothing changed. Updates a
// test queues come out of the next poll. Every call is logged by name.
class FakeBrowserTrackingCoordinator final : public BrowserTrackingCoordinating
{
public:
    BrowserResolutionUpdate startTracking(const QUuid& sessionIdentifier,
        const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now) override;
    void stopTracking() override;
    void pauseTracking() override;
    BrowserResolutionUpdate resumeTracking(
        const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now) override;
    BrowserResolutionUpdate setBrowserTrackingPaused(bool paused, Date now) override;
    BrowserResolutionUpdate updateInactivity(bool isInactive, Date time) override;
    BrowserResolutionUpdate updateFrontmostApplication(
        const std::optional<QString>& bundleIdentifier, bool isInactive, Date time) override;
    std::vector<BrowserResolutionUpdate> processBridgeEvents(Date now) override;
    void setFilenameLabelsEnabled(bool enabled) override;
    void shutdown() override;
    void resetExtensionStatus(Date now) override;

    std::optional<QUuid> sessionIdentifier() const override { return m_sessionIdentifier; }
    std::optional<QString> frontmostBundleIdentifier() const override { return m_frontmost; }
    bool isInactive() const override { return m_isInactive; }
    std::optional<QString> currentHostname() const override { return m_currentHostname; }
    std::optional<QUuid> currentPDFIdentifier() const override { return m_currentPDFIdentifier; }
    std::optional<QString> currentPDFLabel() const override { return m_currentPDFLabel; }
    bool isPrivateActivity() const override { return m_isPrivateActivity; }

    // For tests.
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    bool isTrackingRunning() const { return m_isTrackingRunning; }
    bool browserTrackingPaused() const { return m_browserTrackingPaused; }
    // Absent until the engine has said.
    std::optional<bool> filenameLabelsEnabled() const { return m_filenameLabelsEnabled; }
    bool isShutDown() const { return m_isShutDown; }
    // The moment of the last resetExtensionStatus, if any.
    std::optional<Date> extensionStatusResetAt() const { return m_extensionStatusResetAt; }
    const BrowserActivityResolution& currentResolution() const { return m_currentResolution; }
    // Handed out, in order, by the next processBridgeEvents.
    void queueUpdate(const BrowserResolutionUpdate& update) { m_queued.push_back(update); }

private:
    BrowserResolutionUpdate reresolve(Date time);
    void apply(const BrowserActivityResolution& resolution);
    void clearCurrentActivity();

    QStringList m_calls;
    std::optional<QUuid> m_sessionIdentifier;
    bool m_isTrackingRunning = false;
    std::optional<QString> m_frontmost;
    bool m_isInactive = false;
    bool m_browserTrackingPaused = false;
    bool m_pausedReason = false;
    std::optional<bool> m_filenameLabelsEnabled;
    bool m_isShutDown = false;
    std::optional<Date> m_extensionStatusResetAt;
    std::optional<BrowserActivityResolution> m_lastCommitted;
    BrowserActivityResolution m_currentResolution = BrowserActivityResolution::sessionNotRunning();
    std::optional<QString> m_currentHostname;
    std::optional<QUuid> m_currentPDFIdentifier;
    std::optional<QString> m_currentPDFLabel;
    bool m_isPrivateActivity = false;
    std::deque<BrowserResolutionUpdate> m_queued;
};
