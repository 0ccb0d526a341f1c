// The setup assistant inside the main window, over the real engine and
// store in a temporary home, with fake clocks, idle and frontmost
// providers, the real preferences file, the notification service over the
// fake poster and the real extension status over a temporary bridge folder.
#include "app/settings/onboarding/view/OnboardingView.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/model/AppClassification.h"
#include "app/preferences/PreferencesStore.h"
#include "app/settings/onboarding/view/OnboardingProgressDots.h"
#include "app/settings/view/SettingsControls.h"
#include "app/shell/AppDependencies.h"
#include "app/shell/MainWindowView.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/shell/ShellHarness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace shelltest;
using S = OnboardingStep;

namespace {

// The fake application list and the hand-made segments have to use one and the same identifier for
// Chrome, the one the app looks it up by.
const QString chromeID = u"com.google.Chrome"_s;

// A launched app whose assistant shows (a first launch unless the stored
// user defaults say otherwise), with the engine's own operations.
struct Assistant
{
    ShellHarness h;

    // The order matters: the stored values have to be on disk before launch reads them, and the
    // engine has to be chosen before the app is built. Without an argument no file is written,
    // which makes it a first launch.
    explicit Assistant(const QByteArray& defaults = {})
    {
        h.useEngine = true;
        if (!defaults.isEmpty())
            h.writeUserDefaults(defaults);
        h.launch();
        h.app->start();
        settle();
    }

