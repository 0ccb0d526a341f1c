#pragma once

#include "common/RawText.h"

#include <QString>
#include <array>

// The five destinations of the main window. Session review has no row of its
// own: while it is shown, the History row is selected.
enum class SidebarDestination { today, replay, history, insights, settings };

template<> struct RawValueTraits<SidebarDestination>
{
    using E = SidebarDestination;
    static constexpr std::array cases {E::today, E::replay, E::history, E::insights, E::settings};
    static constexpr std::array<std::string_view, 5> rawValues {
        "today", "replay", "history", "insights", "settings"};
};

namespace sidebarDestination {

QString title(SidebarDestination destination);
QString systemImage(SidebarDestination destination);
// today, history, insights: every case but replay and settings, in order.
inline constexpr std::array primaryDestinations {
    SidebarDestination::today, SidebarDestination::history, SidebarDestination::insights};
// Whether the row of `row` shows as selected while `current` is shown.
bool isRowSelected(SidebarDestination row, SidebarDestination current);

} // namespace sidebarDestination
