// Copy on a real X display: another program (xclip) sees one clipboard item
// offering PNG before TIFF, and reads back the very PNG bytes that were copied.
#include "tests/platform/support/PlatformTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace qmtest;

namespace {

// Runs to completion and returns what the tool printed. A start failure, a timeout and a non-zero
// exit give an empty array alike, so callers must check for emptiness.
QByteArray xclip(const XServer& x, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(x.environment());
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForFinished(qmtest::patientWaitMs) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

TEST(ReceiptClipboardX11, anotherProgramSeesPngBeforeTiffAndReadsThePngBackUnchanged)
{
    if (const auto missing = missingTool({u"Xvfb"_qs, u"xclip"_qs}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    XServer x;
    ASSERT_TRUE(x.start());
    TemporaryFolder folder;
    const QString copied = folder.filePath(u"copied.png"_qs);

    QProcess probe;
    QProcessEnvironment env = x.environment();
    // Makes the probe join the test's X server, whatever platform plugin the test run itself was
    // given.
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(QM_CLIPBOARD_PROBE), {copied});
    ASSERT_TRUE(probe.waitForStarted(qmtest::patientWaitMs));
    // Also ends when the probe exits, so a crash fails at once instead of using up the wait.
    ASSERT_TRUE(waitUntil([&] { return probe.canReadLine() || probe.state() == QProcess::NotRunning; }));
    ASSERT_EQ(probe.readLine().trimmed(), QByteArray("ready")) << probe.readAllStandardError().toStdString();

    // An X selection is served by the program that owns it, so the probe has to keep running
    // through both xclip calls.
    const QStringList targets
        = QString::fromUtf8(xclip(x, {u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"TARGETS"_qs, u"-o"_qs}))
              .split(u'\n', Qt::SkipEmptyParts);
    const qsizetype png = targets.indexOf(u"image/png"_qs);
    const qsizetype tiff = targets.indexOf(u"image/tiff"_qs);
    ASSERT_GE(png, 0) << targets.join(u' ').toStdString();
    ASSERT_GE(tiff, 0) << targets.join(u' ').toStdString();
    EXPECT_LT(png, tiff);

    const QByteArray read
        = xclip(x, {u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"image/png"_qs, u"-o"_qs});
    EXPECT_FALSE(read.isEmpty());
    EXPECT_EQ(read, readAll(copied));

    // The end of its input is the probe's cue to finish; it is killed if it has not done so in
    // time.
    probe.closeWriteChannel();
    if (!probe.waitForFinished(qmtest::patientWaitMs))
        probe.kill();
}