    // Runs what was posted and removes the bodies a redraw replaced.
    static void settle()
    {
        QCoreApplication::processEvents();
        // Qt leaves deferred deletions pending when processEvents is called outside a running
        // event loop, so they are sent by hand. This comes second because the redraws run above
        // are what schedule them. Without it a replaced body would remain a child of the view, and
        // a search by name could return the old widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QDialog* sheet() { return h.app->mainWindowView()->onboardingSheet(); }
    // The view is looked up anew at each call, because finishing removes the sheet and a relaunch
    // or a second run makes another. It is null while no assistant shows.
    OnboardingView* view()
    {
        QDialog* s = sheet();
        return s ? s->findChild<OnboardingView*>() : nullptr;
    }
    // Because this settles first, it can delete widgets that an earlier call returned. Keep a
    // result only while the body it belongs to stays; after a step change or a redraw, search
    // again. The result is null when the name or the type does not match.
    template<typename T = QWidget> T* find(const QString& name)
    {
        settle();
        OnboardingView* v = view();
        return v ? v->findChild<T*>(name) : nullptr;
    }
    QString heading()
    {
        auto* block = find<VTTextBlock>(u"onboarding.heading"_s);
        return block ? block->lines().value(0).text : QString();
    }
    // This reads the first line of the block only. A missing block gives an empty string, so a
    // comparison with some expected wording fails in the ordinary way and does not crash.
    QString text(const QString& name)
    {
        auto* block = find<VTTextBlock>(name);
        return block ? block->lines().value(0).text : QString();
    }
    QString badge(const QString& name)
    {
        auto* badge = find<StatusBadge>(name);
        return badge ? badge->title() : QString();
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the failure names the
    // button and the test then goes on. A disabled button counts as a failure, since a click on it
    // would silently do nothing.
    void click(const QString& name)
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settle();
    }
    PreferencesStore& preferences() { return *h.app->dependencies().preferences(); }
    UserDefaults& defaults() { return h.app->dependencies().userDefaults(); }
    SessionManager& manager() { return h.manager(); }
    // The concrete type is needed for its status service: tests record a browser event there
    // directly, and so need no running extension.
    const BrowserTrackingCoordinator& tracking()
    {
        return *dynamic_cast<const BrowserTrackingCoordinator*>(h.app->dependencies().browserTracking());
    }
    // This walks forward only, and the last step holds, so the wanted step must be the current one
    // or a later one; an earlier one would never be reached and the loop would not end.
    void goTo(S step)
    {
        while (view()->step() != step)
            view()->goToNextStep();
        settle();
    }
    // Both clocks move on and the engine ticks, as its ticker would.
    void advance(double seconds)
    {
        h.monotonic.advance(seconds);
        h.wall.setNow(h.wall.now().addingSeconds(seconds));
        // One tick covers the whole jump, however long: advance(30) is a single tick that finds
        // both clocks 30 seconds further on.
        SessionManagerTestAccess::tick(manager());
        settle();
    }
    // Both sides are told, the fake provider that answers which application is in front and the
    // engine, which is handed the change as an event. Tests that only set the provider do so
    // before a session starts.
    void switchTo(const QString& name, const QString& bundle)
    {
        h.frontmost.activate(name, bundle);
        SessionManagerTestAccess::activateApplication(manager(), name, bundle);
        settle();
    }
};

// The label counts from 1, while the view's currentIndex counts from 0.
QString stepLabel(OnboardingView* view)
{
    return view->findChild<OnboardingProgressDots*>(u"onboarding.dots"_s)->label();
}

} // namespace

// ---- presentation and navigation --------------------------------------------------

TEST(OnboardingFrame, opensAtTheStoredStepOrAtWelcome)
{
    struct Case
    {
        // This is raw JSON text and not a number, so that a row can also store a string where a
        // number belongs.
        const char* stored;
        S opens;
        QString heading;
        QString dots;
    };
    // The heading and the dots follow the flow and not the stored number: 3 is browsers, the sixth
    // step. Numbers of no step and a value of the wrong type all open welcome.
    const Case cases[] = {
        {"0", S::welcome, u"Proof that you studied"_s, u"Step 1 of 10"_s},
        {"8", S::name, u"What should we call you?"_s, u"Step 2 of 10"_s},
        {"3", S::browsers, u"Google Chrome"_s, u"Step 6 of 10"_s},
        {"7", S::complete, u"You\u2019re ready"_s, u"Step 10 of 10"_s},
        {"12", S::welcome, u"Proof that you studied"_s, u"Step 1 of 10"_s},
        {"-1", S::welcome, u"Proof that you studied"_s, u"Step 1 of 10"_s},
        {"\"three\"", S::welcome, u"Proof that you studied"_s, u"Step 1 of 10"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Assistant a(QByteArray(R"({"onboarding.lastStep":)") + c.stored + "}");
        ASSERT_TRUE(a.view());
        EXPECT_EQ(a.view()->step(), c.opens);
        EXPECT_EQ(a.heading(), c.heading);
        EXPECT_EQ(stepLabel(a.view()), c.dots);
        const bool welcome = c.opens == S::welcome;
        // The back button exists on welcome too and is merely hidden, whereas the icon is absent
        // on the other steps; hence a visibility check here and a null check below.
        EXPECT_EQ(a.find(u"onboarding.back"_s)->isVisibleTo(a.view()), !welcome);
        EXPECT_EQ(a.find(u"onboarding.appIcon"_s) != nullptr, welcome);
        EXPECT_EQ(a.find<VTButton>(u"onboarding.primary"_s)->text(),
            c.opens == S::complete ? u"Start Studying"_s : u"Continue"_s);
        // Opening does not write the stored value.
        bool isNumber = false;
        const qint64 stored = QByteArray(c.stored).toLongLong(&isNumber);
        // The quoted string has no number to compare with. For 12 and -1 this shows that an
        // unusable value is left as it was and not corrected on opening.
        if (isNumber) {
            EXPECT_EQ(a.defaults().integerValue(u"onboarding.lastStep"_s), stored);
        }
    }
}

TEST(OnboardingFrame, everyStepChangeIsStoredAtOnceInFlowOrder)
{
    Assistant a;
    // These are the stored numbers of the nine steps after welcome, in flow order. The first click
    // goes from welcome to name and stores 8, the ninth reaches complete and stores 7.
    const int expectedRaw[] = {8, 1, 9, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 9; ++i) {
        a.click(u"onboarding.primary"_s);
        EXPECT_EQ(a.view()->currentIndex(), i + 1);
        EXPECT_EQ(a.defaults().integerValue(u"onboarding.lastStep"_s), expectedRaw[i]);
        // After click i the view stands at index i + 1, which the label, counting from 1, calls i
        // + 2: the first click shows "Step 2 of 10", the last "Step 10 of 10".
        EXPECT_EQ(stepLabel(a.view()), u"Step %1 of 10"_s.arg(i + 2));
    }
    // Going back stores as well, so a quit after it resumes at the earlier step and not at the
    // furthest one reached.
    a.click(u"onboarding.back"_s);
    EXPECT_EQ(a.view()->step(), S::classification);
    EXPECT_EQ(a.defaults().integerValue(u"onboarding.lastStep"_s), 6);
    a.goTo(S::complete);
    a.view()->goToNextStep(); // held at the last step
    EXPECT_EQ(a.view()->step(), S::complete);
    while (a.view()->step() != S::welcome)
        a.view()->goBack();
    a.settle();
    EXPECT_FALSE(a.find(u"onboarding.back"_s)->isVisibleTo(a.view()));
    EXPECT_EQ(a.defaults().integerValue(u"onboarding.lastStep"_s), 0);
}

TEST(OnboardingFrame, quittingMidwayResumesThereAndFinishingEndsIt)
{
    struct Case
    {
        const char* how;
        S finishAt;
        QString button;
    };
    const Case cases[] = {
        {"Set Up Later on welcome", S::welcome, u"onboarding.later"_s},
        {"Set Up Later on browsers", S::browsers, u"onboarding.later"_s},
        {"Start Studying on complete", S::complete, u"onboarding.primary"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ShellHarness* h = nullptr;
        auto a = std::make_unique<Assistant>();
        h = &a->h;
        a->goTo(c.finishAt);
        // A quit here (the app goes away without finishing) resumes here.
        h->app.reset();
        // The harness keeps its temporary home, so the new app reads what the old one stored. The
        // constructor of Assistant does not run again, and nothing is written in between that
        // could hide a missing store.
        h->launch();
        h->app->start();
        Assistant::settle();
        ASSERT_TRUE(a->view());
        EXPECT_EQ(a->view()->step(), c.finishAt);

        a->click(c.button);
        EXPECT_FALSE(a->manager().isOnboardingPresented());
        EXPECT_FALSE(a->sheet());
        // Finishing writes two values, whichever button did it: the completed version keeps the
        // assistant from showing at the next start, and the step returns to 0 so that no half-way
        // place is left behind. The relaunch below checks the first of these from disk.
        EXPECT_EQ(a->defaults().integerValue(u"onboarding.completedVersion"_s), 1);
        EXPECT_EQ(a->defaults().integerValue(u"onboarding.lastStep"_s), 0);
        h->app.reset();
        h->launch();
        h->app->start();
        Assistant::settle();
        EXPECT_FALSE(a->sheet());
    }
}

// The app's own closing and a rejection leave it open (Escape answers as the
// window's close button, which sets it up later: the shell's tests).
TEST(OnboardingFrame, closeAndRejectLeaveItOpenAndReturnPressesThePrimaryButton)
{
    Assistant a;
    // A QPointer turns null when its dialog is deleted, so the check after close and reject can
    // tell a surviving sheet from a destroyed one without touching freed memory.
    QPointer<QDialog> sheet = a.sheet();
    ASSERT_TRUE(sheet);
    sheet->close();
    sheet->reject();
    Assistant::settle();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(a.manager().isOnboardingPresented());

    QTest::keyClick(a.view(), Qt::Key_Return);
    Assistant::settle();
    EXPECT_EQ(a.view()->step(), S::name);
    // Also from the name field.
    auto* field = a.find<QLineEdit>(u"onboarding.firstName"_s);
    // A text field with the focus receives the key first, so this is a separate path from the key
    // sent to the view; it too has to move on by one step.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    Assistant::settle();
    EXPECT_EQ(a.view()->step(), S::privacy);
}

TEST(OnboardingFrame, runAgainOpensAFreshAssistantAtWelcome)
{
    // A stored completed version keeps the assistant away at launch, so the one found further down
    // can only come from the menu command.
    Assistant a(R"({"onboarding.completedVersion":1})");
    EXPECT_FALSE(a.sheet());
    a.h.app->mainWindow()->findChild<QAction*>(u"command.runSetupAssistantAgain"_s)->trigger();
    Assistant::settle();
    ASSERT_TRUE(a.view());
    EXPECT_EQ(a.view()->step(), S::welcome);
    // The test session's identifier and the deferred notification choice belong to one
    // presentation, so a newly opened assistant starts without either.
    EXPECT_FALSE(a.view()->testSessionID());
    EXPECT_FALSE(a.view()->deferredNotificationChoice());
}

// ---- name --------------------------------------------------------------------------

TEST(OnboardingName, editsGoThroughTheStoreWhileTheFieldKeepsTheTypedText)
{
    Assistant a(R"({"onboarding.lastStep":8})");
    auto* field = a.find<QLineEdit>(u"onboarding.firstName"_s);
    ASSERT_TRUE(field);
    field->setFocus();
    // Normalising drops the blanks at the ends, makes one blank of a run and cuts at 40
    // characters. "Ada Lovelace of Byron and far beyond the" is exactly 40 long, so "forty
    // characters" is lost.
    QTest::keyClicks(field, u"  Ada   Lovelace of Byron and far beyond the forty characters "_s);
    // The field shows what is typed, the store the normalised name.
    EXPECT_TRUE(field->text().startsWith(u"  Ada   Lovelace"_s));
    // The step has not been left yet: the store is written while typing, and the field must not be
    // rewritten under the cursor meanwhile.
    EXPECT_EQ(a.defaults().stringValue(u"personalisation.firstName"_s),
        u"Ada Lovelace of Byron and far beyond the"_s);
    // Editing ends: the field shows the stored name.
    a.click(u"onboarding.primary"_s);
    EXPECT_EQ(a.view()->step(), S::privacy);
    EXPECT_EQ(a.preferences().firstName(), u"Ada Lovelace of Byron and far beyond the"_s);

    a.click(u"onboarding.back"_s);
    // The field is searched for again because each visit to the step has its own body; the pointer
    // from before the step change must not be used.
    field = a.find<QLineEdit>(u"onboarding.firstName"_s);
    EXPECT_EQ(field->text(), u"Ada Lovelace of Byron and far beyond the"_s);
    a.click(u"onboarding.skipName"_s);
    EXPECT_EQ(a.view()->step(), S::privacy);
    // Skipping removes the key altogether and does not store an empty name, although a name was
    // stored a moment ago.
    EXPECT_FALSE(a.defaults().contains(u"personalisation.firstName"_s));
    a.click(u"onboarding.back"_s);
    EXPECT_EQ(a.find<QLineEdit>(u"onboarding.firstName"_s)->text(), QString());

    // Only blanks: nothing stored.
    field = a.find<QLineEdit>(u"onboarding.firstName"_s);
    field->setFocus();
    QTest::keyClicks(field, u"   "_s);
    EXPECT_FALSE(a.defaults().contains(u"personalisation.firstName"_s));
}

// ---- readiness ---------------------------------------------------------------------------

TEST(OnboardingReadinessStep, eachPermissionStateShowsItsDisplay)
{
    using A = platform::NotificationAuthorizationState;
    struct Case
    {
        A state;
        // Like the stored step, this is JSON text, put unchanged into the defaults below.
        const char* preference;
        QString badge;
        QStringList present;
        QStringList absent;
    };
    // The controls follow what can still be done. Denied offers the settings and no Enable button,
    // since asking again would not help, and a missing service offers only another try. Authorized
    // with the preference on needs no choice.
    const Case cases[] = {
        {A::notDetermined, "false", u"Notifications not enabled"_s,
            {u"onboarding.enableNotifications"_s, u"onboarding.notNow"_s},
            {u"onboarding.tryAgain"_s, u"onboarding.noServiceText"_s}},
        {A::authorized, "true", u"Completion notifications enabled"_s, {},
            {u"onboarding.enableNotifications"_s, u"onboarding.notNow"_s}},
        {A::authorized, "false", u"Notifications available"_s,
            {u"onboarding.enableNotifications"_s, u"onboarding.notNow"_s}, {}},
        {A::denied, "false", u"Notifications blocked in the desktop's settings"_s,
            {u"onboarding.blockedText"_s, u"onboarding.openSettings"_s, u"onboarding.notNow"_s},
            {u"onboarding.enableNotifications"_s}},
        {A::unavailable, "false", u"No notification service running"_s,
            {u"onboarding.noServiceText"_s, u"onboarding.tryAgain"_s},
            {u"onboarding.notNow"_s, u"onboarding.enableNotifications"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge.toStdString());
        Assistant a(QByteArray(R"({"onboarding.lastStep":2,"notifications.enabled":)") + c.preference + "}");
        a.h.notifications.setAuthorizationState(c.state);
        // The state is changed after the view was drawn, so the view has to be told to look again;
        // the fake's new state does not by itself redraw the step.
        a.view()->retryNotificationPermission();
        EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), c.badge);
        for (const QString& name : c.present)
            EXPECT_TRUE(a.find(name)) << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(a.find(name)) << name.toStdString();
    }
}

TEST(OnboardingReadinessStep, withoutANotificationServiceItSaysWhatThatMeansAndTryAgainLooksAgain)
{
    using A = platform::NotificationAuthorizationState;
    Assistant a(R"({"onboarding.lastStep":2,"notifications.enabled":false})");
    a.h.notifications.setAuthorizationState(A::unavailable);
    a.view()->retryNotificationPermission();
    EXPECT_EQ(a.text(u"onboarding.noServiceText"_s),
        u"Sessions still end on time; no message appears when one finishes."_s);
    // The desktop's notification service has started since.
    a.h.notifications.setAuthorizationState(A::authorized);
    // Only the click makes the step ask the service again. The preference was stored as false, so
    // a granted permission leads to "available" and not to "enabled".
    a.click(u"onboarding.tryAgain"_s);
    EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), u"Notifications available"_s);
    EXPECT_FALSE(a.find(u"onboarding.noServiceText"_s));
}

