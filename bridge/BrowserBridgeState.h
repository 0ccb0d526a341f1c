#pragma once

#include "bridge/BridgeError.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace bridge {

// The app's live state in "state.json". It carries no token: the host judges
// it by its age and the process it names.
struct BrowserBridgeState
{
    std::int64_t version = 1;
    std::int32_t appProcessIdentifier = 0;
    bool sessionRunning = false;
    std::optional<QUuid> sessionIdentifier;
    bool browserTrackingPaused = false;
    std::optional<QString> frontmostBrowserBundleIdentifier;
    Date updatedAt;

    friend bool operator==(const BrowserBridgeState&, const BrowserBridgeState&) = default;

    static Result<BrowserBridgeState, DecodingError> fromJson(const nlohmann::json& object);
    static Result<BrowserBridgeState, DecodingError> decode(const QByteArray& json);
    nlohmann::ordered_json toJson() const;
    QByteArray encoded() const;
};

// "preferences.json": whether PDF labels taken from file names may be passed on.
struct BrowserBridgePreferencesEnvelope
{
    std::int64_t version = 1;
    QString token;
    bool filenameLabelsEnabled = false;

    friend bool operator==(const BrowserBridgePreferencesEnvelope&, const BrowserBridgePreferencesEnvelope&)
        = default;

    static Result<BrowserBridgePreferencesEnvelope, DecodingError> fromJson(const nlohmann::json& object);
    static Result<BrowserBridgePreferencesEnvelope, DecodingError> decode(const QByteArray& json);
    nlohmann::ordered_json toJson() const;
    QByteArray encoded() const;
};

} // namespace bridge
