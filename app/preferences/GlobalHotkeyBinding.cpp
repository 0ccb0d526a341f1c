#include "app/preferences/GlobalHotkeyBinding.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace {

constexpr std::int64_t maximumField = 0xFFFFFFFFLL;

// A JSON whole number that fits an unsigned 32-bit field.
std::optional<std::uint32_t> unsignedField(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::uint64_t(maximumField))
            return std::nullopt;
        return std::uint32_t(value);
    }
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        if (value < 0 || value > maximumField)
            return std::nullopt;
        return std::uint32_t(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> GlobalHotkeyBinding::keyName(std::uint32_t keyCode)
{
    for (const auto& key : supportedKeys) {
        if (key.code == keyCode)
            return QString(key.name);
    }
    return std::nullopt;
}

QString GlobalHotkeyBinding::displayString() const
{
    // Each stored modifier is named after the key the platform layer grabs for
    // it (Command is Ctrl, Control is Super, Option is Alt), in Qt's order.
    QStringList parts;
    if (modifiers & controlModifier)
        parts << QStringLiteral("Super");
    if (modifiers & commandModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & optionModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & shiftModifier)
        parts << QStringLiteral("Shift");
    parts << keyName(keyCode).value_or(QStringLiteral("?"));
    return parts.join(QLatin1Char('+'));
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

nlohmann::json GlobalHotkeyBinding::toJson() const
{
    // nlohmann keeps object keys sorted, which is also the order written here.
    return nlohmann::json {{"keyCode", keyCode}, {"modifiers", modifiers}};
}

std::optional<GlobalHotkeyBinding> GlobalHotkeyBinding::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto keyCode = unsignedField(json, "keyCode");
    const auto modifiers = unsignedField(json, "modifiers");
    if (!keyCode || !modifiers)
        return std::nullopt;
    return GlobalHotkeyBinding {*keyCode, *modifiers};
}
