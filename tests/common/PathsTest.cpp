#include "common/files/AppPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(PathsTest, HomeComesFromPasswordDatabaseNotEnvironment)
{
    qmtest::ScopedEnv home("HOME", QStringLiteral("/nonexistent/elsewhere"));
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(paths::realHomeDirectory(), QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir)));
}

TEST(PathsTest, XdgFoldersHonouredOnlyWhenAbsolute)
{
    {
        qmtest::ScopedEnv data("XDG_DATA_HOME", QStringLiteral("/tmp/qm-data"));
        qmtest::ScopedEnv config("XDG_CONFIG_HOME", QStringLiteral("/tmp/qm-config"));
        EXPECT_EQ(paths::dataHome(), QStringLiteral("/tmp/qm-data"));
        EXPECT_EQ(paths::configHome(), QStringLiteral("/tmp/qm-config"));
        EXPECT_EQ(paths::dataPath(QStringLiteral("Vantorelle/Recovery")),
            QStringLiteral("/tmp/qm-data/Vantorelle/Recovery"));
    }
    {
        qmtest::ScopedEnv data("XDG_DATA_HOME", QStringLiteral("relative/path"));
        qmtest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(paths::dataHome(), paths::realHomeDirectory() + QStringLiteral("/.local/share"));
        EXPECT_EQ(paths::configHome(), paths::realHomeDirectory() + QStringLiteral("/.config"));
    }
}

TEST(PathsTest, PrivateDirectoryIsCreated0700AndRefusesLinks)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + QStringLiteral("/a/b");
    ASSERT_TRUE(paths::ensurePrivateDirectory(dir));
    struct stat st
    { };
    ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    chmod(QFile::encodeName(dir).constData(), 0755);
    ASSERT_TRUE(paths::ensurePrivateDirectory(dir));
    ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString link = tmp.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(dir, link));
    EXPECT_FALSE(paths::ensurePrivateDirectory(link));

    const QString file = tmp.path() + QStringLiteral("/file");
    ASSERT_TRUE(qmtest::writeAll(file, "x"));
    EXPECT_FALSE(paths::ensurePrivateDirectory(file));
}

TEST(PathsTest, PrivateTemporaryDirectory)
{
    const auto dir = paths::privateTemporaryDirectory();
    ASSERT_TRUE(dir.has_value());
    struct stat st
    { };
    ASSERT_EQ(lstat(QFile::encodeName(*dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
