#pragma once

#include "app/browser/BrowserExtensionStatus.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "bridge/BridgeFileStamp.h"
#include "bridge/BrowserBridgeStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

class WallClockProviding;

// Condenses what the app can see of each tracked browser's extension (the
// readiness records the host leaves, the events browser tracking accepts,
// and whether the host manifest is on disk) into one status per browser of
// bridge::trackedBrowsers, for the settings, the setup assistant and the
// diagnostics. Main thread only; nothing here fails.
class BrowserExtensionStatusService final : public QObject
{
    Q_OBJECT

public:
    // An event or readiness response is fresh this long, and "connecting" is
    // granted this long after launch.
    static constexpr double freshnessInterval = 20.0;
    static constexpr double connectingGrace = 20.0;
    static constexpr double readinessMaximumAge = 86400.0;

    // Over the app's default store and the real home folder unless given.
    BrowserExtensionStatusService(const WallClockProviding& wallClock,
        std::optional<bridge::BrowserBridgeStore> bridgeStore = std::nullopt,
        std::optional<NativeHostRegistrationChecker> registration = std::nullopt, QObject* parent = nullptr);

    const QList<BrowserExtensionStatus>& statuses() const { return m_statuses; }
    Date startedAt() const { return m_startedAt; }
    const bridge::BrowserBridgeStore& bridgeStore() const { return m_bridgeStore; }

    // Recomputes every status at `now` and publishes the list as a whole.
    void refresh(Date now);
    BrowserExtensionStatus status(
        bridge::SupportedBrowser browser, const std::optional<QString>& bridgeToken, Date now) const;
    bool isNativeHostManifestInstalled(bridge::SupportedBrowser browser) const;

    // Written by browser tracking when it accepts an event.
    void recordEvent(bridge::SupportedBrowser browser, Date receivedAt,
        std::optional<bridge::BrowserLocalFilePermission> permission);
    // Forgets every event and permission (the reset of all data).
    void clearRecordedEvents();

signals:
    void statusesChanged();

private:
    std::optional<QString> readToken() const;
    std::optional<bridge::BrowserBridgeReadiness> loadReadiness(
        bridge::SupportedBrowser browser, const QString& bridgeToken, Date now) const;

    QList<BrowserExtensionStatus> m_statuses;
    QHash<bridge::SupportedBrowser, Date> m_lastEvents;
    QHash<bridge::SupportedBrowser, bridge::BrowserLocalFilePermission> m_localPDFPermissions;
    bridge::BrowserBridgeStore m_bridgeStore;
    NativeHostRegistrationChecker m_registration;
    Date m_startedAt;
    // The token and readiness files as last read, kept while unchanged on disk.
    mutable bridge::StampedRead<std::optional<QString>> m_token;
    mutable QHash<bridge::SupportedBrowser, bridge::StampedRead<std::optional<QByteArray>>> m_readinessFiles;
};
