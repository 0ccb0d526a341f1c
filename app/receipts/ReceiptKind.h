#pragma once

#include "common/RawText.h"

// What a receipt summarises: one finished session, the finished sessions of
// one calendar day, or one week of weekly analytics.
enum class ReceiptKind { session, daily, weekly };

// How a receipt is drawn. The builders never read it; it travels beside the
// content to the drawing code.
enum class ReceiptTheme { light, minimal, dark };

template<> struct RawValueTraits<ReceiptKind>
{
    using E = ReceiptKind;
    static constexpr std::array cases {E::session, E::daily, E::weekly};
    static constexpr std::array<std::string_view, 3> rawValues {"session", "daily", "weekly"};
};

template<> struct RawValueTraits<ReceiptTheme>
{
    using E = ReceiptTheme;
    static constexpr std::array cases {E::light, E::minimal, E::dark};
    static constexpr std::array<std::string_view, 3> rawValues {"light", "minimal", "dark"};
};
