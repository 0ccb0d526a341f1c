#pragma once

#include "app/preferences/GlobalHotkeyBinding.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

// The fixed rows of the Shortcuts settings: the app's keyboard shortcuts for
// reference, and the choices of the system-wide shortcut's pickers. The key
// texts are written as the app's menus show their shortcuts, and a modifier
// choice as the key cap of the system-wide shortcut names it
// (GlobalHotkeyBinding::displayString).
namespace shortcutSettings {

struct ReferenceShortcut
{
    std::string_view title;
    std::string_view keys;
};

struct ReferenceGroup
{
    std::string_view title;
    std::array<ReferenceShortcut, 5> rows;
    int rowCount;
};

inline constexpr std::array<ReferenceGroup, 3> referenceGroups {{
    {std::string_view("Go to"),
        {{
            {std::string_view("Today"), std::string_view("Ctrl+1")},
            {std::string_view("Session review"), std::string_view("Ctrl+2")},
            {std::string_view("History"), std::string_view("Ctrl+3")},
            {std::string_view("Insights"), std::string_view("Ctrl+4")},
            {std::string_view("Settings"), std::string_view("Ctrl+5")},
        }},
        5},
    {std::string_view("During a session"),
        {{
            {std::string_view("Pause or resume"), std::string_view("Ctrl+.")},
            {std::string_view("Pause or resume the timer"), std::string_view("Space")},
            {std::string_view("Study away from computer"), std::string_view("Ctrl+Shift+P")},
            {std::string_view("Back to computer study"), std::string_view("Ctrl+Alt+R")},
            {std::string_view("End the session"), std::string_view("Ctrl+Shift+E")},
        }},
        5},
    {std::string_view("Elsewhere"),
        {{
            {std::string_view("New study session"), std::string_view("Ctrl+N")},
            {std::string_view("Review unclassified activity"), std::string_view("Ctrl+Shift+R")},
            {std::string_view("Run Setup Assistant"), std::string_view("Ctrl+Shift+O")},
        }},
        3},
}};

struct ModifierChoice
{
    std::string_view label;
    std::uint32_t modifiers;
};

// In picker order.
inline constexpr std::array<ModifierChoice, 4> modifierChoices {{
    {std::string_view("Ctrl+Shift"),
        GlobalHotkeyBinding::shiftModifier | GlobalHotkeyBinding::commandModifier},
    {std::string_view("Ctrl+Alt"),
        GlobalHotkeyBinding::optionModifier | GlobalHotkeyBinding::commandModifier},
    {std::string_view("Super+Alt"),
        GlobalHotkeyBinding::controlModifier | GlobalHotkeyBinding::optionModifier},
    {std::string_view("Super+Ctrl+Shift"),
        GlobalHotkeyBinding::controlModifier | GlobalHotkeyBinding::shiftModifier
            | GlobalHotkeyBinding::commandModifier},
}};

// The tables' texts are UTF-8.
inline QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The key picker lists GlobalHotkeyBinding::supportedKeys in their order.

} // namespace shortcutSettings
