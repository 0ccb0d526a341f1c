#pragma once

#include "app/diagnostics/BrowserDiagnosticRowState.h"
#include "app/diagnostics/BrowserVersionCompatibility.h"
#include "bridge/BrowserDiagnosticIssue.h"
#include "bridge/BrowserLiveDiagnostic.h"
#include "common/browser/BrowserActivityEnums.h"
#include "common/browser/SupportedBrowser.h"
#include "common/values/Date.h"

#include <QString>
#include <optional>

// The readiness of one browser for tracking, as the diagnostics gathered it
// in one refresh; identified by its browser.
struct BrowserDiagnosticStatus
{
    bridge::SupportedBrowser browser = bridge::SupportedBrowser::googleChrome;
    // An application with the browser's bundle identifier is installed.
    bool browserInstalled = false;
    std::optional<QString> browserVersion;
    // The extension status of the browser is `connected`.
    bool extensionConnected = false;
    // The browser's host manifest is valid.
    bool nativeHostRegistered = false;
    // The bridge state file could be read.
    bool bridgeAvailable = false;
    // The bridge state file is fresh and the process it names is alive.
    bool bridgeFresh = false;
    bool sessionRunning = false;
    bool trackingPaused = false;
    // When the browser's extension last answered.
    std::optional<Date> lastEvent;
    bridge::BrowserDiagnosticResource lastResource = bridge::BrowserDiagnosticResource::unavailable;
    std::optional<bridge::BrowserLocalFilePermission> localPDFPermission;
    bool filenameLabelsEnabled = false;
    // The first reason why tracking does not work.
    std::optional<bridge::BrowserDiagnosticIssue> issue;
    BrowserVersionCompatibility compatibility = BrowserVersionCompatibility::unknown;
    // The verdict on the last event, only when it concerns this browser.
    std::optional<bridge::BrowserLiveDiagnostic> liveDiagnostic;

    // Only Google Chrome can be ready; setup comes before the connection,
    // the connection before pause and session.
    BrowserDiagnosticRowState rowState() const;

    friend bool operator==(const BrowserDiagnosticStatus&, const BrowserDiagnosticStatus&) = default;
};
