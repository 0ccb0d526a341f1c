/*
 * Checks how a desktop entry's Exec line is found, split into arguments and used to start a
 * program. Parsing is tested on texts in memory, while the launch test runs a real shell script
 * from a temporary folder. The launcher gets a list of entry folders and a fall-back program, and
 * the entry is tried before the fall-back.
 */
#include "host/ApplicationLauncher.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using host::ApplicationLauncher;

TEST(ApplicationLauncher, SplitsExecByTheDesktopEntryRules)
{
    struct Row
    {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    // Field codes such as %U vanish, %% becomes one percent sign, and a quoted part stays one
    // argument with its backslash escapes undone. An open quote or a line that leaves no program
    // gives nothing instead of an empty list.
    const std::vector<Row> rows {
        {"Quellmarch", QStringList {"Quellmarch"}},
        {"\"/opt/My Apps/Quellmarch\" --hidden %U", QStringList {"/opt/My Apps/Quellmarch", "--hidden"}},
        {"app --rate=50%% %i %c %k", QStringList {"app", "--rate=50%"}},
        {"\"say \\\"hi\\\" \\\\ \\$HOME\"", QStringList {"say \"hi\" \\ $HOME"}},
        {"  app   two  ", QStringList {"app", "two"}},
        {"app \"open", std::nullopt},
        {"%U", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exec);
        EXPECT_EQ(ApplicationLauncher::splitExec(QString::fromUtf8(row.exec)), row.arguments);
    }
}

TEST(ApplicationLauncher, ReadsExecFromTheMainGroupOnly)
{
    const QByteArray entry = "[Desktop Action Other]\nExec=other\n"
                             "[Desktop Entry]\n# Exec=commented\nName=Vantorelle\nExec[de]=german\n"
                             "Exec = /opt/Vantorelle\\sApp/run %f\n"
                             "[Desktop Action Later]\nExec=later\n";
    // The entry's \s escape becomes a blank before the line is split, so the unquoted path falls
    // apart into two arguments.
    EXPECT_EQ(ApplicationLauncher::execArguments(entry), (QStringList {"/opt/Vantorelle", "App/run"}));
    EXPECT_FALSE(ApplicationLauncher::execArguments("[Desktop Action Other]\nExec=other\n"));
}

TEST(ApplicationLauncher, FallsBackToTheProgramBesideTheHost)
{
    qmtest::TemporaryFolder dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const QString program = dir.filePath(QStringLiteral("Quellmarch"));
    ASSERT_TRUE(qmtest::writeExecutable(
        program, "#!/bin/sh\necho started > \"" + QFile::encodeName(marker) + "\"\n"));
    // An entry whose program cannot be found does not stop the fall-back.
    ASSERT_TRUE(qmtest::writeAll(dir.filePath(QStringLiteral("apps/com.quellmarch.Quellmarch.desktop")),
        "[Desktop Entry]\nExec=no-such-program-for-vantorelle\n"));

    const ApplicationLauncher launcher({dir.filePath(QStringLiteral("apps"))}, program);
    ASSERT_TRUE(launcher.findDesktopEntry());
    EXPECT_TRUE(launcher.launch());
    // The script runs as its own process and may write the marker after launch() has returned.
    EXPECT_TRUE(qmtest::waitUntil([&] { return QFile::exists(marker); }));

    EXPECT_FALSE(ApplicationLauncher({}, dir.filePath(QStringLiteral("missing"))).launch());
}
