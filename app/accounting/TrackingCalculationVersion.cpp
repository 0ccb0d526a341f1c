/*
 * Converts a calculation version to and from its raw JSON number. Decoding branches on how
 * nlohmann stored the number, brings it to an int64_t only where that is exact, and leaves it to
 * fromRawValue to say which numbers are versions.
 */
#include "app/accounting/TrackingCalculationVersion.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace nlohmann {

void adl_serializer<TrackingCalculationVersion>::to_json(json& json, TrackingCalculationVersion version)
{
    json = version.rawValue();
}

TrackingCalculationVersion adl_serializer<TrackingCalculationVersion>::from_json(const json& json)
{
    std::optional<TrackingCalculationVersion> version;
    if (json.is_number_unsigned()) {
        // Non-negative integers arrive unsigned; one beyond int64_t is no version either.
        const std::uint64_t number = json.get<std::uint64_t>();
        // Tested before the cast, so a number beyond int64_t cannot wrap into range; 0 passes here
        // and is turned down by fromRawValue.
        if (number <= 3)
            version = TrackingCalculationVersion::fromRawValue(static_cast<std::int64_t>(number));
    } else if (json.is_number_integer()) {
        version = TrackingCalculationVersion::fromRawValue(json.get<std::int64_t>());
    } else if (json.is_number_float()) {
        // 2.0 is the number 2; 2.5 is no version (get<int>() would cut it to 2).
        const double number = json.get<double>();
        // NaN fails the first comparison and an infinity the range, so the cast sees just 1.0, 2.0
        // or 3.0.
        if (number == std::trunc(number) && number >= 1.0 && number <= 3.0)
            version = TrackingCalculationVersion::fromRawValue(static_cast<std::int64_t>(number));
    } else {
        throw json::type_error::create(
            302, std::string("type must be number, but is ") + json.type_name(), &json);
    }
    if (!version)
        throw json::other_error::create(599, json.dump() + " names no calculation version", &json);
    return *version;
}

} // namespace nlohmann
