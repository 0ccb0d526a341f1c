/*
 * Turns the study record's enumerations into JSON strings and back. Two templates do the work
 * through the raw texts, and a macro wraps them in the plain to_json() and from_json() overloads
 * that nlohmann's library finds by argument-dependent lookup.
 */
#include "app/model/StudyRecordEnums.h"

#include <nlohmann/json.hpp>
#include <string>

namespace {

template<typename E> void encodeRaw(nlohmann::json& json, E value)
{
    json = toRawValue(value).toStdString();
}

template<typename E> void decodeRaw(const nlohmann::json& json, E& value)
{
    // A non-string throws type_error here.
    const auto& text = json.get_ref<const std::string&>();
    const auto decoded = fromRawValue<E>(QString::fromStdString(text));
    // Unlike the storedValue readers, this has no substitute: "openEnded" is refused, since the
    // raw text is "open_ended". The target keeps its old value when this throws.
    if (!decoded)
        throw nlohmann::json::other_error::create(
            599, "\"" + text + "\" names no case of the enumeration", &json);
    value = *decoded;
}

} // namespace

#define QM_RAW_VALUE_JSON(E)                                                                                 \
    void to_json(nlohmann::json& json, E value)                                                              \
    {                                                                                                        \
        encodeRaw(json, value);                                                                              \
    }                                                                                                        \
    void from_json(const nlohmann::json& json, E& value)                                                     \
    {                                                                                                        \
        decodeRaw(json, value);                                                                              \
    }

// A new enumeration needs its RawValueTraits, the two declarations in the header and a line here.
QM_RAW_VALUE_JSON(ActivityClassification)
QM_RAW_VALUE_JSON(StudySessionStatus)
QM_RAW_VALUE_JSON(StudySessionMode)
QM_RAW_VALUE_JSON(SessionTimingMode)
QM_RAW_VALUE_JSON(ConfirmedStudyState)
QM_RAW_VALUE_JSON(ConfirmedStudyStateSource)
QM_RAW_VALUE_JSON(BrowserFallbackReason)