TEST(OnboardingReadinessStep, notNowTurnsThePreferenceOffAndEnableAsksAgain)
{
    using A = platform::NotificationAuthorizationState;
    Assistant a(R"({"onboarding.lastStep":2,"notifications.enabled":true})");
    a.h.notifications.setAuthorizationState(A::notDetermined);
    a.view()->retryNotificationPermission();
    // The choice is recorded twice. The preference goes from true to false in the defaults, and
    // the view remembers the deferral, which is what turns the buttons into the "Skipped for now"
    // row.
    a.click(u"onboarding.notNow"_s);
    EXPECT_EQ(a.defaults().boolValue(u"notifications.enabled"_s), false);
    EXPECT_TRUE(a.view()->deferredNotificationChoice());
    EXPECT_EQ(a.text(u"onboarding.skipped"_s), u"Skipped for now"_s);
    EXPECT_FALSE(a.find(u"onboarding.notNow"_s));
    ASSERT_EQ(a.find<VTButton>(u"onboarding.enableNotifications"_s)->kind(), VTButton::Kind::link);

    // The link asks again; the system now grants it.
    a.h.notifications.setAuthorizationState(A::authorized);
    // One click has three effects when permission is granted: the deferral is cleared, the
    // preference is switched on and the badge changes. The preference was false after Not Now, so
    // a badge alone would not prove the store.
    a.click(u"onboarding.enableNotifications"_s);
    EXPECT_FALSE(a.view()->deferredNotificationChoice());
    EXPECT_EQ(a.defaults().boolValue(u"notifications.enabled"_s), true);
    EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), u"Completion notifications enabled"_s);

    // Leaving the step and coming back keeps the choice of this presentation.
    a.click(u"onboarding.primary"_s);
    a.click(u"onboarding.back"_s);
    EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), u"Completion notifications enabled"_s);
}

// After Not Now, "Skipped for now" and the Enable Notifications link stand
// in one row, 8 apart, their middles on one line: the label as large as its
// text, which it draws from its top, and the link right after it.
TEST(OnboardingReadinessStep, skippedForNowAndTheLinkStandInOneRowEightApartCentredOnOneLine)
{
    using A = platform::NotificationAuthorizationState;
    Assistant a(R"({"onboarding.lastStep":2,"notifications.enabled":true})");
    a.h.notifications.setAuthorizationState(A::notDetermined);
    a.view()->retryNotificationPermission();
    a.click(u"onboarding.notNow"_s);
    auto* skipped = a.find<VTTextBlock>(u"onboarding.skipped"_s);
    auto* link = a.find<VTButton>(u"onboarding.enableNotifications"_s);
    ASSERT_TRUE(skipped && link);
    // Positions from geometry() are relative to the parent widget, so the two can be compared only
    // while they share one.
    ASSERT_EQ(skipped->parentWidget(), link->parentWidget());
    ASSERT_TRUE(skipped->isVisible() && link->isVisible());
    const QRect label = skipped->geometry();
    const QRect button = link->geometry();
    EXPECT_EQ(label.width(), skipped->sizeHint().width()) << "the label is wider than its text";
    EXPECT_EQ(label.height(), skipped->heightForWidth(label.width()))
        << "the label is taller than its text, which it draws from its top";
    EXPECT_EQ(button.size(), link->sizeHint());
    // QRect's right() is the last column inside the label, hence the extra 1: a label in columns 0
    // to 49 and a link starting at 58 have a gap of 58 - 49 - 1 = 8.
    EXPECT_EQ(button.left() - label.right() - 1, 8) << "the gap between them";
    // Twice the middle, so that an odd height counts.
    EXPECT_LE(std::abs((label.top() + label.bottom()) - (button.top() + button.bottom())), 1)
        << "label " << label.top() << "-" << label.bottom() << ", link " << button.top() << "-"
        << button.bottom();
}

