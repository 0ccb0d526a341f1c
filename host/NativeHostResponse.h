#pragma once

#include "bridge/BrowserBridgeCommand.h"
#include "common/browser/BrowserActivityEnums.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace host {

// The body of one reply to the extension: thirteen keys, written in this order.
struct NativeHostResponse
{
    std::int64_t protocolVersion = 1;
    QString nativeHostVersion;
    std::int64_t minimumProtocolVersion = 1;
    bool accepted = false;
    bool appRunning = false;
    bool sessionRunning = false;
    bool browserFrontmost = false;
    bool trackingPaused = false;
    // Written in lower case, and as null rather than left out when absent.
    std::optional<QUuid> sessionIdentifier;
    std::optional<bridge::BrowserLocalFilePermission> localFilePermission;
    bool filenameLabelsEnabled = false;
    // In the command file's own form: upper-case UUIDs, createdAt in seconds
    // since 2001.
    std::optional<bridge::BrowserBridgeCommand> command;
    std::optional<QString> error;

    nlohmann::ordered_json toJson() const;
    // Compact UTF-8 JSON.
    QByteArray encoded() const;
};

} // namespace host
