/*
 * Checks how messages on D-Bus become the app's sleep, session and screen events, and how
 * notifications and idle queries go out over it. Each fixture test starts a FakeDesktopBus whose
 * flags choose the services it offers, then builds the object under test on that bus. control()
 * makes the fake emit a signal, change its state or report what it has received. Signals arrive
 * through the event loop, so a spy is attached before the message is sent and waitUntil runs the
 * loop until it is heard.
 */
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/linux/events/LinuxSystemEventSource.h"
#include "app/platform/linux/idle/DBusIdleTimeProvider.h"
#include "app/platform/linux/notifications/DBusNotificationPoster.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform;

class DBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the tools
        // reports skipped tests rather than failed ones.
        if (auto missing = qmtest::missingTool({"dbus-run-session", "dbus-daemon"}))
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)";
    }

    // Builds a source whose system and session services both come from the one fake bus, and
    // returns it once it has found its session. Tests attach their spies afterwards, so what is
    // announced during the start is not counted.
    std::unique_ptr<LinuxSystemEventSource> makeSource(
        qmtest::FakeDesktopBus& bus, FrontmostApplicationProviding* frontmost = nullptr)
    {
        LinuxSystemEventSourceOptions options;
        options.logindBus = bus.connection();
        options.sessionBus = bus.connection();
        options.handleTerminationSignals = false;
        auto source = std::make_unique<LinuxSystemEventSource>(frontmost, options);
        QSignalSpy resolved(source.get(), &LinuxSystemEventSource::sessionResolved);
        // EXPECT rather than ASSERT, because the ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(qmtest::waitUntil([&] { return !source->sessionObjectPath().isEmpty(); }));
        // Let the first reading of the session's Active property arrive.
        qmtest::waitUntil([] { return false; }, 100);
        return source;
    }
};

TEST_F(DBusTest, SleepAndWakeComeFromPrepareForSleep)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind"}));
    auto source = makeSource(bus);
    QSignalSpy sleep(source.get(), &SystemEventProviding::willSleep);
    QSignalSpy wake(source.get(), &SystemEventProviding::didWake);
    bus.control("EmitPrepareForSleep", {true});
    ASSERT_TRUE(qmtest::waitUntil([&] { return sleep.count() == 1; }));
    bus.control("EmitPrepareForSleep", {false});
    ASSERT_TRUE(qmtest::waitUntil([&] { return wake.count() == 1; }));
    // Checked again after the wake: the message with false must not count as another sleep.
    EXPECT_EQ(sleep.count(), 1);
}

TEST_F(DBusTest, TheDelayInhibitorIsHeldWhileWantedAndReleasedAfterTheSleepHandlers)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind"}));
    auto source = makeSource(bus);
    EXPECT_EQ(bus.control("OpenInhibitors").toInt(), 0);
    // Taking the inhibitor needs an answer from logind, hence the wait. Giving it up, at the end
    // of this test, takes effect before the call returns.
    source->setSleepDelayWanted(true);
    ASSERT_TRUE(qmtest::waitUntil([&] { return source->isSleepDelayHeld(); }));
    EXPECT_EQ(bus.control("OpenInhibitors").toInt(), 1);

    int heldDuringHandler = -1;
    // Asks the fake from inside the handler, while willSleep is still being delivered. That is the
    // moment that matters: an inhibitor released before the handlers have run would let the system
    // sleep during their work.
    QObject::connect(source.get(), &SystemEventProviding::willSleep,
        [&] { heldDuringHandler = bus.control("OpenInhibitors").toInt(); });
    bus.control("EmitPrepareForSleep", {true});
    ASSERT_TRUE(qmtest::waitUntil([&] { return heldDuringHandler >= 0; }));
    EXPECT_EQ(heldDuringHandler, 1); // the save ran before the system was let go
    EXPECT_FALSE(source->isSleepDelayHeld());
    EXPECT_EQ(bus.control("OpenInhibitors").toInt(), 0);

    // The delay is still wanted, so the wake takes a new inhibitor for the next sleep without
    // another call to setSleepDelayWanted().
    bus.control("EmitPrepareForSleep", {false});
    ASSERT_TRUE(qmtest::waitUntil([&] { return source->isSleepDelayHeld(); }));
    EXPECT_EQ(bus.control("OpenInhibitors").toInt(), 1);

    source->setSleepDelayWanted(false);
    EXPECT_FALSE(source->isSleepDelayHeld());
    EXPECT_EQ(bus.control("OpenInhibitors").toInt(), 0);
}

TEST_F(DBusTest, SessionSwitchesFollowTheSessionsActiveProperty)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind"}));
    auto source = makeSource(bus);
    QSignalSpy away(source.get(), &SystemEventProviding::sessionDidResignActive);
    QSignalSpy back(source.get(), &SystemEventProviding::sessionDidBecomeActive);
    bus.control("SetSessionActive", {true}); // unchanged: nothing to announce
    bus.control("SetSessionActive", {false});
    ASSERT_TRUE(qmtest::waitUntil([&] { return away.count() == 1; }));
    // Repeats the present state. D-Bus keeps one sender's messages in order, so a second
    // announcement would have arrived before the return to active and would show in the last
    // check.
    bus.control("SetSessionActive", {false});
    bus.control("SetSessionActive", {true});
    ASSERT_TRUE(qmtest::waitUntil([&] { return back.count() == 1; }));
    EXPECT_EQ(away.count(), 1);
}

