#pragma once

#include "app/browser/BrowserActivityResolver.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "bridge/BrowserEventValidator.h"
#include "bridge/BrowserLiveDiagnostic.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class BrowserEventReceiver;
class BrowserExtensionStatusService;
class WallClockProviding;

// Browser tracking as the session engine drives it. It tells the browser
// host, through the receiver's state file, whether a session is tracked,
// whether browser tracking is paused and which supported browser is in
// front; once a second it drains the events the host queued, validates each
// again, clamps its receipt time to the last 15 seconds, resolves it and
// keeps a verdict on it. Each changed resolution goes back to the engine as
// an update, and the current browser activity is published for the screens.
//
// Created once with the session manager; main thread only. Nothing throws:
// problems are published in lastBridgeError() and lastLiveDiagnostic().
// The receiver and the status service must outlive it.
class BrowserTrackingCoordinator final : public QObject, public BrowserTrackingCoordinating
{
    Q_OBJECT

public:
    // Receipt times are clamped to this many seconds before the poll, and an
    // event this old is still fresh in its verdict.
    static constexpr double receiptClampInterval = 15.0;
    static constexpr double eventFreshnessInterval = 15.0;

    // Why "Show in Browser" was refused: the host passes a command for a
    // session on only while that session is tracked, and deletes it otherwise.
    static inline const QString showLocalPDFUndeliverableDescription
        = QStringLiteral("The PDF can be shown in the browser only while its session is being tracked.");

    BrowserTrackingCoordinator(bridge::BrowserEventValidator validator, BrowserEventReceiver& receiver,
        BrowserActivityResolver resolver, BrowserExtensionStatusService& statusService,
        const WallClockProviding& wallClock, QObject* parent = nullptr);

    // ---- BrowserTrackingCoordinating ---------------------------------------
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
    // Keeps the published copy and hands the preference to the host.
    void setFilenameLabelsEnabled(bool enabled) override;
    void shutdown() override;
    void resetExtensionStatus(Date now) override;

    std::optional<QUuid> sessionIdentifier() const override { return m_sessionIdentifier; }
    std::optional<QString> frontmostBundleIdentifier() const override { return m_frontmostBundleIdentifier; }
    bool isInactive() const override { return m_isInactive; }
    std::optional<QString> currentHostname() const override { return m_currentHostname; }
    std::optional<QUuid> currentPDFIdentifier() const override { return m_currentPDFIdentifier; }
    std::optional<QString> currentPDFLabel() const override { return m_currentPDFLabel; }
    bool isPrivateActivity() const override { return m_isPrivateActivity; }

    // "Show in Browser": writes a command that asks the browser to show the
    // local PDF. False, with the reason in lastBridgeError(), when it could
    // not be written or the host would never pass it on.
    bool requestShowLocalPDF(
        const QUuid& pdfIdentifier, const QString& browserBundleIdentifier, const QUuid& sessionIdentifier);

    // ---- published --------------------------------------------------------
    const BrowserActivityResolution& currentResolution() const { return m_currentResolution; }
    const std::optional<QString>& currentBrowserName() const { return m_currentBrowserName; }
    bool browserTrackingPaused() const { return m_browserTrackingPaused; }
    const std::optional<QString>& lastBridgeError() const { return m_lastBridgeError; }
    bool filenameLabelsEnabledForDiagnostics() const { return m_filenameLabelsEnabledForDiagnostics; }
    const std::optional<bridge::BrowserLiveDiagnostic>& lastLiveDiagnostic() const
    {
        return m_lastLiveDiagnostic;
    }

    bool isTrackingRunning() const { return m_isTrackingRunning; }
    const BrowserActivityResolver& resolver() const { return m_resolver; }
    BrowserExtensionStatusService& statusService() const { return m_statusService; }
    BrowserEventReceiver& receiver() const { return m_receiver; }

signals:
    void currentResolutionChanged();
    void currentHostnameChanged();
    void currentBrowserNameChanged();
    void currentPDFIdentifierChanged();
    void currentPDFLabelChanged();
    void isPrivateActivityChanged();
    void browserTrackingPausedChanged();
    void lastBridgeErrorChanged();
    void filenameLabelsEnabledForDiagnosticsChanged();
    void lastLiveDiagnosticChanged();

private:
    template<typename T, typename Signal> void publish(T& field, const T& value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }

    BrowserActivityContext context() const;
    BrowserResolutionUpdate reresolve(Date time);
    // With onlyWhenChanged, the state file is left alone when it already says
    // all this and the receiver reports no error.
    void publishState(bool onlyWhenChanged = false);
    void applyResolution(const BrowserActivityResolution& resolution);
    void clearCurrentActivity();
    void emptyInbox() const;
    void setBrowserTrackingPausedFlag(bool paused);

    bridge::BrowserEventValidator m_validator;
    BrowserEventReceiver& m_receiver;
    BrowserActivityResolver m_resolver;
    BrowserExtensionStatusService& m_statusService;
    const WallClockProviding& m_wallClock;

    BrowserActivityResolution m_currentResolution = BrowserActivityResolution::sessionNotRunning();
    std::optional<QString> m_currentHostname;
    std::optional<QString> m_currentBrowserName;
    std::optional<QUuid> m_currentPDFIdentifier;
    std::optional<QString> m_currentPDFLabel;
    bool m_isPrivateActivity = false;
    bool m_browserTrackingPaused = false;
    std::optional<QString> m_lastBridgeError;
    bool m_filenameLabelsEnabledForDiagnostics = false;
    std::optional<bridge::BrowserLiveDiagnostic> m_lastLiveDiagnostic;

    std::optional<QUuid> m_sessionIdentifier;
    bool m_isTrackingRunning = false;
    std::optional<QString> m_frontmostBundleIdentifier;
    bool m_isInactive = false;
};
