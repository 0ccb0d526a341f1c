#pragma once

#include "common/RawText.h"

#include <QString>
#include <optional>

namespace bridge {

// Why browser activity is not tracked; each case has one sentence for the user.
// The raw text is the case name.
enum class BrowserDiagnosticIssue {
    noActiveSession,
    browserNotFrontmost,
    trackingPaused,
    extensionDisconnected,
    nativeHostNotRegistered,
    bridgeMissing,
    bridgeStale,
    appPIDMismatch,
    sessionMismatch,
    eventStale,
    eventOutOfOrder,
    unsupportedPage,
    privateBrowsing,
    fileAccessNotGranted,
    localPDFDisabled,
    invalidEvent,
    browserMismatch,
    closedPDFTab,
    extensionVersionMismatch,
    unknown
};

} // namespace bridge

template<> struct RawValueTraits<bridge::BrowserDiagnosticIssue>
{
    using E = bridge::BrowserDiagnosticIssue;
    static constexpr std::array cases {E::noActiveSession, E::browserNotFrontmost, E::trackingPaused,
        E::extensionDisconnected, E::nativeHostNotRegistered, E::bridgeMissing, E::bridgeStale,
        E::appPIDMismatch, E::sessionMismatch, E::eventStale, E::eventOutOfOrder, E::unsupportedPage,
        E::privateBrowsing, E::fileAccessNotGranted, E::localPDFDisabled, E::invalidEvent, E::browserMismatch,
        E::closedPDFTab, E::extensionVersionMismatch, E::unknown};
    static constexpr std::array<std::string_view, 20> rawValues {"noActiveSession", "browserNotFrontmost",
        "trackingPaused", "extensionDisconnected", "nativeHostNotRegistered", "bridgeMissing", "bridgeStale",
        "appPIDMismatch", "sessionMismatch", "eventStale", "eventOutOfOrder", "unsupportedPage",
        "privateBrowsing", "fileAccessNotGranted", "localPDFDisabled", "invalidEvent", "browserMismatch",
        "closedPDFTab", "extensionVersionMismatch", "unknown"};
};

namespace bridge {

// The issue's sentence, e.g. "Browser tracking is paused".
QString message(BrowserDiagnosticIssue issue);

// The issue named by a rejection or bridge error text, found by key phrases in
// the lower-cased text. No text, or an empty one, gives no issue; any other
// text gives one, `unknown` at the least.
std::optional<BrowserDiagnosticIssue> diagnosticIssueForReason(const std::optional<QString>& reason);

} // namespace bridge