TEST(OnboardingReadinessStep, refusedPermissionLeavesThePreferenceOffAndNotNowLeavesOnlyTheLabel)
{
    using A = platform::NotificationAuthorizationState;
    Assistant a(R"({"onboarding.lastStep":2,"notifications.enabled":false})");
    a.h.notifications.setAuthorizationState(A::denied);
    a.view()->retryNotificationPermission();
    a.click(u"onboarding.openSettings"_s); // nothing to open here; nothing changes
    EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), u"Notifications blocked in the desktop's settings"_s);
    // The explanation stays beside the label, but both buttons go. No Enable link appears as it
    // does in the undecided state, since a refused permission cannot be asked for again from here.
    a.click(u"onboarding.notNow"_s);
    EXPECT_TRUE(a.find(u"onboarding.blockedText"_s));
    EXPECT_TRUE(a.find(u"onboarding.skipped"_s));
    EXPECT_FALSE(a.find(u"onboarding.openSettings"_s));
    EXPECT_FALSE(a.find(u"onboarding.notNow"_s));

    // Granted meanwhile (the user changed it elsewhere): activation refreshes.
    a.h.notifications.setAuthorizationState(A::authorized);
    // Coming back to the app reads the permission anew without a click. The preference is still
    // false, so the badge says available and not enabled.
    a.view()->applicationBecameActive();
    Assistant::settle();
    EXPECT_EQ(a.badge(u"onboarding.readinessBadge"_s), u"Notifications available"_s);
}

// ---- browsers -------------------------------------------------------------------------------

namespace {

// Chrome's host manifest as the app writes it, naming an executable.
void registerChromeHost()
{
    // The place, the description and the allowed origin are taken from the checker, so the file
    // agrees with what it compares. A failed ASSERT leaves only this helper, and the badge checks
    // in the calling test then fail as well.
    const auto path = NativeHostRegistrationChecker().manifestPath(bridge::SupportedBrowser::googleChrome);
    ASSERT_TRUE(path);
    // The temporary home has no folders for Chrome, and QFile does not create missing ones, so the
    // path is made first.
    QDir().mkpath(QFileInfo(*path).absolutePath());
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QJsonDocument(QJsonObject {
                          {u"name"_s, u"com.quellmarch.browser_host"_s},
                          {u"description"_s, NativeHostRegistrationChecker::description},
                          {u"path"_s, u"/bin/sh"_s},
                          {u"type"_s, u"stdio"_s},
                          {u"allowed_origins"_s, QJsonArray {NativeHostRegistrationChecker::allowedOrigin()}},
                      })
            .toJson());
}

} // namespace

TEST(OnboardingBrowsersStep, theChromeRowFollowsInstallationConnectionAndTheSession)
{
    Assistant a(R"({"onboarding.lastStep":3})");
    // Nothing installed: setup is required whatever the extension says.
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Setup required"_s);
    EXPECT_EQ(a.find<VTTextBlock>(u"onboarding.browserDetail"_s)->lines().value(0).text, u"Google Chrome"_s);

    // The setup is built up one condition at a time: the application alone is not enough, the
    // manifest lifts the row to Connecting, and a recorded event makes it Ready.
    a.h.applications.install({.bundleIdentifier = chromeID, .displayName = u"Google Chrome"_s});
    a.click(u"onboarding.checkAgain"_s);
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Setup required"_s); // no manifest yet
    registerChromeHost();
    a.click(u"onboarding.checkAgain"_s);
    // Just launched: the extension is given time to connect.
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Connecting"_s);

    // An accepted event connects it.
    a.tracking().statusService().recordEvent(
        bridge::SupportedBrowser::googleChrome, a.h.wall.now(), std::nullopt);
    // Recording the event does not redraw the step; the connection is read again when Check Again
    // is clicked.
    a.click(u"onboarding.checkAgain"_s);
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Ready"_s);

    // From here on no Check Again is needed, because changes of the session reach the row by
    // themselves.
    ASSERT_TRUE(a.manager().startSession({.subject = u"Chemistry"_s, .duration = 1800}));
    Assistant::settle();
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Recording"_s);
    a.manager().pause();
    Assistant::settle();
    // A paused session leaves Chrome ready. The badge "Paused" is kept for paused browser
    // tracking, which is tested next with the session running again.
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Ready"_s);
    a.manager().resume();
    a.manager().setBrowserTrackingPaused(true);
    Assistant::settle();
    EXPECT_EQ(a.badge(u"onboarding.browserBadge"_s), u"Paused"_s);

    // The completion step sees the same connection.
    a.goTo(S::complete);
    EXPECT_EQ(a.find<VTTextBlock>(u"onboarding.featureRow"_s) != nullptr, true);
    QStringList titles;
    // The feature rows share one object name, so all are collected and searched by title, which
    // leaves their order open here.
    for (auto* row : a.view()->findChildren<VTTextBlock*>(u"onboarding.featureRow"_s))
        titles << row->lines().value(0).text;
    EXPECT_TRUE(titles.contains(u"Chrome is connected"_s)) << titles.join(u", "_s).toStdString();
}

TEST(OnboardingCompleteStep, chromeConnectsWhileShownAndTheNextRefreshSaysSo)
{
    Assistant a(R"({"onboarding.lastStep":7})");
    // The lambda settles before it searches, so rows of a replaced body are gone and cannot be
    // listed twice.
    const auto titles = [&] {
        QStringList list;
        Assistant::settle();
        for (auto* row : a.view()->findChildren<VTTextBlock*>(u"onboarding.featureRow"_s))
            list << row->lines().value(0).text;
        return list;
    };
    EXPECT_EQ(titles(),
        (QStringList {
            u"Activity tracking is ready"_s, u"Chrome is not connected"_s, u"Change anything later"_s}));
    // Chrome is not added to the fake application list in this test, yet the row turns to
    // connected: the completion step follows the connection, not the installation.
    registerChromeHost();
    a.tracking().statusService().recordEvent(
        bridge::SupportedBrowser::googleChrome, a.h.wall.now(), std::nullopt);
    EXPECT_EQ(titles().value(1), u"Chrome is not connected"_s); // nothing refreshed yet
    a.view()->applicationBecameActive();
    EXPECT_EQ(titles().value(1), u"Chrome is connected"_s);
}

// ---- preferences -----------------------------------------------------------------------------

