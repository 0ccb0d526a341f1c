#include "app/records/ClassificationRules.h"

#include <gtest/gtest.h>

namespace {

using AC = ActivityClassification;

const QString own = QStringLiteral("com.quellmarch.Quellmarch");
const QUuid tab = QUuid::fromString(QStringLiteral("{8D1A2C3E-0000-4000-8000-000000000001}"));
const QUuid otherTab = QUuid::fromString(QStringLiteral("{8D1A2C3E-0000-4000-8000-000000000002}"));

// The user's rules and the session's choices every row sees.
ClassificationRules rules()
{
    ClassificationRules r(own);
    r.classificationCache.insert(QStringLiteral("com.apple.iWork.Pages"), AC::distracting);
    r.classificationCache.insert(QStringLiteral("org.example.Editor"), AC::focused);
    r.classificationCache.insert(own, AC::focused);
    r.classificationCache.insert(QStringLiteral("com.apple.system.sleep"), AC::focused);
    r.sessionApplicationClassificationOverrides.insert(QStringLiteral("org.example.Editor"), AC::neutral);
    r.sessionApplicationClassificationOverrides.insert(QStringLiteral("org.example.Vantorelle"), AC::focused);
    r.websiteClassificationCache.insert(QStringLiteral("github.com"), AC::distracting);
    r.websiteClassificationCache.insert(QStringLiteral("example.org"), AC::focused);
    r.tabClassificationOverrides.insert(tab, AC::neutral);
    return r;
}

TEST(ClassificationRulesTest, ApplicationLookupsAsATable)
{
    struct Row
    {
        const char* name;
        QString bundleIdentifier;
        QString applicationName;
        AC expected;
    };
    const Row table[] = {
        {"the app itself, whatever its stored rule", own, QStringLiteral("Anything"), AC::ignored},
        {"the app by its own name", QStringLiteral("org.example.X"), QStringLiteral("Quellmarch"),
            AC::ignored},
        {"the app by its shown name, over a session choice", QStringLiteral("org.example.Vantorelle"),
            QStringLiteral("Vantorelle"), AC::ignored},
        {"the sleeping machine, whatever its stored rule", QStringLiteral("com.apple.system.sleep"),
            QStringLiteral("Mac asleep"), AC::ignored},
        {"a session choice wins over the stored rule", QStringLiteral("org.example.Editor"),
            QStringLiteral("Editor"), AC::neutral},
        {"a stored rule wins over the built-in table", QStringLiteral("com.apple.iWork.Pages"),
            QStringLiteral("Pages"), AC::distracting},
        {"a stored rule matches only its exact identifier", QStringLiteral("com.apple.iwork.pages"),
            QStringLiteral("Pages"), AC::focused},
        {"the built-in table ignores letter case", QStringLiteral("COM.NETFLIX.NETFLIX"),
            QStringLiteral("Netflix"), AC::distracting},
        {"the built-in table", QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), AC::neutral},
        {"a name alone is not the app's", QStringLiteral("org.example.Other"), QStringLiteral("quellmarch"),
            AC::unclassified},
        {"no rule and no built-in entry", QStringLiteral("org.example.Unknown"), QStringLiteral("Unknown"),
            AC::unclassified},
        {"white space counts", QStringLiteral(" org.example.Editor"), QStringLiteral("Editor"),
            AC::unclassified},
    };
    const auto r = rules();
    for (const auto& row : table)
        EXPECT_EQ(r.classificationForApplication(row.bundleIdentifier, row.applicationName), row.expected)
            << row.name;
}

TEST(ClassificationRulesTest, WebsiteLookupsAsATable)
{
    struct Row
    {
        const char* name;
        QString hostname;
        std::optional<QUuid> tab;
        AC expected;
    };
    const Row table[] = {
        {"a tab choice wins over the stored rule", QStringLiteral("github.com"), tab, AC::neutral},
        {"another tab has no choice", QStringLiteral("github.com"), otherTab, AC::distracting},
        {"without a tab no tab choice applies", QStringLiteral("github.com"), std::nullopt, AC::distracting},
        {"a stored rule wins over the built-in table", QStringLiteral("github.com"), std::nullopt,
            AC::distracting},
        {"a stored rule does not cover subdomains", QStringLiteral("docs.example.org"), std::nullopt,
            AC::unclassified},
        {"a stored rule covers its exact host", QStringLiteral("example.org"), std::nullopt, AC::focused},
        {"a built-in entry covers subdomains", QStringLiteral("gist.github.com"), std::nullopt, AC::focused},
        {"a built-in entry after normalising", QStringLiteral("WWW.Netflix.com."), std::nullopt,
            AC::distracting},
        {"no rule and no built-in entry", QStringLiteral("example.com"), std::nullopt, AC::unclassified},
    };
    const auto r = rules();
    for (const auto& row : table)
        EXPECT_EQ(r.classificationForWebsite(row.hostname, row.tab), row.expected) << row.name;
}

} // namespace
