// The setup test's results sheet and the screen's setup-test controls.
#include "app/diagnostics/view/SetupTestResultsView.h"

#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "app/diagnostics/view/DiagnosticsViewParts.h"
#include "app/model/ModelContext.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace diagnosticstest;
using Notification = platform::NotificationAuthorizationState;

namespace {

// Answers the notification state only when told to.
class HeldNotificationPoster final : public platform::NotificationPosting
{
public:
    // Answers at once from the current state and leaves pending alone, so only the callback form
    // below can hold up a run.
    Notification authorizationState() override { return state; }
    // Keeps the callback instead of calling it. A run that asks here stays in progress until
    // answer(), which gives the tests time to look at the running state.
    void readAuthorizationState(std::function<void(Notification)> done) override
    {
        pending.push_back(std::move(done));
    }
    void post(const QString&, const QString&) override { }
    // Hands the state as it is now, not as it was when asked, to the waiting callbacks. With
    // nothing waiting it does nothing, so tests may call it whether or not a read was made.
    void answer()
    {
        // The list is moved out before the loop because a callback may start another read. That
        // read lands in the emptied pending list and waits for the next answer(), instead of
        // growing the vector being walked.
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& done : waiting)
            done(state);
    }
    Notification state = Notification::authorized;
    std::vector<std::function<void(Notification)>> pending;
};

// The surroundings of one setup test. Member order matters: preferences is built on defaults and
// notifications on poster, so each must follow the member it uses. Tests declare this before the
// model and view, so it is destroyed after them.
struct SetupWorld
{
    // Runs once the members exist, so world.dir and preferences are ready to use. Both settings
    // start switched on; a test that wants a check out of the way turns its setting off.
    SetupWorld()
    {
        context = ModelContext::open(world.dir.filePath(QStringLiteral("Quellmarch.store")));
        preferences.setNotificationsEnabled(true);
        preferences.setBrowserTrackingEnabled(true);
    }

    // Dereferences context, so the store must already be open. The registration checker gets a
    // home folder under world.dir, which keeps its lookups inside the test's own directory.
    SetupDiagnosticsViewModel::Environment environment()
    {
        return {
            .catalog = world.catalog,
            .frontmost = frontmost,
            .notifications = notifications,
            .preferences = preferences,
            .modelContext = *context,
            .clipboard = world.clipboard,
            .wallClock = world.wall,
            .registration = NativeHostRegistrationChecker(world.dir.filePath(QStringLiteral("home"))),
            .appVersion = QStringLiteral("1.4.0"),
            .appBuild = QStringLiteral("7"),
            .system = world.system,
        };
    }

    DiagnosticsWorld world;
    std::unique_ptr<ModelContext> context;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
    platform::FakeFrontmostApplicationProvider frontmost;
    HeldNotificationPoster poster;
    QuellmarchNotificationService notifications {poster};
};