TEST(OnboardingPreferencesStep, controlsWriteThroughAndUnofferedValuesStay)
{
    Assistant a(R"({"onboarding.lastStep":4,"session.defaultDuration":1200,"tracking.pdf.enabled":true})");
    auto* duration = a.find<QComboBox>(u"onboarding.defaultDuration"_s);
    auto* threshold = a.find<QComboBox>(u"onboarding.inactivityThreshold"_s);
    ASSERT_TRUE(duration && threshold);
    // 20 minutes is no item: none is selected and the value stays stored.
    EXPECT_EQ(duration->currentIndex(), -1);
    EXPECT_EQ(a.preferences().defaultDuration(), 1200.0);
    EXPECT_EQ(threshold->currentText(), u"90 sec"_s);

    // The signal is emitted directly, which does not move the selection by itself. That the text
    // becomes "60 min" shows that the picker follows the stored value.
    duration->activated(3);
    EXPECT_EQ(duration->currentText(), u"60 min"_s);
    EXPECT_EQ(a.defaults().numberValue(u"session.defaultDuration"_s), 3600.0);
    // Setting the index in code does not emit activated, which Qt sends for a choice by the user,
    // so both calls are needed to imitate one.
    threshold->setCurrentIndex(2);
    threshold->activated(2);
    EXPECT_EQ(a.preferences().inactivityThreshold(), 300.0);

    auto* browser = a.find<QCheckBox>(u"onboarding.browserTracking"_s);
    auto* pdf = a.find<QCheckBox>(u"onboarding.pdfDetection"_s);
    EXPECT_TRUE(pdf->isEnabled());
    // Turning browser tracking off only locks the PDF box. Its tick and its stored value stay, so
    // turning tracking on again restores the earlier choice without another click.
    browser->click();
    EXPECT_FALSE(a.preferences().browserTrackingEnabled());
    EXPECT_FALSE(pdf->isEnabled());
    EXPECT_TRUE(pdf->isChecked());
    EXPECT_TRUE(a.preferences().localPDFDetectionEnabled());
    browser->click();
    EXPECT_TRUE(pdf->isEnabled());
    EXPECT_TRUE(pdf->isChecked());

    // Both values are read first, so the test does not depend on their defaults; it checks that
    // one flips and that its neighbour stays.
    const bool goal = a.preferences().rememberLastGoal();
    const bool subject = a.preferences().rememberLastSubject();
    a.find<QCheckBox>(u"onboarding.rememberSubject"_s)->click();
    EXPECT_EQ(a.preferences().rememberLastSubject(), !subject);
    EXPECT_EQ(a.preferences().rememberLastGoal(), goal);
}

// A stored value that none of the step's items holds (a length or threshold
// set in Settings, a restored one) is named on its picker in the words
// Settings has for it, whole. Opening the step or its lists and leaving it
// stores nothing; an item chosen is stored as ever, and a value of no item
// set elsewhere is named again.
TEST(OnboardingPreferencesStep, aValueOfNoItemIsNamedAndStoredUntilAnItemIsChosen)
{
    struct Picker
    {
        const char* objectName;
        const char* key;
        double stored;
        QString shown;
    };
    struct Case
    {
        Picker duration;
        Picker threshold;
    };
    const auto duration = [](double stored, const QString& shown) {
        return Picker {"onboarding.defaultDuration", "session.defaultDuration", stored, shown};
    };
    const auto threshold = [](double stored, const QString& shown) {
        return Picker {"onboarding.inactivityThreshold", "tracking.inactivityThreshold", stored, shown};
    };
    // Lengths are named in hours, minutes and seconds, 750 being 12m 30s, while thresholds stay in
    // seconds with their fraction. The last row holds values that are items and so take the items'
    // own wording.
    const std::vector<Case> cases {
        {duration(5400, u"1h 30m"_s), threshold(200, u"200 sec"_s)},
        {duration(3000, u"50m"_s), threshold(1234.5, u"1234.5 sec"_s)},
        {duration(750, u"12m 30s"_s), threshold(1800, u"1800 sec"_s)},
        {duration(86400, u"24h"_s), threshold(90.25, u"90.25 sec"_s)},
        // Held by an item: named by it.
        {duration(1500, u"25 min"_s), threshold(120, u"2 min"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration.shown.toStdString() + " / " + c.threshold.shown.toStdString());
        // Both values go into one file, so a single launch tests the two pickers, and a write
        // meant for one that hits the other is noticed.
        const QByteArray stored = QJsonDocument(
            QJsonObject {{u"onboarding.lastStep"_s, 4}, {QLatin1String(c.duration.key), c.duration.stored},
                {QLatin1String(c.threshold.key), c.threshold.stored}})
                                      .toJson(QJsonDocument::Compact);
        Assistant a(stored);
        ASSERT_EQ(a.view()->step(), S::preferences);
        const QString file = a.h.home() + u"/config/Quellmarch/user-defaults-v1.json"_s;
        // The file is parsed from disk apart from the app's own answer, so a value changed only in
        // memory or only on disk shows up. A missing key reads as -1, which none of the rows uses.
        const auto storedInFile = [&](const Picker& p) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return QJsonDocument::fromJson(f.readAll())[u"values"_s][QLatin1String(p.key)].toDouble(-1);
        };
        // These checks run after each action that must not store anything. Each picker is searched
        // for again, because a step change replaces it.
        const auto expectUnchanged = [&](const char* when) {
            SCOPED_TRACE(when);
            for (const Picker& p : {c.duration, c.threshold}) {
                SCOPED_TRACE(p.key);
                auto* picker = a.find<QComboBox>(QLatin1String(p.objectName));
                ASSERT_TRUE(picker);
                EXPECT_EQ(settingsControls::shownText(picker), p.shown);
                // An item is selected exactly when one holds the stored value: for 5400 both sides
                // are false, for 1500 both are true. A nearby item must not be selected instead.
                EXPECT_EQ(picker->findData(p.stored) >= 0, picker->currentIndex() >= 0);
                EXPECT_GE(picker->width(), settingsControls::pickerFaceSize(p.shown).width())
                    << "the name is cut";
                // Whole as the face lays it out, in the text's own width
                // and not only in whole pixels.
                EXPECT_EQ(QFontMetrics(VTFont::body())
                              .elidedText(p.shown, Qt::ElideRight,
                                  picker->width() - settingsControls::pickerFaceSize(QString()).width()),
                    p.shown)
                    << "the name is cut at " << picker->width() << " wide";
                EXPECT_EQ(a.defaults().numberValue(QLatin1String(p.key)), p.stored);
                EXPECT_EQ(storedInFile(p), p.stored);
            }
        };
        expectUnchanged("opened");
        for (const Picker& p : {c.duration, c.threshold}) {
            auto* picker = a.find<QComboBox>(QLatin1String(p.objectName));
            picker->setFocus();
            // Opening a list can highlight an item, and closing it must not count as choosing that
            // item. The hidePopup below makes sure the list is closed before the next picker gets
            // its key.
            QTest::keyClick(picker, Qt::Key_Space); // opens its list
            Assistant::settle();
            QTest::keyClick(picker->view(), Qt::Key_Escape);
            picker->hidePopup();
        }
        expectUnchanged("after opening and closing the lists");
        // Leaving takes the pickers away and coming back builds them from the store, so a value
        // written on the way out would show up here.
        a.view()->goToNextStep();
        a.settle();
        a.view()->goBack();
        a.settle();
        ASSERT_EQ(a.view()->step(), S::preferences);
        expectUnchanged("after leaving the step and coming back");

        for (const Picker& p : {c.duration, c.threshold}) {
            SCOPED_TRACE(p.key);
            auto* picker = a.find<QComboBox>(QLatin1String(p.objectName));
            const QString firstItem = picker->itemText(0);
            // The value is read from the item itself, so the test holds whichever lengths the list
            // begins with.
            const double firstValue = picker->itemData(0).toDouble();
            picker->activated(0);
            EXPECT_EQ(settingsControls::shownText(picker), firstItem);
            EXPECT_EQ(a.defaults().numberValue(QLatin1String(p.key)), firstValue);
            EXPECT_EQ(storedInFile(p), firstValue);
        }
        // Set elsewhere (Settings, a restore) while the step shows.
        a.preferences().setDefaultDuration(c.duration.stored);
        a.preferences().setInactivityThreshold(c.threshold.stored);
        // The pickers stood on their first item, so they have to follow a change they did not make
        // and, for a value of no item, give up the selection again.
        expectUnchanged("set again elsewhere");
    }
}

