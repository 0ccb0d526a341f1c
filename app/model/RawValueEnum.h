#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// Shared machinery for the enumerations that are stored or exchanged as their
// raw text. Each enumeration specialises RawValueTraits with its cases in
// declaration order and the raw text of each case; everything else follows.
template<typename E> struct RawValueTraits;

// The raw text of a value.
template<typename E> QString toRawValue(E value)
{
    const auto& raws = RawValueTraits<E>::rawValues;
    const auto index = static_cast<std::size_t>(value);
    if (index >= raws.size())
        return QString();
    return QString::fromLatin1(raws[index].data(), static_cast<qsizetype>(raws[index].size()));
}

// The value whose raw text equals the whole text exactly: case-sensitive, no
// trimming. Any other text, the empty text included, gives nothing.
template<typename E> std::optional<E> fromRawValue(QStringView text)
{
    const auto& raws = RawValueTraits<E>::rawValues;
    for (std::size_t i = 0; i < raws.size(); ++i) {
        if (text == QLatin1StringView(raws[i].data(), static_cast<qsizetype>(raws[i].size())))
            return RawValueTraits<E>::cases[i];
    }
    return std::nullopt;
}

// Every case in declaration order (the order pickers and legends show).
template<typename E> constexpr std::span<const E> allCases()
{
    return std::span<const E>(RawValueTraits<E>::cases);
}
