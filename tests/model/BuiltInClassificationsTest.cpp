/*
 * Checks the built-in default classes for applications and websites against tables of expected
 * values. The application tests read the full row list and also call the lookup, so a row and the
 * answer given for its identifier cannot drift apart unnoticed. The website tests check the form
 * of the stored hostnames and then how a typed or reported host is matched to them. Throughout, an
 * empty result means that no default exists, which is different from the class neutral.
 */
#include "app/model/BuiltInClassifications.h"

#include "app/model/AppClassification.h"
#include "app/model/WebsiteClassification.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using AC = ActivityClassification;

TEST(BuiltInClassifications, ApplicationTableKeepsTheCarriedOverRowsInOrder)
{
    // The rows stored rules and backups carry: identifier, name, class, and
    // whether the program has a Linux build.
    struct Row
    {
        // Compared with exact case against the table, so changing only the capitals of a stored
        // identifier already fails the order check.
        const char* bundle;
        const char* name;
        AC classification;
        bool hasLinuxProgram;
    };
    const Row carriedOver[] = {
        {"com.microsoft.Word", "Microsoft Word", AC::focused, false},
        {"com.microsoft.Excel", "Microsoft Excel", AC::focused, false},
        {"com.microsoft.Powerpoint", "Microsoft PowerPoint", AC::focused, false},
        {"com.microsoft.onenote.mac", "Microsoft OneNote", AC::focused, false},
        {"com.apple.iWork.Pages", "Pages", AC::focused, false},
        {"com.apple.iWork.Numbers", "Numbers", AC::focused, false},
        {"com.apple.iWork.Keynote", "Keynote", AC::focused, false},
        {"com.apple.Preview", "Preview", AC::focused, false},
        {"com.apple.Notes", "Notes", AC::focused, false},
        {"com.apple.dt.Xcode", "Xcode", AC::focused, false},
        {"net.ankiweb.dtop", "Anki", AC::focused, true},
        {"md.obsidian", "Obsidian", AC::focused, true},
        {"notion.id", "Notion", AC::focused, true},
        {"com.openai.chat", "ChatGPT", AC::neutral, false},
        {"com.anthropic.claudefordesktop", "Claude", AC::neutral, false},
        {"us.zoom.xos", "Zoom", AC::neutral, true},
        {"com.microsoft.teams2", "Microsoft Teams", AC::neutral, true},
        {"com.microsoft.teams", "Microsoft Teams (classic)", AC::neutral, true},
        {"com.apple.mail", "Mail", AC::neutral, false},
        {"com.apple.MobileSMS", "Messages", AC::neutral, false},
        {"net.whatsapp.WhatsApp", "WhatsApp", AC::neutral, false},
        {"com.tinyspeck.slackmacgap", "Slack", AC::neutral, true},
        {"com.burbn.instagram", "Instagram", AC::distracting, false},
        {"com.zhiliaoapp.musically", "TikTok", AC::distracting, false},
        {"com.netflix.Netflix", "Netflix", AC::distracting, false},
        {"tv.twitch", "Twitch", AC::distracting, false},
        {"com.valvesoftware.steam", "Steam", AC::distracting, true},
    };
    const auto rows = AppClassification::builtInApplications();
    // Each carried-over row appears unchanged, after the one before it.
    std::size_t at = 0;
    // Walks both lists in step: the index only moves forward, so the expected rows must appear in
    // this order, while other rows may stand between them. With table rows Word, X, Excel, the
    // search for Excel starts at Word, passes X and stops at the third row. A row that was moved
    // up is never found, because the index is already beyond it.
    for (const Row& expected : carriedOver) {
        while (at < rows.size() && rows[at].bundleIdentifier != QLatin1String(expected.bundle))
            ++at;
        // Has to be an assertion that ends the test: the checks below read the row at this index,
        // which would be past the end if the search found nothing.
        ASSERT_LT(at, rows.size()) << expected.bundle << " missing or out of order";
        EXPECT_EQ(rows[at].applicationName, QLatin1String(expected.name)) << expected.bundle;
        EXPECT_EQ(rows[at].classification, expected.classification) << expected.bundle;
        EXPECT_EQ(rows[at].hasLinuxProgram, expected.hasLinuxProgram) << expected.bundle;
        // Asks the lookup as well, with the identifier in lower case, so a table row that the
        // lookup cannot reach under another spelling is noticed.
        EXPECT_EQ(
            builtInClassifications::applicationClassification(QString::fromLatin1(expected.bundle).toLower()),
            expected.classification)
            << expected.bundle;
    }
    // One class per identifier, however it is written; only the three
    // classes a program can have by default.
    QSet<QString> lowered;
    for (const auto& row : rows) {
        lowered.insert(row.bundleIdentifier.toLower());
        EXPECT_TRUE(row.classification == AC::focused || row.classification == AC::neutral
            || row.classification == AC::distracting)
            << row.bundleIdentifier.toStdString();
    }
    // The set drops duplicates, so two rows whose identifiers differ only in case would make it
    // smaller than the table. Such a pair would leave the case-insensitive lookup with two
    // candidate classes.
    EXPECT_EQ(lowered.size(), qsizetype(rows.size()));
    // The defaults must hold as many entries as the table has rows, so a row lost or merged while
    // they are built shows up here.
    EXPECT_EQ(AppClassification::defaultApplicationClassifications().size(), qsizetype(rows.size()));
    // The rows of one class stay together, focused first.
    const auto rank = [](AC c) { return c == AC::focused ? 0 : c == AC::neutral ? 1 : 2; };
    // Comparing neighbours is enough to prove the grouping: ranks 0, 0, 1, 2 pass, while 0, 1, 0
    // fails at the last pair. Starting at 1 keeps the index valid and skips the loop for a table
    // of fewer than two rows.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rank(rows[i - 1].classification), rank(rows[i].classification))
            << rows[i].bundleIdentifier.toStdString();
}