// ---- test session -----------------------------------------------------------------------------

TEST(OnboardingTestSessionStep, aTestEndsByItselfAtSixtySecondsIntoTheCardWithoutASummary)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    // The application in front is set before the test begins, since the session starts with
    // whatever is in front then. This one has no classification, which gives the first state text.
    a.h.frontmost.activate(u"Tool"_s, u"org.example.tool"_s);
    EXPECT_TRUE(a.find(u"onboarding.testIntro"_s));
    a.click(u"onboarding.beginTest"_s);
    ASSERT_TRUE(a.view()->testSessionID());
    const auto session = a.manager().activeSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->subject(), u"Vantorelle Setup"_s);
    // The identifier is how the assistant later tells its own session from any other that runs or
    // ends.
    EXPECT_EQ(a.view()->testSessionID(), session->id());
    EXPECT_TRUE(a.find(u"onboarding.testRunningText"_s));
    EXPECT_EQ(a.text(u"onboarding.currentState"_s), u"Current state: Unclassified"_s);

    // The running display follows the engine in place.
    VTTextBlock* state = a.view()->currentStateLabel();
    a.switchTo(u"Pages"_s, u"com.apple.iWork.Pages"_s);
    // The label is the same object after the switch: running updates change its text and do not
    // rebuild the body, so the buttons beside it also survive.
    EXPECT_EQ(a.view()->currentStateLabel(), state);
    EXPECT_EQ(a.text(u"onboarding.currentState"_s), u"Current state: Focused"_s);
    a.click(u"onboarding.pauseResume"_s);
    EXPECT_EQ(session->status(), StudySessionStatus::paused);
    EXPECT_EQ(a.find<QAbstractButton>(u"onboarding.pauseResume"_s)->text(), u"Resume"_s);
    a.click(u"onboarding.pauseResume"_s);
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    EXPECT_EQ(a.find<QAbstractButton>(u"onboarding.pauseResume"_s)->text(), u"Pause"_s);

    a.advance(30);
    // The two jumps add up to 61 seconds, so the second tick finds the timer run out. The card
    // still says 1m, as the session ends at its 60 seconds and not at the moment of the tick.
    a.advance(31);
    EXPECT_FALSE(a.manager().activeSession());
    EXPECT_TRUE(a.find(u"onboarding.resultRecorded"_s));
    EXPECT_EQ(a.text(u"onboarding.resultRecorded"_s), u"Test session recorded: 1m"_s);
    // The end of the assistant's own session must leave nothing pending for a review and open no
    // second sheet over the assistant.
    EXPECT_FALSE(a.manager().pendingPostSession());
    EXPECT_FALSE(a.h.app->mainWindowView()->postSessionSheet());
    // The frame still moves on, and the session stays in the history.
    a.click(u"onboarding.primary"_s);
    // The session is looked up in the store by its identifier, since holding the pointer would not
    // prove that it was kept.
    EXPECT_TRUE(a.h.app->dependencies().modelContext()->session(session->id()));
}

TEST(OnboardingTestSessionStep, anotherSessionDisablesBeginAndNeverShowsTheRunningDisplay)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    // This session is started past the assistant, so the view holds no identifier for it. It
    // blocks the button, but it must be shown neither as a running test nor, once it has ended, as
    // a result.
    ASSERT_TRUE(a.manager().startSession({.subject = u"History"_s, .duration = 1800}));
    Assistant::settle();
    EXPECT_FALSE(a.find(u"onboarding.beginTest"_s)->isEnabled());
    EXPECT_FALSE(a.find(u"onboarding.testRunningText"_s));
    EXPECT_FALSE(a.view()->isRunningTestSession());
    a.manager().endSession();
    Assistant::settle();
    EXPECT_TRUE(a.find(u"onboarding.beginTest"_s)->isEnabled());
    EXPECT_FALSE(a.find(u"onboarding.resultRecorded"_s));
}

