// Encoding and decoding of the records in the bridge files. The conventions
// are shared: compact JSON, dates as seconds since 2001-01-01 UTC, upper-case
// UUIDs written, either case read, bytes as Base64, absent optionals left out,
// unknown keys ignored.
#include "bridge/BridgeTime.h"
#include "bridge/BrowserBridgeCommand.h"
#include "bridge/BrowserBridgeEnvelope.h"
#include "bridge/BrowserBridgeReadiness.h"
#include "bridge/BrowserBridgeState.h"
#include "bridge/detail/JsonFields.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace bridge {

using detail::JsonFields;
using detail::utf8;
using detail::uuidText;

namespace {

// Shared by the decode() functions: parses the bytes once, then leaves the fields to the record's
// own fromJson. An empty key in the error means the text itself was not JSON; errors about single
// fields come from fromJson.
template<typename T> Result<T, DecodingError> decodeDocument(const QByteArray& json)
{
    const nlohmann::json document = detail::parseJson(json);
    if (document.is_discarded())
        return DecodingError {QString(), QStringLiteral("The data is not valid JSON.")};
    return T::fromJson(document);
}

// Bounds for the process identifier, which is read as a wide integer and narrowed afterwards. A
// value such as 3000000000 would not fit the 32-bit field.
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

} // namespace

// MARK: state.json

Result<BrowserBridgeState, DecodingError> BrowserBridgeState::fromJson(const nlohmann::json& object)
{
    // The fromJson functions share one pattern: read every field through the same JsonFields, ask
    // once whether anything failed, and only then take the values out. The second argument says
    // whether the key is required.
    JsonFields f(object);
    BrowserBridgeState s;
    const auto version = f.integer("version", true);
    const auto pid = f.integer("appProcessIdentifier", true, int32Min, int32Max);
    const auto running = f.boolean("sessionRunning", true);
    // Optional fields go straight into the record, since an empty result is a valid value for
    // them; required ones wait in locals until the check below.
    s.sessionIdentifier = f.uuid("sessionIdentifier", false);
    const auto paused = f.boolean("browserTrackingPaused", true);
    s.frontmostBrowserBundleIdentifier = f.string("frontmostBrowserBundleIdentifier", false);
    const auto updatedAt = f.date("updatedAt", true);
    // Has to come before the dereferences that follow: a required field that could not be read
    // leaves its optional empty.
    if (f.failed())
        return *f.error();
    s.version = *version;
    // The cast loses nothing because the read above was given the int32 bounds.
    s.appProcessIdentifier = static_cast<std::int32_t>(*pid);
    s.sessionRunning = *running;
    s.browserTrackingPaused = *paused;
    s.updatedAt = *updatedAt;
    return s;
}

Result<BrowserBridgeState, DecodingError> BrowserBridgeState::decode(const QByteArray& json)
{
    return decodeDocument<BrowserBridgeState>(json);
}

// An ordered_json keeps keys in the order they are inserted, so the order of the assignments is
// the order in the file; a plain json object would sort them by name.
nlohmann::ordered_json BrowserBridgeState::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["appProcessIdentifier"] = appProcessIdentifier;
    o["sessionRunning"] = sessionRunning;
    // With no session the key is missing altogether rather than written as null.
    if (sessionIdentifier)
        o["sessionIdentifier"] = uuidText(*sessionIdentifier);
    o["browserTrackingPaused"] = browserTrackingPaused;
    if (frontmostBrowserBundleIdentifier)
        o["frontmostBrowserBundleIdentifier"] = utf8(*frontmostBrowserBundleIdentifier);
    o["updatedAt"] = updatedAt.secondsSinceReferenceDate();
    return o;
}

QByteArray BrowserBridgeState::encoded() const
{
    return detail::compactBytes(toJson());
}

// MARK: preferences.json

Result<BrowserBridgePreferencesEnvelope, DecodingError> BrowserBridgePreferencesEnvelope::fromJson(
    const nlohmann::json& object)
{
    JsonFields f(object);
    const auto version = f.integer("version", true);
    const auto token = f.string("token", true);
    const auto enabled = f.boolean("filenameLabelsEnabled", true);
    if (f.failed())
        return *f.error();
    // Values are matched to members by position, so this list must follow the declaration order of
    // the struct.
    return BrowserBridgePreferencesEnvelope {*version, *token, *enabled};
}

