/*
 * Converts periods, evidence values, minimum-data rules and dismissal keys to JSON objects and
 * back. Writing fills an object member by member, with dates as whole-second UTC text. Reading
 * goes through small typed readers that take a possibly null member pointer and give nothing for a
 * missing or wrongly typed value, so each fromJson can collect its members first and test them
 * together. A required member that fails refuses the whole record; no default is put in its place.
 * The functions share no mutable state.
 */
#include "app/insights/facts/LocalInsightJson.h"

#include <QDate>
#include <cmath>
#include <limits>

namespace insightJson {

namespace {

// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z in Unix seconds: the years a
// four-digit ISO-8601 year can name.
constexpr double firstWritableUnixSecond = -62135596800.0;
constexpr double endOfWritableUnixSeconds = 253402300800.0;
constexpr qint64 secondsPerDay = 86400;
constexpr qint64 unixEpochJulianDay = 2440588;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A date that has no text form becomes JSON null. dateValue accepts only strings, so a period
// holding such a null is refused when read back.
Json dateJson(Date date)
{
    const auto text = dateText(date);
    return text ? Json(utf8(*text)) : Json();
}

// Whole numbers pass as well as fractions, so a stored 5 is read as 5.0.
std::optional<double> numberValue(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// A member that may be left out; null counts as left out.
const Json* optionalMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return (value && !value->is_null()) ? value : nullptr;
}

} // namespace

std::optional<QString> dateText(Date date)
{
    if (!date.isFinite())
        return std::nullopt;
    // Rounds down, not towards zero, so a fraction always falls back to the second that contains
    // it: 12.7 becomes 12 and -0.5 becomes -1. A date with a fraction therefore does not compare
    // equal after a round trip.
    const double seconds = std::floor(date.unixSeconds());
    if (!(seconds >= firstWritableUnixSecond && seconds < endOfWritableUnixSeconds))
        return std::nullopt;
    // Written by hand: a file of a thousand records writes a thousand dates,
    // and QDateTime's formatter goes through the locale machinery each time.
    const auto whole = static_cast<qint64>(seconds);
    // Integer division truncates towards zero, so negative seconds are shifted first to get the
    // floor. For -1 this gives -86400 / 86400 = day -1, and the next line gives second 86399,
    // which is 1969-12-31T23:59:59Z. Plain division would give day 0 and a negative second of day.
    const qint64 days = whole >= 0 ? whole / secondsPerDay : (whole - secondsPerDay + 1) / secondsPerDay;
    const qint64 secondOfDay = whole - days * secondsPerDay;
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(days + unixEpochJulianDay).getDate(&year, &month, &day);
    char text[21];
    // Fills the field from its last digit backwards, which pads it with leading zeros: year 33 is
    // written as 0033.
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = 'T';
    put(11, secondOfDay / 3600, 2);
    text[13] = ':';
    put(14, secondOfDay / 60 % 60, 2);
    text[16] = ':';
    put(17, secondOfDay % 60, 2);
    text[19] = 'Z';
    text[20] = '\0';
    return QString::fromLatin1(text, 20);
}

std::optional<Date> dateFromText(const QString& text)
{
    // The strict reader takes a fraction too; this form has whole seconds only.
    if (text.contains(u'.'))
        return std::nullopt;
    const auto date = Date::parseIso8601(text);
    if (!date || !date->isFinite())
        return std::nullopt;
    return date;
}

// The result points into the given object, so it is valid only while that object lives and the
// member is not removed. A non-object gives null, which lets the fromJson functions pass in any
// JSON value.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> stringValue(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<std::int64_t> integerValue(const Json* value)
{
    if (!value)
        return std::nullopt;
    // Must come before the signed test: the library's is_number_integer is also true for unsigned
    // values, and reading one above the signed maximum as int64 would change its value.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    // A number written with a fraction part counts if it is whole: 3.0 gives 3, while 3.5 gives
    // nothing. The range test has to precede the cast, which is undefined for a double outside the
    // int64 range.
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // 2^63 itself is out of range; everything below it converts exactly.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0
            || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<Date> dateValue(const Json* value)
{
    const auto text = stringValue(value);
    return text ? dateFromText(*text) : std::nullopt;
}

Json toJson(const LocalInsightPeriod& period)
{
    Json json = Json::object();
    json["start"] = dateJson(period.start);
    json["end"] = dateJson(period.end);
    return json;
}

Json toJson(const InsightEvidenceValue& value)
{
    Json json = Json::object();
    json["key"] = utf8(value.key);
    json["label"] = utf8(value.label);
    // An absent number or text is left out rather than written as null; the reader accepts both
    // forms.
    if (value.numericValue)
        json["numericValue"] = *value.numericValue;
    if (value.textValue)
        json["textValue"] = utf8(*value.textValue);
    json["unit"] = toJson(value.unit);
    json["privacy"] = toJson(value.privacy);
    return json;
}

Json toJson(const InsightMinimumDataRule& rule)
{
    Json json = Json::object();
    json["explanation"] = utf8(rule.explanation);
    json["requiredSampleSize"] = rule.requiredSampleSize;
    json["actualSampleSize"] = rule.actualSampleSize;
    json["requiredActiveDays"] = rule.requiredActiveDays;
    json["actualActiveDays"] = rule.actualActiveDays;
    return json;
}

Json toJson(const InsightDismissalKey& key)
{
    Json json = Json::object();
    json["insightID"] = utf8(key.insightID);
    json["evidenceRevision"] = utf8(key.evidenceRevision);
    return json;
}

template<> std::optional<LocalInsightPeriod> fromJson<LocalInsightPeriod>(const Json& json)
{
    const auto start = dateValue(member(json, "start"));
    const auto end = dateValue(member(json, "end"));
    if (!start || !end)
        return std::nullopt;
    return LocalInsightPeriod {*start, *end};
}

template<> std::optional<InsightEvidenceValue> fromJson<InsightEvidenceValue>(const Json& json)
{
    const auto key = stringValue(member(json, "key"));
    const auto label = stringValue(member(json, "label"));
    const Json* unitJson = member(json, "unit");
    const Json* privacyJson = member(json, "privacy");
    const auto unit = unitJson ? fromJson<InsightEvidenceUnit>(*unitJson) : std::nullopt;
    const auto privacy = privacyJson ? fromJson<InsightEvidencePrivacy>(*privacyJson) : std::nullopt;
    if (!key || !label || !unit || !privacy || !json.is_object())
        return std::nullopt;

    InsightEvidenceValue value {*key, *label, std::nullopt, std::nullopt, *unit, *privacy};
    // Absent or null leaves the field empty, but a member of the wrong type refuses the whole
    // evidence value instead of being dropped.
    if (const Json* number = optionalMember(json, "numericValue")) {
        value.numericValue = numberValue(number);
        if (!value.numericValue)
            return std::nullopt;
    }
    if (const Json* text = optionalMember(json, "textValue")) {
        value.textValue = stringValue(text);
        if (!value.textValue)
            return std::nullopt;
    }
    return value;
}

template<> std::optional<InsightMinimumDataRule> fromJson<InsightMinimumDataRule>(const Json& json)
{
    const auto explanation = stringValue(member(json, "explanation"));
    const auto requiredSamples = integerValue(member(json, "requiredSampleSize"));
    const auto actualSamples = integerValue(member(json, "actualSampleSize"));
    const auto requiredDays = integerValue(member(json, "requiredActiveDays"));
    const auto actualDays = integerValue(member(json, "actualActiveDays"));
    if (!explanation || !requiredSamples || !actualSamples || !requiredDays || !actualDays)
        return std::nullopt;
    // The values are matched by position and the four counts share one type, so a swapped pair
    // would still compile. Keep this order in step with the struct's fields.
    return InsightMinimumDataRule {
        *explanation, *requiredSamples, *actualSamples, *requiredDays, *actualDays};
}

template<> std::optional<InsightDismissalKey> fromJson<InsightDismissalKey>(const Json& json)
{
    const auto insightID = stringValue(member(json, "insightID"));
    const auto evidenceRevision = stringValue(member(json, "evidenceRevision"));
    // Both parts are needed, since a dismissal applies only to one identifier at one evidence
    // revision.
    if (!insightID || !evidenceRevision)
        return std::nullopt;
    return InsightDismissalKey {*insightID, *evidenceRevision};
}

} // namespace insightJson
