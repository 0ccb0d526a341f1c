#pragma once

#include "bridge/BridgeError.h"
#include "common/RawText.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

// Reading the records of the bridge files field by field. A reader stops at the
// first bad key and remembers why; later reads on a failed reader return
// nothing. A missing key and null both mean "no value"; for a required key
// that is an error, and so is a value of the wrong JSON type.
namespace bridge::detail {

class JsonFields
{
public:
    explicit JsonFields(const nlohmann::json& object)
        : m_object(object)
    {
        if (!object.is_object())
            fail(QString(), QStringLiteral("The data is not a JSON object."));
    }

    bool failed() const { return m_error.has_value(); }
    const std::optional<DecodingError>& error() const { return m_error; }

    void fail(const QString& key, const QString& description)
    {
        if (!m_error)
            m_error = DecodingError {key, description};
    }

    // The value of `key`, or nullptr when it is missing or null.
    const nlohmann::json* find(const char* key) const
    {
        if (failed())
            return nullptr;
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    const nlohmann::json* required(const char* key)
    {
        const nlohmann::json* v = find(key);
        if (!v)
            fail(QString::fromLatin1(key),
                QStringLiteral("The key \"%1\" is missing.").arg(QLatin1StringView(key)));
        return v;
    }

    void typeMismatch(const char* key)
    {
        fail(QString::fromLatin1(key),
            QStringLiteral("The key \"%1\" has the wrong type.").arg(QLatin1StringView(key)));
    }

    std::optional<QString> string(const char* key, bool isRequired)
    {
        const nlohmann::json* v = isRequired ? required(key) : find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string()) {
            typeMismatch(key);
            return std::nullopt;
        }
        const std::string& s = v->get_ref<const std::string&>();
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }

    // A JSON integer (not a number with a fraction or exponent) in range.
    std::optional<std::int64_t> integer(const char* key, bool isRequired,
        std::int64_t minimum = std::numeric_limits<std::int64_t>::min(),
        std::int64_t maximum = std::numeric_limits<std::int64_t>::max())
    {
        const nlohmann::json* v = isRequired ? required(key) : find(key);
        if (!v)
            return std::nullopt;
        std::int64_t value = 0;
        if (v->is_number_integer() && !v->is_number_unsigned()) {
            value = v->get<std::int64_t>();
        } else if (v->is_number_unsigned()) {
            const std::uint64_t u = v->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                typeMismatch(key);
                return std::nullopt;
            }
            value = static_cast<std::int64_t>(u);
        } else {
            typeMismatch(key);
            return std::nullopt;
        }
        if (value < minimum || value > maximum) {
            typeMismatch(key);
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> boolean(const char* key, bool isRequired)
    {
        const nlohmann::json* v = isRequired ? required(key) : find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_boolean()) {
            typeMismatch(key);
            return std::nullopt;
        }
        return v->get<bool>();
    }

    // Seconds since 2001-01-01 00:00:00 UTC as any JSON number.
    std::optional<Date> date(const char* key, bool isRequired)
    {
        const nlohmann::json* v = isRequired ? required(key) : find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_number()) {
            typeMismatch(key);
            return std::nullopt;
        }
        return Date(v->get<double>());
    }

    // A 36-character UUID text in either case.
    std::optional<QUuid> uuid(const char* key, bool isRequired);

    // Standard Base64 text with padding.
    std::optional<QByteArray> bytes(const char* key, bool isRequired);

    template<typename E> std::optional<E> rawValue(const char* key, bool isRequired)
    {
        const nlohmann::json* v = isRequired ? required(key) : find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string()) {
            typeMismatch(key);
            return std::nullopt;
        }
        const std::string& s = v->get_ref<const std::string&>();
        const std::optional<E> value = fromRawValue<E>(std::string_view(s));
        if (!value)
            fail(QString::fromLatin1(key),
                QStringLiteral("The key \"%1\" has an unknown value.").arg(QLatin1StringView(key)));
        return value;
    }

private:
    const nlohmann::json& m_object;
    std::optional<DecodingError> m_error;
};

// Parses bytes as one JSON document without exceptions; a discarded value on
// failure.
nlohmann::json parseJson(const QByteArray& bytes);

// Compact UTF-8 text of a document.
QByteArray compactBytes(const nlohmann::ordered_json& document);

inline std::string utf8(const QString& text)
{
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Upper-case 36-character form.
std::string uuidText(const QUuid& id);

} // namespace bridge::detail
