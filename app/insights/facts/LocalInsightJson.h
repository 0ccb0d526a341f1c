#pragma once

#include "app/insights/facts/InsightDismissalKey.h"
#include "app/insights/facts/InsightEvidenceValue.h"
#include "app/insights/facts/InsightMinimumDataRule.h"
#include "app/insights/facts/LocalInsightEnums.h"
#include "app/insights/facts/LocalInsightPeriod.h"
#include "common/values/Date.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// The JSON forms of the local-insight value types. Objects keep their members
// in declaration order; a writer that wants sorted keys sorts when it dumps.
// Reading never throws: a missing or mistyped member, or an enumeration text
// that names no case, gives nothing.
namespace insightJson {

using Json = nlohmann::ordered_json;

// Dates are ISO-8601 texts in UTC with whole seconds ("2024-05-06T12:34:56Z");
// a fraction is dropped (rounded down). Nothing for a moment the four-digit
// year of the text cannot hold (not finite, or outside years 1 to 9999).
std::optional<QString> dateText(Date date);
// Exactly that form, with "Z" or a "+hh:mm" offset; a fraction is refused.
std::optional<Date> dateFromText(const QString& text);

// Every enumeration travels as its case name.
template<typename E>
requires std::is_enum_v<E> Json toJson(E value)
{
    return std::string(rawValueView(value));
}

// Meaningful only for dates that dateText can write (see there); others
// become null.
Json toJson(const LocalInsightPeriod& period);
Json toJson(const InsightEvidenceValue& value);
Json toJson(const InsightMinimumDataRule& rule);
Json toJson(const InsightDismissalKey& key);

// Enumerations by their case names; the value types by their members.
template<typename T> std::optional<T> fromJson(const Json& json)
{
    static_assert(std::is_enum_v<T>, "value types decode through their own specialisation");
    if (!json.is_string())
        return std::nullopt;
    return fromRawValue<T>(std::string_view(json.get_ref<const std::string&>()));
}

template<> std::optional<LocalInsightPeriod> fromJson<LocalInsightPeriod>(const Json& json);
template<> std::optional<InsightEvidenceValue> fromJson<InsightEvidenceValue>(const Json& json);
template<> std::optional<InsightMinimumDataRule> fromJson<InsightMinimumDataRule>(const Json& json);
template<> std::optional<InsightDismissalKey> fromJson<InsightDismissalKey>(const Json& json);

// Small readers shared with the file formats built on these forms.
const Json* member(const Json& object, const char* key);
std::optional<QString> stringValue(const Json* value);
// A whole number that fits a signed 64-bit integer; 2.0 counts, 2.5 does not.
std::optional<std::int64_t> integerValue(const Json* value);
std::optional<Date> dateValue(const Json* value);

} // namespace insightJson