TEST(OnboardingTestSessionStep, theResultCardSaysWhetherTheAppItselfWasAllThatWasSeen)
{
    struct Case
    {
        const char* what;
        // With 60 seconds recorded, 1 second elsewhere leaves 59 in the app itself, above the
        // limit of 60 less the tolerance, and warns; 10 seconds leave 50 and do not.
        double elsewhere; // seconds in another application
        bool warned;
    };
    const Case cases[] = {
        {"all of it in the app itself", 0, true},
        {"within the tolerance elsewhere", 1, true},
        {"beyond the tolerance elsewhere", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assistant a(R"({"onboarding.lastStep":5})");
        a.h.frontmost.activate(u"Vantorelle"_s, u"com.quellmarch.Quellmarch"_s);
        a.click(u"onboarding.beginTest"_s);
        if (c.elsewhere > 0) {
            a.switchTo(u"Tool"_s, u"org.example.tool"_s);
            a.advance(c.elsewhere);
            a.switchTo(u"Vantorelle"_s, u"com.quellmarch.Quellmarch"_s);
        }
        // This brings the total to 60 seconds wherever they were spent, for example 10 + 50, and
        // the extra second lets a tick pass the end.
        a.advance(60 - c.elsewhere);
        a.advance(1);
        ASSERT_TRUE(a.find(u"onboarding.resultRecorded"_s));
        EXPECT_EQ(a.text(u"onboarding.resultCoverage"_s), u"Coverage 100%"_s);
        // The text is empty when the card shows no warning, so the comparison below covers both
        // outcomes.
        const QString warning = a.text(u"onboarding.resultWarning"_s);
        EXPECT_EQ(warning.startsWith(u"Vantorelle itself was visible"_s), c.warned) << warning.toStdString();
    }
}

// ---- classification ------------------------------------------------------------------------------

TEST(OnboardingClassificationStep, withoutATestSessionOrWithNothingToClassify)
{
    Assistant a(R"({"onboarding.lastStep":6})");
    EXPECT_EQ(a.view()->findChildren<QWidget*>(u"onboarding.legendRow"_s).size(), 4);
    EXPECT_EQ(
        a.text(u"onboarding.noCandidates"_s), u"You can classify anything later, from a session review."_s);

    // Without a test session the step speaks of classifying later. Now a test is run in an
    // application that is classified as focused from the start, which leaves a finished test with
    // no candidates and so the other wording.
    a.click(u"onboarding.back"_s);
    a.h.frontmost.activate(u"Pages"_s, u"com.apple.iWork.Pages"_s);
    a.click(u"onboarding.beginTest"_s);
    a.click(u"onboarding.completeTest"_s);
    a.click(u"onboarding.primary"_s);
    EXPECT_EQ(a.text(u"onboarding.noCandidates"_s), u"Nothing from the test session needs classifying."_s);
}

TEST(OnboardingClassificationStep, showsThreeCandidatesAndRefillsAfterAChoiceOnTheTestSessionOnly)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    a.h.frontmost.activate(u"Tool One"_s, u"org.example.one"_s);
    a.click(u"onboarding.beginTest"_s);
    // Each application gets 10 seconds, because a segment without length would not be offered. The
    // total of 40 stays below the timer, so the test is ended with the button.
    a.advance(10);
    a.switchTo(u"Tool Two"_s, u"org.example.two"_s);
    a.advance(10);
    a.switchTo(u""_s, u"org.example.three"_s);
    a.advance(10);
    // The long name stands fourth and is hidden at first; when it moves up its row must hold the
    // whole name and not a shortened one.
    const QString longName = QString(200, u'W');
    a.switchTo(longName, u"org.example.four"_s);
    a.advance(10);
    a.click(u"onboarding.completeTest"_s);
    a.click(u"onboarding.primary"_s);
    ASSERT_EQ(a.view()->step(), S::classification);

    const auto labels = [&] {
        Assistant::settle();
        QStringList list;
        for (auto* row : a.view()->findChildren<VTTextBlock*>(u"onboarding.candidateLabel"_s))
            list << row->lines().value(0).text;
        return list;
    };
    // The engine names an application without a name itself.
    EXPECT_EQ(labels(), (QStringList {u"Tool One"_s, u"Tool Two"_s, u"Unknown application"_s}));
    EXPECT_EQ(a.text(u"onboarding.candidatesEyebrow"_s), u"FROM YOUR TEST SESSION"_s);

    // "Unclassified" keeps it listed; "Focused" takes it out for the fourth.
    auto* first = a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s).value(0);
    ASSERT_TRUE(first && first->menu());
    first->menu()->findChild<QAction*>(u"onboarding.classify.unclassified"_s)->trigger();
    EXPECT_EQ(labels().value(0), u"Tool One"_s);
    // The button is fetched again, since a choice can rebuild the rows and labels() then deletes
    // the old ones.
    first = a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s).value(0);
    first->menu()->findChild<QAction*>(u"onboarding.classify.focused"_s)->trigger();
    // The row for Tool One is gone, the others keep their order and the fourth candidate fills the
    // free place at the end.
    EXPECT_EQ(labels(), (QStringList {u"Tool Two"_s, u"Unknown application"_s, longName}));

    // Only the test session was relabelled: no rule for later sessions.
    const auto session = a.h.app->dependencies().modelContext()->session(*a.view()->testSessionID());
    int focused = 0;
    // The sum counts the segments that have both the right application and the new classification.
    // At least one is asked for, as the time in one application may be split over several
    // segments.
    for (const auto& segment : session->segments())
        focused += segment->bundleIdentifier() == u"org.example.one"_s
            && segment->classification() == ActivityClassification::focused;
    EXPECT_GE(focused, 1);
    // The same application in a later session is the real test of scope: had the choice made a
    // lasting rule, this session would start as focused.
    a.h.frontmost.activate(u"Tool One"_s, u"org.example.one"_s);
    ASSERT_TRUE(a.manager().startSession({.subject = u"Later"_s, .duration = 1800}));
    EXPECT_EQ(a.manager().currentClassification(), ActivityClassification::unclassified);
}

TEST(OnboardingClassificationStep, afterAPickTheKeyboardGoesToTheNextRowAndToContinueOnlyWhenNoneIsLeft)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    a.h.frontmost.activate(u"Tool One"_s, u"org.example.one"_s);
    a.click(u"onboarding.beginTest"_s);
    a.advance(10);
    for (const QString& n : {u"Two"_s, u"Three"_s, u"Four"_s}) {
        a.switchTo(u"Tool "_s + n, u"org.example."_s + n.toLower());
        a.advance(10);
    }
    a.click(u"onboarding.completeTest"_s);
    a.click(u"onboarding.primary"_s);
    ASSERT_EQ(a.view()->step(), S::classification);

    // A row is found by its label and its button inside that row, so the result does not depend on
    // positions that shift after each pick. It is null when the name is not listed at the moment.
    const auto buttonOf = [&](const QString& name) -> QWidget* {
        Assistant::settle();
        for (auto* row : a.view()->findChildren<QWidget*>(u"onboarding.candidate"_s)) {
            auto* label = row->findChild<VTTextBlock*>(u"onboarding.candidateLabel"_s);
            if (label && label->lines().value(0).text == name)
                return row->findChild<QPushButton*>(u"onboarding.classify"_s);
        }
        return nullptr;
    };
    // Each pick is made from the row's own button, as Space opens its menu.
    struct Pick
    {
        QString row;
        const char* choice;
        QString next; // empty: Continue
    };
    // Three rows show at a time, starting with One, Two and Three. Removing One brings in Four, so
    // the picks then work on Two, Three and Four. Taking Four, now last, wraps round to Two; after
    // Two only Three is left, and after Three nothing.
    const Pick picks[] = {
        // The row goes and the one after it takes the keyboard.
        {u"Tool One"_s, "focused", u"Tool Two"_s},
        // "Unclassified" keeps the row; the keyboard still moves on.
        {u"Tool Two"_s, "unclassified", u"Tool Three"_s},
        // After the last row, the first one still left.
        {u"Tool Four"_s, "distracting", u"Tool Two"_s},
        {u"Tool Two"_s, "neutral", u"Tool Three"_s},
        // Nothing left to classify: Continue.
        {u"Tool Three"_s, "ignored", QString()},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.row.toStdString() + " " + pick.choice);
        auto* button = qobject_cast<QPushButton*>(buttonOf(pick.row));
        ASSERT_TRUE(button && button->menu());
        // The focus has to be in the row before the choice, because where it goes next is decided
        // from the row that had it.
        button->setFocus(Qt::TabFocusReason);
        button->menu()
            ->findChild<QAction*>(u"onboarding.classify."_s + QString::fromLatin1(pick.choice))
            ->trigger();
        // The expected button is looked up after the choice, when the rows have been rebuilt; one
        // fetched earlier might no longer exist.
        QWidget* expected = pick.next.isEmpty() ? a.find(u"onboarding.primary"_s) : buttonOf(pick.next);
        ASSERT_TRUE(expected);
        // The window's own focus widget is asked, since the application-wide one is null while no
        // window is active.
        EXPECT_EQ(a.view()->window()->focusWidget(), expected);
    }
    EXPECT_TRUE(a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s).isEmpty());
}