// Succeeds for whatever version and token the document holds; neither is compared with an expected
// value here, so a caller that depends on them has to check them itself.
Result<BrowserBridgePreferencesEnvelope, DecodingError> BrowserBridgePreferencesEnvelope::decode(
    const QByteArray& json)
{
    return decodeDocument<BrowserBridgePreferencesEnvelope>(json);
}

nlohmann::ordered_json BrowserBridgePreferencesEnvelope::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["token"] = utf8(token);
    o["filenameLabelsEnabled"] = filenameLabelsEnabled;
    return o;
}

QByteArray BrowserBridgePreferencesEnvelope::encoded() const
{
    return detail::compactBytes(toJson());
}

// MARK: commands

Result<BrowserBridgeCommand, DecodingError> BrowserBridgeCommand::fromJson(const nlohmann::json& object)
{
    JsonFields f(object);
    BrowserBridgeCommand c;
    const auto id = f.uuid("id", true);
    // The type is stored as its raw text and mapped back to an enumerator here; toJson writes the
    // same raw value.
    const auto type = f.rawValue<BrowserBridgeCommandType>("type", true);
    const auto browser = f.string("browserBundleIdentifier", true);
    c.sessionIdentifier = f.uuid("sessionIdentifier", false);
    c.pdfIdentifier = f.uuid("pdfIdentifier", false);
    // Stays an optional in the record, so an absent setting and an explicit false remain two
    // different things.
    c.filenameLabelsEnabled = f.boolean("filenameLabelsEnabled", false);
    const auto createdAt = f.date("createdAt", true);
    if (f.failed())
        return *f.error();
    c.id = *id;
    c.type = *type;
    c.browserBundleIdentifier = *browser;
    c.createdAt = *createdAt;
    return c;
}

nlohmann::ordered_json BrowserBridgeCommand::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["id"] = uuidText(id);
    o["type"] = std::string(rawValueView(type));
    o["browserBundleIdentifier"] = utf8(browserBundleIdentifier);
    if (sessionIdentifier)
        o["sessionIdentifier"] = uuidText(*sessionIdentifier);
    if (pdfIdentifier)
        o["pdfIdentifier"] = uuidText(*pdfIdentifier);
    // Tests for presence, not for the value: a setting of false is still written, as false.
    if (filenameLabelsEnabled)
        o["filenameLabelsEnabled"] = *filenameLabelsEnabled;
    o["createdAt"] = createdAt.secondsSinceReferenceDate();
    return o;
}

// The name depends only on createdAt and id, so the same command gets the same name each time, and
// two commands created at the same moment still differ by their UUID.
QString BrowserBridgeCommand::fileName() const
{
    return fileNameTimePrefix(createdAt) + QLatin1Char('-') + QString::fromLatin1(uuidText(id))
        + QStringLiteral(".command");
}

Result<BrowserBridgeCommandEnvelope, DecodingError> BrowserBridgeCommandEnvelope::fromJson(
    const nlohmann::json& object)
{
    JsonFields f(object);
    const auto version = f.integer("version", true);
    const auto token = f.string("token", true);
    // Only the presence of the nested object is settled here; its fields are decoded separately
    // below. The pointer may be dereferenced only once the failure check has passed.
    const nlohmann::json* command = f.required("command");
    if (f.failed())
        return *f.error();
    auto decoded = BrowserBridgeCommand::fromJson(*command);
    // The inner error is passed on unchanged, so its key is not prefixed with "command".
    if (!decoded)
        return decoded.error();
    return BrowserBridgeCommandEnvelope {*version, *token, std::move(decoded).value()};
}

Result<BrowserBridgeCommandEnvelope, DecodingError> BrowserBridgeCommandEnvelope::decode(
    const QByteArray& json)
{
    return decodeDocument<BrowserBridgeCommandEnvelope>(json);
}

nlohmann::ordered_json BrowserBridgeCommandEnvelope::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["token"] = utf8(token);
    // Nested as a JSON object through toJson(); using encoded bytes here would turn the command
    // into a quoted string.
    o["command"] = command.toJson();
    return o;
}

QByteArray BrowserBridgeCommandEnvelope::encoded() const
{
    return detail::compactBytes(toJson());
}

// MARK: readiness

