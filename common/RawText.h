#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

// Enumerations that are stored or exchanged as text use a fixed raw text per
// case (ASCII; mostly the case name). Each one specialises RawValueTraits with
// its cases in declaration order and the raw text of each case:
//
//     template<> struct RawValueTraits<Colour>
//     {
//         static constexpr std::array cases {Colour::red, Colour::green};
//         static constexpr std::array<std::string_view, 2> rawValues {"red", "green"};
//     };
//
// and the conversions in both directions follow from that, the same for the
// stored records, the browser bridge and the settings.
template<typename E> struct RawValueTraits;

// The lookups behind the raw texts, also used for an enumeration's further
// text tables (a browser's bundle identifier and display name).
namespace rawtext {

// The text at an index, or empty past the end.
template<std::size_t N>
constexpr std::string_view textAt(const std::array<std::string_view, N>& texts, std::size_t index)
{
    return index < N ? texts[index] : std::string_view();
}

inline QString latin1Text(std::string_view v)
{
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

// The case whose text equals the whole text exactly: case-sensitive, no
// trimming.
template<typename E, std::size_t N, typename Text>
std::optional<E> caseForText(
    const std::array<E, N>& cases, const std::array<std::string_view, N>& texts, const Text& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if constexpr (std::is_same_v<Text, std::string_view>) {
            if (texts[i] == text)
                return cases[i];
        } else if (text == QLatin1StringView(texts[i].data(), static_cast<qsizetype>(texts[i].size()))) {
            return cases[i];
        }
    }
    return std::nullopt;
}

// A table that does not list the cases in declaration order, or lists a
// different number of texts, would silently put texts on the wrong cases.
template<typename E> constexpr bool tablesMatch()
{
    using Traits = RawValueTraits<E>;
    for (std::size_t i = 0; i < Traits::cases.size(); ++i) {
        if (static_cast<std::size_t>(Traits::cases[i]) != i)
            return false;
    }
    return Traits::cases.size() == Traits::rawValues.size();
}

} // namespace rawtext

// The raw text of a value.
template<typename E> constexpr std::string_view rawValueView(E value)
{
    static_assert(rawtext::tablesMatch<E>(), "cases and raw texts must follow the declaration order");
    return rawtext::textAt(RawValueTraits<E>::rawValues, static_cast<std::size_t>(value));
}

template<typename E> QString toRawValue(E value)
{
    return rawtext::latin1Text(rawValueView(value));
}

// The value whose raw text equals the whole text exactly: case-sensitive, no
// trimming. Any other text, the empty text included, gives nothing.
template<typename E> std::optional<E> fromRawValue(std::string_view text)
{
    static_assert(rawtext::tablesMatch<E>(), "cases and raw texts must follow the declaration order");
    return rawtext::caseForText(RawValueTraits<E>::cases, RawValueTraits<E>::rawValues, text);
}

template<typename E> std::optional<E> fromRawValue(QStringView text)
{
    static_assert(rawtext::tablesMatch<E>(), "cases and raw texts must follow the declaration order");
    return rawtext::caseForText(RawValueTraits<E>::cases, RawValueTraits<E>::rawValues, text);
}

// Every case in declaration order (the order pickers and legends show).
template<typename E> constexpr std::span<const E> allCases()
{
    return std::span<const E>(RawValueTraits<E>::cases);
}