TEST_F(DBusTest, LockAndScreenSaverAreOneScreensEvent)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind", "--screensaver"}));
    auto source = makeSource(bus);
    QSignalSpy sleep(source.get(), &SystemEventProviding::screensDidSleep);
    QSignalSpy wake(source.get(), &SystemEventProviding::screensDidWake);
    bus.control("EmitScreenSaverActive", {true});
    ASSERT_TRUE(qmtest::waitUntil([&] { return sleep.count() == 1; }));
    // The screens already count as asleep, so the lock adds no second event.
    bus.control("EmitLock");
    // Ends the sleep although no unlock has come: lock and screen saver share one state, and the
    // latest message decides it. The unlock that follows finds the screens awake and announces
    // nothing.
    bus.control("EmitScreenSaverActive", {false});
    ASSERT_TRUE(qmtest::waitUntil([&] { return wake.count() == 1; }));
    bus.control("EmitUnlock");
    bus.control("EmitLock");
    ASSERT_TRUE(qmtest::waitUntil([&] { return sleep.count() == 2; }));
    bus.control("EmitUnlock");
    ASSERT_TRUE(qmtest::waitUntil([&] { return wake.count() == 2; }));
    EXPECT_EQ(sleep.count(), 2);
}

TEST_F(DBusTest, ActivationsComeFromTheFrontmostProvider)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind"}));
    // Declared before the source, which gets a plain pointer to it, so that it is destroyed after
    // the source.
    FakeFrontmostApplicationProvider frontmost;
    auto source = makeSource(bus, &frontmost);
    QSignalSpy activated(source.get(), &SystemEventProviding::applicationActivated);
    frontmost.activate("Google Chrome", "com.google.Chrome");
    frontmost.activate("", "toy");
    // No wait is needed: activate() reaches the spy before it returns.
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(0), (QVariantList {"Google Chrome", "com.google.Chrome"}));
    // An empty name is replaced by a readable one, while the identifier passes through unchanged.
    EXPECT_EQ(activated.at(1), (QVariantList {"Unknown application", "toy"}));
}

TEST_F(DBusTest, NotificationsGoToTheNotificationService)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--notifications"}));
    DBusNotificationPoster poster(bus.connection());
    EXPECT_EQ(poster.authorizationState(), NotificationAuthorizationState::authorized);
    poster.post("Vantorelle", "Your Calculus Vantorelle session is complete.");
    ASSERT_TRUE(
        qmtest::waitUntil([&] { return bus.control("ReceivedNotifications").toStringList().size() == 1; }));
    // The fake joins what it received with "|"; the line ends with the title and body given to
    // post().
    EXPECT_EQ(bus.control("ReceivedNotifications").toStringList().first(),
        "Vantorelle|com.quellmarch.Quellmarch|Vantorelle|Your Calculus Vantorelle session is complete.");
}

TEST_F(DBusTest, WithoutANotificationServiceItIsUnavailable)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--logind"}));
    DBusNotificationPoster poster(bus.connection());
    EXPECT_EQ(poster.authorizationState(), NotificationAuthorizationState::unavailable);
    poster.post("Vantorelle", "ignored"); // must not block or fail loudly
    // No connection was opened under this name, so the object is a disconnected one, and the
    // poster has to cope with that as well.
    DBusNotificationPoster noBus(QDBusConnection(QStringLiteral("qm-no-such-bus")));
    EXPECT_EQ(noBus.authorizationState(), NotificationAuthorizationState::unavailable);
}

TEST_F(DBusTest, IdleTimeFromTheDesktopsIdleQueries)
{
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({"--mutter", "--screensaver"}));
        // fromValue keeps the exact integer types, which decide the D-Bus types sent. The two
        // services get different milliseconds, so the result tells which one answered: 1234 ms
        // gives 1.234 s, where the screen saver would give 5.0.
        bus.control("SetIdle", {QVariant::fromValue(uint(5000)), QVariant::fromValue(qulonglong(1234))});
        DBusIdleTimeProvider idle(bus.connection());
        EXPECT_EQ(idle.secondsSinceLastInput(), 1.234); // GNOME's monitor first
    }
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({"--screensaver"}));
        // Only the screen saver is offered here, so its 2500 ms count and the 0 meant for the
        // other service must not appear.
        bus.control("SetIdle", {QVariant::fromValue(uint(2500)), QVariant::fromValue(qulonglong(0))});
        DBusIdleTimeProvider idle(bus.connection());
        EXPECT_EQ(idle.secondsSinceLastInput(), 2.5);
    }
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({"--logind"}));
        DBusIdleTimeProvider idle(bus.connection());
        EXPECT_EQ(idle.secondsSinceLastInput(), std::nullopt); // unavailable, not 0
    }
}

TEST(NotificationAuthorizationState, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(toRawValue(NotificationAuthorizationState::notDetermined), "notDetermined");
    EXPECT_EQ(fromRawValue<NotificationAuthorizationState>(u"unavailable"),
        NotificationAuthorizationState::unavailable);
    // Matching is by letter case, so a capital is enough to make the name unknown.
    EXPECT_FALSE(fromRawValue<NotificationAuthorizationState>(u"Authorized"));
    const auto cases = allCases<NotificationAuthorizationState>();
    // Pins the number of cases, so a new one has to be counted here; the loop then checks that
    // each name leads back to its own case.
    ASSERT_EQ(cases.size(), 4u);
    for (const auto state : cases)
        EXPECT_EQ(fromRawValue<NotificationAuthorizationState>(toRawValue(state)), state);
}
