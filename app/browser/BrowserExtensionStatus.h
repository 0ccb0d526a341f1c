#pragma once

#include "common/RawText.h"
#include "common/browser/BrowserActivityEnums.h"
#include "common/browser/SupportedBrowser.h"
#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>

// How far a browser's extension is from working with the app. Only
// notInstalled, connecting, connected and connectionProblem are ever set by
// the status service; the rest belong to the screens' vocabulary.
enum class BrowserExtensionConnectionState {
    notInstalled,
    installed,
    connecting,
    connected,
    permissionRequired,
    extensionDisabled,
    unsupportedVersion,
    connectionProblem
};

template<> struct RawValueTraits<BrowserExtensionConnectionState>
{
    using E = BrowserExtensionConnectionState;
    static constexpr std::array cases {E::notInstalled, E::installed, E::connecting, E::connected,
        E::permissionRequired, E::extensionDisabled, E::unsupportedVersion, E::connectionProblem};
    static constexpr std::array<std::string_view, 8> rawValues {"notInstalled", "installed", "connecting",
        "connected", "permissionRequired", "extensionDisabled", "unsupportedVersion", "connectionProblem"};
};

// The extension status of one browser; identified by the browser.
struct BrowserExtensionStatus
{
    bridge::SupportedBrowser browser = bridge::SupportedBrowser::googleChrome;
    BrowserExtensionConnectionState state = BrowserExtensionConnectionState::notInstalled;
    // When browser tracking last accepted an event from this browser.
    std::optional<Date> lastEventReceived;
    // The readiness record's time when there is a valid one, else the last event.
    std::optional<Date> lastResponseReceived;
    std::optional<bridge::BrowserLocalFilePermission> localPDFPermission;
    std::optional<QString> extensionVersion;
    std::optional<QString> nativeHostVersion;
    std::optional<std::int64_t> protocolVersion;

    friend bool operator==(const BrowserExtensionStatus&, const BrowserExtensionStatus&) = default;
};
