#pragma once

#include "app/browser/BrowserExtensionStatus.h"
#include "app/diagnostics/NativeHostSetupSnapshot.h"
#include "app/platform/interfaces/NotificationPosting.h"
#include "bridge/BrowserDiagnosticIssue.h"
#include "common/values/Date.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The facts the setup test gathered; the report is made from these alone.
struct SetupTestInput
{
    // The frontmost application could be observed.
    bool applicationObservationAvailable = false;
    // The in-memory sampling probe succeeded.
    bool samplingPipelinePassed = false;
    // The read-only store probe succeeded.
    bool persistenceReadable = false;
    bool chromeInstalled = false;
    // Google Chrome's version as read, unchecked.
    std::optional<QString> chromeVersion;
    bool browserTrackingEnabled = false;
    NativeHostSetupSnapshot nativeHost;
    // notInstalled when there is no status for Google Chrome.
    BrowserExtensionConnectionState extensionState = BrowserExtensionConnectionState::notInstalled;
    std::optional<QString> extensionVersion;
    std::optional<QString> nativeHostVersion;
    std::optional<std::int64_t> protocolVersion;
    std::optional<Date> lastReadinessAt;
    // The session-finish notification preference.
    bool notificationPreferenceEnabled = false;
    platform::NotificationAuthorizationState notificationState
        = platform::NotificationAuthorizationState::notDetermined;
    QList<bridge::BrowserDiagnosticIssue> recentIssues;
    // The app's short version and build, or "Development".
    QString appVersion;
    QString appBuild;
    // The system's version text.
    QString macOSVersion;
    QString architecture;
    // The configured extension identifier, or "Unavailable".
    QString configuredExtensionIdentifier;

    // protocolVersion is present and 1.
    bool hasProtocolOne() const { return protocolVersion == std::int64_t(1); }
};
