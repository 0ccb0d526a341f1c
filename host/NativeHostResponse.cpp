/*
 * Serialises a reply into a JSON object and then into bytes. The ordered_json type keeps keys in
 * the order of assignment, so moving an assignment changes the output.
 */
#include "host/NativeHostResponse.h"

#include "bridge/detail/JsonFields.h"
#include "common/values/Uuid.h"

#include <nlohmann/json.hpp>

namespace host {

nlohmann::ordered_json NativeHostResponse::toJson() const
{
    using bridge::detail::utf8;
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["protocolVersion"] = protocolVersion;
    o["nativeHostVersion"] = utf8(nativeHostVersion);
    o["minimumProtocolVersion"] = minimumProtocolVersion;
    o["accepted"] = accepted;
    o["appRunning"] = appRunning;
    o["sessionRunning"] = sessionRunning;
    o["browserFrontmost"] = browserFrontmost;
    o["trackingPaused"] = trackingPaused;
    if (sessionIdentifier)
        o["sessionIdentifier"] = utf8(uuid::toLowerText(*sessionIdentifier));
    else
        o["sessionIdentifier"] = nullptr;
    // Unlike the session identifier, an absent permission, command or error leaves its key out
    // altogether: a reply with none of the three has ten keys instead of thirteen.
    if (localFilePermission)
        o["localFilePermission"] = std::string(rawValueView(*localFilePermission));
    o["filenameLabelsEnabled"] = filenameLabelsEnabled;
    if (command)
        o["command"] = command->toJson();
    if (error)
        o["error"] = utf8(*error);
    return o;
}

QByteArray NativeHostResponse::encoded() const
{
    return bridge::detail::compactBytes(toJson());
}

} // namespace host
