#pragma once

#include "app/platform/interfaces/HotkeyBinding.h"

#include <cstdint>
#include <optional>

namespace platform {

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

// Nothing for a binding that is not valid (isValidHotkeyBinding).
std::optional<X11HotkeyBinding> translateHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers);

// The X keysym of a supported macOS key code, or nothing for any other code.
std::optional<unsigned long> keysymForMacKeyCode(std::uint32_t macKeyCode);

} // namespace platform
