/*
 * Reduces a diagnostics record to one row state by testing its fields in order and returning at
 * the first match.
 */
#include "app/diagnostics/BrowserDiagnosticStatus.h"

BrowserDiagnosticRowState BrowserDiagnosticStatus::rowState() const
{
    using S = BrowserDiagnosticRowState;
    if (browser != bridge::SupportedBrowser::googleChrome)
        return S::setupRequired;
    if (!browserInstalled || !nativeHostRegistered)
        return S::setupRequired;
    // An unknown version is no mismatch and falls through.
    if (isVersionMismatch(compatibility))
        return S::connectionProblem;
    if (!bridgeAvailable || !bridgeFresh || !extensionConnected)
        return S::connectionProblem;
    if (trackingPaused)
        return S::paused;
    if (sessionRunning)
        return S::recording;
    return S::ready;
}
