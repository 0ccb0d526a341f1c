#pragma once

#include "bridge/BrowserActivityEvent.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace host {

// The body of one message from the browser extension. Which optional keys a
// request type reads is the handler's business; decoding only checks types.
struct NativeHostRequest
{
    std::int64_t protocolVersion = 0;
    QString type;
    std::optional<bridge::BrowserActivityEvent> event;
    std::optional<QString> browserBundleIdentifier;
    std::optional<bool> paused;
    std::optional<QString> extensionVersion;

    // One JSON object with an integer "protocolVersion" and a string "type";
    // an optional key that is null counts as absent, one of the wrong type (or
    // an "event" that does not decode) fails the whole request. Other keys are
    // ignored. Nothing on any failure.
    static std::optional<NativeHostRequest> decode(const QByteArray& body);
};

} // namespace host
