#pragma once

// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include <QtGlobal>
#include <array>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

// The accounting rules a session was recorded with. Every session keeps its
// version so that stored figures never change when later releases change the
// rules. Encoded as its raw number (see the JSON form below).
class TrackingCalculationVersion
{
public:
    enum Value : int { v1 = 1, v2 = 2, v3 = 3 };

    constexpr TrackingCalculationVersion(Value value)
        : m_value(value)
    { }

    // Exactly 1, 2 and 3; any other number gives nothing.
    static constexpr std::optional<TrackingCalculationVersion> fromRawValue(std::int64_t raw)
    {
        switch (raw) {
        case 1:
            return TrackingCalculationVersion(v1);
        case 2:
            return TrackingCalculationVersion(v2);
        case 3:
            return TrackingCalculationVersion(v3);
        default:
            return std::nullopt;
        }
    }

    // A stored session's version: none stored counts as v1; a number other
    // than 1, 2 or 3 marks a newer or unsupported method (no version), whose
    // stored totals are shown as saved.
    static constexpr std::optional<TrackingCalculationVersion> resolve(std::optional<std::int64_t> stored)
    {
        if (!stored)
            return TrackingCalculationVersion(v1);
        return fromRawValue(*stored);
    }

    static constexpr std::array<TrackingCalculationVersion, 3> allCases() { return {v1, v2, v3}; }

    constexpr int rawValue() const { return m_value; }
    constexpr Value value() const { return m_value; }

    friend constexpr bool operator==(TrackingCalculationVersion a, TrackingCalculationVersion b)
    {
        return a.m_value == b.m_value;
    }
    friend constexpr auto operator<=>(TrackingCalculationVersion a, TrackingCalculationVersion b)
    {
        return a.rawValue() <=> b.rawValue();
    }

private:
    Value m_value;
};

// In JSON a version is its raw number: 1, 2 or 3. Decoding anything else (a
// number of no version, a fraction, a text, null) fails the way nlohmann's
// get<>() reports a bad document: it throws json::exception, which the
// surrounding format's reader catches and judges. The version has no default
// value, so the serializer builds it rather than filling one in.
namespace nlohmann {
template<> struct adl_serializer<TrackingCalculationVersion>
{
    static void to_json(json& json, TrackingCalculationVersion version);
    static TrackingCalculationVersion from_json(const json& json);
};
} // namespace nlohmann

// A set of calculation versions (the versions behind one metrics record; a
// combined record holds the union). Iterates in the order v1, v2, v3.
class TrackingCalculationVersionSet
{
public:
    constexpr TrackingCalculationVersionSet() = default;
    constexpr TrackingCalculationVersionSet(std::initializer_list<TrackingCalculationVersion> versions)
    {
        for (const auto v : versions)
            insert(v);
    }

    constexpr void insert(TrackingCalculationVersion v) { m_bits |= bit(v); }
    constexpr bool contains(TrackingCalculationVersion v) const { return (m_bits & bit(v)) != 0; }
    constexpr void unite(TrackingCalculationVersionSet other) { m_bits |= other.m_bits; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr int size() const { return ((m_bits >> 1) & 1) + ((m_bits >> 2) & 1) + ((m_bits >> 3) & 1); }

    std::vector<TrackingCalculationVersion> versions() const
    {
        std::vector<TrackingCalculationVersion> out;
        for (const auto v : TrackingCalculationVersion::allCases()) {
            if (contains(v))
                out.push_back(v);
        }
        return out;
    }

    friend constexpr bool operator==(TrackingCalculationVersionSet, TrackingCalculationVersionSet) = default;

private:
    static constexpr unsigned bit(TrackingCalculationVersion v) { return 1u << v.rawValue(); }
    unsigned m_bits = 0;
};
