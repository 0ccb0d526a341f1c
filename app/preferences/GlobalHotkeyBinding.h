#pragma once

#include <QLatin1StringView>
#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// One key the global hot key may use: its display name and macOS virtual key code.
struct GlobalHotkeySupportedKey
{
    QLatin1StringView name;
    std::uint32_t code;
};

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

    // The only keys that can be bound, in the order the settings list them.
    static constexpr std::array<GlobalHotkeySupportedKey, 14> supportedKeys {{
        {QLatin1StringView("S"), 1},
        {QLatin1StringView("D"), 2},
        {QLatin1StringView("F"), 3},
        {QLatin1StringView("P"), 35},
        {QLatin1StringView("R"), 15},
        {QLatin1StringView("T"), 17},
        {QLatin1StringView("1"), 18},
        {QLatin1StringView("2"), 19},
        {QLatin1StringView("3"), 20},
        {QLatin1StringView("Space"), 49},
        {QLatin1StringView("F13"), 105},
        {QLatin1StringView("F14"), 107},
        {QLatin1StringView("F15"), 113},
        {QLatin1StringView("F16"), 106},
    }};

    // Command-Shift-S, pressed as Ctrl+Shift+S.
    std::uint32_t keyCode = 1;
    std::uint32_t modifiers = commandModifier | shiftModifier;

    static constexpr GlobalHotkeyBinding defaultBinding() { return GlobalHotkeyBinding {}; }

    friend constexpr bool operator==(const GlobalHotkeyBinding&, const GlobalHotkeyBinding&) = default;

    // The display name of a supported key ("S", "Space", "F13", ...), or
    // nothing for any other key code.
    static std::optional<QString> keyName(std::uint32_t keyCode);

    // The keys as pressed here, joined by "+": the modifiers named after the
    // keys the platform layer grabs, in the order Super, Ctrl, Alt, Shift,
    // then the key name or "?" for a key outside the table: "Ctrl+Shift+S"
    // for the default binding. Caps lock and unknown bits do not show.
    QString displayString() const;

    // The binding a stored pair stands for: the default binding unless both
    // values are present, fit 32 bits without sign, carry at least one of
    // the four known modifiers and name a supported key. Other modifier bits
    // are kept as stored.
    static GlobalHotkeyBinding validated(
        std::optional<std::int64_t> storedKeyCode, std::optional<std::int64_t> storedModifiers);

    // {"keyCode": k, "modifiers": m}.
    nlohmann::json toJson() const;
    // Needs both keys as whole numbers that fit 32 bits without sign; nothing
    // otherwise. Whether the binding is usable is not checked here.
    static std::optional<GlobalHotkeyBinding> fromJson(const nlohmann::json& json);
};
