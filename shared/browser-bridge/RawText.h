#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace bridge {

// Enumerations that are exchanged as text use their case names (ASCII). Each one
// specialises RawTextTraits with its cases in declaration order and the text of
// each case; conversions in both directions follow from that.
template<typename E> struct RawTextTraits;

template<typename E> constexpr std::string_view rawTextView(E value)
{
    const auto& texts = RawTextTraits<E>::rawTexts;
    const auto index = static_cast<std::size_t>(value);
    return index < texts.size() ? texts[index] : std::string_view();
}

template<typename E> QString rawText(E value)
{
    const std::string_view v = rawTextView(value);
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

// Exact, case-sensitive match of the whole text; anything else is nothing.
template<typename E> std::optional<E> fromRawText(std::string_view text)
{
    const auto& texts = RawTextTraits<E>::rawTexts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text)
            return RawTextTraits<E>::cases[i];
    }
    return std::nullopt;
}

template<typename E> std::optional<E> fromRawText(QStringView text)
{
    const auto& texts = RawTextTraits<E>::rawTexts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text == QLatin1StringView(texts[i].data(), static_cast<qsizetype>(texts[i].size())))
            return RawTextTraits<E>::cases[i];
    }
    return std::nullopt;
}

template<typename E> constexpr std::span<const E> allCases()
{
    return std::span<const E>(RawTextTraits<E>::cases);
}

} // namespace bridge
