#pragma once

#include <cstdint>
#include <optional>

namespace platform {

namespace carbon_modifiers {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t capsLock = 0x0400;
inline constexpr std::uint32_t option = 0x0800;
inline constexpr std::uint32_t control = 0x1000;
inline constexpr std::uint32_t bindingMask = command | shift | option | control;
} // namespace carbon_modifiers

// A stored binding in X terms. Command becomes Control (as Qt does: a shortcut
// written with Command is Ctrl here), Control becomes Super (Qt's Meta),
// Option becomes Alt, Shift stays Shift. Caps lock and unknown bits are dropped.
struct X11HotkeyBinding
{
    unsigned long keysym = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;

    friend bool operator==(const X11HotkeyBinding&, const X11HotkeyBinding&) = default;
};

// Nothing for a key outside the supported set (S, D, F, P, R, T, 1, 2, 3,
// Space, F13 to F16) or when no modifier of the binding mask is set.
std::optional<X11HotkeyBinding> translateHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers);

// The X keysym of a supported macOS key code, or nothing.
std::optional<unsigned long> keysymForMacKeyCode(std::uint32_t macKeyCode);

} // namespace platform
