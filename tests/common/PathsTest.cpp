/*
 * Checks which folders the path helpers report and how private directories are made. The first two
 * tests set environment variables and compare the answers with the password database or with fixed
 * paths; the others create real directories and read their permission bits back.
 */
#include "common/files/AppPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(PathsTest, HomeComesFromPasswordDatabaseNotEnvironment)
{
    // HOME names a folder that differs from the account's, so a match below can only come from the
    // password database.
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
        // A relative value counts as unset: both variables, one relative and one absent, must give
        // the defaults below the home folder.
        qmtest::ScopedEnv data("XDG_DATA_HOME", QStringLiteral("relative/path"));
        qmtest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(paths::dataHome(), paths::realHomeDirectory() + QStringLiteral("/.local/share"));
        EXPECT_EQ(paths::configHome(), paths::realHomeDirectory() + QStringLiteral("/.config"));
    }
}

TEST(PathsTest, PrivateDirectoryIsCreated0700AndRefusesLinks)
{
    qmtest::TemporaryFolder tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + QStringLiteral("/a/b");
    ASSERT_TRUE(paths::ensurePrivateDirectory(dir));
    ASSERT_TRUE(qmtest::isDirectory(dir));
    EXPECT_EQ(qmtest::modeOf(dir) & 0777, 0700);

    // The directory is loosened on purpose: the second call must tighten an existing one back to
    // 0700, not merely accept that it is there.
    chmod(qmtest::encoded(dir).constData(), 0755);
    ASSERT_TRUE(paths::ensurePrivateDirectory(dir));
    ASSERT_TRUE(qmtest::isDirectory(dir));
    EXPECT_EQ(qmtest::modeOf(dir) & 0777, 0700);

    const QString link = tmp.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(dir, link));
    // The link leads to the directory that passed just above, so the refusal is about the link
    // itself.
    EXPECT_FALSE(paths::ensurePrivateDirectory(link));

    const QString file = tmp.path() + QStringLiteral("/file");
    ASSERT_TRUE(qmtest::writeAll(file, "x"));
    EXPECT_FALSE(paths::ensurePrivateDirectory(file));
}

TEST(PathsTest, PrivateTemporaryDirectory)
{
    const auto dir = paths::privateTemporaryDirectory();
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(qmtest::isDirectory(*dir));
    EXPECT_EQ(qmtest::modeOf(*dir) & 0777, 0700);
}
