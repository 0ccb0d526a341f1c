#pragma once

#include "common/RawText.h"

#include <QString>

// The result of one check. The raw values are the case names.
enum class SetupTestStatus {
    // The check passed.
    ready,
    // Something the user can fix is wrong.
    needsAttention,
    // The feature is off, absent or optional here.
    notEnabled,
    // The fact is missing or a prerequisite is absent.
    unavailable
};

template<> struct RawValueTraits<SetupTestStatus>
{
    using E = SetupTestStatus;
    static constexpr std::array cases {E::ready, E::needsAttention, E::notEnabled, E::unavailable};
    static constexpr std::array<std::string_view, 4> rawValues {
        "ready", "needsAttention", "notEnabled", "unavailable"};
};

// "Ready", "Needs attention", "Not enabled", "Unavailable".
QString label(SetupTestStatus status);
