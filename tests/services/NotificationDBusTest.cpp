// The notification service over the real D-Bus poster, against the fake
// notification daemon on a private bus.
#include "app/platform/linux/notifications/DBusNotificationPoster.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using platform::DBusNotificationPoster;

namespace {

// How long QtDBus waits for a reply to a call given no limit of its own.
constexpr qint64 busCallLimitMs = 25000;

class NotificationDBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto missing = qmtest::missingTool({"dbus-run-session"}))
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)";
    }

    static QStringList received(qmtest::FakeDesktopBus& bus)
    {
        return bus.control("ReceivedNotifications").toStringList();
    }
};

QString shown(const char* title, const char* body)
{
    return QStringLiteral("Vantorelle|com.quellmarch.Quellmarch|%1|%2").arg(QString(title), QString(body));
}

} // namespace

TEST_F(NotificationDBusTest, PostsExactTitlesAndBodiesEachAsANewNotification)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--notifications"}));
    DBusNotificationPoster poster(bus.connection());
    QuellmarchNotificationService service(poster);

    service.notifySessionComplete(QString("Calculus"), true);
    service.notifySessionComplete(QString("Calculus"), false);
    service.notifyLongSleepPause();
    // Plain-text daemon: the subject goes as typed.
    service.notifySessionComplete(QString("R&D <b>notes</b>"), true);
    ASSERT_TRUE(qmtest::waitUntil([&] { return received(bus).size() == 4; }));
    EXPECT_EQ(received(bus),
        (QStringList {shown("Vantorelle", "Your \u2066Calculus\u2069 Vantorelle session is complete."),
            shown("Vantorelle", "Your Vantorelle session is complete."),
            shown("Vantorelle", "Vantorelle paused your session after a long computer sleep."),
            shown("Vantorelle", "Your \u2066R&D <b>notes</b>\u2069 Vantorelle session is complete.")}));
}

TEST_F(NotificationDBusTest, ADaemonThatReadsMarkupGetsTheSubjectEscaped)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--notifications-markup"}));
    DBusNotificationPoster poster(bus.connection());
    QuellmarchNotificationService service(poster);

    service.notifySessionComplete(QString("R&D <b>notes</b>"), true);
    service.notifySessionComplete(
        QString("<a href=\"https://example.com\">x</a><img src=\"file:///etc\"/>"), true);
    service.notifySessionComplete(QString("&amp;"), true); // an entity typed by the user stays as typed
    service.notifyLongSleepPause();
    ASSERT_TRUE(qmtest::waitUntil([&] { return received(bus).size() == 4; }));
    EXPECT_EQ(received(bus),
        (QStringList {
            shown("Vantorelle",
                "Your \u2066R&amp;D &lt;b&gt;notes&lt;/b&gt;\u2069 Vantorelle session is complete."),
            shown("Vantorelle",
                "Your \u2066&lt;a href=\"https://example.com\"&gt;x&lt;/a&gt;&lt;img "
                "src=\"file:///etc\"/&gt;\u2069 "
                "Vantorelle "
                "session is complete."),
            shown("Vantorelle", "Your \u2066&amp;amp;\u2069 Vantorelle session is complete."),
            shown("Vantorelle", "Vantorelle paused your session after a long computer sleep.")}));
}

TEST_F(NotificationDBusTest, ANotificationServiceOnTheBusIsAuthorizedAndNoneIsUnavailable)
{
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({"--notifications"}));
        DBusNotificationPoster poster(bus.connection());
        QuellmarchNotificationService service(poster);
        std::optional<bool> answer;
        service.requestAuthorization([&](bool authorized) { answer = authorized; });
        ASSERT_TRUE(qmtest::waitUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(*answer);
        EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::authorized);
    }
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({"--logind"}));
        DBusNotificationPoster poster(bus.connection());
        QuellmarchNotificationService service(poster);
        std::optional<bool> answer;
        service.requestAuthorization([&](bool authorized) { answer = authorized; });
        ASSERT_TRUE(qmtest::waitUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(*answer);
        EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::unavailable);
        service.notifyLongSleepPause(); // goes nowhere, quietly
    }
    {
        DBusNotificationPoster poster(QDBusConnection(QStringLiteral("qm-no-such-bus")));
        QuellmarchNotificationService service(poster);
        bool done = false;
        service.refreshAuthorization([&] { done = true; });
        ASSERT_TRUE(qmtest::waitUntil([&] { return done; }));
        EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::unavailable);
    }
}

TEST_F(NotificationDBusTest, ADaemonThatNeverAnswersFreezesNothing)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--notifications-silent"}));
    DBusNotificationPoster poster(bus.connection());
    QuellmarchNotificationService service(poster);

    QElapsedTimer clock;
    clock.start();
    service.notifySessionComplete(QString("Calculus"), true);
    service.notifyLongSleepPause();
    bool refreshed = false;
    service.refreshAuthorization([&] { refreshed = true; });
    EXPECT_FALSE(refreshed); // the answer comes later, from the event loop
    // A call that waited for the silent daemon's reply would take the bus's
    // own time limit for a call.
    EXPECT_LT(clock.elapsed(), busCallLimitMs);

    // The event loop keeps turning while the daemon holds both posts.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    ASSERT_TRUE(qmtest::waitUntil([&] { return bus.control("UnansweredNotificationCalls").toInt() == 2; }));
    ASSERT_TRUE(qmtest::waitUntil([&] { return refreshed && ticks >= 3; }));
    // The bus, not the silent daemon, says who is there.
    EXPECT_EQ(service.authorizationState(), NotificationAuthorizationState::authorized);
    EXPECT_TRUE(received(bus).isEmpty());
}

// Quitting right after a post: finishPosting hands the notification to the
// daemon before it returns, without an event loop turning in between.
TEST_F(NotificationDBusTest, FinishPostingDeliversWhatWasPostedBeforeTheProcessGoes)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({"--notifications"}));
    DBusNotificationPoster poster(bus.connection());
    QuellmarchNotificationService service(poster);

    service.notifySessionComplete(QString("Calculus <b>"), true);
    poster.finishPosting(2000);
    // Escaped, as for a daemon that has not said how it reads bodies.
    EXPECT_EQ(received(bus),
        QStringList {
            shown("Vantorelle", "Your \u2066Calculus &lt;b&gt;\u2069 Vantorelle session is complete.")});
    // Nothing is sent twice when the capabilities come in afterwards.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_EQ(received(bus).size(), 1);

    // A daemon that never answers holds the quit no longer than asked.
    qmtest::FakeDesktopBus silentBus;
    ASSERT_TRUE(silentBus.start({"--notifications-silent"}));
    DBusNotificationPoster silent(silentBus.connection());
    silent.post(QStringLiteral("Vantorelle"), QStringLiteral("Your Vantorelle session is complete."));
    clock.restart();
    silent.finishPosting(300);
    EXPECT_LT(clock.elapsed(), busCallLimitMs);
}
