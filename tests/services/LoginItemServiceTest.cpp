/*
 * Checks how LoginItemService turns a login item's answers into a state and a message. The first
 * tests use a fake whose state and refusals are set by hand; the later ones use the autostart
 * entry itself, in a temporary folder. They drive the service through setEnabled() and refresh(),
 * then read state(), message() and, for the autostart entry, the file on disk. After a refused
 * change the message holds a fixed text and the state is the one the item reports, not the one
 * asked for.
 */
#include "app/services/loginitem/LoginItemService.h"

#include "app/platform/fakes/FakeLoginItem.h"
#include "app/platform/linux/loginitem/XdgAutostartLoginItem.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using platform::FakeLoginItem;
using platform::XdgAutostartLoginItem;

namespace {

// Compared word for word, so the text in the service and this one must change together.
const QString failure = "Vantorelle could not update its autostart entry. Check the startup applications in "
                        "the desktop's settings.";

// A folder nobody may write into for as long as this lives: without write
// permission, and for a process that ignores permissions (root) also
// immutable where the file system allows it.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path)
    {
        // Without write permission on the folder no entry can be created or removed in it, while
        // read and execute still let its files be listed and opened.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (isWritable())
            setImmutable(true);
        // Probed a second time because setting the flag can fail too; isReadOnly() then returns
        // false and the test can skip.
        m_readOnly = !isWritable();
    }
    ~ReadOnlyFolder()
    {
        // The flag has to go first: an immutable folder also refuses a change of its permissions,
        // and would stay locked when the temporary folder is cleaned up.
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool isReadOnly() const { return m_readOnly; }

private:
    bool isWritable() const
    {
        // Creating a file is the real test, since the permission bits do not bind root. The probe
        // is removed at once, so the folder's contents stay as they were.
        const QByteArray probe = QFile::encodeName(QDir(m_path).filePath(QStringLiteral(".probe")));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }
    void setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        // The current flags are read first and only the immutable bit is changed, so other
        // attributes of the folder survive.
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            // Recorded only when the change took effect, so the destructor clears the flag just
            // when this object has set it.
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                m_immutable = on;
        }
        ::close(fd);
    }

    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
};

} // namespace

TEST(LoginItemService, StartsNotRegisteredWithoutAMessageUntilTheFirstRefresh)
{
    FakeLoginItem item;
    item.setState(LoginItemState::registered);
    // The item is registered before the service exists, so the first expectation shows that the
    // constructor does not read it.
    LoginItemService service(item);
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);
    EXPECT_EQ(service.message(), std::nullopt);
    service.refresh();
    EXPECT_EQ(service.state(), LoginItemState::registered);
}

TEST(LoginItemService, AFailedChangeShowsTheFixedTextAndStillRefreshes)
{
    FakeLoginItem item;
    LoginItemService service(item);
    QSignalSpy messages(&service, &LoginItemService::messageChanged);

    service.setEnabled(true);
    EXPECT_EQ(service.state(), LoginItemState::registered);
    EXPECT_EQ(service.message(), std::nullopt);

    // The system changed behind the app's back, and now refuses changes.
    item.setState(LoginItemState::approvalRequired);
    item.setFailChanges(true);
    service.setEnabled(false);
    EXPECT_EQ(service.message(), failure);
    EXPECT_EQ(service.state(), LoginItemState::approvalRequired); // the system's, with the message
    service.setEnabled(true);
    EXPECT_EQ(service.message(), failure); // stays until a change succeeds

    item.setFailChanges(false);
    service.setEnabled(false);
    EXPECT_EQ(service.message(), std::nullopt);
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);
    // Four changes but two signals: one when the text appears, one when it goes. The second
    // refusal leaves the same text and is not announced again.
    EXPECT_EQ(messages.count(), 2);
}

class LoginItemAutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qmtest::writeAll(executable, "#!/bin/sh\n"));
        QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    // Declared first because the members below build their paths from it; it is also destroyed
    // after them.
    qmtest::TemporaryFolder root;
    qmtest::ScopedEnv configHome {"XDG_CONFIG_HOME", root.filePath("config")};
    // The system-wide folders are redirected as well, so an autostart entry installed on the
    // machine cannot affect the result.
    qmtest::ScopedEnv configDirs {"XDG_CONFIG_DIRS", root.filePath("etc-xdg")};
    QString executable = root.filePath("bin/Quellmarch");
    QString autostart = root.filePath("config/autostart");
    QString entry = root.filePath("config/autostart/com.quellmarch.Quellmarch.desktop");
};

TEST_F(LoginItemAutostartTest, SwitchingOnAndOffWritesAndRemovesTheAutostartEntry)
{
    XdgAutostartLoginItem item(executable);
    LoginItemService service(item);
    service.refresh();
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);

    service.setEnabled(true);
    EXPECT_EQ(service.state(), LoginItemState::registered);
    EXPECT_EQ(service.message(), std::nullopt);
    EXPECT_TRUE(QFile::exists(entry));

    service.setEnabled(false);
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(service.message(), std::nullopt);
}

TEST_F(LoginItemAutostartTest, AReadOnlyAutostartFolderGivesTheMessageAndTheTrueState)
{
    ASSERT_TRUE(QDir().mkpath(autostart));
    XdgAutostartLoginItem item(executable);
    LoginItemService service(item);
    {
        // The inner block matters: its end restores write permission before the next
        // setEnabled(true), which has to succeed.
        ReadOnlyFolder readOnly(autostart);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "cannot make a folder read-only here";
        service.setEnabled(true);
        EXPECT_EQ(service.message(), failure);
        EXPECT_EQ(service.state(), LoginItemState::notRegistered);
        EXPECT_FALSE(QFile::exists(entry));
    }

    service.setEnabled(true);
    EXPECT_EQ(service.message(), std::nullopt);
    ASSERT_EQ(service.state(), LoginItemState::registered);
    {
        // Now the entry cannot be removed: still registered, with the message.
        ReadOnlyFolder readOnly(autostart);
        service.setEnabled(false);
        EXPECT_EQ(service.message(), failure);
        EXPECT_EQ(service.state(), LoginItemState::registered);
        EXPECT_TRUE(QFile::exists(entry));
    }
    service.setEnabled(false);
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);
    EXPECT_EQ(service.message(), std::nullopt);
}

TEST_F(LoginItemAutostartTest, AProgramThatIsNotThereCannotBeRegistered)
{
    XdgAutostartLoginItem item(root.filePath("missing/Quellmarch"));
    LoginItemService service(item);
    service.setEnabled(true);
    EXPECT_EQ(service.message(), failure);
    EXPECT_EQ(service.state(), LoginItemState::notRegistered);
}
