#include "app/model/StudyRecordEnums.h"

#include "app/model/BrowserEnums.h"

#include <nlohmann/json.hpp>
#include <string>

// Each enumeration's tables must match its case count, or raw texts would
// silently shift onto the wrong cases.
template<typename E> constexpr bool tablesMatch()
{
    for (std::size_t i = 0; i < RawValueTraits<E>::cases.size(); ++i) {
        if (static_cast<std::size_t>(RawValueTraits<E>::cases[i]) != i)
            return false;
    }
    return RawValueTraits<E>::cases.size() == RawValueTraits<E>::rawValues.size();
}

static_assert(tablesMatch<ActivityClassification>());
static_assert(tablesMatch<StudySessionStatus>());
static_assert(tablesMatch<StudySessionMode>());
static_assert(tablesMatch<SessionTimingMode>());
static_assert(tablesMatch<ConfirmedStudyState>());
static_assert(tablesMatch<ConfirmedStudyStateSource>());
static_assert(tablesMatch<BrowserFallbackReason>());
static_assert(tablesMatch<ActivitySourceType>());
static_assert(tablesMatch<BrowserPDFLabelSource>());
static_assert(tablesMatch<SupportedBrowser>());
static_assert(RawValueTraits<SupportedBrowser>::bundleIdentifiers.size()
    == RawValueTraits<SupportedBrowser>::cases.size());
static_assert(
    RawValueTraits<SupportedBrowser>::displayNames.size() == RawValueTraits<SupportedBrowser>::cases.size());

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

QM_RAW_VALUE_JSON(ActivityClassification)
QM_RAW_VALUE_JSON(StudySessionStatus)
QM_RAW_VALUE_JSON(StudySessionMode)
QM_RAW_VALUE_JSON(SessionTimingMode)
QM_RAW_VALUE_JSON(ConfirmedStudyState)
QM_RAW_VALUE_JSON(ConfirmedStudyStateSource)
QM_RAW_VALUE_JSON(BrowserFallbackReason)
