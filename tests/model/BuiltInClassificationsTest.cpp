#include "app/model/BuiltInClassifications.h"

#include "app/model/AppClassification.h"
#include "app/model/WebsiteClassification.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using AC = ActivityClassification;

TEST(BuiltInClassifications, ApplicationTableShape)
{
    const auto rows = AppClassification::builtInApplications();
    ASSERT_EQ(rows.size(), 27u);
    int focused = 0, neutral = 0, distracting = 0;
    QSet<QString> lowered;
    for (const auto& row : rows) {
        focused += row.classification == AC::focused;
        neutral += row.classification == AC::neutral;
        distracting += row.classification == AC::distracting;
        lowered.insert(row.bundleIdentifier.toLower());
    }
    EXPECT_EQ(focused, 13);
    EXPECT_EQ(neutral, 9);
    EXPECT_EQ(distracting, 5);
    EXPECT_EQ(lowered.size(), 27);
    EXPECT_EQ(AppClassification::defaultApplicationClassifications().size(), 27);
    EXPECT_EQ(rows[0].bundleIdentifier, u"com.microsoft.Word");
    EXPECT_EQ(rows[12].applicationName, u"Notion");
    EXPECT_EQ(rows[26].bundleIdentifier, u"com.valvesoftware.steam");
}

TEST(BuiltInClassifications, ApplicationLookup)
{
    struct Case
    {
        const char* bundle;
        std::optional<AC> expected;
    };
    const Case cases[] = {
        {"com.microsoft.Word", AC::focused},
        {"COM.MICROSOFT.WORD", AC::focused},
        {"com.microsoft.word", AC::focused},
        {"com.microsoft.Word.helper", std::nullopt},
        {" com.microsoft.Word", std::nullopt},
        {"com.microsoft.teams", AC::neutral},
        {"com.microsoft.teams2", AC::neutral},
        {"com.apple.MobileSMS", AC::neutral},
        {"tv.twitch", AC::distracting},
        {"notion.id", AC::focused},
        {"", std::nullopt},
        {"org.example.unknown", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            builtInClassifications::applicationClassification(QString::fromLatin1(c.bundle)), c.expected)
            << c.bundle;
}

TEST(BuiltInClassifications, WebsiteTableShape)
{
    const auto rows = WebsiteClassification::builtInWebsites();
    ASSERT_EQ(rows.size(), 26u);
    int focused = 0, neutral = 0, distracting = 0;
    for (const auto& row : rows) {
        focused += row.classification == AC::focused;
        neutral += row.classification == AC::neutral;
        distracting += row.classification == AC::distracting;
        EXPECT_EQ(row.hostname, row.hostname.toLower());
        EXPECT_FALSE(row.hostname.endsWith(u'.'));
        EXPECT_FALSE(row.hostname.startsWith(u"www."));
    }
    EXPECT_EQ(focused, 13);
    EXPECT_EQ(neutral, 9);
    EXPECT_EQ(distracting, 4);
}

TEST(BuiltInClassifications, WebsiteLookup)
{
    struct Case
    {
        const char* host;
        std::optional<AC> expected;
    };
    const Case cases[] = {
        {"docs.google.com", AC::focused},
        {"  Docs.Google.COM. \n", AC::focused},
        {"docs.google.com..", std::nullopt},
        {"www.github.com", AC::focused},
        {"gist.github.com", AC::focused},
        {"notgithub.com", std::nullopt},
        {"github.com.evil.example", std::nullopt},
        {"en.wikipedia.org", AC::neutral},
        {"mail.google.com", AC::neutral},
        {"google.com", std::nullopt}, // only the listed services of that provider
        {"www.twitch.tv", AC::distracting},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebsiteClassification::defaultClassification(QString::fromLatin1(c.host)), c.expected)
            << c.host;
}

} // namespace
