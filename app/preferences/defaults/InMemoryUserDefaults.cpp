/*
 * Holds values in a sorted map and appends each set or removal to a log, so the map shows the
 * result and the log the path to it.
 */
#include "app/preferences/defaults/InMemoryUserDefaults.h"

std::optional<nlohmann::json> InMemoryUserDefaults::value(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void InMemoryUserDefaults::setValue(const QString& key, const nlohmann::json& value)
{
    m_values[key] = value;
    m_log.append(Operation {Operation::Kind::set, key, value});
}

// Logged even when the key was absent, unlike the map, which then stays the same.
void InMemoryUserDefaults::removeValue(const QString& key)
{
    m_values.erase(key);
    m_log.append(Operation {Operation::Kind::remove, key, nullptr});
}

QStringList InMemoryUserDefaults::keys() const
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(m_values.size()));
    for (const auto& [key, value] : m_values)
        result.append(key);
    return result;
}
