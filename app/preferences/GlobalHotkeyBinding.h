#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The global hot key as stored: a macOS virtual key code and Carbon modifier
// bits. The platform layer translates it to the local keyboard.
struct GlobalHotkeyBinding
{
    static constexpr std::uint32_t commandModifier = 0x100;
    static constexpr std::uint32_t shiftModifier = 0x200;
    static constexpr std::uint32_t optionModifier = 0x800;
    static constexpr std::uint32_t controlModifier = 0x1000;
    static constexpr std::uint32_t knownModifiers
        = commandModifier | shiftModifier | optionModifier | controlModifier;

    // Command-Shift-S.
    std::uint32_t keyCode = 1;
    std::uint32_t modifiers = commandModifier | shiftModifier;

    static constexpr GlobalHotkeyBinding defaultBinding() { return GlobalHotkeyBinding {}; }

    friend constexpr bool operator==(const GlobalHotkeyBinding&, const GlobalHotkeyBinding&) = default;

    // The display name of a supported key ("S", "Space", "F13", ...), or
    // nothing for any other key code.
    static std::optional<QString> keyName(std::uint32_t keyCode);

    // The binding a stored pair stands for: the default binding unless both
    // values are present, fit 32 bits without sign, carry at least one of
    // the four known modifiers and name a supported key. Other modifier bits
    // are kept as stored.
    static GlobalHotkeyBinding validated(
        std::optional<std::int64_t> storedKeyCode, std::optional<std::int64_t> storedModifiers);
};