// Searches the whole tree below root, hidden widgets included, and gives null when no object has
// both this name and type. Most callers use the result directly, so a renamed object needs its
// test changed too.
template<typename T> T* child(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// The view is shown before the run because isVisible() is false for any child of a window that is
// not shown. The held poster then splits the run in two: expectations before answer() see the
// running state, those after it see the report.
TEST(SetupTestResultsView, ShowsTheRunningStateUntilTheFirstReport)
{
    SetupWorld setup;
    SetupDiagnosticsViewModel model(*setup.world.coordinator, setup.environment());
    // Counts calls of the run-again callback. The callback starts nothing itself, so the test
    // calls model.run() by hand after the click.
    int runs = 0;
    SetupTestResultsView view(
        model, [&] { ++runs; }, [](SetupTestAction) {});
    view.resize(700, 660);
    view.show();
    model.run();

    EXPECT_TRUE(view.runningState()->isVisible());
    EXPECT_FALSE(view.reportView()->isVisible());
    EXPECT_EQ(
        child<VTTextBlock>(&view, "setupTestRunningTitle")->lines().at(0).text, "Checking Vantorelle setup…");
    EXPECT_EQ(child<VTTextBlock>(&view, "setupTestRunningNote")->lines().at(0).text,
        "This reads configuration and connection metadata only.");
    EXPECT_FALSE(view.copyReportButton()->isEnabled());
    EXPECT_FALSE(view.runAgainButton()->isEnabled());
    EXPECT_TRUE(view.busyIndicator()->isVisible());
    // Done stays usable during a run, unlike Copy and Run Again.
    EXPECT_TRUE(view.doneButton()->isEnabled());
    EXPECT_FALSE(view.messageLine()->isVisible());

    setup.poster.answer();
    EXPECT_FALSE(view.runningState()->isVisible());
    EXPECT_TRUE(view.reportView()->isVisible());
    EXPECT_TRUE(view.copyReportButton()->isEnabled());
    EXPECT_TRUE(view.runAgainButton()->isEnabled());
    EXPECT_FALSE(view.busyIndicator()->isVisible());

    // Must come after answer(): the button is disabled during a run, and a disabled button ignores
    // clicks.
    QTest::mouseClick(view.runAgainButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // A run from the sheet keeps the old report on show, with the spinner.
    model.run();
    EXPECT_TRUE(view.reportView()->isVisible());
    EXPECT_FALSE(view.runAgainButton()->isEnabled());
    EXPECT_TRUE(view.busyIndicator()->isVisible());
    setup.poster.answer();
}

// Dividers sit only between neighbouring rows, so 8 rows give 8 - 1 = 7.
TEST(SetupTestResultsView, EightRowsSevenDividersAndTheOverallCard)
{
    SetupWorld setup;
    setup.world.installChrome();
    SetupDiagnosticsViewModel model(*setup.world.coordinator, setup.environment());
    SetupTestResultsView view(
        model, [] {}, [](SetupTestAction) {});
    view.resize(700, 660);
    view.show();
    model.run();
    setup.poster.answer();
    // Stops here without a report, since the loop below dereferences it.
    ASSERT_TRUE(model.report());

    ASSERT_EQ(view.checkRows().size(), 8);
    EXPECT_EQ(view.dividers().size(), 7);
    // The order counts as well as the names: row i is compared with expectedRows.at(i) and with
    // the report's item i, so rows must follow the order of the report.
    const QStringList expectedRows {"checkRow.applicationTracking", "checkRow.activitySampling",
        "checkRow.sessionPersistence", "checkRow.chromeApplication", "checkRow.nativeHost",
        "checkRow.chromeExtension", "checkRow.nativeMessaging", "checkRow.notifications"};
    for (int i = 0; i < 8; ++i) {
        const auto item = model.report()->items.at(i);
        QWidget* row = view.checkRows().at(i);
        EXPECT_EQ(row->objectName(), expectedRows.at(i));
        auto* texts = child<VTTextBlock>(row, "checkTexts");
        // Expected texts come from the same title() and label() functions and from the report, so
        // this checks that each row shows its own item, not the exact wording.
        EXPECT_EQ(texts->lines().at(0).text, title(item.kind));
        EXPECT_EQ(texts->lines().at(1).text, item.detail);
        auto* badge = child<StatusBadge>(row, "checkBadge");
        EXPECT_EQ(badge->title(), label(item.status));
        EXPECT_EQ(badge->systemImage(), SetupTestResultsView::symbol(item.status));
        EXPECT_EQ(badge->tone(), SetupTestResultsView::tone(item.status));
        // symbol() is overloaded: the badge uses the one for the status, while this one takes the
        // kind of check and must name a symbol that exists.
        EXPECT_TRUE(VTSymbol::isAvailable(SetupTestResultsView::symbol(item.kind)));
    }
    // The overall item has a card of its own and must not appear among the rows as well.
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("checkRow.overallReadiness")).size(), 0);

    // No manifest: the host needs attention and the repair is offered.
    const auto overall = model.report()->overallItem();
    EXPECT_EQ(
        child<VTTextBlock>(view.overallCard(), "overallStatusLabel")->lines().at(0).text, "Needs attention");
    EXPECT_EQ(child<VTTextBlock>(view.overallCard(), "overallDetail")->lines().at(0).text, overall.detail);
    EXPECT_EQ(child<StatusBadge>(view.overallCard(), "overallBadge")->tone(), QuellmarchStatusTone::warning);
    ASSERT_TRUE(view.actionButton());
    EXPECT_EQ(view.actionButton()->text(), "Repair Native Host");
    EXPECT_EQ(view.actionButton()->systemImage(), "wrench.and.screwdriver");

    EXPECT_FALSE(view.privacyDetails()->isExpanded());
    EXPECT_EQ(child<QLabel>(&view, "privacyParagraph")->text(), SetupTestResultsView::privacyText);
    EXPECT_TRUE(child<QLabel>(&view, "privacyParagraph")->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(SetupTestResultsView, TheActionButtonFollowsTheRecommendationAndNoneGivesNoButton)
{
    // One row of the table. An empty button means no button is expected, and performed is then not
    // looked at.
    struct Case
    {
        const char* name;
        // Applied to a fresh world before the model is built and run.
        std::function<void(SetupWorld&)> arrange;
        std::optional<QString> button;
        std::optional<SetupTestAction> performed;
    };
    const QList<Case> cases {
        {"no manifest", [](SetupWorld& s) { s.world.installChrome(); }, QStringLiteral("Repair Native Host"),
            SetupTestAction::repairNativeHost},
        {"host sound, no extension",
            [](SetupWorld& s) {
                // With Chrome installed and its host registered, the repair is no longer due and
                // the recommendation moves on to the extension.
                s.world.installChrome();
                s.world.registerChrome();
            },
            QStringLiteral("Open Chrome Extensions"), SetupTestAction::openChromeExtensions},
        {"no notification daemon",
            [](SetupWorld& s) {
                // Browser tracking is off so that the browser checks do not claim the
                // recommendation, leaving the notification state to decide it.
                s.preferences.setBrowserTrackingEnabled(false);
                s.poster.state = Notification::unavailable;
            },
            QStringLiteral("Open Notification Settings"), SetupTestAction::openNotificationSettings},
        {"notifications never read",
            [](SetupWorld& s) {
                s.preferences.setBrowserTrackingEnabled(false);
                s.poster.state = Notification::notDetermined;
            },
            QStringLiteral("Enable Notifications"), SetupTestAction::requestNotifications},
        {"nothing to do",
            [](SetupWorld& s) {
                // With both settings off there is nothing to recommend, so the card has no button.
                s.preferences.setBrowserTrackingEnabled(false);
                s.preferences.setNotificationsEnabled(false);
            },
            std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew on each pass, so one case's preferences and poster state cannot reach the
        // next.
        SetupWorld setup;
        c.arrange(setup);
        SetupDiagnosticsViewModel model(*setup.world.coordinator, setup.environment());
        std::optional<SetupTestAction> performed;
        SetupTestResultsView view(
            model, [] {}, [&](SetupTestAction action) { performed = action; });
        view.resize(700, 660);
        view.show();
        model.run();
        setup.poster.answer();
        if (!c.button) {
            EXPECT_EQ(view.actionButton(), nullptr);
            // findChild also finds hidden widgets, so a button that was merely hidden would fail
            // here.
            EXPECT_EQ(view.findChild<VTButton*>(QStringLiteral("recommendedActionButton")), nullptr);
            continue;
        }
        ASSERT_TRUE(view.actionButton());
        EXPECT_EQ(view.actionButton()->text(), *c.button);
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        // Compares two optionals: a click that never reached the callback leaves performed empty
        // and fails against the expected action.
        EXPECT_EQ(performed, c.performed);
    }
}

TEST(SetupTestResultsView, TheFooterPutsTheButtonsAboveTheMessageWhenNarrow)
{
    SetupWorld setup;
    SetupDiagnosticsViewModel model(*setup.world.coordinator, setup.environment());
    SetupTestResultsView view(
        model, [] {}, [](SetupTestAction) {});
    view.resize(700, 660);
    view.show();
    // Copy is disabled until a report exists, so a full run has to come before the click.
    model.run();
    setup.poster.answer();
    // Makes the copy fail, which puts a message in the footer to lay out.
    setup.world.clipboard.refuses = true;
    QTest::mouseClick(view.copyReportButton(), Qt::LeftButton);
    EXPECT_TRUE(view.messageLine()->isVisible());
    EXPECT_EQ(view.messageLine()->lines().at(0).text, "Could not copy the diagnostic report");
    // Lets pending layout work finish before geometry is set and read by hand.
    QApplication::processEvents();

    const int wide = 2000;
    const int narrow = 360;
    EXPECT_EQ(view.footerLayout()->arrangementFor(wide), VTFitLayout::Arrangement::wide);
    // The geometry checks below only make sense in the narrow arrangement, so the test stops if it
    // was not chosen.
    ASSERT_EQ(view.footerLayout()->arrangementFor(narrow), VTFitLayout::Arrangement::narrow);
    // Lays the footer out directly at 360 wide, with the height it asks for at that width, so the
    // result does not depend on the window's size.
    view.footerLayout()->setGeometry(QRect(0, 0, narrow, view.footerLayout()->heightForWidth(narrow)));
    QWidget* buttons = view.doneButton()->parentWidget();
    EXPECT_LT(buttons->geometry().bottom(), view.messageLine()->geometry().top());
    // QRect::right() is left + width - 1, so a box flush with the right edge of a 360 wide area
    // starting at 0 ends at 359. The buttons and the message both align there.
    EXPECT_EQ(buttons->geometry().right(), narrow - 1);
    EXPECT_EQ(view.messageLine()->geometry().right(), narrow - 1);

    // Without a message there is no message line in either arrangement.
    setup.world.clipboard.refuses = false;
    // Starting a run already clears the old message; the check comes before answer() to show that.
    model.run();
    EXPECT_FALSE(view.messageLine()->isVisible());
    setup.poster.answer();
}

TEST(SetupTestResultsView, TheScreenShowsTheSheetAtOnceAndEscapeClosesIt)
{
    SetupWorld setup;
    QWidget window;
    window.resize(900, 700);
    // Owned by window, which is declared after setup and so is destroyed, with the screen, before
    // the world it uses.
    auto* screen = new BrowserDiagnosticsView(*setup.world.coordinator, setup.world.environment(), &window);
    auto& model = screen->enableSetupTest(setup.environment());
    window.show();

    // One click opens the sheet and starts the run. It returns with the sheet still open, so the
    // test can go on to inspect it.
    QTest::mouseClick(screen->runSetupTestButton(), Qt::LeftButton);
    QDialog* sheet = screen->setupTestSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->minimumWidth(), 620);
    EXPECT_GE(sheet->minimumHeight(), 560);
    EXPECT_TRUE(model.isRunning());
    EXPECT_FALSE(screen->runSetupTestButton()->isEnabled());
    auto* view = sheet->findChild<SetupTestResultsView*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->runningState()->isVisible());

    setup.poster.answer();
    EXPECT_TRUE(screen->runSetupTestButton()->isEnabled());
    EXPECT_TRUE(view->reportView()->isVisible());

    // Repair writes the manifest, then runs again.
    setup.world.installChrome();
    // The first report was made before Chrome was installed, so a second run is needed for the
    // repair to be recommended.
    model.run();
    setup.poster.answer();
    ASSERT_EQ(model.report()->recommendedAction, SetupTestAction::repairNativeHost);
    screen->performSetupAction(SetupTestAction::repairNativeHost);
    EXPECT_TRUE(QFile::exists(setup.world.manifestPath()));
    // The poster holds the run that follows the repair, so it can be seen in progress. Once
    // answered, the new manifest moves the recommendation from the repair to the extension.
    EXPECT_TRUE(model.isRunning());
    setup.poster.answer();
    EXPECT_EQ(model.report()->recommendedAction, SetupTestAction::openChromeExtensions);

    // Turns null if closing deletes the dialog, so the check accepts a sheet that is either
    // deleted or just hidden.
    QPointer<QDialog> watched = sheet;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers straight to the dialog before returning, so keyboard focus does not
    // matter and the event can live on the stack.
    QApplication::sendEvent(sheet, &escape);
    EXPECT_TRUE(!watched || !watched->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(screen->setupTestSheet() && screen->setupTestSheet()->isVisible());
    // The model and its report outlive the sheet.
    EXPECT_TRUE(model.report());
}

// No run is started here: Done must close the sheet even when there has never been a report.
TEST(SetupTestResultsView, DoneClosesTheSheet)
{
    SetupWorld setup;
    QWidget window;
    window.show();
    SetupDiagnosticsViewModel model(*setup.world.coordinator, setup.environment());
    QPointer<QDialog> sheet = SetupTestResultsView::present(
        &window, model, [] {}, [](SetupTestAction) {});
    auto* view = sheet->findChild<SetupTestResultsView*>();
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}
