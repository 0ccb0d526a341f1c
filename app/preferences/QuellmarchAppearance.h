#pragma once

#include "common/RawText.h"

// The colour scheme the app uses: follow the system, or always light or dark.
// Stored as its case name.
enum class QuellmarchAppearance { system, light, dark };

template<> struct RawValueTraits<QuellmarchAppearance>
{
    using E = QuellmarchAppearance;
    static constexpr std::array cases {E::system, E::light, E::dark};
    static constexpr std::array<std::string_view, 3> rawValues {"system", "light", "dark"};
};
