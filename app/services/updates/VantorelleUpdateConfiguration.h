#pragma once

#include "app/services/updates/VantorelleUpdateConfigurationError.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <variant>

// The validated update configuration: where the Vantorelle Updater fetches
// its feed, the key that feed is signed for, and the channel name shown.
struct VantorelleUpdateConfiguration
{
    // Parsed, scheme "https", with a host.
    QUrl feedURL;
    // Trimmed Base64 text of a 32-byte Ed25519 public key, as written.
    QString publicKey;
    QString channelDisplayName;

    friend bool operator==(const VantorelleUpdateConfiguration&, const VantorelleUpdateConfiguration&)
        = default;

    // Reads the feed URL, the signing key and "VantorelleUpdateChannel" from
    // the Info dictionary; the first rule that fails decides the error. A
    // missing, non-text or blank channel gives `defaultChannelName`.
    static std::variant<VantorelleUpdateConfiguration, VantorelleUpdateConfigurationError> load(
        const nlohmann::json& infoDictionary, const QString& defaultChannelName);
};
