/*
 * Builds the typed reads and writes on the virtual value() and setValue(), so each kind of store
 * shares the same type rules. A read fetches the JSON value and checks its type before converting,
 * since get() could otherwise throw or convert between number types. A write wraps its argument in
 * the matching JSON type.
 */
#include "app/preferences/defaults/UserDefaults.h"

#include <limits>
#include <nlohmann/json.hpp>

UserDefaults::~UserDefaults() = default;

bool UserDefaults::contains(const QString& key) const
{
    return value(key).has_value();
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto v = value(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integerValue(const QString& key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // Must be tested first, because is_number_integer() is also true for unsigned values. For
    // example, 18446744073709551615 gives 9223372036854775807 instead of wrapping to -1.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return u > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    return std::nullopt;
}

// A stored 5 reads as 5.0. Integers beyond 2^53 may lose their last digits in a double.
std::optional<double> UserDefaults::numberValue(const QString& key) const
{
    const auto v = value(key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const auto v = value(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const
{
    const auto v = value(key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(static_cast<qsizetype>(v->size()));
    for (const auto& element : *v) {
        // One element of another type rejects the whole list, so ["a", 1] gives nothing rather
        // than ["a"].
        if (!element.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(element.get<std::string>()));
    }
    return list;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setValue(key, nlohmann::json(value));
}

void UserDefaults::setInteger(const QString& key, std::int64_t value)
{
    setValue(key, nlohmann::json(value));
}

// Stays a floating-point value even when whole: after setting 5.0, integerValue() gives nothing.
void UserDefaults::setNumber(const QString& key, double value)
{
    setValue(key, nlohmann::json(value));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    setValue(key, nlohmann::json(value.toStdString()));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    // Created as an array so that an empty list is stored as [] and reads back as an empty list,
    // not as a missing value.
    auto array = nlohmann::json::array();
    for (const auto& element : value)
        array.push_back(element.toStdString());
    setValue(key, array);
}
