// The Linux notices of a new time zone, on a zone link of the test's own
// (the real /etc/localtime is never touched, and the clock is never set).
#include "app/platform/linux/clock/LinuxSystemClockChangeSource.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Replaces `link` by a link to `target` the way timedated does: a new link
// renamed over the old one.
void relink(const QString& link, const QString& target)
{
    const QString temporary = link + QStringLiteral(".new");
    QFile::remove(temporary);
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), temporary.toLocal8Bit().constData()), 0);
    ASSERT_EQ(::rename(temporary.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
}

} // namespace

TEST(ClockChangeTest, ANewZoneLinkIsAnnouncedOnceAndTheSameZoneNotAtAll)
{
    qmtest::TemporaryFolder folder;
    const QString link = folder.filePath(QStringLiteral("localtime"));
    relink(link, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"));
    platform::LinuxSystemClockChangeSource source(link);
    EXPECT_TRUE(source.isWatchingClock());
    QSignalSpy zones(&source, &platform::SystemClockChangeProviding::timeZoneChanged);
    QSignalSpy clocks(&source, &platform::SystemClockChangeProviding::systemClockChanged);
    // A machine whose clock is set meanwhile (a time service stepping it)
    // announces that to every watcher; this one's link never changes.
    const QString steady = folder.filePath(QStringLiteral("steady"));
    relink(steady, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"));
    platform::LinuxSystemClockChangeSource control(steady);
    QSignalSpy clockSets(&control, &platform::SystemClockChangeProviding::systemClockChanged);

    relink(link, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"));
    EXPECT_TRUE(qmtest::waitUntil([&] { return zones.count() == 1; }));

    // The same zone written again changes nothing.
    relink(link, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"));
    QTest::qWait(150);
    EXPECT_EQ(zones.count(), 1);

    // The replaced link is still followed.
    relink(link, QStringLiteral("/usr/share/zoneinfo/America/New_York"));
    EXPECT_TRUE(qmtest::waitUntil([&] { return zones.count() == 2; }));
    // No change of zone is announced as the clock set.
    EXPECT_TRUE(qmtest::waitUntil([&] { return clocks.count() == clockSets.count(); }))
        << clocks.count() << " clock changes announced, " << clockSets.count() << " made";
}
