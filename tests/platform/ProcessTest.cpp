/*
 * Checks what shows only between processes: an orderly quit on a signal, and one running copy for
 * a runtime or data folder. The tests start a probe program as a child and read the line it prints
 * to learn how far it has got before they signal it, kill it or compare its answer. In the single
 * copy tests a guard in this process and one in the probe play the two copies.
 */
#include "app/platform/system/SingleInstanceGuard.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Waits for a whole line or for the end of the process, so a probe that dies early does not cost
// the full time. A time-out gives an empty string, which fails the caller's comparison.
QString readLine(QProcess& process, int timeoutMs = qmtest::patientWaitMs)
{
    if (!qmtest::waitUntil(
            [&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, timeoutMs))
        return {};
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

class TerminationTest : public ::testing::TestWithParam<int>
{ };

TEST_P(TerminationTest, TheSignalBecomesAnOrderlyQuit)
{
    QProcess probe;
    probe.start(QStringLiteral(QM_PLATFORM_PROBE), {"terminate"});
    ASSERT_TRUE(probe.waitForStarted());
    // The signal may go out only after this line: before its handling is in place, the default
    // action of all three signals would simply end the probe.
    ASSERT_EQ(readLine(probe), "ready");
    ::kill(pid_t(probe.processId()), GetParam());
    ASSERT_TRUE(qmtest::waitUntil([&] { return probe.state() == QProcess::NotRunning; }));
    // A process ended by the signal itself would be a CrashExit in Qt, so this tells a real quit
    // from a plain death.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    // The ready line has been read already, so the rest of the output must be this one word.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "willTerminate");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(SingleInstanceGuard, ASecondLaunchRaisesTheFirstAndGoes)
{
    qmtest::TemporaryFolder root;
    const QString folder = root.filePath("runtime/Quellmarch");
    SingleInstanceGuard first(folder, folder + "-data");
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Outcome::primary);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);

    QProcess second;
    second.start(QStringLiteral(QM_PLATFORM_PROBE), {"instance", folder});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_EQ(readLine(second), "alreadyRunning");
    ASSERT_TRUE(qmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(raised.count(), 1);
}

TEST(SingleInstanceGuard, ALockLeftByACrashedCopyIsTakenOver)
{
    qmtest::TemporaryFolder root;
    const QString folder = root.filePath("Quellmarch");
    QProcess crashed;
    crashed.start(QStringLiteral(QM_PLATFORM_PROBE), {"instance", folder});
    ASSERT_TRUE(crashed.waitForStarted());
    // Makes sure the lock is held before the kill; otherwise there might be nothing to take over.
    ASSERT_EQ(readLine(crashed), "primary");
    crashed.kill(); // no clean-up: the lock file and socket stay behind
    crashed.waitForFinished();

    SingleInstanceGuard next(folder, folder + "-data");
    EXPECT_EQ(next.claim(), SingleInstanceGuard::Outcome::primary);
}

// Two copies with different runtime folders would share one store and one
// bridge folder: the data folder's lock sends the later one to the first.
TEST(SingleInstanceGuard, ACopyWithAnotherRuntimeFolderButTheSameDataFolderRaisesTheFirst)
{
    qmtest::TemporaryFolder root;
    const QString data = root.filePath("data/Quellmarch");
    SingleInstanceGuard first(root.filePath("runtime-a/Quellmarch"), data);
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Outcome::primary);
    QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);

    QProcess second;
    // The runtime-b folder is free, so only the data folder, given as a third argument, can send
    // this copy back.
    second.start(
        QStringLiteral(QM_PLATFORM_PROBE), {"instance", root.filePath("runtime-b/Quellmarch"), data});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_EQ(readLine(second), "alreadyRunning");
    ASSERT_TRUE(qmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(raised.count(), 1);
    // The later copy left the other runtime folder free for a copy of its own data.
    SingleInstanceGuard other(root.filePath("runtime-b/Quellmarch"), root.filePath("other-data/Quellmarch"));
    EXPECT_EQ(other.claim(), SingleInstanceGuard::Outcome::primary);
}

TEST(SingleInstanceGuard, AnUnusableFolderDoesNotStopTheApp)
{
    qmtest::TemporaryFolder root;
    const QString file = root.filePath("not-a-folder");
    QFile(file).open(QIODevice::WriteOnly);
    // No folder can be made below a plain file, and the guard must report that as an outcome apart
    // from primary and from a copy already running.
    SingleInstanceGuard guard(file + "/Quellmarch", root.filePath("data/Quellmarch"));
    EXPECT_EQ(guard.claim(), SingleInstanceGuard::Outcome::unavailable);
}
