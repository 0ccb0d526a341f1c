#pragma once

#include "app/diagnostics/BrowserDiagnosticStatus.h"

// The outcome of a connection test of one browser.
enum class BrowserConnectionTestResult {
    successful,
    browserNotInstalled,
    nativeHostMissing,
    bridgeUnavailable,
    extensionDidNotRespond,
    versionMismatch,
    permissionRequired
};

// Judges a readiness record, the first failing requirement deciding: the
// browser, the host manifest, a fresh bridge, the protocol, the extension's
// answer, then its access to local files.
BrowserConnectionTestResult connectionTestResult(const BrowserDiagnosticStatus& status);
