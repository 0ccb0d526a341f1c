// The Today destination inside the main window, with the engine's own
// operations: a session started from Today's form ends into the post-session
// summary, and once that is closed the new session is the first recent row.
#include "app/design/controls/VTButton.h"
#include "app/session/view/SessionSetupView.h"
#include "app/shell/MainWindowView.h"
#include "app/today/view/ActiveSessionView.h"
#include "app/today/view/RecentSessionsSection.h"
#include "app/today/view/TodayView.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(TodayDestination, ASessionFromTheFormEndsIntoTheSummaryAndThenTheNewRecentRow)
{
    ShellHarness h;
    h.useEngine = true;
    h.writeUserDefaults(R"({"onboarding.completedVersion":1})");
    h.launch();
    h.manager().setOnboardingPresented(false);
    h.app->start();
    MainWindowView& window = *h.app->mainWindowView();
    auto* today = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(today);

    auto* subject = today->setupForm()->findChild<QLineEdit*>(QStringLiteral("subjectField"));
    ASSERT_TRUE(subject);
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral("Thermodynamics"));
    today->setupForm()->startSession();
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.manager().activeSession());
    ASSERT_TRUE(today->liveCard());

    h.monotonic.advance(600);
    h.wall.setNow(h.wall.now().addingSeconds(600));
    SessionManagerTestAccess::tick(h.manager());
    QCoreApplication::processEvents();
    today->liveCard()->endButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.manager().activeSession());
    ASSERT_TRUE(window.postSessionSheet());
    EXPECT_EQ(today->liveCard(), nullptr);

    window.dismissPostSessionSummary();
    qmtest::waitUntil([&] { return !today->findChildren<RecentSessionRow*>().isEmpty(); }, 2000);
    EXPECT_FALSE(h.manager().pendingPostSession());
    // The same page, now idle, lists the session from the store.
    EXPECT_EQ(window.destinationView(), today);
    const auto rows = today->findChildren<RecentSessionRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->values().title, QStringLiteral("Thermodynamics"));
}