Result<BrowserBridgeReadiness, DecodingError> BrowserBridgeReadiness::fromJson(const nlohmann::json& object)
{
    JsonFields f(object);
    const auto version = f.integer("version", true);
    const auto browser = f.string("browserBundleIdentifier", true);
    const auto extensionVersion = f.string("extensionVersion", true);
    const auto hostVersion = f.string("nativeHostVersion", true);
    const auto protocolVersion = f.integer("protocolVersion", true);
    const auto available = f.boolean("connectionAvailable", true);
    const auto updatedAt = f.date("updatedAt", true);
    if (f.failed())
        return *f.error();
    // Matched by position as well. Three neighbouring values are strings, so swapping two of them
    // would still compile and put the texts under the wrong names.
    return BrowserBridgeReadiness {
        *version, *browser, *extensionVersion, *hostVersion, *protocolVersion, *available, *updatedAt};
}

nlohmann::ordered_json BrowserBridgeReadiness::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["browserBundleIdentifier"] = utf8(browserBundleIdentifier);
    o["extensionVersion"] = utf8(extensionVersion);
    o["nativeHostVersion"] = utf8(nativeHostVersion);
    o["protocolVersion"] = protocolVersion;
    o["connectionAvailable"] = connectionAvailable;
    o["updatedAt"] = updatedAt.secondsSinceReferenceDate();
    return o;
}

Result<BrowserBridgeReadinessEnvelope, DecodingError> BrowserBridgeReadinessEnvelope::fromJson(
    const nlohmann::json& object)
{
    JsonFields f(object);
    const auto version = f.integer("version", true);
    const auto token = f.string("token", true);
    const nlohmann::json* readiness = f.required("readiness");
    if (f.failed())
        return *f.error();
    // Decoded in two steps like the command envelope: first the outer fields, then the nested
    // record, whose error is returned as it is.
    auto decoded = BrowserBridgeReadiness::fromJson(*readiness);
    if (!decoded)
        return decoded.error();
    return BrowserBridgeReadinessEnvelope {*version, *token, std::move(decoded).value()};
}

Result<BrowserBridgeReadinessEnvelope, DecodingError> BrowserBridgeReadinessEnvelope::decode(
    const QByteArray& json)
{
    return decodeDocument<BrowserBridgeReadinessEnvelope>(json);
}

nlohmann::ordered_json BrowserBridgeReadinessEnvelope::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["token"] = utf8(token);
    o["readiness"] = readiness.toJson();
    return o;
}

QByteArray BrowserBridgeReadinessEnvelope::encoded() const
{
    return detail::compactBytes(toJson());
}

// MARK: inbox envelope

Result<BrowserBridgeEnvelope, DecodingError> BrowserBridgeEnvelope::fromJson(const nlohmann::json& object)
{
    JsonFields f(object);
    const auto version = f.integer("version", true);
    const auto token = f.string("token", true);
    const auto session = f.uuid("sessionIdentifier", true);
    const auto receivedAt = f.date("receivedAt", true);
    // The event comes back as raw bytes and is not parsed here, so a malformed event inside a
    // well-formed envelope does not make this decoding fail.
    const auto eventData = f.bytes("eventData", true);
    if (f.failed())
        return *f.error();
    return BrowserBridgeEnvelope {*version, *token, *session, *receivedAt, *eventData};
}

Result<BrowserBridgeEnvelope, DecodingError> BrowserBridgeEnvelope::decode(const QByteArray& json)
{
    return decodeDocument<BrowserBridgeEnvelope>(json);
}

nlohmann::ordered_json BrowserBridgeEnvelope::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = version;
    o["token"] = utf8(token);
    o["sessionIdentifier"] = uuidText(sessionIdentifier);
    o["receivedAt"] = receivedAt.secondsSinceReferenceDate();
    // Base64 lets arbitrary bytes travel in a JSON string, at the cost of size: every 3 bytes
    // become 4 characters, so an event of 300 bytes takes 400.
    const QByteArray base64 = eventData.toBase64();
    o["eventData"] = std::string(base64.constData(), static_cast<std::size_t>(base64.size()));
    return o;
}

// The resulting bytes are what decode() reads back; the Base64 text makes them longer than the
// event they carry, which matters when comparing with a size limit.
QByteArray BrowserBridgeEnvelope::encoded() const
{
    return detail::compactBytes(toJson());
}

} // namespace bridge
