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

namespace bridge {

// Enumerations that are exchanged as text use their case names (ASCII). Each one
// specialises RawTextTraits with its cases in declaration order and the text of
// each case; conversions in both directions follow from that.
template<typename E> struct RawTextTraits;

// The lookups behind every enumeration that travels or is stored as text: the
// text of the case at an index, and the case whose text matches exactly
// (case-sensitive, whole text, no trimming). The model's stored enumerations
// use the same two functions.
template<std::size_t N>
constexpr std::string_view textAt(const std::array<std::string_view, N>& texts, std::size_t index)
{
    return index < N ? texts[index] : std::string_view();
}

inline QString latin1Text(std::string_view v)
{
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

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

template<typename E> constexpr std::string_view rawTextView(E value)
{
    return textAt(RawTextTraits<E>::rawTexts, static_cast<std::size_t>(value));
}

template<typename E> QString rawText(E value)
{
    return latin1Text(rawTextView(value));
}

// Exact, case-sensitive match of the whole text; anything else is nothing.
template<typename E> std::optional<E> fromRawText(std::string_view text)
{
    return caseForText(RawTextTraits<E>::cases, RawTextTraits<E>::rawTexts, text);
}

template<typename E> std::optional<E> fromRawText(QStringView text)
{
    return caseForText(RawTextTraits<E>::cases, RawTextTraits<E>::rawTexts, text);
}

template<typename E> constexpr std::span<const E> allCases()
{
    return std::span<const E>(RawTextTraits<E>::cases);
}

} // namespace bridge
