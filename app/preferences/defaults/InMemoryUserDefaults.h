#pragma once

#include "app/preferences/defaults/UserDefaults.h"

#include <QList>
#include <map>
#include <nlohmann/json.hpp>

// User defaults that live in memory only, for tests and previews. Keeps a log
// of every write and removal so that a test can see exactly what was written.
class InMemoryUserDefaults final : public UserDefaults
{
public:
    struct Operation
    {
        enum class Kind { set, remove };
        Kind kind = Kind::set;
        QString key;
        nlohmann::json value; // null for a removal

        friend bool operator==(const Operation&, const Operation&) = default;
    };

    InMemoryUserDefaults() = default;

    std::optional<nlohmann::json> value(const QString& key) const override;
    void setValue(const QString& key, const nlohmann::json& value) override;
    void removeValue(const QString& key) override;
    QStringList keys() const override;

    // Every set and remove since construction or the last clearLog(), in order.
    const QList<Operation>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    std::map<QString, nlohmann::json> m_values;
    QList<Operation> m_log;
};
