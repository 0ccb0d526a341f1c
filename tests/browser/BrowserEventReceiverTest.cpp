/*
 * Runs the receiver on a real bridge store in a temporary folder, with a fake wall clock and a
 * fake monotonic clock. The tests look at the result through their own store object on the same
 * folder, so they see the files as another process would. Advancing the monotonic clock drives the
 * presence loop, which has a period of 3 s, rewrites the state and checks the token; the wall
 * clock supplies the times that are written. Creation must come first, as it makes the token the
 * other calls depend on, and shutdown() takes that token away for good.
 */
#include "app/browser/BrowserEventReceiver.h"

#include "app/platform/fakes/FakeMonotonicClock.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace browsertest;
using bridge::BrowserBridgeStoreError;

namespace {

// Members are built in declaration order: root needs dir, and store needs root. A receiver works
// with the fixture's clocks, so it has to be declared after the fixture and is then destroyed
// before it.
struct ReceiverFixture
{
    ReceiverFixture()
        : root(dir.filePath(u"Bridge"_s))
        , store(root)
        , wall(start)
    { }

    // The store is handed over here, so a test that replaces f.store must do so before calling
    // make(). With presence off, advancing the clock refreshes nothing and only direct calls touch
    // the bridge files.
    std::unique_ptr<BrowserEventReceiver> make(bool presence = true)
    {
        BrowserEventReceiver::Options options;
        options.bridgeStore = store;
        options.applicationProcessIdentifier = ::getpid();
        options.startsPresenceRefresh = presence;
        options.observesTermination = false;
        return std::make_unique<BrowserEventReceiver>(options, wall, monotonic);
    }

    bridge::BrowserBridgeState state() const
    {
        auto loaded = store.loadState();
        EXPECT_TRUE(loaded.ok());
        return loaded ? loaded.value() : bridge::BrowserBridgeState();
    }

    qmtest::TemporaryFolder dir;
    QString root;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall;
    platform::FakeMonotonicClock monotonic {100.0};
};

} // namespace

TEST(BrowserEventReceiver, CreationPreparesTheDirectoryForThisLaunch)
{
    ReceiverFixture f;
    ASSERT_TRUE(qmtest::writeAll(f.store.inboxPath() + u"/old.event"_s, "{}"));
    ASSERT_TRUE(qmtest::writeAll(f.store.commandsPath() + u"/old.command"_s, "{}"));
    const auto receiver = f.make();
    EXPECT_FALSE(receiver->setupError());
    ASSERT_TRUE(receiver->bridgeToken());
    EXPECT_EQ(f.store.readToken().value(), *receiver->bridgeToken());
    EXPECT_EQ(receiver->bridgeToken()->size(), 64);
    EXPECT_TRUE(qmtest::entries(f.store.inboxPath()).isEmpty());
    EXPECT_TRUE(qmtest::entries(f.store.commandsPath()).isEmpty());

    const auto state = f.state();
    EXPECT_EQ(state.appProcessIdentifier, ::getpid());
    EXPECT_FALSE(state.sessionRunning);
    EXPECT_EQ(state.updatedAt, start);
    EXPECT_FALSE(f.store.loadFilenameLabelsEnabled(*receiver->bridgeToken()));
    // The file must exist as well, which tells a written false from one assumed for a missing
    // file.
    EXPECT_TRUE(qmtest::entryExists(f.store.preferencesPath()));
}

TEST(BrowserEventReceiver, ThePresenceLoopRewritesTheStateEveryPeriodOnTheSuspendCountingClock)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    // The wall clock moves first, because advancing the monotonic clock runs the refresh, which
    // stamps the wall time. In the other order the second step would publish start + 2.9 s instead
    // of start + 3 s.
    f.wall.advance(2.9);
    f.monotonic.advance(2.9);
    EXPECT_EQ(f.state().updatedAt, start);
    f.wall.advance(0.1);
    f.monotonic.advance(0.1);
    EXPECT_EQ(f.state().updatedAt, start.addingSeconds(3));
    // A suspend of an hour: one refresh right after wake.
    f.wall.advance(3600);
    f.monotonic.advance(3600);
    EXPECT_EQ(f.state().updatedAt, start.addingSeconds(3603));
    EXPECT_TRUE(receiver->isPresenceRefreshRunning());
}

