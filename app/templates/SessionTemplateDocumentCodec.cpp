/*
 * Turns the template document into JSON bytes and back with nlohmann's library. Decoding works
 * through small typed readers that give nothing for a missing key or a wrong type, and one such
 * gap in a required field rejects the whole document, not just one template. Encoding is as
 * strict: a single number that is not finite stops the whole output. Both reading functions parse
 * the bytes on their own, so the version can be looked at before the templates are decoded.
 */
#include "app/templates/SessionTemplateDocumentCodec.h"

#include "common/values/Uuid.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

using nlohmann::json;

namespace SessionTemplateDocumentCodec {

namespace {

json parse(const QByteArray& data)
{
    // No exceptions: a parse error gives a discarded value.
    return json::parse(data.constBegin(), data.constEnd(), nullptr, false);
}

// The pointer leads into the given object and must not outlive it. A key holding null is still
// found here; the typed readers then refuse it for its type.
const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An optional key counts as absent when it is missing or null.
const json* optionalMember(const json& object, const char* key)
{
    const json* value = member(object, key);
    return (value && !value->is_null()) ? value : nullptr;
}

// A JSON number that is a whole signed 64-bit value; a float such as 2.0 is
// accepted, 2.5 or 1e30 are not.
std::optional<std::int64_t> integerValue(const json& value)
{
    // nlohmann counts unsigned numbers as integers too, and its parser stores whole numbers
    // without a minus sign as unsigned. They are held back here so that they pass the range check
    // below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775807 still passes; 9223372036854775808 has no signed counterpart and is
        // refused.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 itself is out of range; everything below it converts exactly.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0
            || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Takes whole numbers as well as floats, so 1500 and 1500.0 give the same value. A null pointer,
// meaning the key was not found, gives nothing.
std::optional<double> numberValue(const json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QString> stringValue(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> boolValue(const json* value)
{
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// Fractional milliseconds are accepted, because encodeDate writes them when a date has them.
std::optional<Date> dateValue(const json* value)
{
    const auto ms = numberValue(value);
    if (!ms)
        return std::nullopt;
    return Date::fromMillisecondsSince1970(*ms);
}

// Reads the required fields first and checks them together, and only then looks at the optional
// ones. A failure at either stage gives nothing, so a half-filled template is never returned.
std::optional<SessionTemplate> decodeTemplate(const json& object)
{
    if (!object.is_object())
        return std::nullopt;

    SessionTemplate t;
    const auto idText = stringValue(member(object, "id"));
    const auto id = idText ? uuid::parse(*idText) : std::nullopt;
    const auto name = stringValue(member(object, "name"));
    const auto subject = stringValue(member(object, "subject"));
    const auto duration = numberValue(member(object, "duration"));
    const auto goal = stringValue(member(object, "defaultGoal"));
    const auto created = dateValue(member(object, "createdDate"));
    const auto modified = dateValue(member(object, "modifiedDate"));
    // Looked up apart from its conversion, since integerValue takes a reference and cannot be
    // handed a missing key.
    const json* order = member(object, "manualSortOrder");
    const auto sortOrder = order ? integerValue(*order) : std::nullopt;
    const auto enabled = boolValue(member(object, "isEnabled"));
    const auto favorite = boolValue(member(object, "isFavorite"));
    if (!id || !name || !subject || !duration || !goal || !created || !modified || !sortOrder || !enabled
        || !favorite)
        return std::nullopt;

    t.id = *id;
    t.name = *name;
    t.subject = *subject;
    t.duration = *duration;
    t.defaultGoal = *goal;
    t.createdDate = *created;
    t.modifiedDate = *modified;
    t.manualSortOrder = *sortOrder;
    t.isEnabled = *enabled;
    t.isFavorite = *favorite;

    // The text is kept as it stands, known or not, so encoding writes the same text again. A
    // present value of another type, such as 5, rejects the template instead of counting as
    // absent.
    if (const json* mode = optionalMember(object, "timingModeStorage")) {
        const auto text = stringValue(mode);
        if (!text)
            return std::nullopt;
        t.timingModeStorage = *text;
    }
    if (const json* pause = optionalMember(object, "breakDuration")) {
        const auto seconds = numberValue(pause);
        if (!seconds)
            return std::nullopt;
        t.breakDuration = *seconds;
    }
    if (const json* used = optionalMember(object, "lastUsedDate")) {
        const auto date = dateValue(used);
        if (!date)
            return std::nullopt;
        t.lastUsedDate = *date;
    }
    return t;
}

// Whole values are written without a fraction ("1500", not "1500.0"); the
// limit keeps them exact in a double.
std::optional<json> encodeNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The strict comparison sends 2^53 itself and larger values down the double path, which also
    // keeps the cast in range. 1500.0 is written as 1500, while 1500.5 keeps its fraction.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (std::trunc(value) == value && std::fabs(value) < exactLimit)
        return json(static_cast<std::int64_t>(value));
    return json(value);
}

// Milliseconds since 1970, unrounded: the reader divides by 1000 again, so any
// rounding here would move the date on every save.
std::optional<json> encodeDate(Date date)
{
    // Seconds that are finite but overflow in this multiplication become infinite and are then
    // refused by encodeNumber.
    return encodeNumber(date.unixSeconds() * 1000.0);
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

} // namespace

// Looks at nothing but the version, so a document whose templates cannot be decoded still gives
// its version as long as the JSON itself parses.
std::optional<FormatVersionEnvelope> decodeEnvelope(const QByteArray& data)
{
    const json root = parse(data);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const json* version = member(root, "formatVersion");
    const auto value = version ? integerValue(*version) : std::nullopt;
    if (!value)
        return std::nullopt;
    return FormatVersionEnvelope {*value};
}

std::optional<SessionTemplateDocument> decodeDocument(const QByteArray& data)
{
    const json root = parse(data);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const json* version = member(root, "formatVersion");
    const auto formatVersion = version ? integerValue(*version) : std::nullopt;
    const json* list = member(root, "templates");
    // Any integer passes as the version here, 7 as well as 1; a caller that accepts only certain
    // versions has to compare it. An empty list of templates is valid.
    if (!formatVersion || !list || !list->is_array())
        return std::nullopt;

    SessionTemplateDocument document;
    document.formatVersion = *formatVersion;
    document.templates.reserve(static_cast<qsizetype>(list->size()));
    for (const json& entry : *list) {
        auto t = decodeTemplate(entry);
        if (!t)
            return std::nullopt;
        document.templates.append(std::move(*t));
    }
    return document;
}

std::optional<QByteArray> encode(const SessionTemplateDocument& document)
{
    // nlohmann's objects keep their keys sorted, which gives the file its
    // sorted-key form without further work.
    json list = json::array();
    for (const SessionTemplate& t : document.templates) {
        json object = json::object();
        const auto duration = encodeNumber(t.duration);
        const auto created = encodeDate(t.createdDate);
        const auto modified = encodeDate(t.modifiedDate);
        // Decoding requires all three of these keys, so a template lacking one could not be read
        // back.
        if (!duration || !created || !modified)
            return std::nullopt;
        // An absent optional value is written as no key at all rather than as null; the decoder
        // takes both as absent.
        if (t.breakDuration) {
            const auto pause = encodeNumber(*t.breakDuration);
            if (!pause)
                return std::nullopt;
            object["breakDuration"] = *pause;
        }
        object["createdDate"] = *created;
        object["defaultGoal"] = utf8(t.defaultGoal);
        object["duration"] = *duration;
        object["id"] = utf8(uuid::toText(t.id));
        object["isEnabled"] = t.isEnabled;
        object["isFavorite"] = t.isFavorite;
        if (t.lastUsedDate) {
            const auto used = encodeDate(*t.lastUsedDate);
            if (!used)
                return std::nullopt;
            object["lastUsedDate"] = *used;
        }
        object["manualSortOrder"] = t.manualSortOrder;
        object["modifiedDate"] = *modified;
        object["name"] = utf8(t.name);
        object["subject"] = utf8(t.subject);
        if (t.timingModeStorage)
            object["timingModeStorage"] = utf8(*t.timingModeStorage);
        list.push_back(std::move(object));
    }
    json root = json::object();
    root["formatVersion"] = document.formatVersion;
    root["templates"] = std::move(list);

    try {
        // An indent of -1 selects the compact form on one line. The replace handler puts the
        // replacement character in place of invalid UTF-8, where the default handler would throw.
        const std::string text = root.dump(-1, ' ', false, json::error_handler_t::replace);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace SessionTemplateDocumentCodec
