/*
 * Reduces a browser's readiness record to one outcome, returning at the first requirement that
 * fails.
 */
#include "app/diagnostics/BrowserConnectionTestResult.h"

BrowserConnectionTestResult connectionTestResult(const BrowserDiagnosticStatus& status)
{
    using R = BrowserConnectionTestResult;
    if (!status.browserInstalled)
        return R::browserNotInstalled;
    if (!status.nativeHostRegistered)
        return R::nativeHostMissing;
    // Freshness, not mere presence: a state file left by a dead app fails.
    if (!status.bridgeFresh)
        return R::bridgeUnavailable;
    // Tested before the connection, so a mismatch is reported even when the extension is not
    // connected either.
    if (isVersionMismatch(status.compatibility))
        return R::versionMismatch;
    if (!status.extensionConnected)
        return R::extensionDidNotRespond;
    // Other permission values do not fail the test.
    if (status.localPDFPermission == bridge::BrowserLocalFilePermission::permissionRequired)
        return R::permissionRequired;
    return R::successful;
}
