#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The app's user defaults: a small key-value store whose values keep their
// JSON type (a Boolean stays a Boolean, an integer an integer), so that a
// reader can tell a value of the wrong type from a missing one. Keys are an
// area and a name joined by a dot ("tracking.inactivityThreshold").
//
// Writes are fire-and-forget: callers never learn of a failed write, and the
// value in memory holds whatever was last set.
class UserDefaults
{
public:
    virtual ~UserDefaults();

    // The stored value, or nothing for a missing key.
    virtual std::optional<nlohmann::json> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const nlohmann::json& value) = 0;
    // Removing a missing key does nothing.
    virtual void removeValue(const QString& key) = 0;
    // Every stored key, in ascending order.
    virtual QStringList keys() const = 0;

    bool contains(const QString& key) const;

    // Typed reads. Each gives nothing for a missing key and for a value of
    // another JSON type; no conversion between types takes place.
    std::optional<bool> boolValue(const QString& key) const;
    // An integer value; an unsigned one beyond the signed range saturates.
    // A number with a fraction part, even ".0", is not an integer.
    std::optional<std::int64_t> integerValue(const QString& key) const;
    // Any number, integer or not.
    std::optional<double> numberValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    // Only an array whose every element is a string.
    std::optional<QStringList> stringListValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, std::int64_t value);
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
};
