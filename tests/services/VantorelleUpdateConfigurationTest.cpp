/*
 * Feeds small JSON dictionaries to the configuration loader and checks which error, or which
 * trimmed values, come back. The dictionary helper builds the input, load returns a variant of
 * configuration or error, and errorOf reduces that to an optional error for the table of rules.
 * Tests that need the values take the configuration out of the variant themselves. The last two
 * tests look at the info dictionary compiled into the build and at how unusable version entries
 * are read.
 */
#include "app/services/updates/VantorelleUpdateConfiguration.h"

#include "app/services/info/InfoDictionary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Error = VantorelleUpdateConfigurationError;

namespace {

const std::string feedKey = "VantorelleUpdaterFeedURL";
const std::string publicKeyKey = "VantorelleUpdaterPublicKey";
const std::string channelKey = "VantorelleUpdateChannel";

// Base64 text of the given number of equal bytes. For 31, 32 and 33 bytes the text is 44
// characters long each time, with two, one and no padding signs, so only the decoded length tells
// a good key from a bad one.
std::string base64Of(int bytes)
{
    return QByteArray(bytes, '\x5a').toBase64().toStdString();
}

// 32 bytes is the one length the loader accepts for the key, as the 31 and 33 byte cases below
// show.
const std::string validKey = base64Of(32);

// An argument of nullopt leaves its key out of the object, which differs from an empty or blank
// value. The values are json rather than text so that a case can also put a number or an array
// where text belongs.
json dictionary(std::optional<json> feed, std::optional<json> key, std::optional<json> channel = std::nullopt)
{
    json info = json::object();
    if (feed)
        info[feedKey] = *feed;
    if (key)
        info[publicKeyKey] = *key;
    if (channel)
        info[channelKey] = *channel;
    return info;
}

// Returns nullopt when load yields a configuration. "Stable" is the channel name to fall back on
// and plays no part in the errors.
std::optional<Error> errorOf(const json& info)
{
    const auto result = VantorelleUpdateConfiguration::load(info, "Stable");
    if (const auto* error = std::get_if<Error>(&result))
        return *error;
    return std::nullopt;
}

} // namespace

TEST(VantorelleUpdateConfiguration, RulesInOrderTheFirstFailingOneDecides)
{
    struct Case
    {
        const char* name;
        json info;
        std::optional<Error> expected;
    };
    // The order is feed present, feed valid, key present, key valid. A value that is not text or
    // is blank after trimming counts as missing; text that is there but unusable counts as
    // invalid. Each key case therefore carries a valid feed, or the feed's error would hide the
    // one under test. Cutting validKey to 43 characters removes just its padding sign, and the
    // blank put in after 20 characters shows that trimming reaches only the ends.
    const Case cases[] = {
        {"no keys at all", json::object(), Error::missingFeedURL},
        {"a missing feed is reported before a bad key", dictionary(std::nullopt, json("not base64!")),
            Error::missingFeedURL},
        {"feed not text", dictionary(json(42), validKey), Error::missingFeedURL},
        {"feed blank", dictionary(json(" \n\t"), validKey), Error::missingFeedURL},
        {"feed with a build variable", dictionary(json("https://example.com/$(FEED)"), validKey),
            Error::invalidFeedURL},
        {"feed with a braced build variable", dictionary(json("https://${HOST}/feed.json"), validKey),
            Error::invalidFeedURL},
        {"feed that does not parse", dictionary(json("https://exa mple.com/feed"), validKey),
            Error::invalidFeedURL},
        {"plain web scheme", dictionary(json("http://example.com/feed.json"), validKey),
            Error::invalidFeedURL},
        {"no scheme", dictionary(json("example.com/feed.json"), validKey), Error::invalidFeedURL},
        {"another scheme", dictionary(json("ftp://example.com/feed.json"), validKey), Error::invalidFeedURL},
        {"https without a host", dictionary(json("https:///feed.json"), validKey), Error::invalidFeedURL},
        {"https with nothing", dictionary(json("https:"), validKey), Error::invalidFeedURL},
        {"valid feed, no key", dictionary(json("https://example.com/feed.json"), std::nullopt),
            Error::missingPublicKey},
        {"key not text", dictionary(json("https://example.com/feed.json"), json::array()),
            Error::missingPublicKey},
        {"key blank", dictionary(json("https://example.com/feed.json"), json("  ")), Error::missingPublicKey},
        {"key with a build variable",
            dictionary(json("https://example.com/feed.json"), json("$(KEY)" + validKey)),
            Error::invalidPublicKey},
        {"key not Base64", dictionary(json("https://example.com/feed.json"), json("not base64!")),
            Error::invalidPublicKey},
        {"key of 31 bytes", dictionary(json("https://example.com/feed.json"), json(base64Of(31))),
            Error::invalidPublicKey},
        {"key of 33 bytes", dictionary(json("https://example.com/feed.json"), json(base64Of(33))),
            Error::invalidPublicKey},
        {"key without its padding",
            dictionary(json("https://example.com/feed.json"), json(validKey.substr(0, 43))),
            Error::invalidPublicKey},
        {"key with a blank inside",
            dictionary(json("https://example.com/feed.json"),
                json(validKey.substr(0, 20) + " " + validKey.substr(20))),
            Error::invalidPublicKey},
        {"valid", dictionary(json("https://example.com/feed.json"), validKey), std::nullopt},
        {"valid with capitals in the scheme", dictionary(json("HTTPS://example.com/feed.json"), validKey),
            std::nullopt},
        {"valid after trimming",
            dictionary(json("\n  https://example.com/feed.json \t\n"), json(" " + validKey + "\n")),
            std::nullopt},
    };
    // The case name is printed on failure, since the loop line is the same for the whole table.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.info), c.expected) << c.name;
}

