#pragma once

#include "app/browser/BrowserExtensionStatus.h"
#include "bridge/BrowserLiveDiagnostic.h"

#include <QString>
#include <QUuid>
#include <optional>

class BrowserTrackingCoordinator;

// What browser tracking currently resolves, as far as the resource kind
// needs it: read from the coordinator, or written out by a test.
struct CurrentBrowserActivity
{
    std::optional<QString> currentBrowserName;
    std::optional<QUuid> currentPDFIdentifier;
    std::optional<QString> currentHostname;
    bool isPrivateActivity = false;

    static CurrentBrowserActivity of(const BrowserTrackingCoordinator& coordinator);
};

// What the browser currently shows: unavailable without an event from it,
// a generic browser while another browser (or none) is current, else the
// local PDF, the website or the restricted page browser tracking resolved.
bridge::BrowserDiagnosticResource diagnosticResource(bridge::SupportedBrowser browser,
    const CurrentBrowserActivity& current, const std::optional<BrowserExtensionStatus>& status);
bridge::BrowserDiagnosticResource diagnosticResource(bridge::SupportedBrowser browser,
    const BrowserTrackingCoordinator& coordinator, const std::optional<BrowserExtensionStatus>& status);
