// A real unclean exit: a separate program records a session on a store and
// checkpoint file in a temporary folder and is killed with SIGKILL in the
// middle of it; the next engine on the same files recovers the session.

#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "tests/engine/EngineHarness.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

using namespace enginetest;

namespace {

struct ReportedSegment
{
    QUuid id;
    Date start;
    Date end;
};

// What the child said before it died.
struct ChildReport
{
    QUuid sessionID;
    int lastTick = 0;
    Date lastTickWall;
    // The session's segments as of the last store save the child saw succeed.
    std::vector<ReportedSegment> lastSaved;
    // The last checkpoint written: its activity boundary.
    std::optional<Date> lastCheckpointBoundary;
};

Date fromMs(const QString& text)
{
    return Date::fromMillisecondsSince1970(text.toDouble());
}

ChildReport parse(const QByteArray& output)
{
    ChildReport report;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == QStringLiteral("session")) {
            report.sessionID = QUuid::fromString(words[1]);
        } else if (words.size() == 3 && words[0] == QStringLiteral("tick")) {
            report.lastTick = words[1].toInt();
            report.lastTickWall = fromMs(words[2]);
        } else if (words.size() == 2 && words[0] == QStringLiteral("saved")) {
            report.lastSaved.clear();
            for (const QString& item : words[1].split(QLatin1Char(','))) {
                const QStringList f = item.split(QLatin1Char(':'));
                if (f.size() == 3)
                    report.lastSaved.push_back({QUuid::fromString(f[0]), fromMs(f[1]), fromMs(f[2])});
            }
        } else if (words.size() == 3 && words[0] == QStringLiteral("checkpoint")) {
            report.lastCheckpointBoundary = fromMs(words[1]);
        }
    }
    return report;
}

TEST(CrashRecoveryTest, ASessionKilledMidwayIsRecoveredWithEverySavedSegmentAndAtMostSecondsLost)
{
    EngineHarness h;
    // The child opens its own connection to the store; this test's own one
    // comes back after the child is gone.
    h.context.reset();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), h.home());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(QM_ENGINE_CRASH_CHILD), {});
    ASSERT_TRUE(child.waitForStarted(10000));

    // Let it record for a while, then kill it wherever it is.
    const int killAfter = QRandomGenerator::global()->bounded(30, 60);
    SCOPED_TRACE("killed after tick " + std::to_string(killAfter));
    const QByteArray killLine = "tick " + QByteArray::number(killAfter) + ' ';
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(killLine) && waited.elapsed() < 30000) {
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running)
            break;
        output += child.readAllStandardOutput();
    }
    ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(qmtest::patientWaitMs));
    output += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const ChildReport report = parse(output);
    ASSERT_FALSE(report.sessionID.isNull()) << output.toStdString();
    ASSERT_GE(report.lastTick, killAfter);
    ASSERT_FALSE(report.lastSaved.empty());
    ASSERT_TRUE(report.lastCheckpointBoundary);

    // What the next launch finds on disk: the checkpoint and the stored segments.
    const auto onDisk = checkpointCodec::decode(qmtest::readAll(h.fileCheckpoints.filePath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->sessionID, report.sessionID);
    h.context = ModelContext::open(h.storePath());
    ASSERT_TRUE(h.context);
    Date storedEnd = Date();
    {
        auto before = storedSession(h, report.sessionID);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->status(), StudySessionStatus::running);
        storedEnd = before->startDate();
        for (const auto& s : before->segments())
            storedEnd = std::max(storedEnd, s->endDate());
    }

    // The next launch, ten minutes after the last tick.
    const Date recoveryTime = report.lastTickWall.addingSeconds(600);
    h.wall.setNow(recoveryTime);
    auto& m = h.build();
    ASSERT_TRUE(m.pendingRecoverySession());
    EXPECT_EQ(m.pendingRecoverySession()->id(), report.sessionID);
    ASSERT_TRUE(m.pendingRecoverySummary());
    const auto& summary = *m.pendingRecoverySummary();

    // The end is the later of the checkpoint's boundary and the stored activity.
    const Date expectedEnd
        = std::max({onDisk->lastConfirmedActivityAt, onDisk->lastPersistedSegmentBoundaryAt, storedEnd});
    EXPECT_EQ(summary.lastConfirmedActivityAt, expectedEnd);
    EXPECT_DOUBLE_EQ(summary.uncertainDuration, recoveryTime.secondsSince(expectedEnd));
    EXPECT_EQ(summary.recoveredAt, recoveryTime);
    EXPECT_EQ(summary.originalState, ActiveSessionCheckpointState::recording);

    // Nothing invented, and nothing the child saw saved is lost: the end lies
    // between the last reported save or checkpoint and the last tick begun.
    Date reportedSavedEnd = report.lastSaved.front().start;
    for (const auto& s : report.lastSaved)
        reportedSavedEnd = std::max(reportedSavedEnd, s.end);
    EXPECT_GE(summary.lastConfirmedActivityAt, reportedSavedEnd);
    EXPECT_GE(summary.lastConfirmedActivityAt, *report.lastCheckpointBoundary);
    EXPECT_LE(summary.lastConfirmedActivityAt, report.lastTickWall);

    // The bound on lost time: the periodic save of every fifth tick carries
    // the open segment's end, so at most five seconds of a one-second ticker
    // are lost; never more than the time since the last checkpoint write.
    const double lost = report.lastTickWall.secondsSince(summary.lastConfirmedActivityAt);
    EXPECT_LE(lost, 5.0);
    EXPECT_LE(lost, report.lastTickWall.secondsSince(*report.lastCheckpointBoundary));

    // Every segment of the last reported save is kept: closed ones as they
    // were, the open one at least as long.
    auto recovered = storedSession(h, report.sessionID);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(recovered->endDate(), std::optional(expectedEnd));
    const auto latestReported = std::max_element(report.lastSaved.begin(), report.lastSaved.end(),
        [](const auto& a, const auto& b) { return a.start < b.start; });
    for (const auto& reported : report.lastSaved) {
        SCOPED_TRACE(reported.id.toString().toStdString());
        const auto& segments = recovered->segments();
        const auto it = std::find_if(
            segments.begin(), segments.end(), [&](const auto& s) { return s->id() == reported.id; });
        ASSERT_NE(it, segments.end());
        EXPECT_EQ((*it)->startDate(), reported.start);
        if (reported.id == latestReported->id)
            EXPECT_GE((*it)->endDate(), reported.end);
        else
            EXPECT_EQ((*it)->endDate(), reported.end);
    }
    // More than one application was recorded before the kill.
    EXPECT_GE(report.lastSaved.size(), 3U);
}

} // namespace
