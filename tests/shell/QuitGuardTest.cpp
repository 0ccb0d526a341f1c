// The quit guard: what each answer of the alert does to the session and to
// the quit, a second quit while the alert is up, and the mended "End Session
// and Quit" whose end fails.
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/shell/ShellBanners.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace shelltest;
using Reply = QuellmarchAppDelegate::TerminationReply;

namespace {

// Puts a session straight into the app's own model context and makes it active through the test
// access, so no start request runs. The harness must be launched first, because both the context
// and the manager are reached through h.app. The start lies 600 seconds before the fake clock, so
// at 08:50 for the default 09:00.
std::shared_ptr<StudySession> activate(ShellHarness& h, StudySessionStatus status)
{
    qmtest::SessionSpec spec;
    spec.start = h.wall.now().addingSeconds(-600);
    spec.status = status;
    auto session = qmtest::addSession(*h.app->dependencies().modelContext(), spec);
    SessionManagerTestAccess::setActiveSession(h.manager(), session);
    return session;
}

struct GuardCase
{
    const char* name;
    std::optional<StudySessionStatus> active;
    // A plain int, so that a row can also give -1 for an alert dismissed without an answer.
    int answer;
    bool endFails;
    Reply reply;
    int alerts;
    QStringList calls;
    // True in the "interrupted" row because the recorder's prepareForTermination only logs and
    // leaves the active session alone; with the real engine the session is gone by then, as the
    // engine test below checks.
    bool activeAfter;
};

class QuitGuardTest : public ::testing::TestWithParam<GuardCase>
{ };

} // namespace

TEST_P(QuitGuardTest, answersDecideTheQuitAndTheSession)
{
    const GuardCase& c = GetParam();
    ShellHarness h;
    h.launch();
    if (c.active)
        activate(h, *c.active);
    int alerts = 0;
    h.app->delegate().setQuitAlert([&] {
        ++alerts;
        EXPECT_TRUE(h.app->delegate().isDecidingTermination());
        return c.answer;
    });
    // Set after launch, since control is null until launch has built the recorder.
    h.control->endFails = c.endFails;

    // In the "endFails" row the alert answers endSessionAndQuit, the recorder logs endSession,
    // sets the error and keeps the session, and the reply must turn into cancel with no
    // prepareForTermination in the log.
    EXPECT_EQ(h.app->delegate().decideTermination(), c.reply);
    EXPECT_EQ(alerts, c.alerts);
    // Compares the whole list, so an extra call or a preparation that comes before the end fails
    // the row too.
    EXPECT_EQ(h.control->calls, c.calls);
    EXPECT_EQ(h.manager().activeSession() != nullptr, c.activeAfter);
    EXPECT_FALSE(h.app->delegate().isDecidingTermination());
}

