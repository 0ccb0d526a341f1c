/*
 * Builds a small tree of icon themes and pixmaps on disk and checks which file a lookup by icon
 * name and theme name picks from it. The fixture writes the tree afresh for each of its tests, and
 * each of those makes its own lookup over the same folders. The order of those folders is part of
 * what is tested, since the lookup is handed first before second in both lists. The last test
 * leaves the tree alone and checks how such lists are derived from data folders.
 */
#include "app/platform/linux/applications/IconFileLookup.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Two data folders as XDG_DATA_DIRS would give them, with icon themes laid
// out as packages install them: hicolor by size then context (one folder
// missing from its index.theme), a theme by context then size that inherits
// another, and plain pixmaps.
class IconFileLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both names must be set before the calls below build their paths from them; lookup()
        // reads the same two strings later.
        first = root.filePath("first");
        second = root.filePath("second");
        put(first + "/icons/hicolor/index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps,16x16/apps\n\n"
            "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n\n"
            "[16x16/apps]\nSize=16\nType=Fixed\n");
        put(first + "/icons/hicolor/scalable/apps/mini.xterm.svg");
        // The index above lists only scalable/apps and 16x16/apps, so gimp is found only if the
        // lookup also looks into folders the index leaves out.
        put(first + "/icons/hicolor/48x48/apps/gimp.png");
        put(first + "/icons/hicolor/16x16/apps/calc.png");
        put(first + "/icons/hicolor/256x256/apps/calc.png");
        put(first + "/icons/hicolor/64x64/apps/editor.png");
        put(first + "/icons/hicolor/scalable/apps/editor.svg");
        put(first + "/icons/hicolor/32x32/devices/scanner.png");
        // In icon theme naming @2 marks images drawn for double scale, here 48 pixels for a
        // nominal 24, so this folder beats 22x22 by either measure.
        put(first + "/icons/hicolor/24x24@2/apps/sharp.png");
        put(first + "/icons/hicolor/22x22/apps/sharp.png");
        put(first + "/icons/hicolor/scalable/apps/kate.svg");
        put(first + "/pixmaps/xchat.xpm");
        put(first + "/pixmaps/oldapp.png");
        put(first + "/pixmaps/both.png");
        put(second + "/icons/hicolor/128x128/apps/later.png");
        put(second + "/pixmaps/both.xpm");
        // Papirus lies in second while the breeze it inherits lies in first, so following Inherits
        // has to search the whole list of icon folders, not just the one that held the theme.
        put(second + "/icons/Papirus/index.theme", "[Icon Theme]\nName=Papirus\nInherits=breeze,hicolor\n");
        put(second + "/icons/Papirus/apps/64/terminal.svg");
        put(first + "/icons/breeze/index.theme", "[Icon Theme]\nName=Breeze\nInherits=hicolor\n");
        put(first + "/icons/breeze/apps/48/kate.svg");
        put(root.filePath("elsewhere/logo.png"));
    }

    void put(const QString& path, const QByteArray& bytes = "icon")
    {
        // A failed assertion returns from put() only, so SetUp goes on with the later files, but
        // the test is marked as failed.
        ASSERT_TRUE(qmtest::writeAll(path, bytes));
    }

    IconFileLookup lookup()
    {
        return IconFileLookup(
            {{first + "/icons", second + "/icons"}, {first + "/pixmaps", second + "/pixmaps"}});
    }

    qmtest::TemporaryFolder root;
    QString first, second;
};

} // namespace

