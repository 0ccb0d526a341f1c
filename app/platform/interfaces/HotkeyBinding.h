#pragma once

// Qt's global header first: moc reads this through a Q_OBJECT header.
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>

// The stored form of the global hot key: a macOS virtual key code and Carbon
// modifier bits. Which bindings are valid is decided here, apart from how a
// platform grabs them, so that every registrar (and its fake) refuses the same.
namespace platform {

namespace carbonModifiers {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t capsLock = 0x0400;
inline constexpr std::uint32_t option = 0x0800;
inline constexpr std::uint32_t control = 0x1000;
inline constexpr std::uint32_t bindingMask = command | shift | option | control;
} // namespace carbonModifiers

// The keys a binding may use: S, D, F, P, R, T, 1, 2, 3, Space and F13 to F16.
inline constexpr std::array<std::uint32_t, 14> supportedMacKeyCodes
    = {1, 2, 3, 35, 15, 17, 18, 19, 20, 49, 105, 107, 113, 106};

constexpr bool isSupportedMacKeyCode(std::uint32_t macKeyCode)
{
    return std::find(supportedMacKeyCodes.begin(), supportedMacKeyCodes.end(), macKeyCode)
        != supportedMacKeyCodes.end();
}

// A supported key with at least one modifier of the binding mask; caps lock
// and unknown bits neither count nor spoil a binding.
constexpr bool isValidHotkeyBinding(std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
{
    return isSupportedMacKeyCode(macKeyCode) && (carbonModifiers & carbonModifiers::bindingMask) != 0;
}

} // namespace platform
