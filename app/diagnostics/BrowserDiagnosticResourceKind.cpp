/*
 * Classifies what a browser is showing from the tracking coordinator's current activity and the
 * extension's status. The overload taking a coordinator copies its values into a plain record and
 * passes that to the one holding the rules.
 */
#include "app/diagnostics/BrowserDiagnosticResourceKind.h"

#include "app/browser/BrowserTrackingCoordinator.h"

CurrentBrowserActivity CurrentBrowserActivity::of(const BrowserTrackingCoordinator& coordinator)
{
    return {coordinator.currentBrowserName(), coordinator.currentPDFIdentifier(),
        coordinator.currentHostname(), coordinator.isPrivateActivity()};
}

bridge::BrowserDiagnosticResource diagnosticResource(bridge::SupportedBrowser browser,
    const CurrentBrowserActivity& current, const std::optional<BrowserExtensionStatus>& status)
{
    using R = bridge::BrowserDiagnosticResource;
    if (!status || !status->lastEventReceived)
        return R::unavailable;
    // Browsers are matched by display name, so the tracked name must equal bridge::displayName
    // exactly, including case.
    if (!current.currentBrowserName || current.currentBrowserName->isEmpty()
        || *current.currentBrowserName != bridge::displayName(browser))
        return R::genericBrowser;
    // The order decides when several values are set: a PDF outranks a hostname, and a hostname
    // outranks private activity.
    if (current.currentPDFIdentifier)
        return R::localPDF;
    if (current.currentHostname)
        return R::website;
    if (current.isPrivateActivity)
        return R::restrictedPage;
    return R::genericBrowser;
}

bridge::BrowserDiagnosticResource diagnosticResource(bridge::SupportedBrowser browser,
    const BrowserTrackingCoordinator& coordinator, const std::optional<BrowserExtensionStatus>& status)
{
    return diagnosticResource(browser, CurrentBrowserActivity::of(coordinator), status);
}
