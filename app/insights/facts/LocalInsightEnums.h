#pragma once

#include "common/RawText.h"

// The small enumerations of a local insight fact. Each is stored and
// compared as its case name; an unknown name is refused, never guessed.

// Which of the six observations a fact makes. Declaration order is the order
// in which the engine builds them.
enum class LocalInsightKind {
    focusTrend,
    averageSessionLength,
    strongestStudyDay,
    longestFocusBlock,
    topSubject,
    commonDistraction
};

// How an evidence value is read and shown.
enum class InsightEvidenceUnit { seconds, percent, percentagePoints, count, text };

// Whether an evidence value is an aggregate figure or a label the user's own
// data supplied (a weekday, subject or activity name).
enum class InsightEvidencePrivacy { aggregate, localLabel };

// How much data a fact rests on.
enum class InsightEvidenceQuality { limited, moderate, strong };

// Whether any evidence value of a fact carries a local label.
enum class InsightPrivacyClassification { aggregateOnly, containsLocalLabel };

// The direction word of a fact's statement.
enum class InsightLanguageDirection { higher, lower, similar, neutral };

template<> struct RawValueTraits<LocalInsightKind>
{
    using E = LocalInsightKind;
    static constexpr std::array cases {E::focusTrend, E::averageSessionLength, E::strongestStudyDay,
        E::longestFocusBlock, E::topSubject, E::commonDistraction};
    static constexpr std::array<std::string_view, 6> rawValues {"focusTrend", "averageSessionLength",
        "strongestStudyDay", "longestFocusBlock", "topSubject", "commonDistraction"};
};

template<> struct RawValueTraits<InsightEvidenceUnit>
{
    using E = InsightEvidenceUnit;
    static constexpr std::array cases {E::seconds, E::percent, E::percentagePoints, E::count, E::text};
    static constexpr std::array<std::string_view, 5> rawValues {
        "seconds", "percent", "percentagePoints", "count", "text"};
};

template<> struct RawValueTraits<InsightEvidencePrivacy>
{
    using E = InsightEvidencePrivacy;
    static constexpr std::array cases {E::aggregate, E::localLabel};
    static constexpr std::array<std::string_view, 2> rawValues {"aggregate", "localLabel"};
};

template<> struct RawValueTraits<InsightEvidenceQuality>
{
    using E = InsightEvidenceQuality;
    static constexpr std::array cases {E::limited, E::moderate, E::strong};
    static constexpr std::array<std::string_view, 3> rawValues {"limited", "moderate", "strong"};
};

template<> struct RawValueTraits<InsightPrivacyClassification>
{
    using E = InsightPrivacyClassification;
    static constexpr std::array cases {E::aggregateOnly, E::containsLocalLabel};
    static constexpr std::array<std::string_view, 2> rawValues {"aggregateOnly", "containsLocalLabel"};
};

template<> struct RawValueTraits<InsightLanguageDirection>
{
    using E = InsightLanguageDirection;
    static constexpr std::array cases {E::higher, E::lower, E::similar, E::neutral};
    static constexpr std::array<std::string_view, 4> rawValues {"higher", "lower", "similar", "neutral"};
};
