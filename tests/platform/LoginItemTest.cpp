/*
 * Takes the login item through a round trip over an autostart desktop file: registering writes it,
 * the state is read from the entries on disk, and unregistering undoes it. The fixture first
 * points the XDG configuration variables into a temporary folder, so that the item finds its
 * entries there. The state depends on what an entry says and on whether its program exists, so
 * some tests write the entries by hand. The last test needs no files and checks the raw names of
 * the states.
 */
#include "app/platform/linux/applications/DesktopEntry.h"
#include "app/platform/linux/loginitem/XdgAutostartLoginItem.h"
#include "common/files/DesktopEntryText.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

class LoginItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The space in the path forces quoting in the Exec line, and the file has to exist because
        // registering a missing program fails.
        executable = root.filePath("My Apps/bin/Quellmarch");
        qmtest::writeExecutable(executable, "#!/bin/sh\n");
    }
    // Must stay above the two variables below: members are initialised in order, and both build
    // their value from this folder.
    qmtest::TemporaryFolder root;
    qmtest::ScopedEnv configHome {"XDG_CONFIG_HOME", root.filePath("config")};
    qmtest::ScopedEnv configDirs {"XDG_CONFIG_DIRS", root.filePath("etc-xdg")};
    QString executable;
};

TEST_F(LoginItemTest, RegisterWritesAnAutostartEntryThatRunsTheApp)
{
    XdgAutostartLoginItem item(executable);
    EXPECT_EQ(item.state(), LoginItemState::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.state(), LoginItemState::registered);
    const QString path = root.filePath("config/autostart/com.quellmarch.Quellmarch.desktop");
    EXPECT_EQ(item.userEntryPath(), path);
    const auto entry = DesktopEntry::parse(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Vantorelle");
    EXPECT_EQ(entry->launchArguments({}), QStringList {executable}); // the space survives quoting
    // The mask leaves 0 only if other users can neither read nor write the entry; the group's
    // rights are not checked.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(item.state(), LoginItemState::notRegistered);
    EXPECT_TRUE(item.unregisterItem()); // nothing to remove is fine
}

TEST_F(LoginItemTest, RegisteringAProgramThatIsNotThereFails)
{
    XdgAutostartLoginItem item(root.filePath("missing/Quellmarch"));
    EXPECT_FALSE(item.registerItem());
    EXPECT_EQ(item.state(), LoginItemState::notRegistered);
}

TEST_F(LoginItemTest, EntriesThatWouldNotRunDoNotCountAsRegistered)
{
    XdgAutostartLoginItem item(executable);
    const QString path = item.userEntryPath();
    // The order matters: the path is first quoted as one Exec argument, then the result is escaped
    // as a desktop file value. A reader undoes the two in reverse.
    const QString exec
        = "Exec=" + desktopentry::escapeValue(desktopentry::quoteExecArgument(executable)) + "\n";
    // Each text fails for a reason of its own: the first two name the real program but are
    // switched off, the third names a program that is not there, and the last is no entry at all.
    const QString cases[] = {
        "[Desktop Entry]\nType=Application\nName=V\n" + exec + "X-GNOME-Autostart-enabled=false\n",
        "[Desktop Entry]\nType=Application\nName=V\n" + exec + "Hidden=true\n",
        "[Desktop Entry]\nType=Application\nName=V\nExec=/nonexistent/Quellmarch\n",
        "not a desktop file",
    };
    for (const QString& text : cases) {
        ASSERT_TRUE(qmtest::writeAll(path, text.toUtf8()));
        EXPECT_EQ(item.state(), LoginItemState::notRegistered) << text.toStdString();
    }
}

TEST_F(LoginItemTest, ASystemWideEntryIsShadowedWhenUnregistering)
{
    const QString system = root.filePath("etc-xdg/autostart/com.quellmarch.Quellmarch.desktop");
    qmtest::writeAll(system,
        ("[Desktop Entry]\nType=Application\nName=V\nExec="
            + desktopentry::escapeValue(desktopentry::quoteExecArgument(executable)) + "\n")
            .toUtf8());
    XdgAutostartLoginItem item(executable);
    EXPECT_EQ(item.state(), LoginItemState::registered);
    // The system entry stays and still names the real program, so the state can change only
    // through something that takes precedence over it, which registerItem() then has to undo.
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_EQ(item.state(), LoginItemState::notRegistered);
    EXPECT_TRUE(QFile::exists(system)); // not ours to delete
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.state(), LoginItemState::registered);
}

TEST(LoginItemState, RawValuesAreTheCaseNames)
{
    for (auto state : {LoginItemState::registered, LoginItemState::notRegistered,
             LoginItemState::approvalRequired, LoginItemState::unavailable})
        EXPECT_EQ(fromRawValue<LoginItemState>(toRawValue(state)), state);
    EXPECT_EQ(toRawValue(LoginItemState::notRegistered), "notRegistered");
    // Raw names are matched with their case, so a capital R is no state.
    EXPECT_FALSE(fromRawValue<LoginItemState>(u"Registered"));
}