// The lambda at the end turns each row's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores. In "noSession" the answer is never used, as no alert
// may appear.
INSTANTIATE_TEST_SUITE_P(Table, QuitGuardTest,
    ::testing::Values(GuardCase {"noSession", std::nullopt, QuellmarchAppDelegate::keepRunning, false,
                          Reply::terminateNow, 0, {}, false},
        GuardCase {"keepRunning", StudySessionStatus::running, QuellmarchAppDelegate::keepRunning, false,
            Reply::cancel, 1, {}, true},
        GuardCase {"dismissed", StudySessionStatus::paused, -1, false, Reply::cancel, 1, {}, true},
        GuardCase {"endAndQuit", StudySessionStatus::running, QuellmarchAppDelegate::endSessionAndQuit, false,
            Reply::terminateNow, 1, {QStringLiteral("endSession"), QStringLiteral("prepareForTermination")},
            false},
        GuardCase {"endFails", StudySessionStatus::running, QuellmarchAppDelegate::endSessionAndQuit, true,
            Reply::cancel, 1, {QStringLiteral("endSession")}, true},
        GuardCase {"interrupted", StudySessionStatus::paused, QuellmarchAppDelegate::quitAndMarkInterrupted,
            false, Reply::terminateNow, 1, {QStringLiteral("prepareForTermination")}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuitGuard, aSecondQuitWhileTheAlertIsUpIsCancelledWithoutASecondAlert)
{
    ShellHarness h;
    h.launch();
    activate(h, StudySessionStatus::running);
    int alerts = 0;
    // Stays empty if the alert never runs, so the comparison below fails instead of matching a
    // default reply.
    std::optional<Reply> inner;
    h.app->delegate().setQuitAlert([&] {
        ++alerts;
        // Asks again from inside the alert, while the outer decision is still open. The inner call
        // must return at once; if it showed the alert, this lambda would call itself without end.
        inner = h.app->delegate().decideTermination();
        return QuellmarchAppDelegate::keepRunning;
    });
    EXPECT_EQ(h.app->delegate().decideTermination(), Reply::cancel);
    EXPECT_EQ(inner, Reply::cancel);
    EXPECT_EQ(alerts, 1);
}

TEST(QuitGuard, aFailedEndKeepsTheErrorForTheBannerAndTheSidebar)
{
    ShellHarness h;
    h.launch();
    h.manager().setOnboardingPresented(false);
    activate(h, StudySessionStatus::running);
    h.control->endFails = true;
    h.app->delegate().setQuitAlert([] { return QuellmarchAppDelegate::endSessionAndQuit; });
    EXPECT_EQ(h.app->delegate().decideTermination(), Reply::cancel);
    // An ASSERT, because the next check dereferences the banner.
    ASSERT_TRUE(h.app->mainWindowView()->errorBanner());
    EXPECT_EQ(h.app->mainWindowView()->errorBanner()->message(),
        QStringLiteral("Study activity could not be saved: disk full"));
    EXPECT_FALSE(h.control->prepared);
}

TEST(QuitGuard, theEndOfTheEventLoopPreparesForTerminationOnceWithoutAsking)
{
    ShellHarness h;
    h.launch();
    activate(h, StudySessionStatus::running);
    int alerts = 0;
    h.app->delegate().setQuitAlert([&] {
        ++alerts;
        return QuellmarchAppDelegate::keepRunning;
    });
    // What SIGTERM, SIGINT, SIGHUP and the end of the desktop session lead to.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    // A direct connection runs the slots before invokeMethod returns, so the log is complete when
    // it is checked.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(h.control->calls, QStringList {QStringLiteral("prepareForTermination")});
}

// With the engine's own operations: the answers reach a real session in a
// real store.
TEST(QuitGuardWithEngine, endSessionAndQuitCompletesTheSessionAndInterruptKeepsItRecoverable)
{
    // Each answer gets a harness of its own, so the second pass starts with a new home and an
    // empty store.
    for (int answer :
        {QuellmarchAppDelegate::endSessionAndQuit, QuellmarchAppDelegate::quitAndMarkInterrupted}) {
        ShellHarness h;
        // Must come before launch, which reads it when choosing the session control.
        h.useEngine = true;
        h.launch();
        StartSessionRequest request;
        request.subject = u"Linear algebra"_qs;
        request.duration = 1500;
        ASSERT_TRUE(h.manager().startSession(request))
            << h.manager().lastError().value_or(QString()).toStdString();
        // Taken now, because the active session is gone once the quit is decided.
        const QUuid id = h.manager().activeSession()->id();
        h.monotonic.advance(120);
        h.wall.advance(120);
        h.app->delegate().setQuitAlert([answer] { return answer; });
        EXPECT_EQ(h.app->delegate().decideTermination(), Reply::terminateNow);
        // Reads through a second context on the same file, so the status checked is the one that
        // was saved, not the one in the app's memory.
        auto reopened = h.openStore();
        auto stored = reopened->session(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status(),
            answer == QuellmarchAppDelegate::endSessionAndQuit ? StudySessionStatus::completed
                                                               : StudySessionStatus::interrupted);
        EXPECT_FALSE(h.manager().activeSession());
    }
}

TEST(Activation, everyActivationReadsTheNotificationPermissionAgain)
{
    ShellHarness h;
    h.launch();
    h.notifications.setAuthorizationState(NotificationAuthorizationState::unavailable);
    h.app->delegate().applicationDidBecomeActive();
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return h.app->dependencies().notificationService()->authorizationState()
            == NotificationAuthorizationState::unavailable;
    }));
    // This second change is the proof: a permission read only at the first activation would stay
    // unavailable and the wait would run out.
    h.notifications.setAuthorizationState(NotificationAuthorizationState::authorized);
    h.app->delegate().applicationDidBecomeActive();
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return h.app->dependencies().notificationService()->authorizationState()
            == NotificationAuthorizationState::authorized;
    }));
}
