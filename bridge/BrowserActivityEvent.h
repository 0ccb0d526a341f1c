#pragma once

#include "bridge/BridgeError.h"
#include "common/Result.h"
#include "common/browser/BrowserActivityEnums.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace bridge {

// One event that the browser extension reports. It travels as a JSON object
// whose keys are the field names; the timestamp is ISO 8601 text.
struct BrowserActivityEvent
{
    QUuid id;
    QString browserDisplayName;
    QString browserBundleIdentifier;
    std::optional<QString> hostname;
    std::optional<QString> temporaryTabIdentifier;
    Date timestamp;
    BrowserActivityEventType eventType = BrowserActivityEventType::heartbeat;
    bool isPrivate = false;
    BrowserActivityResourceType resourceType = BrowserActivityResourceType::website;
    std::optional<QString> pdfIdentifier;
    std::optional<QString> pdfLabel;
    std::optional<BrowserPDFLabelSource> pdfLabelSource;
    std::optional<BrowserLocalFilePermission> localFilePermission;

    friend bool operator==(const BrowserActivityEvent&, const BrowserActivityEvent&) = default;

    // Decodes a JSON object. Unknown keys are ignored; a missing required key,
    // a wrong JSON type, an unknown enumeration text or a timestamp that is not
    // strict ISO 8601 fails the whole event.
    static Result<BrowserActivityEvent, DecodingError> fromJson(const nlohmann::json& object);
    // The same from the bytes of one JSON document.
    static Result<BrowserActivityEvent, DecodingError> decode(const QByteArray& json);

    // The JSON object: absent optionals are left out, the id is upper case,
    // the timestamp "YYYY-MM-DDTHH:MM:SS.mmmZ".
    nlohmann::ordered_json toJson() const;
    // The compact UTF-8 text of toJson().
    QByteArray encoded() const;
};

// The description of the timestamp's decoding failure.
inline constexpr const char* timestampDecodingDescription = "timestamp must be an ISO-8601 string";

} // namespace bridge
