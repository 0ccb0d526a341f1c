#pragma once

#include "common/RawText.h"
#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <variant>

// Which fact a highlight states; a week lists at most one of each.
enum class WeeklyHighlightKind { strongestDay, topSubject, longestFocus, distraction };

template<> struct RawValueTraits<WeeklyHighlightKind>
{
    using E = WeeklyHighlightKind;
    static constexpr std::array cases {E::strongestDay, E::topSubject, E::longestFocus, E::distraction};
    static constexpr std::array<std::string_view, 4> rawValues {
        "strongestDay", "topSubject", "longestFocus", "distraction"};
};

// One plain fact about a week ("What stood out"). Equal when the same case
// carries equal values.
class WeeklyHighlight
{
public:
    struct StrongestDay
    {
        Date date; // the day's first moment
        double focusedDuration = 0.0;
        std::int64_t sessionCount = 0;
        friend bool operator==(const StrongestDay&, const StrongestDay&) = default;
    };
    struct TopSubject
    {
        QString subject;
        double studyDuration = 0.0;
        std::int64_t sessionCount = 0;
        friend bool operator==(const TopSubject&, const TopSubject&) = default;
    };
    struct LongestFocus
    {
        double duration = 0.0;
        friend bool operator==(const LongestFocus&, const LongestFocus&) = default;
    };
    struct Distraction
    {
        QString name;
        double duration = 0.0;
        std::int64_t occurrences = 0;
        friend bool operator==(const Distraction&, const Distraction&) = default;
    };
    using Value = std::variant<StrongestDay, TopSubject, LongestFocus, Distraction>;

    WeeklyHighlight(StrongestDay v)
        : m_value(std::move(v))
    { }
    WeeklyHighlight(TopSubject v)
        : m_value(std::move(v))
    { }
    WeeklyHighlight(LongestFocus v)
        : m_value(v)
    { }
    WeeklyHighlight(Distraction v)
        : m_value(std::move(v))
    { }

    // Also the highlight's identity within a week.
    WeeklyHighlightKind kind() const { return static_cast<WeeklyHighlightKind>(m_value.index()); }
    const Value& value() const { return m_value; }
    // The payload when the highlight is of that case, else null.
    template<typename T> const T* as() const { return std::get_if<T>(&m_value); }

    friend bool operator==(const WeeklyHighlight&, const WeeklyHighlight&) = default;

private:
    Value m_value;
};