TEST(BrowserEventReceiver, AForeignTokenIsRenewedWithinAPeriodAndThePreferenceFollowsIt)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    receiver->setFilenameLabelsEnabled(true);
    const QString first = *receiver->bridgeToken();
    ASSERT_TRUE(f.store.loadFilenameLabelsEnabled(first));
    ASSERT_TRUE(f.store.enqueueEvent("{}", first, QUuid::createUuid(), start).ok());
    // As long as a real token, but not the one the receiver holds. Within one period a new token
    // replaces both, and the event queued under the old one is gone.
    ASSERT_TRUE(qmtest::writeAll(f.store.tokenPath(), QByteArray(64, 'a')));

    f.monotonic.advance(3);
    ASSERT_TRUE(receiver->bridgeToken());
    const QString renewed = *receiver->bridgeToken();
    EXPECT_NE(renewed, first);
    EXPECT_EQ(f.store.readToken().value(), renewed);
    EXPECT_TRUE(qmtest::entries(f.store.inboxPath()).isEmpty());
    // Otherwise the host would strip file-name labels the user allowed.
    EXPECT_TRUE(f.store.loadFilenameLabelsEnabled(renewed));
    EXPECT_FALSE(receiver->setupError());
}

TEST(BrowserEventReceiver, ADirectoryThatCannotBeMadeLeavesAnErrorAndEveryPeriodTriesAgain)
{
    ReceiverFixture f;
    // A file where the bridge's parent folder should be.
    ASSERT_TRUE(qmtest::writeAll(f.dir.filePath(u"blocked"_s), "x"));
    f.store = bridge::BrowserBridgeStore(f.dir.filePath(u"blocked/Bridge"_s));
    const auto receiver = f.make();
    ASSERT_TRUE(receiver->setupError());
    EXPECT_FALSE(receiver->bridgeToken());
    EXPECT_FALSE(qmtest::entryExists(f.store.statePath()));
    // The blocking file is still there, so the retry fails too and the error stays. shutdown()
    // must be able to stop the refresh from this state as well.
    f.monotonic.advance(3);
    EXPECT_TRUE(receiver->setupError());
    receiver->shutdown();
    EXPECT_TRUE(receiver->isShutDown());
    EXPECT_FALSE(receiver->isPresenceRefreshRunning());
}

TEST(BrowserEventReceiver, FileLabelsGoToThePreferenceAndOneCommandPerBrowserChromeFirst)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    // Distinct creation times, so the file names sort in writing order.
    f.wall.setAdvancePerReading(0.001);
    receiver->setFilenameLabelsEnabled(true);
    EXPECT_TRUE(f.store.loadFilenameLabelsEnabled(*receiver->bridgeToken()));
    const QStringList names = qmtest::entries(f.store.commandsPath(), false);
    // One switch writes eight files, one for each browser. takeCommands() below returns just the
    // one for Chrome, and it names no session.
    ASSERT_EQ(names.size(), 8);
    const auto commands
        = f.store.takeCommands(60, *receiver->bridgeToken(), chrome, std::nullopt, start.addingSeconds(1));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.front().type, bridge::BrowserBridgeCommandType::setFilenameLabelsEnabled);
    EXPECT_EQ(commands.front().filenameLabelsEnabled, true);
    EXPECT_FALSE(commands.front().sessionIdentifier);
    // The file name ends with the command's identifier, so this shows that Chrome's file sorts
    // first and was therefore written first.
    EXPECT_TRUE(names.front().endsWith(uuid::toText(commands.front().id) + u".command"_s));
}

// After shutdown() has taken the token away, the setter still changes the value in memory but
// writes no command file.
TEST(BrowserEventReceiver, WithoutATokenTheFileLabelSwitchIsOnlyRemembered)
{
    ReceiverFixture f;
    const auto receiver = f.make(false);
    receiver->shutdown();
    receiver->setFilenameLabelsEnabled(true);
    EXPECT_TRUE(receiver->localPDFFilenameLabelsEnabled());
    EXPECT_TRUE(qmtest::entries(f.store.commandsPath(), false).isEmpty());
}

TEST(BrowserEventReceiver, ShutdownActsOnceRemovesTheStateAndEndsCommandsAndDrains)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    const QString token = *receiver->bridgeToken();
    const QUuid session = QUuid::createUuid();
    ASSERT_TRUE(f.store.enqueueEvent("{}", token, session, start).ok());
    receiver->shutdown();
    receiver->shutdown();
    EXPECT_FALSE(qmtest::entryExists(f.store.statePath()));
    EXPECT_FALSE(receiver->bridgeToken());
    const auto sent = receiver->sendCommand(
        bridge::BrowserBridgeCommandType::showLocalPDF, chrome, session, QUuid::createUuid(), std::nullopt);
    ASSERT_FALSE(sent.ok());
    EXPECT_TRUE(sent.error() == BrowserBridgeStoreError::tokenUnavailable);
    EXPECT_TRUE(receiver->drainEvents(session).isEmpty());
    // The drain came back empty because the receiver was shut down and not because the inbox was:
    // the event file is still in place.
    EXPECT_EQ(qmtest::entries(f.store.inboxPath(), false).size(), 1);
    // Nothing comes back after shutdown.
    receiver->updatePublishedState(true, session, false, chrome, start);
    // More than three periods, so a refresh that was still alive would have written the state
    // again.
    f.monotonic.advance(10);
    EXPECT_FALSE(qmtest::entryExists(f.store.statePath()));
}

