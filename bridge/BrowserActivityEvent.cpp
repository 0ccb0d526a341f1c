/*
 * Translates browser events between JSON and BrowserActivityEvent. Decoding goes from bytes to a
 * parsed document to fromJson, where a JsonFields reader gathers any failure while the fields are
 * read and is asked once at the end. Encoding goes the other way, through toJson to compact bytes.
 * Both directions use the same key names, so a renamed or added field has to change in both.
 */
#include "bridge/BrowserActivityEvent.h"

#include "bridge/BridgeTime.h"
#include "bridge/detail/JsonFields.h"

#include <nlohmann/json.hpp>

namespace bridge {

Result<BrowserActivityEvent, DecodingError> BrowserActivityEvent::fromJson(const nlohmann::json& object)
{
    detail::JsonFields f(object);
    BrowserActivityEvent e;
    const auto id = f.uuid("id", true);
    const auto displayName = f.string("browserDisplayName", true);
    const auto bundle = f.string("browserBundleIdentifier", true);
    e.hostname = f.string("hostname", false);
    e.temporaryTabIdentifier = f.string("temporaryTabIdentifier", false);

    std::optional<Date> timestamp;
    // A missing key leaves timestamp empty. That is harmless only because the reader counts it as
    // a failure and the function returns before timestamp is dereferenced.
    if (const nlohmann::json* t = f.required("timestamp")) {
        if (!t->is_string()) {
            f.typeMismatch("timestamp");
        } else {
            const std::string& s = t->get_ref<const std::string&>();
            timestamp = parseIso8601Timestamp(std::string_view(s));
            if (!timestamp)
                f.fail(QStringLiteral("timestamp"), QString::fromLatin1(timestampDecodingDescription));
        }
    }

    const auto eventType = f.rawValue<BrowserActivityEventType>("eventType", true);
    const auto isPrivate = f.boolean("isPrivate", false);
    const auto resourceType = f.rawValue<BrowserActivityResourceType>("resourceType", false);
    e.pdfIdentifier = f.string("pdfIdentifier", false);
    e.pdfLabel = f.string("pdfLabel", false);
    e.pdfLabelSource = f.rawValue<BrowserPDFLabelSource>("pdfLabelSource", false);
    e.localFilePermission = f.rawValue<BrowserLocalFilePermission>("localFilePermission", false);

    // This test must come before the dereferences below: a required field that could not be read
    // is an empty optional.
    if (f.failed())
        return *f.error();
    e.id = *id;
    e.browserDisplayName = *displayName;
    e.browserBundleIdentifier = *bundle;
    e.timestamp = *timestamp;
    e.eventType = *eventType;
    // Defaults apply only when the optional key gave no value; a wrong type or an unknown text has
    // already failed the event.
    e.isPrivate = isPrivate.value_or(false);
    e.resourceType = resourceType.value_or(BrowserActivityResourceType::website);
    return e;
}

Result<BrowserActivityEvent, DecodingError> BrowserActivityEvent::decode(const QByteArray& json)
{
    // Malformed input shows up as a discarded document rather than an exception, so it has to be
    // caught before fromJson looks for keys.
    const nlohmann::json document = detail::parseJson(json);
    if (document.is_discarded())
        return DecodingError {QString(), QStringLiteral("The data is not valid JSON.")};
    return fromJson(document);
}

nlohmann::ordered_json BrowserActivityEvent::toJson() const
{
    using detail::utf8;
    // ordered_json keeps the order of insertion, so the assignments below fix the order of keys in
    // the output.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["id"] = detail::uuidText(id);
    o["browserDisplayName"] = utf8(browserDisplayName);
    o["browserBundleIdentifier"] = utf8(browserBundleIdentifier);
    if (hostname)
        o["hostname"] = utf8(*hostname);
    if (temporaryTabIdentifier)
        o["temporaryTabIdentifier"] = utf8(*temporaryTabIdentifier);
    // The text is always UTC with milliseconds: an event read with 2024-12-11T01:00:00+01:00 is
    // written as 2024-12-11T00:00:00.000Z. Finer digits are lost, so such an event does not
    // compare equal after a round trip.
    o["timestamp"] = utf8(formatIso8601Timestamp(timestamp));
    o["eventType"] = std::string(rawValueView(eventType));
    o["isPrivate"] = isPrivate;
    o["resourceType"] = std::string(rawValueView(resourceType));
    if (pdfIdentifier)
        o["pdfIdentifier"] = utf8(*pdfIdentifier);
    if (pdfLabel)
        o["pdfLabel"] = utf8(*pdfLabel);
    if (pdfLabelSource)
        o["pdfLabelSource"] = std::string(rawValueView(*pdfLabelSource));
    if (localFilePermission)
        o["localFilePermission"] = std::string(rawValueView(*localFilePermission));
    return o;
}

QByteArray BrowserActivityEvent::encoded() const
{
    return detail::compactBytes(toJson());
}

} // namespace bridge
