#pragma once

#include "bridge/BridgeError.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace bridge {

// One queued browser event in "Inbox": the event's own JSON bytes (Base64 in
// the file) with the launch token, the session and the host's receipt time.
struct BrowserBridgeEnvelope
{
    std::int64_t version = 1;
    QString token;
    QUuid sessionIdentifier;
    Date receivedAt;
    QByteArray eventData;

    friend bool operator==(const BrowserBridgeEnvelope&, const BrowserBridgeEnvelope&) = default;

    static Result<BrowserBridgeEnvelope, DecodingError> fromJson(const nlohmann::json& object);
    static Result<BrowserBridgeEnvelope, DecodingError> decode(const QByteArray& json);
    nlohmann::ordered_json toJson() const;
    QByteArray encoded() const;
};

// One consumed inbox event, not yet decoded or validated.
struct BrowserBridgeQueuedPayload
{
    QByteArray eventData;
    Date receivedAt;

    friend bool operator==(const BrowserBridgeQueuedPayload&, const BrowserBridgeQueuedPayload&) = default;
};

} // namespace bridge
