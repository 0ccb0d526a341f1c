/*
 * Chooses the note for a browser that is being recorded as a single application. The lookup
 * narrows step by step: the resolution must hold a fallback activity that is not private, its
 * bundle identifier must map to a supported browser, and that browser's entry in the status list
 * gives the connection state. The state alone then decides the text and symbol, so nothing is kept
 * between calls.
 */
#include "app/today/BrowserStatusBanner.h"

#include "app/browser/BrowserFallbackActivity.h"
#include "common/browser/SupportedBrowser.h"

std::optional<BrowserStatusBanner> BrowserStatusBanner::make(
    const BrowserActivityResolution& resolution, const QList<BrowserExtensionStatus>& statuses)
{
    const BrowserFallbackActivity* fallback = resolution.fallbackActivity();
    if (!fallback || fallback->isPrivate)
        return std::nullopt;
    const auto browser = bridge::supportedBrowserForBundleIdentifier(fallback->browserBundleIdentifier);
    if (!browser)
        return std::nullopt;
    // The first entry for the browser decides; a later duplicate is not read.
    for (const auto& status : statuses) {
        if (status.browser == *browser)
            return forState(status.state);
    }
    // A supported browser without an entry counts as not installed, so even an empty status list
    // gives a banner.
    return forState(BrowserExtensionConnectionState::notInstalled);
}

BrowserStatusBanner BrowserStatusBanner::forState(BrowserExtensionConnectionState state)
{
    using S = BrowserExtensionConnectionState;
    switch (state) {
    // Leaves the switch for the return at the end, which also catches a value outside the
    // enumerators, so no path ends without a banner.
    case S::notInstalled:
        break;
    case S::installed:
    case S::connecting:
        return {QStringLiteral("Connecting to Chrome…"), QStringLiteral("arrow.triangle.2.circlepath")};
    case S::connected:
        return {QStringLiteral("Chrome connected. Waiting for the current tab."),
            QStringLiteral("arrow.clockwise")};
    case S::permissionRequired:
        return {QStringLiteral("Chrome needs permission before websites can be recorded."),
            QStringLiteral("hand.raised")};
    case S::extensionDisabled:
        return {QStringLiteral("The Vantorelle extension is turned off in Chrome."),
            QStringLiteral("puzzlepiece.extension")};
    case S::unsupportedVersion:
        return {QStringLiteral("Update Vantorelle and its Chrome extension to restore website tracking."),
            QStringLiteral("arrow.down.app")};
    case S::connectionProblem:
        return {QStringLiteral(
                    "Vantorelle could not communicate with the Chrome extension. Check Tracking settings."),
            QStringLiteral("exclamationmark.triangle")};
    }
    return {QStringLiteral("Recording Chrome as one app. Connect the extension to see websites."),
        QStringLiteral("puzzlepiece.extension")};
}
