/*
 * Pairs each row state with its raw text by position: entry i of rawValues belongs to entry i of
 * cases, so both lists must change together.
 */
#pragma once

#include "common/RawText.h"

// The one-word state of a browser's diagnostics row.
enum class BrowserDiagnosticRowState { setupRequired, ready, recording, paused, connectionProblem };

template<> struct RawValueTraits<BrowserDiagnosticRowState>
{
    using E = BrowserDiagnosticRowState;
    static constexpr std::array cases {
        E::setupRequired, E::ready, E::recording, E::paused, E::connectionProblem};
    static constexpr std::array<std::string_view, 5> rawValues {
        "setupRequired", "ready", "recording", "paused", "connectionProblem"};
};
