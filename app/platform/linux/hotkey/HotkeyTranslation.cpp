/*
 * Turns a Mac key code and Carbon modifier bits into an X11 keysym with four modifier flags, or
 * into nothing when the pair is invalid or the key is not in the table.
 */
#include "app/platform/linux/hotkey/HotkeyTranslation.h"

#include <X11/keysym.h>

namespace platform {

std::optional<unsigned long> keysymForMacKeyCode(std::uint32_t macKeyCode)
{
    // The codes follow no order that could be computed: 18 is the 1 key, 35 is P.
    switch (macKeyCode) {
    case 1:
        return XK_s;
    case 2:
        return XK_d;
    case 3:
        return XK_f;
    case 35:
        return XK_p;
    case 15:
        return XK_r;
    case 17:
        return XK_t;
    case 18:
        return XK_1;
    case 19:
        return XK_2;
    case 20:
        return XK_3;
    case 49:
        return XK_space;
    case 105:
        return XK_F13;
    case 107:
        return XK_F14;
    case 113:
        return XK_F15;
    case 106:
        return XK_F16;
    default:
        return std::nullopt;
    }
}

std::optional<X11HotkeyBinding> translateHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
{
    if (!isValidHotkeyBinding(macKeyCode, carbonModifiers))
        return std::nullopt;
    const auto keysym = keysymForMacKeyCode(macKeyCode);
    if (!keysym)
        return std::nullopt;
    X11HotkeyBinding binding;
    binding.keysym = *keysym;
    // Command becomes Control, and Control moves to Super so that the two stay distinct: code 1
    // with command and shift gives XK_s with `control` and `shift` set.
    binding.control = carbonModifiers & carbonModifiers::command;
    binding.shift = carbonModifiers & carbonModifiers::shift;
    binding.alt = carbonModifiers & carbonModifiers::option;
    binding.super = carbonModifiers & carbonModifiers::control;
    return binding;
}

} // namespace platform
