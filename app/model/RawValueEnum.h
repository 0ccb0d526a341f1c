#pragma once

#include "common/RawText.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The stored enumerations' raw texts, over the same lookups as the texts
// exchanged with the browser (header-only, no link to the bridge). Each enumeration specialises
// RawValueTraits with its cases in declaration order and the raw text of each case; everything else follows.
template<typename E> struct RawValueTraits;

// The raw text of a value.
template<typename E> QString toRawValue(E value)
{
    return bridge::latin1Text(bridge::textAt(RawValueTraits<E>::rawValues, static_cast<std::size_t>(value)));
}

// The value whose raw text equals the whole text exactly: case-sensitive, no
// trimming. Any other text, the empty text included, gives nothing.
template<typename E> std::optional<E> fromRawValue(QStringView text)
{
    return bridge::caseForText(RawValueTraits<E>::cases, RawValueTraits<E>::rawValues, text);
}

// Every case in declaration order (the order pickers and legends show).
template<typename E> constexpr std::span<const E> allCases()
{
    return std::span<const E>(RawValueTraits<E>::cases);
}
