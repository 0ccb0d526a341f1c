/*
 * Turns the Info dictionary into a checked update configuration, or into the error of the first
 * rule broken. load tests the feed URL, then the public key, and reads the channel last, which
 * cannot fail. errorDescription gives the sentence for an error, and the helpers report unusable
 * values as nothing instead of throwing for a wrong type.
 */
#include "app/services/updates/VantorelleUpdateConfiguration.h"

#include "app/services/info/InfoDictionary.h"
#include "common/values/TextMetrics.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace {

// An unexpanded build variable left in the value by a template.
bool hasBuildVariable(const QString& text)
{
    return text.contains(QLatin1StringView("$(")) || text.contains(QLatin1StringView("${"));
}

// A value of another type gives nothing, just like a missing key, so callers need only one test
// for both.
std::optional<QString> textValue(const nlohmann::json& dictionary, QLatin1StringView key)
{
    if (!dictionary.is_object())
        return std::nullopt;
    const auto found = dictionary.find(std::string(key.data(), std::size_t(key.size())));
    if (found == dictionary.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Standard Base64 with its padding; any other character refuses the text.
std::optional<QByteArray> strictBase64(const QString& text)
{
    // Qt's decoder accepts text whose padding is left out, so the length is tested here: "QUE" has
    // three characters and is refused.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QString errorDescription(VantorelleUpdateConfigurationError error)
{
    switch (error) {
    case VantorelleUpdateConfigurationError::missingFeedURL:
        return QStringLiteral(
            "The update configuration requires the HTTPS URL of the Vantorelle Updater feed.");
    case VantorelleUpdateConfigurationError::invalidFeedURL:
        return QStringLiteral("The configured update feed must be a valid HTTPS URL.");
    case VantorelleUpdateConfigurationError::missingPublicKey:
        return QStringLiteral(
            "The update configuration requires the Vantorelle Updater's Ed25519 public key.");
    case VantorelleUpdateConfigurationError::invalidPublicKey:
        return QStringLiteral("The Vantorelle Updater's configured public key is invalid.");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new case is not handled.
    return {};
}

std::variant<VantorelleUpdateConfiguration, VantorelleUpdateConfigurationError>
VantorelleUpdateConfiguration::load(const nlohmann::json& infoDictionary, const QString& defaultChannelName)
{
    using Error = VantorelleUpdateConfigurationError;

    // Missing, non-text and blank values all become an empty string and so share the missing
    // error.
    const QString feedText
        = text::trimmed(textValue(infoDictionary, infoDictionary::updateFeedURLKey).value_or(QString()));
    if (feedText.isEmpty())
        return Error::missingFeedURL;
    // A leftover such as "$(FEED_HOST)" is not empty, so it counts as invalid rather than missing.
    if (hasBuildVariable(feedText))
        return Error::invalidFeedURL;
    // Strict mode makes QUrl refuse malformed text that its default tolerant mode would repair.
    const QUrl feedURL(feedText, QUrl::StrictMode);
    if (!feedURL.isValid() || feedURL.isRelative())
        return Error::invalidFeedURL;
    if (feedURL.scheme().toLower() != QLatin1StringView("https"))
        return Error::invalidFeedURL;
    if (feedURL.host().isEmpty())
        return Error::invalidFeedURL;

    const QString key
        = text::trimmed(textValue(infoDictionary, infoDictionary::updatePublicKeyKey).value_or(QString()));
    if (key.isEmpty())
        return Error::missingPublicKey;
    if (hasBuildVariable(key))
        return Error::invalidPublicKey;
    const auto keyBytes = strictBase64(key);
    // 32 bytes encode to 44 characters, the last of them one "=". The decoded bytes serve only
    // this check; the configuration keeps the text.
    if (!keyBytes || keyBytes->size() != 32)
        return Error::invalidPublicKey;

    QString channel
        = text::trimmed(textValue(infoDictionary, infoDictionary::updateChannelKey).value_or(QString()));
    // A blank channel is no error, unlike a blank feed URL or key.
    if (channel.isEmpty())
        channel = defaultChannelName;
    return VantorelleUpdateConfiguration {feedURL, key, channel};
}