TEST(BrowserEventReceiver, DrainingHandsOverTheSessionsEventsOldestFirst)
{
    ReceiverFixture f;
    const auto receiver = f.make(false);
    const QString token = *receiver->bridgeToken();
    const QUuid session = QUuid::createUuid();
    ASSERT_TRUE(f.store.enqueueEvent("{\"n\":2}", token, session, start.addingSeconds(2)).ok());
    ASSERT_TRUE(f.store.enqueueEvent("{\"n\":1}", token, session, start.addingSeconds(1)).ok());
    // Belongs to another session. It is the oldest of the three and is not handed over, yet
    // draining removes its file too, as the empty inbox at the end shows.
    ASSERT_TRUE(f.store.enqueueEvent("{\"n\":3}", token, QUuid::createUuid(), start).ok());
    const auto drained = receiver->drainEvents(session);
    ASSERT_EQ(drained.size(), 2);
    EXPECT_EQ(drained[0].eventData, QByteArray("{\"n\":1}"));
    EXPECT_EQ(drained[1].receivedAt, start.addingSeconds(2));
    EXPECT_TRUE(qmtest::entries(f.store.inboxPath(), false).isEmpty());
}

TEST(BrowserEventReceiver, APreferenceThatCouldNotFollowARenewalIsWrittenAtTheNextPeriod)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    receiver->setFilenameLabelsEnabled(true);
    ASSERT_TRUE(qmtest::writeAll(f.store.tokenPath(), QByteArray(64, 'b')));
    // Something in the preference file's place that cannot be replaced.
    ASSERT_EQ(::unlink(qmtest::encoded(f.store.preferencesPath()).constData()), 0);
    // A folder with something in it: a file can be neither written nor renamed onto it, so saving
    // the preference fails while the token renewal still succeeds.
    ASSERT_TRUE(qmtest::makeFolder(f.store.preferencesPath() + u"/blocked"_s));
    f.monotonic.advance(3);
    EXPECT_TRUE(receiver->setupError());
    const QString renewed = *receiver->bridgeToken();

    ASSERT_TRUE(QDir(f.store.preferencesPath()).removeRecursively());
    f.monotonic.advance(3);
    EXPECT_FALSE(receiver->setupError());
    // The token is still the one from the renewal, so the retry covers the preference alone and
    // does not renew a second time.
    EXPECT_EQ(*receiver->bridgeToken(), renewed);
    EXPECT_TRUE(f.store.loadFilenameLabelsEnabled(renewed));
}

TEST(BrowserEventReceiver, FilesLeftAloneForAWhileAreStillWatchedForChanges)
{
    ReceiverFixture f;
    const auto receiver = f.make();
    const QString first = *receiver->bridgeToken();
    const QUuid session = QUuid::createUuid();
    // Files changed within the last second are always read again; older ones
    // only when their status on disk moved, which is what this looks at.
    QThread::msleep(1100);
    // The sleep above takes real time because file times come from the file system and not from
    // the fake clocks. The second drain then meets an inbox that has not changed since the first.
    EXPECT_TRUE(receiver->drainEvents(session).isEmpty());
    EXPECT_TRUE(receiver->drainEvents(session).isEmpty());
    f.monotonic.advance(3);
    // A token file that has merely aged must not be taken for a foreign one.
    ASSERT_EQ(receiver->bridgeToken(), first);

    ASSERT_TRUE(f.store.enqueueEvent("{\"n\":1}", first, session, start).ok());
    const auto drained = receiver->drainEvents(session);
    ASSERT_EQ(drained.size(), 1);
    EXPECT_EQ(drained[0].eventData, QByteArray("{\"n\":1}"));

    // Rewritten in place with as many bytes: only its times tell.
    ASSERT_TRUE(qmtest::writeAll(f.store.tokenPath(), QByteArray(64, 'a')));
    f.monotonic.advance(3);
    ASSERT_TRUE(receiver->bridgeToken());
    EXPECT_NE(*receiver->bridgeToken(), first);
    EXPECT_EQ(f.store.readToken().value(), *receiver->bridgeToken());
}
