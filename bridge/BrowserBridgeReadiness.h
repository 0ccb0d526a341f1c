/*
 * Defines the readiness record of a browser extension and the envelope that carries it on disk.
 * The host fills a record, and the store wraps it with the launch token and writes it. On reading,
 * the store unwraps it and checks token, versions, browser and age before handing the record out.
 */
#pragma once

#include "bridge/BridgeError.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace bridge {

// What the host last learnt of one browser's extension; one file per browser
// in "Readiness".
struct BrowserBridgeReadiness
{
    std::int64_t version = 1;
    QString browserBundleIdentifier;
    QString extensionVersion;
    QString nativeHostVersion;
    // The store writes and accepts only the value 1.
    std::int64_t protocolVersion = 1;
    bool connectionAvailable = false;
    // Basis of the age test on reading; a record that is not refreshed expires.
    Date updatedAt;

    friend bool operator==(const BrowserBridgeReadiness&, const BrowserBridgeReadiness&) = default;

    static Result<BrowserBridgeReadiness, DecodingError> fromJson(const nlohmann::json& object);
    nlohmann::ordered_json toJson() const;
};

struct BrowserBridgeReadinessEnvelope
{
    std::int64_t version = 1;
    QString token;
    BrowserBridgeReadiness readiness;

    friend bool operator==(const BrowserBridgeReadinessEnvelope&, const BrowserBridgeReadinessEnvelope&)
        = default;

    static Result<BrowserBridgeReadinessEnvelope, DecodingError> fromJson(const nlohmann::json& object);
    static Result<BrowserBridgeReadinessEnvelope, DecodingError> decode(const QByteArray& json);
    nlohmann::ordered_json toJson() const;
    QByteArray encoded() const;
};

} // namespace bridge