TEST_F(IconFileLookupTest, FindsAnEntrysIconWhereTheDesktopWould)
{
    const struct
    {
        const char* name;
        const char* theme;
        QString expected;
    } cases[] = {
        {"mini.xterm", "", first + "/icons/hicolor/scalable/apps/mini.xterm.svg"},
        {"gimp", "", first + "/icons/hicolor/48x48/apps/gimp.png"},
        // Another context than applications, and a later data folder.
        {"scanner", "", first + "/icons/hicolor/32x32/devices/scanner.png"},
        {"later", "", second + "/icons/hicolor/128x128/apps/later.png"},
        // Pixmaps after the themes; an earlier folder first, whatever the format.
        {"xchat", "", first + "/pixmaps/xchat.xpm"},
        {"oldapp", "", first + "/pixmaps/oldapp.png"},
        {"oldapp.png", "", first + "/pixmaps/oldapp.png"},
        {"both", "", first + "/pixmaps/both.png"},
        // The current theme, what it inherits, then hicolor.
        {"terminal", "Papirus", second + "/icons/Papirus/apps/64/terminal.svg"},
        {"kate", "Papirus", first + "/icons/breeze/apps/48/kate.svg"},
        {"kate", "", first + "/icons/hicolor/scalable/apps/kate.svg"},
        {"gimp", "Papirus", first + "/icons/hicolor/48x48/apps/gimp.png"},
        {"gimp", "NoSuchTheme", first + "/icons/hicolor/48x48/apps/gimp.png"},
        // The size drawn first, then a drawing that scales, then larger before smaller.
        {"editor", "", first + "/icons/hicolor/64x64/apps/editor.png"},
        {"calc", "", first + "/icons/hicolor/256x256/apps/calc.png"},
        {"sharp", "", first + "/icons/hicolor/24x24@2/apps/sharp.png"},
        {"no-such-icon", "", QString()},
        {"", "", QString()},
        {"apps/gimp", "", QString()},
    };
    // One lookup serves all the cases, so an answer it keeps must belong to the name and the theme
    // together: kate gives breeze's file under Papirus and right after that hicolor's under the
    // empty theme.
    IconFileLookup icons = lookup();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.theme);
        EXPECT_EQ(icons.find(QString::fromUtf8(c.name), QString::fromUtf8(c.theme)), c.expected);
    }
}

TEST_F(IconFileLookupTest, AnAbsolutePathIsTakenAsItIsWhenTheFileExists)
{
    IconFileLookup icons = lookup();
    // The elsewhere folder is in neither list of roots, so only the path itself can lead there.
    EXPECT_EQ(icons.find(root.filePath("elsewhere/logo.png"), {}), root.filePath("elsewhere/logo.png"));
    EXPECT_EQ(icons.find(root.filePath("elsewhere/gone.png"), {}), QString());
}

TEST_F(IconFileLookupTest, AnswersAreKeptUntilCleared)
{
    IconFileLookup icons = lookup();
    const QString gimp = first + "/icons/hicolor/48x48/apps/gimp.png";
    // One kept answer is a hit and the other a miss. Removing the one file and writing the other
    // makes both wrong on disk, so a new search would show at once.
    ASSERT_EQ(icons.find("gimp", {}), gimp);
    ASSERT_EQ(icons.find("newcomer", {}), QString());
    ASSERT_TRUE(QFile::remove(gimp));
    put(first + "/icons/hicolor/48x48/apps/newcomer.png");
    // No second search: both answers stand.
    EXPECT_EQ(icons.find("gimp", {}), gimp);
    EXPECT_EQ(icons.find("newcomer", {}), QString());
    icons.clear();
    EXPECT_EQ(icons.find("gimp", {}), QString());
    EXPECT_EQ(icons.find("newcomer", {}), first + "/icons/hicolor/48x48/apps/newcomer.png");
}

TEST(IconFileLookupRoots, HomeIconsThenEachDataFolderThenTheSystemPixmaps)
{
    const auto roots = IconFileLookup::rootsFor({"/data/home", "/usr/share"});
    ASSERT_EQ(roots.iconDirectories.size(), 3);
    EXPECT_TRUE(roots.iconDirectories.at(0).endsWith("/.icons"));
    EXPECT_EQ(roots.iconDirectories.mid(1), (QStringList {"/data/home/icons", "/usr/share/icons"}));
    // /usr/share is among the data folders here, so its pixmaps folder appears once; below it is
    // not, and the folder is added at the end.
    EXPECT_EQ(roots.pixmapDirectories, (QStringList {"/data/home/pixmaps", "/usr/share/pixmaps"}));
    EXPECT_EQ(IconFileLookup::rootsFor({"/opt/share"}).pixmapDirectories,
        (QStringList {"/opt/share/pixmaps", "/usr/share/pixmaps"}));
}