TEST(OnboardingClassificationStep, aWebsiteRowTakesTheWebsiteOperation)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    a.click(u"onboarding.beginTest"_s);
    a.advance(5);
    a.click(u"onboarding.completeTest"_s);
    ModelContext& store = *a.h.app->dependencies().modelContext();
    const auto session = store.session(*a.view()->testSessionID());
    ASSERT_TRUE(session);
    // With no extension running, the website segment is added by hand to the ended session. The
    // second one stands for Chrome itself, with the same application name and bundle identifier
    // but no host name.
    const auto website = qmtest::addSegment(session,
        {.from = 5,
            .to = 8,
            .classification = "unclassified",
            .source = u"website"_s,
            .applicationName = u"Google Chrome"_s,
            .bundleIdentifier = chromeID,
            .hostname = u"example.org"_s});
    const auto browser = qmtest::addSegment(session,
        {.from = 8,
            .to = 9,
            .classification = "unclassified",
            .source = u"application"_s,
            .applicationName = u"Google Chrome"_s,
            .bundleIdentifier = chromeID});
    // A choice for one session relabels that tab of it.
    website->setTabSessionIdentifier(QUuid::createUuid());
    ASSERT_TRUE(store.save());
    a.click(u"onboarding.primary"_s);
    // Two rows are expected, the two added segments; the 5 seconds recorded by the session itself
    // are not among them.
    ASSERT_EQ(a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s).size(), 2);
    a.view()
        ->findChildren<QPushButton*>(u"onboarding.classify"_s)[0]
        ->menu()
        ->findChild<QAction*>(u"onboarding.classify.distracting"_s)
        ->trigger();
    EXPECT_EQ(website->classification(), ActivityClassification::distracting);
    // Both segments carry Chrome's bundle identifier, so a choice made by application could not
    // tell them apart. That this one stays unclassified shows the website operation was taken.
    EXPECT_EQ(browser->classification(), ActivityClassification::unclassified);
}

TEST(OnboardingClassificationStep, aChoiceAfterTheTestSessionWasDeletedDoesNothing)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    a.h.frontmost.activate(u"Tool"_s, u"org.example.tool"_s);
    a.click(u"onboarding.beginTest"_s);
    a.advance(5);
    a.click(u"onboarding.completeTest"_s);
    a.click(u"onboarding.primary"_s);
    const auto rows = a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s);
    ASSERT_EQ(rows.size(), 1);
    // Each row carries its segment's identifier as a property. It is read before the deletion,
    // which removes the row.
    const QUuid segmentID = rows[0]->parentWidget()->property("segmentID").toUuid();
    const QUuid sessionID = *a.view()->testSessionID();
    ASSERT_TRUE(a.manager().deleteSessions({a.h.app->dependencies().modelContext()->session(sessionID)}));
    Assistant::settle();
    EXPECT_FALSE(a.view()->testSession());
    EXPECT_EQ(
        a.text(u"onboarding.noCandidates"_s), u"You can classify anything later, from a session review."_s);
    // The call is made directly because no row is left to click; it stands for a choice that
    // arrives late. It has to end quietly, without bringing the session back.
    a.view()->classifyTestActivity(segmentID, ActivityClassification::focused);
    EXPECT_FALSE(a.h.app->dependencies().modelContext()->session(sessionID));
    // Back on the test step the introduction shows again.
    a.click(u"onboarding.back"_s);
    // With its session gone the step has neither a running test nor a result to show, so a new
    // test can be started.
    EXPECT_TRUE(a.find(u"onboarding.beginTest"_s));
}

// The "Classify" menus look as the settings' pickers do, in light and dark:
// the title and a chevron on the page with no box round them, on the app's
// hover panel under the pointer.
TEST(OnboardingClassificationStep, theClassifyMenusAreDrawnAsTheSettingsPickers)
{
    Assistant a(R"({"onboarding.lastStep":5})");
    a.h.frontmost.activate(u"Tool One"_s, u"org.example.one"_s);
    a.click(u"onboarding.beginTest"_s);
    a.advance(10);
    a.click(u"onboarding.completeTest"_s);
    a.click(u"onboarding.primary"_s);
    auto* classify = a.view()->findChildren<QPushButton*>(u"onboarding.classify"_s).value(0);
    ASSERT_TRUE(classify);
    // The picker is built only to be measured and is never shown. It has no parent that would
    // delete it, hence the unique_ptr.
    std::unique_ptr<QComboBox> picker(settingsControls::picker(
        u"settingsPicker"_s, u"Picker"_s, 120, {{u"Focused"_s, 1}, {u"Distracted"_s, 2}},
        [] { return QVariant(1); }, [](const QVariant&) {}));
    EXPECT_EQ(classify->height(), picker->sizeHint().height());
    // Colours count as equal within 10 per channel, so slight differences in drawing do not fail
    // the test.
    const auto near = [](QColor x, QColor y) {
        return std::abs(x.red() - y.red()) <= 10 && std::abs(x.green() - y.green()) <= 10
            && std::abs(x.blue() - y.blue()) <= 10;
    };
    QWidget* window = classify->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        SCOPED_TRACE(mode == VTAppearance::Mode::dark ? "dark" : "light");
        VTAppearance::instance().setMode(mode);
        Assistant::settle();
        // The picture is taken of the whole window, so the button's place is converted to window
        // coordinates before pixels are read.
        const QRect at(classify->mapTo(window, QPoint(0, 0)), classify->size());
        // Inside its corner as just beside it: nothing drawn round it.
        QImage shown = window->grab().toImage();
        // The page colour is taken 3 pixels to the left of the button and compared with a point 2
        // pixels inside it; a frame or a filled background would make them differ.
        const QColor page = shown.pixelColor(at.left() - 3, at.top() + 3);
        EXPECT_TRUE(near(shown.pixelColor(at.left() + 2, at.top() + 3), page))
            << shown.pixelColor(at.left() + 2, at.top() + 3).name().toStdString() << " on "
            << page.name().toStdString();
        const QPoint middle(4, classify->height() / 2);
        // The pointer over it (as the window system would say on a display).
        QCursor::setPos(classify->mapToGlobal(middle));
        // Moving the cursor need not bring an enter event without a real display, so the hover
        // state that the style reads is set by hand and a repaint requested.
        classify->setAttribute(Qt::WA_UnderMouse, true);
        classify->update();
        Assistant::settle();
        shown = window->grab().toImage();
        EXPECT_TRUE(near(shown.pixelColor(at.left() + 4, at.top() + classify->height() / 2),
            VTPalette::hoverFill.resolved()))
            << shown.pixelColor(at.left() + 4, at.top() + classify->height() / 2).name().toStdString();
        // The hover state is taken back before the next mode, since the first picture of that
        // round has to show the button without its panel.
        classify->setAttribute(Qt::WA_UnderMouse, false);
        QCursor::setPos(window->mapToGlobal(QPoint(2, 2)));
        Assistant::settle();
    }
    // The appearance is one object shared by the whole process, so it is handed back to the
    // system's mode; otherwise tests that run later would be drawn in dark.
    VTAppearance::instance().setMode(VTAppearance::Mode::system);
}
