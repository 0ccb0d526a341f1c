/*
 * Reads a small JSON object from the application's Qt resources and looks up texts in it. A file
 * that cannot be opened, is too large or holds no JSON object yields an empty object, in which a
 * lookup finds nothing and answers "Development".
 */
#include "app/services/info/InfoDictionary.h"

#include <QFile>
#include <nlohmann/json.hpp>

namespace infoDictionary {

namespace {
// The generated file stays tiny; anything larger is not ours.
constexpr qint64 maximumBytes = 64 * 1024;
} // namespace

nlohmann::json bundled()
{
    QFile file(QStringLiteral(":/quellmarch/Info.json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumBytes)
        return nlohmann::json::object();
    const QByteArray bytes = file.readAll();
    // The final false turns parse exceptions off: malformed text gives a discarded value, which is
    // not an object and so takes the fallback.
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!parsed.is_object())
        return nlohmann::json::object();
    return parsed;
}

QString textOrDevelopment(const nlohmann::json& dictionary, QLatin1StringView key)
{
    if (dictionary.is_object()) {
        const auto found = dictionary.find(key.toString().toStdString());
        if (found != dictionary.end() && found->is_string()) {
            QString text = QString::fromStdString(found->get<std::string>());
            if (!text.isEmpty())
                return text;
        }
    }
    return QStringLiteral("Development");
}

} // namespace infoDictionary