TEST(VantorelleUpdateConfiguration, KeepsTheTrimmedTextsAndTheChannel)
{
    const auto result = VantorelleUpdateConfiguration::load(
        dictionary(json(" https://updates.example.com/stable/feed.json\n"), json("\t" + validKey + " "),
            json(" Beta ")),
        "Stable");
    // get_if gives a null pointer when the variant holds an error, so the assertion must come
    // before the fields are read.
    const auto* configuration = std::get_if<VantorelleUpdateConfiguration>(&result);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->feedURL, QUrl("https://updates.example.com/stable/feed.json"));
    EXPECT_EQ(configuration->publicKey, QString::fromStdString(validKey)); // the text, not the bytes
    EXPECT_EQ(configuration->channelDisplayName, "Beta");

    // Absent, blank, not text and empty: a bad channel is no error, it falls back to the default
    // passed to load.
    for (const std::optional<json>& channel : {std::optional<json>(), std::optional<json>(json("   ")),
             std::optional<json>(json(7)), std::optional<json>(json(""))}) {
        const auto withDefault = VantorelleUpdateConfiguration::load(
            dictionary(json("https://example.com/f"), validKey, channel), "Stable");
        ASSERT_TRUE(std::holds_alternative<VantorelleUpdateConfiguration>(withDefault));
        EXPECT_EQ(std::get<VantorelleUpdateConfiguration>(withDefault).channelDisplayName, "Stable");
    }
}

TEST(VantorelleUpdateConfiguration, EachErrorHasItsSentence)
{
    // The sentences are compared word for word because the update controller shows them in its
    // status.
    EXPECT_EQ(errorDescription(Error::missingFeedURL),
        "The update configuration requires the HTTPS URL of the Vantorelle Updater feed.");
    EXPECT_EQ(
        errorDescription(Error::invalidFeedURL), "The configured update feed must be a valid HTTPS URL.");
    EXPECT_EQ(errorDescription(Error::missingPublicKey),
        "The update configuration requires the Vantorelle Updater's Ed25519 public key.");
    EXPECT_EQ(errorDescription(Error::invalidPublicKey),
        "The Vantorelle Updater's configured public key is invalid.");
}

TEST(InfoDictionary, TheBuiltInDictionaryCarriesTheBuildsVersionAndNoFeed)
{
    const json info = infoDictionary::bundled();
    ASSERT_TRUE(info.is_object());
    EXPECT_EQ(infoDictionary::textOrDevelopment(info, infoDictionary::shortVersionKey), QM_EXPECTED_VERSION);
    EXPECT_EQ(infoDictionary::textOrDevelopment(info, infoDictionary::buildVersionKey), QM_EXPECTED_BUILD);
    // A default build names no feed: updates need configuring.
    if (info.contains(feedKey))
        GTEST_SKIP() << "this build names an update feed";
    // Reached only when the build names no feed, as GTEST_SKIP returns from the test. Such a build
    // must not carry a key on its own either.
    EXPECT_FALSE(info.contains(publicKeyKey));
    EXPECT_EQ(errorOf(info), Error::missingFeedURL);
}

TEST(InfoDictionary, MissingValuesReadAsDevelopment)
{
    // One value is empty and the other is a number; neither is turned into text or shown as it
    // stands.
    const json info {{"CFBundleShortVersionString", ""}, {"CFBundleVersion", 12}};
    EXPECT_EQ(infoDictionary::textOrDevelopment(info, infoDictionary::shortVersionKey), "Development");
    EXPECT_EQ(infoDictionary::textOrDevelopment(info, infoDictionary::buildVersionKey), "Development");
    // Looking up a text key in a JSON array throws in nlohmann::json, so the function has to cope
    // with a dictionary that is not an object.
    EXPECT_EQ(
        infoDictionary::textOrDevelopment(json::array(), infoDictionary::buildVersionKey), "Development");
}
