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

namespace {

// The app with its engine, started as after the setup assistant.
void launchPastTheAssistant(ShellHarness& h)
{
    h.useEngine = true;
    h.writeUserDefaults(R"({"onboarding.completedVersion":1})");
    h.launch();
    h.manager().setOnboardingPresented(false);
    h.app->start();
}

} // namespace

TEST(TodayDestination, ASessionFromTheFormEndsIntoTheSummaryAndThenTheNewRecentRow)
{
    ShellHarness h;
    launchPastTheAssistant(h);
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

// A page replaced by navigation takes its sheets with it at once, before the
// page itself is deleted: the template library (a window whose parent is the
// setup form) and the review of unclassified time (a window of the main
// window opened for the page) neither stay on screen nor keep the window
// modal under the next page's.
TEST(TodayDestination, NavigatingAwayClosesThePagesSheetsAtOnce)
{
    struct Case
    {
        const char* name;
        bool library;
        SidebarDestination to;
    };
    const Case cases[] = {
        {"the library, to History", true, SidebarDestination::history},
        {"the library, to Today again", true, SidebarDestination::today},
        {"the review of unclassified time, to Settings", false, SidebarDestination::settings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        launchPastTheAssistant(h);
        MainWindowView& window = *h.app->mainWindowView();
        window.show();
        auto* today = qobject_cast<TodayView*>(window.destinationView());
        ASSERT_TRUE(today);

        QPointer<QDialog> sheet;
        if (c.library) {
            today->setupForm()->showTemplates();
            sheet = today->setupForm()->templateLibrary();
        } else {
            today->openReviewUnclassified();
            sheet = today->reviewSheet();
        }
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), sheet.data());

        // No events run in between: the old page is still waiting to be deleted.
        QPointer<QWidget> old = today;
        window.navigate(c.to);
        ASSERT_TRUE(old);
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_NE(QApplication::activeModalWidget(), sheet.data());
        if (c.library && c.to == SidebarDestination::today) {
            // The new page's library opens alone over the window.
            auto* next = qobject_cast<TodayView*>(window.destinationView());
            ASSERT_TRUE(next);
            next->setupForm()->showTemplates();
            QPointer<QDialog> library = next->setupForm()->templateLibrary();
            ASSERT_TRUE(library);
            EXPECT_EQ(QApplication::activeModalWidget(), library.data());
            library->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The question about time without input goes with Today when the student
// moves to another page, answering nothing: the prompt stays pending, and
// Today asks it again when it comes back.
TEST(TodayDestination, NavigatingAwayWithdrawsTheNoInputQuestionWithoutAnsweringIt)
{
    ShellHarness h;
    launchPastTheAssistant(h);
    MainWindowView& window = *h.app->mainWindowView();
    window.show();
    auto* today = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(today);

    NoInputClassificationPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.sessionID = QUuid::createUuid();
    prompt.startDate = h.wall.now().addingSeconds(-600);
    prompt.endDate = h.wall.now();
    SessionManagerTestAccess::setPendingNoInputPrompt(h.manager(), prompt);
    QPointer<QDialog> sheet = today->promptSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());

    window.navigate(SidebarDestination::history);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(h.manager().pendingNoInputPrompt());
    EXPECT_EQ(h.manager().pendingNoInputPrompt()->id, prompt.id);

    window.navigate(SidebarDestination::today);
    auto* again = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->promptSheet());
    EXPECT_EQ(again->promptSheet()->prompt().id, prompt.id);
}