TEST(BuiltInClassifications, LinuxProgramsOfTheCarriedOverRolesHaveTheirClass)
{
    // Desktop-entry ids of the Linux programs that take the roles of rows
    // without a Linux build, with the class of those rows.
    struct Case
    {
        // Written without the .desktop suffix and in the exact case of the table row, because the
        // search below compares case-sensitively.
        const char* desktopId;
        AC expected;
    };
    const Case cases[] = {
        {"libreoffice-writer", AC::focused}, // Word, Pages
        {"libreoffice-calc", AC::focused}, // Excel, Numbers
        {"libreoffice-impress", AC::focused}, // PowerPoint, Keynote
        {"onlyoffice-desktopeditors", AC::focused},
        {"org.gnome.Papers", AC::focused}, // Preview
        {"org.gnome.Evince", AC::focused},
        {"org.kde.okular", AC::focused},
        {"org.pwmt.zathura", AC::focused},
        {"atril", AC::focused},
        {"xreader", AC::focused},
        {"com.github.xournalpp.xournalpp", AC::focused}, // OneNote, Notes
        {"net.cozic.joplin_desktop", AC::focused},
        {"org.zim_wiki.Zim", AC::focused},
        {"cherrytree", AC::focused},
        {"org.gnome.World.Iotas", AC::focused},
        {"code", AC::focused}, // Xcode
        {"codium", AC::focused},
        {"org.kde.kdevelop", AC::focused},
        {"org.gnome.Builder", AC::focused},
        {"org.qt-project.qtcreator", AC::focused},
        {"com.jetbrains.IntelliJ-IDEA-Community", AC::focused},
        {"com.jetbrains.PyCharm-Community", AC::focused},
        {"thunderbird", AC::neutral}, // Mail
        {"org.gnome.Evolution", AC::neutral},
        {"org.gnome.Geary", AC::neutral},
        {"org.kde.kmail2", AC::neutral},
        {"claws-mail", AC::neutral},
        {"signal-desktop", AC::neutral}, // Messages, WhatsApp
        {"org.telegram.desktop", AC::neutral},
        {"element-desktop", AC::neutral},
        {"org.gnome.Fractal", AC::neutral},
    };
    const auto rows = AppClassification::builtInApplications();
    for (const Case& c : cases) {
        // An identifier without a default gives an empty result, which equals no class, so a
        // missing program fails here too.
        EXPECT_EQ(
            builtInClassifications::applicationClassification(QString::fromLatin1(c.desktopId)), c.expected)
            << c.desktopId;
        // The lookup returns just a class, so the row itself is searched for to check its Linux
        // flag and its display name.
        const auto row = std::find_if(rows.begin(), rows.end(),
            [&](const BuiltInApplication& r) { return r.bundleIdentifier == QLatin1String(c.desktopId); });
        // Stops the test before the end iterator would be dereferenced below.
        ASSERT_NE(row, rows.end()) << c.desktopId;
        EXPECT_TRUE(row->hasLinuxProgram) << c.desktopId;
        EXPECT_FALSE(row->applicationName.isEmpty()) << c.desktopId;
    }
}

TEST(BuiltInClassifications, ApplicationLookup)
{
    struct Case
    {
        const char* bundle;
        // Empty stands for an identifier without a default. It must not be confused with neutral,
        // which is a class of its own.
        std::optional<AC> expected;
    };
    // Case is ignored, but otherwise the whole string has to match. A longer identifier such as
    // the Word helper does not inherit the class of its prefix, and a leading space is not trimmed
    // away. Both Teams identifiers are listed because one is a prefix of the other and each needs
    // its own row.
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
        {"LibreOffice-Writer", AC::focused},
        {"libreoffice-writer.desktop", std::nullopt}, // the id, not the file name
        {"ORG.KDE.OKULAR", AC::focused},
        {"Thunderbird", AC::neutral},
        {"org.telegram.desktop", AC::neutral},
        {"org.gnome.TextEditor", std::nullopt},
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
    // Pins the size, so adding or removing a website means updating this number and the class
    // counts below together.
    ASSERT_EQ(rows.size(), 26u);
    int focused = 0, neutral = 0, distracting = 0;
    // Each comparison adds 0 or 1 to its counter. Since 13 + 9 + 4 is 26, the full table size, the
    // three totals together also prove that no row has a class outside these three.
    for (const auto& row : rows) {
        focused += row.classification == AC::focused;
        neutral += row.classification == AC::neutral;
        distracting += row.classification == AC::distracting;
        // Hostnames are stored in the plain form that a cleaned-up host is compared with. A row
        // with capitals, a final dot or a www prefix would break that form, and hosts with www are
        // expected to match without such a row.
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
    // Uses non-fatal checks, so one wrong host is reported by name and the remaining ones are
    // still tested.
    for (const auto& c : cases)
        EXPECT_EQ(WebsiteClassification::defaultClassification(QString::fromLatin1(c.host)), c.expected)
            << c.host;
}

} // namespace
