#include "app/preferences/GlobalHotkeyBinding.h"

#include <array>

namespace {

struct KeyName
{
    std::uint32_t keyCode;
    const char* name;
};

// In the order the settings list them.
constexpr std::array<KeyName, 14> supportedKeys {{
    {1, "S"},
    {2, "D"},
    {3, "F"},
    {35, "P"},
    {15, "R"},
    {17, "T"},
    {18, "1"},
    {19, "2"},
    {20, "3"},
    {49, "Space"},
    {105, "F13"},
    {107, "F14"},
    {113, "F15"},
    {106, "F16"},
}};

constexpr std::int64_t maximumField = 0xFFFFFFFFLL;

} // namespace

std::optional<QString> GlobalHotkeyBinding::keyName(std::uint32_t keyCode)
{
    for (const auto& key : supportedKeys) {
        if (key.keyCode == keyCode)
            return QString::fromLatin1(key.name);
    }
    return std::nullopt;
}

GlobalHotkeyBinding GlobalHotkeyBinding::validated(
    std::optional<std::int64_t> storedKeyCode, std::optional<std::int64_t> storedModifiers)
{
    if (!storedKeyCode || !storedModifiers || *storedKeyCode < 0 || *storedModifiers < 0)
        return defaultBinding();
    // A value that does not fit the 32-bit fields would be cut to another key.
    if (*storedKeyCode > maximumField || *storedModifiers > maximumField)
        return defaultBinding();
    const auto keyCode = static_cast<std::uint32_t>(*storedKeyCode);
    const auto modifiers = static_cast<std::uint32_t>(*storedModifiers);
    if ((modifiers & knownModifiers) == 0)
        return defaultBinding();
    if (!keyName(keyCode))
        return defaultBinding();
    return GlobalHotkeyBinding {keyCode, modifiers};
}
