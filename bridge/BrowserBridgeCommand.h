#pragma once

#include "bridge/BridgeError.h"
#include "common/RawText.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace bridge {

enum class BrowserBridgeCommandType { showLocalPDF, setFilenameLabelsEnabled };

} // namespace bridge

template<> struct RawValueTraits<bridge::BrowserBridgeCommandType>
{
    using E = bridge::BrowserBridgeCommandType;
    static constexpr std::array cases {E::showLocalPDF, E::setFilenameLabelsEnabled};
    static constexpr std::array<std::string_view, 2> rawValues {"showLocalPDF", "setFilenameLabelsEnabled"};
};

namespace bridge {

// A one-off request from the app to the browser extension, handed over as a
// file in "Commands" and passed on in the host's reply.
struct BrowserBridgeCommand
{
    QUuid id;
    BrowserBridgeCommandType type = BrowserBridgeCommandType::showLocalPDF;
    QString browserBundleIdentifier;
    std::optional<QUuid> sessionIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::optional<bool> filenameLabelsEnabled;
    Date createdAt;

    friend bool operator==(const BrowserBridgeCommand&, const BrowserBridgeCommand&) = default;

    static Result<BrowserBridgeCommand, DecodingError> fromJson(const nlohmann::json& object);
    // Also the form inside the host's reply.
    nlohmann::ordered_json toJson() const;

    // "%020lld-%@.command": microseconds since 1970 of createdAt, "-", the
    // upper-case id, ".command".
    QString fileName() const;
};

// One command file.
struct BrowserBridgeCommandEnvelope
{
    std::int64_t version = 1;
    QString token;
    BrowserBridgeCommand command;

    friend bool operator==(const BrowserBridgeCommandEnvelope&, const BrowserBridgeCommandEnvelope&)
        = default;

    static Result<BrowserBridgeCommandEnvelope, DecodingError> fromJson(const nlohmann::json& object);
    static Result<BrowserBridgeCommandEnvelope, DecodingError> decode(const QByteArray& json);
    nlohmann::ordered_json toJson() const;
    QByteArray encoded() const;
};

} // namespace bridge
