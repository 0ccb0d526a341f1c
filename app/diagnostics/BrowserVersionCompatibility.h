#pragma once

#include "common/RawText.h"

#include <cstdint>
#include <optional>

// Whether the extension speaks the app's native-messaging protocol. The raw
// texts are the words the diagnostics show, not the case names.
enum class BrowserVersionCompatibility { compatible, extensionUpdateRequired, appUpdateRequired, unknown };

template<> struct RawValueTraits<BrowserVersionCompatibility>
{
    using E = BrowserVersionCompatibility;
    static constexpr std::array cases {
        E::compatible, E::extensionUpdateRequired, E::appUpdateRequired, E::unknown};
    static constexpr std::array<std::string_view, 4> rawValues {
        "Compatible", "Extension update required", "App update required", "Unknown version"};
};

// The native-messaging protocol version the app speaks.
inline constexpr std::int64_t nativeMessagingProtocolVersion = 1;

// The verdict on the protocol version the extension reported: none known is
// unknown, a newer one needs an app update, an older one an extension update.
inline BrowserVersionCompatibility compatibilityForProtocolVersion(std::optional<std::int64_t> version)
{
    if (!version)
        return BrowserVersionCompatibility::unknown;
    if (*version == nativeMessagingProtocolVersion)
        return BrowserVersionCompatibility::compatible;
    return *version > nativeMessagingProtocolVersion ? BrowserVersionCompatibility::appUpdateRequired
                                                     : BrowserVersionCompatibility::extensionUpdateRequired;
}

inline bool isVersionMismatch(BrowserVersionCompatibility compatibility)
{
    return compatibility == BrowserVersionCompatibility::extensionUpdateRequired
        || compatibility == BrowserVersionCompatibility::appUpdateRequired;
}
