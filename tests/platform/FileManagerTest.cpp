// The desktop's file manager asked on a private bus (the fake desktop's
// FileManager1), with a stand-in for xdg-open on PATH where none answers:
// what each call asks for, and whether it tells that something showed it.
#include "app/platform/linux/filemanager/DesktopFileManager.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

using namespace qmtest;

TEST(DesktopFileManager, AsksTheFileManagerElseOpensTheFolderAndTellsWhetherAnythingShowedIt)
{
    const QString file = u"/home/ada/Backups/Vantorelle History Backup.quellmarchbackup"_qs;
    const QString folder = u"/home/ada/Exports"_qs;
    struct Case
    {
        const char* name;
        bool reveal; // revealFile(file), else openFolder(folder)
        bool fileManager;
        std::optional<int> xdgOpenStatus; // none: no xdg-open on PATH
        bool shown;
    };
    const Case cases[] = {
        {"a file is shown selected by the file manager", true, true, std::nullopt, true},
        {"a folder is shown by the file manager", false, true, std::nullopt, true},
        {"no file manager: the file's folder opened", true, false, 0, true},
        {"no file manager: the folder opened", false, false, 0, true},
        {"no file manager, xdg-open finds no handler", false, false, 3, false},
        {"no file manager, no xdg-open", true, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktopBus bus;
        ASSERT_TRUE(bus.start(
            c.fileManager ? QStringList {u"--filemanager"_qs} : QStringList {u"--notifications"_qs}));
        TemporaryFolder bin;
        if (c.xdgOpenStatus) {
            ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs, *c.xdgOpenStatus));
        }
        ScopedEnv path("PATH", bin.path());
        platform::DesktopFileManager manager(bus.connection());
        std::optional<bool> shown;
        const auto answer = [&](bool value) { shown = value; };
        if (c.reveal)
            manager.revealFile(file, answer);
        else
            manager.openFolder(folder, answer);
        // Never answered inside the call: callers set up what follows first.
        EXPECT_EQ(shown, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
        EXPECT_EQ(shown, c.shown);
        if (c.fileManager) {
            const QStringList expected {QUrl::fromLocalFile(c.reveal ? file : folder).toString()};
            EXPECT_EQ(bus.control(c.reveal ? u"ShownItems"_qs : u"ShownFolders"_qs).toStringList(), expected);
        } else if (c.xdgOpenStatus) {
            EXPECT_EQ(recordedArguments(bin.path(), u"xdg-open"_qs),
                QStringList {c.reveal ? u"/home/ada/Backups"_qs : folder});
        }
    }
}

TEST(DesktopFileManager, WithoutASessionBusTheFolderIsHandedToXdgOpen)
{
    TemporaryFolder bin;
    ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs));
    ScopedEnv path("PATH", bin.path());
    platform::DesktopFileManager manager(QDBusConnection(u"qm-no-bus"_qs));
    std::optional<bool> shown;
    manager.openFolder(u"/home/ada/Exports"_qs, [&](bool value) { shown = value; });
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_EQ(shown, true);
    EXPECT_EQ(recordedArguments(bin.path(), u"xdg-open"_qs), QStringList {u"/home/ada/Exports"_qs});
}

TEST(DesktopFileManager, AnOpenerStillRunningAfterTheGraceCountsAsShownUntilItFails)
{
    struct Case
    {
        const char* name;
        // Held running past the grace until the test releases it (a slow
        // opener), else ending at once.
        bool held;
        int status;
        QList<bool> answers;
        // The quick case's opener must end inside the grace, which a busy
        // machine can stretch to seconds just to start the script: a grace
        // as long as the test waits for anything.
        int graceMs;
    };
    const Case cases[] = {
        {"quick failure: one answer", false, 3, {false}, patientWaitMs},
        {"slow success: one answer", true, 0, {true}, 100},
        {"slow failure: shown, then not", true, 4, {true, false}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder bin;
        if (c.held) {
            ASSERT_TRUE(writeHeldArgumentRecorder(bin.path(), u"xdg-open"_qs, c.status));
        } else {
            ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs, c.status));
        }
        ScopedEnv path("PATH", bin.path());
        platform::DesktopFileManager manager(
            QDBusConnection(u"qm-no-bus"_qs), std::chrono::milliseconds {c.graceMs});
        QList<bool> answers;
        manager.openFolder(u"/home/ada/Exports"_qs, [&](bool shown) { answers << shown; });
        if (c.held) {
            // Still running after the grace: shown, for now.
            ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); })) << "the answer at the grace's end";
            EXPECT_EQ(answers, QList<bool> {true});
            ASSERT_TRUE(releaseArgumentRecorder(bin.path(), u"xdg-open"_qs));
        }
        ASSERT_TRUE(waitUntil([&] { return answers.size() == c.answers.size(); }));
        // Nothing more once the stand-in has ended (a short look: it only
        // passes more often on a busy machine).
        EXPECT_FALSE(waitUntil([&] { return answers.size() > c.answers.size(); }, 300));
        EXPECT_EQ(answers, c.answers);
    }
}
