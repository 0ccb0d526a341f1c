/*
 * Turns the bytes of one extension message into a typed request, or into nothing when the JSON or
 * one of its fields is unfit.
 */
#include "host/NativeHostRequest.h"

#include "bridge/detail/JsonFields.h"

#include <nlohmann/json.hpp>

namespace host {

std::optional<NativeHostRequest> NativeHostRequest::decode(const QByteArray& body)
{
    const nlohmann::json document = bridge::detail::parseJson(body);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;

    bridge::detail::JsonFields f(document);
    NativeHostRequest request;
    const auto protocolVersion = f.integer("protocolVersion", true);
    const auto type = f.string("type", true);
    request.browserBundleIdentifier = f.string("browserBundleIdentifier", false);
    request.paused = f.boolean("paused", false);
    request.extensionVersion = f.string("extensionVersion", false);
    const nlohmann::json* event = f.find("event");
    // Lookups note their failures in f, so one check covers them all. It must stay ahead of the
    // dereferences of protocolVersion and type below, which rely on both being present.
    if (f.failed())
        return std::nullopt;
    if (event) {
        auto decoded = bridge::BrowserActivityEvent::fromJson(*event);
        if (!decoded)
            return std::nullopt;
        request.event = std::move(decoded).value();
    }
    request.protocolVersion = *protocolVersion;
    request.type = *type;
    return request;
}

} // namespace host
