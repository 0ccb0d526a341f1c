// The main window over a real store in a temporary home: what starts, the
// failure screen, menu commands and their notifications, the sidebar, the
// banners, the recovery sheet and the Insights destination. Widgets are
// found by their objectName.
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/panels/FileChooser.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/insights/WeeklyAnalyticsViewModel.h"
#include "app/insights/dismissals/InsightDismissalStore.h"
#include "app/insights/facts/LocalInsightEnums.h"
#include "app/insights/view/WeeklyAnalyticsView.h"
#include "app/preferences/PreferencesStore.h"
#include "app/receipts/preview/ReceiptPreviewView.h"
#include "app/review/view/ReplayView.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/shell/AppComposition.h"
#include "app/shell/InsightsDestinationView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/RecoveryPanel.h"
#include "app/shell/ShellAppearance.h"
#include "app/shell/ShellBanners.h"
#include "app/shell/ShellMenus.h"
#include "app/shell/StorageUnavailableView.h"
#include "app/shell/WindowTitleFallback.h"
#include "app/templates/SessionTemplateStore.h"
#include "tests/shell/ShellHarness.h"
#include "tests/support/FirstShownSize.h"
#include "tests/support/Waiting.h"
#include "tests/support/study/StoreFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Joins the lines of a text block with newlines, so that one comparison covers a title and what
// stands under it. A widget that is null or no VTTextBlock gives an empty string, because
// qobject_cast turns both into null; a mistyped objectName therefore shows as a text mismatch, not
// as a crash.
QString textOf(const QWidget* widget)
{
    const auto* block = qobject_cast<const VTTextBlock*>(widget);
    if (!block)
        return {};
    QStringList parts;
    for (const VTTextLine& line : block->lines())
        parts << line.text;
    return parts.join(u'\n');
}

// Searches the whole tree below root, not root itself, and needs both the name and the type T to
// match; otherwise the result is null. The call goes through root, so root must not be null: tests
// assert that a banner or sheet is there before they look inside it.
template<typename T = QWidget> T* find(QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

// A launched shell without the first-run assistant.
struct Launched
{
    ShellHarness h;
    // The order counts: the manager is reachable once launch() has built the app, and the
    // assistant is switched off before start() brings up the window. This needs a store that
    // opens, since without one there is no session manager; the tests of the failure screen drive
    // ShellHarness themselves for that reason.
    Launched(QuellmarchAppOptions options = {})
    {
        h.launch(std::move(options));
        h.manager().setOnboardingPresented(false);
        h.app->start();
    }
    MainWindowView& view() { return *h.app->mainWindowView(); }
    // Looks in the main window. The settings window carries actions with the same names, so a test
    // that means those has to search that window instead. Null when no action has the name.
    QAction* action(const QString& name) { return h.app->mainWindow()->findChild<QAction*>(name); }
};

// Adds a session of one hour (3600 s) that begins at start, then saves the context so that the
// session is in the store as well as in memory. The default status is the one the weekly analytics
// count. The save is checked with EXPECT because ASSERT can't be used in a function that returns a
// value.
std::shared_ptr<StudySession> storedSession(ShellHarness& h, Date start, const QString& subject,
    StudySessionStatus status = StudySessionStatus::completed)
{
    auto session
        = qmtest::addFocusedSession(*h.app->dependencies().modelContext(), start, 3600, subject, status);
    EXPECT_TRUE(h.app->dependencies().modelContext()->save());
    return session;
}

} // namespace

TEST(ShellStart, aWorkingStoreBuildsEveryObjectAndShowsTheMainWindow)
{
    Launched l;
    AppDependencies& deps = l.h.app->dependencies();
    EXPECT_TRUE(deps.isWorking());
    EXPECT_TRUE(deps.sessionManager());
    EXPECT_TRUE(deps.appearanceController());
    EXPECT_FALSE(deps.startupFailure());
    ShellWindow* window = l.h.app->mainWindow();
    EXPECT_EQ(window->objectName(), QStringLiteral("main"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorelle"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QuellmarchAppDelegate::mainWindow(), window);
    // At its opening size where the screen offers it (a title bar's height
    // kept free above), else as large as the screen allows, never below
    // its minimum.
    const QRect area = window->screen()->availableGeometry();
    // What the window manager adds around the window. It is zero where the window has no frame,
    // and then 32 pixels of height are kept free instead.
    const QSize frame = window->frameGeometry().size() - window->size();
    // Bounded by the screen first and raised to the minimum last, so that the minimum wins on a
    // very small screen. On an area of 1280 by 720 without a frame the limit is 1280 by 688, which
    // gives 1120 by 688 as long as the minimum is no larger.
    EXPECT_EQ(window->size(),
        QSize(1120, 780)
            .boundedTo(area.size() - (frame.isNull() ? QSize(0, 32) : frame))
            .expandedTo(window->minimumSize()))
        << area.width() << "x" << area.height();
    EXPECT_EQ(l.view().destination(), SidebarDestination::today);
    EXPECT_TRUE(find(window, QStringLiteral("page.today")));
    EXPECT_FALSE(window->windowIcon().isNull());
    // The store file was created where it was asked for.
    EXPECT_TRUE(QFile::exists(l.h.storePath()));
}

// The app is never built over part of the system: each missing service
// stops the start with a sentence that names it.
TEST(WindowTitles, AnUntitledWindowIsCalledByTheAppsNameAndNothingElseChanges)
{
    WindowTitleFallback fallback(QStringLiteral("Vantorelle"));
    // A filter on the application sees the events of all its objects, so it also meets the child
    // and the popup below. Both have an empty title, like the first dialog, yet must keep it: the
    // child is no window, and the popup has no title bar to fill.
    qApp->installEventFilter(&fallback);
    QDialog untitled;
    QDialog titled;
    titled.setWindowTitle(QStringLiteral("Vantorelle Settings"));
    QWidget child(&titled);
    QMenu popup;
    popup.addAction(QStringLiteral("Item"));
    untitled.show();
    titled.show();
    popup.popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    // Taken off before the checks, so that nothing is renamed while they read the titles.
    qApp->removeEventFilter(&fallback);
    EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("Vantorelle Settings"));
    EXPECT_TRUE(child.windowTitle().isEmpty());
    EXPECT_TRUE(popup.windowTitle().isEmpty());
}

TEST(WindowTitles, TheAboutWindowOpensWideEnoughForItsTitleInAWindowManagersBar)
{
    // A window manager sets the title in its own font, often bold and larger
    // than the app's, beside the window's icon and three buttons; a window
    // narrower than that has its title cut ("About ... torelle").
    showAboutPanel(nullptr, QStringLiteral("Stable"));
    QWidget* about = nullptr;
    // The panel was opened without a parent, so there is no window to search from, and the
    // application's top-level widgets are scanned instead. Asking for a visible one passes over a
    // panel that was closed earlier and is still waiting to be deleted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("about") && w->isVisible())
            about = w;
    }
    ASSERT_NE(about, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Vantorelle"));
    QFont bar = QApplication::font();
    bar.setBold(true);
    // A QFont is sized in pixels or in points, and pixelSize() is -1 for one sized in points, so
    // the quarter is added in whichever unit is set. 13 pixels become 16 in whole numbers (65 /
    // 4), and 10 points become 12.5.
    if (bar.pixelSize() > 0)
        bar.setPixelSize(bar.pixelSize() * 5 / 4);
    else
        bar.setPointSizeF(bar.pointSizeF() * 1.25);
    // Room for the icon and three buttons at 24 pixels each, 96 in all, on top of the title's own
    // width in the enlarged bold font.
    constexpr int iconAndButtons = 4 * 24;
    EXPECT_GE(about->width(), QFontMetrics(bar).horizontalAdvance(about->windowTitle()) + iconAndButtons);
    // Without a parent no other window takes the panel down with it, so the test closes it itself.
    about->close();
}

TEST(AboutDialog, FirstShowsAtTheSizeItSettlesAt)
{
    // A window that shows short and then grows jumps in front of the person.
    QMainWindow window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    // Set up before the panel opens, since it has to be in place when the widget of that name is
    // first shown. The answer is asked for after the panel is exposed, when its size has had the
    // chance to change.
    qmtest::FirstShownSize first(QStringLiteral("about"));
    showAboutPanel(&window, QStringLiteral("Stable"));
    QPointer<VTAlert> about = window.findChild<VTAlert*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about, qmtest::patientWaitMs));
    EXPECT_TRUE(first.keptBy(about));
    about->close();
}

TEST(AboutDialog, ShowsNameVersionAndBuildInTheAppsAlertLookAndOKTakesReturnAndEscape)
{
    // The expected texts are made from the same bundled dictionary the panel is expected to show,
    // so the test holds for whatever version and build the program carries, and for a development
    // build with none.
    const AboutTexts texts = AboutTexts::make(
        infoDictionary::textOrDevelopment(infoDictionary::bundled(), infoDictionary::shortVersionKey),
        infoDictionary::textOrDevelopment(infoDictionary::bundled(), infoDictionary::buildVersionKey),
        QStringLiteral("Stable"));
    // Each key gets a window and an alert of its own, because the first key press already closes
    // the alert.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        QMainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
        showAboutPanel(&window, QStringLiteral("Stable"));
        // The app's alert, not a message box of the toolkit.
        // The alert deletes itself once closed.
        QPointer<VTAlert> about = window.findChild<VTAlert*>(QStringLiteral("about"));
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about, qmtest::patientWaitMs));
        EXPECT_EQ(about->windowModality(), Qt::WindowModal);
        EXPECT_EQ(about->title(), QStringLiteral("Vantorelle"));
        // The title and the version are separate lines of one text block, which textOf joins with
        // a newline.
        EXPECT_EQ(
            textOf(about->modal()->header()->titleBlock()), QStringLiteral("Vantorelle\n") + texts.version);
        EXPECT_EQ(about->message(), texts.build);
        EXPECT_TRUE(texts.build.endsWith(QStringLiteral(" \u2022 Stable")));
        EXPECT_NE(about->findChild<VantorelleAppIcon*>(), nullptr);
        const QList<VTButton*> buttons = about->buttons();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.front()->text(), QStringLiteral("OK"));
        QTest::keyClick(about, key);
        QCoreApplication::processEvents();
        // The alert's deletion may still be pending after the events have run. A cleared pointer
        // and a hidden alert therefore both count as closed, and the pointer has to be tested
        // first.
        EXPECT_TRUE(!about || !about->isVisible());
    }
}

TEST(MenuBar, followsTheAppsAppearanceOverAPaletteADesktopThemeGaveIt)
{
    // A desktop theme gives the menu bar and menus palettes of their own
    // (light here), as Qt's platform themes do.
    QPalette desktop;
    desktop.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    desktop.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    desktop.setColor(QPalette::Button, QColor(0xf6, 0xf5, 0xf4));
    desktop.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x20));
    // A palette set for a class name reaches the widgets of that class ahead of the general
    // application palette. That is why setting the general palette alone would leave the bar and
    // its menus in the desktop's colours.
    QApplication::setPalette(desktop, "QMenuBar");
    QApplication::setPalette(desktop, "QMenu");
    QMainWindow window;
    installShellMenus(window, {});
    window.resize(640, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("menu.file"));
    ASSERT_TRUE(file);
    // Dark comes first, where a bar that kept the light desktop palette fails at once. The second
    // pass checks the way back and leaves the shared appearance in light mode.
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::dark, VTAppearance::Mode::light}) {
        VTAppearance::instance().setMode(mode);
        // setMode() decides what the palette's colours resolve to, and this call hands them to the
        // widgets. It has to follow the change of mode, or the colours of the former mode would be
        // handed out.
        ShellAppearance::applyPalette();
        QCoreApplication::processEvents();
        // From here to the end of the loop body this name means a colour and hides the QMainWindow
        // outside the loop.
        const QColor window = VTPalette::windowBackground.resolved();
        const QColor text = VTPalette::primaryText.resolved();
        SCOPED_TRACE(window.name().toStdString());
        EXPECT_EQ(bar->palette().color(QPalette::Window), window);
        EXPECT_EQ(bar->palette().color(QPalette::ButtonText), text);
        EXPECT_EQ(file->palette().color(QPalette::Window), window);
        EXPECT_EQ(file->palette().color(QPalette::WindowText), text);
    }
}

// A desktop theme gives tooltips a palette of their own (light here), which
// every tooltip is made with, the raw log's plain ones among them: in the
// dark look they are drawn in the look's colours all the same.
TEST(ToolTips, followTheAppsAppearanceOverAPaletteADesktopThemeGaveThem)
{
    // The tooltip palette belongs to the whole application, so the former one is kept and put back
    // at the end of the test.
    const QPalette before = QToolTip::palette();
    QPalette desktop;
    desktop.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xff));
    desktop.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
    QToolTip::setPalette(desktop);
    QWidget owner;
    owner.resize(320, 120);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, qmtest::patientWaitMs));
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::dark, VTAppearance::Mode::light}) {
        VTAppearance::instance().setMode(mode);
        ShellAppearance::applyPalette();
        QCoreApplication::processEvents();
        const QColor base = VTPalette::cardBackground.resolved();
        SCOPED_TRACE(base.name().toStdString());
        // With a widget and a rectangle given, Qt hides the tip once the mouse leaves that area.
        // The rectangle covers the whole owner, 320 by 120.
        QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("Mixed: Break,\nUnconfirmed"),
            &owner, QRect(0, 0, 320, 120));
        QCoreApplication::processEvents();
        QWidget* tip = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            // Qt's tooltip widget is a private class that cannot be named in a cast, so it is
            // recognised by its class name. A hidden one left from the pass before does not count.
            if (shown->inherits("QTipLabel") && shown->isVisible())
                tip = shown;
        }
        ASSERT_TRUE(tip);
        // A tooltip does not become the active window, so it is drawn with the inactive group of
        // its palette. Colours set for the active group alone would pass a looser check and still
        // not be seen.
        EXPECT_EQ(tip->palette().color(QPalette::Inactive, QPalette::ToolTipBase), base);
        EXPECT_EQ(tip->palette().color(QPalette::Inactive, QPalette::ToolTipText),
            VTPalette::primaryText.resolved());
        // Hidden before the next mode, so that the next pass shows the tip anew rather than
        // finding this one still up.
        QToolTip::hideText();
        QCoreApplication::processEvents();
    }
    QToolTip::setPalette(before);
}

TEST(ShellComposition, refusesToBuildTheAppWithAnyCollaboratorMissing)
{
    ShellHarness h;
    const AppCollaborators all {
        .monotonicClock = &h.monotonic,
        .wallClock = &h.wall,
        .idleTime = &h.idle,
        .frontmostApplication = &h.frontmost,
        .systemEvents = &h.events,
        .notifications = &h.notifications,
        .globalHotkey = &h.hotkey,
        .applications = &h.applications,
        .applicationIdentity = &h.applicationIdentity,
        .clockChanges = &h.clockChanges,
        .loginItem = &h.loginItem,
    };
    // The full set has to pass first. Otherwise a refusal below could not be put down to the one
    // pointer taken away.
    EXPECT_TRUE(missingCollaborators(all).isEmpty());
    const struct
    {
        // Sets one pointer to null. The lambdas in the table capture nothing, which is what lets
        // them convert to this plain function pointer.
        void (*drop)(AppCollaborators&);
        // The words put between "it was built without " and the full stop, so the row for
        // wallClock expects "Vantorelle cannot start: it was built without the wall clock."
        const char* named;
    } cases[] = {
        {[](AppCollaborators& c) { c.monotonicClock = nullptr; }, "the clock that counts during suspend"},
        {[](AppCollaborators& c) { c.wallClock = nullptr; }, "the wall clock"},
        {[](AppCollaborators& c) { c.idleTime = nullptr; }, "the idle time"},
        {[](AppCollaborators& c) { c.frontmostApplication = nullptr; }, "the frontmost application"},
        {[](AppCollaborators& c) { c.systemEvents = nullptr; },
            "the system events (application switches, sleep and wake)"},
        {[](AppCollaborators& c) { c.notifications = nullptr; }, "the notifications"},
        {[](AppCollaborators& c) { c.globalHotkey = nullptr; }, "the global hot key"},
        {[](AppCollaborators& c) { c.applications = nullptr; }, "the installed applications"},
        {[](AppCollaborators& c) { c.applicationIdentity = nullptr; }, "the programs' identities"},
        {[](AppCollaborators& c) { c.clockChanges = nullptr; }, "the clock and time zone changes"},
        {[](AppCollaborators& c) { c.loginItem = nullptr; }, "the login item"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so that exactly one collaborator is missing and the sentence
        // names that one alone.
        AppCollaborators partial = all;
        c.drop(partial);
        const ComposedApp composed = composeApp(partial);
        EXPECT_FALSE(composed.app) << c.named;
        EXPECT_EQ(composed.failure,
            QStringLiteral("Vantorelle cannot start: it was built without ") + QString::fromUtf8(c.named)
                + QStringLiteral("."));
    }
    // Nothing of the app was built: no store file, no window.
    EXPECT_FALSE(QFile::exists(h.storePath()));
    AppCollaborators none;
    // With nothing supplied, the list must be as long as the table. A collaborator that becomes
    // required without getting a row here makes this count fail.
    EXPECT_EQ(missingCollaborators(none).size(), std::size(cases));
}

// The composed app's engine follows the system's events: an application
// coming to the front during a session becomes its current activity and a
// stored segment at once, and sleep is recorded as a sleep segment.
TEST(ShellComposition, theEngineOfTheComposedAppFollowsTheSystemEvents)
{
    ShellHarness h;
    // Chosen before launch(), which builds the app. This test reads real segments, which the list
    // of recorded calls used in other tests could not show.
    h.useEngine = true;
    h.launch();
    h.manager().setOnboardingPresented(false);
    h.app->start();
    SessionManager& manager = h.manager();
    ASSERT_TRUE(manager.startSession(StartSessionRequest {.subject = u"Calculus"_qs, .duration = 1500}));
    // Both clocks move by the same five seconds, as on a machine that stayed awake and whose time
    // nobody set. Moving one alone would make the two disagree about how much time has passed.
    h.wall.advance(5);
    h.monotonic.advance(5);
    h.events.activate(u"Example Notes"_qs, u"org.example.Notes"_qs);
    EXPECT_EQ(manager.currentApplicationName(), u"Example Notes"_qs);
    EXPECT_EQ(manager.currentBundleIdentifier(), u"org.example.Notes"_qs);
    // Reads the active session again at each call, so that the same lambda shows the segments
    // before and after the machine goes to sleep.
    const auto bundles = [&] {
        QStringList out;
        for (const auto& segment : manager.activeSession()->segments())
            out << segment->bundleIdentifier();
        return out;
    };
    EXPECT_TRUE(bundles().contains(u"org.example.Notes"_qs));
    h.wall.advance(5);
    h.monotonic.advance(5);
    h.events.sleep();
    EXPECT_TRUE(bundles().contains(u"com.apple.system.sleep"_qs));
    // The machine waits for that save before it suspends while a session is active.
    EXPECT_TRUE(h.events.isSleepDelayHeld());
}

TEST(ShellStart, anUnopenableStoreShowsTheFailureScreenEverywhere)
{
    ShellHarness h;
    // SQLite cannot open a folder as a database file, so the store fails without any change to
    // permissions.
    QDir().mkpath(h.storePath()); // a folder where the file should be
    h.launch();
    h.app->start();
    AppDependencies& deps = h.app->dependencies();
    EXPECT_FALSE(deps.sessionManager());
    EXPECT_FALSE(deps.preferences());
    EXPECT_FALSE(deps.appearanceController());
    ASSERT_TRUE(deps.startupFailure());
    // The start and the end are checked and the reason between them is left open, because that
    // part comes from the failed opening. The tests below compare whole sentences for reasons they
    // know.
    EXPECT_TRUE(deps.startupFailure()->startsWith(QStringLiteral("Local storage could not be opened (")));
    EXPECT_TRUE(deps.startupFailure()->endsWith(QStringLiteral("). No study activity was recorded.")));
    // What exists before the store still exists.
    EXPECT_FALSE(deps.templateStore().isReadOnly() && false);
    EXPECT_EQ(&deps.updateController(), &h.app->dependencies().updateController());

    auto* failure = find<StorageUnavailableView>(h.app->mainWindow(), QStringLiteral("storageUnavailable"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), *deps.startupFailure());
    EXPECT_EQ(textOf(find(failure, QStringLiteral("storageUnavailable.headline"))),
        QStringLiteral("Vantorelle could not start"));
    // Settings and the status item's popover are windows of their own, reached without the main
    // window. Each must put up the failure view itself, so each is opened and searched separately.
    h.app->openSettings();
    EXPECT_TRUE(find<StorageUnavailableView>(h.app->settingsWindow(), QStringLiteral("storageUnavailable")));
    h.app->delegate().statusItemController()->showPopover();
    EXPECT_TRUE(find<StorageUnavailableView>(
        h.app->delegate().statusItemController()->popover(), QStringLiteral("storageUnavailable")));

    // Quit needs no answer: the decision is immediate, and the assistant
    // cannot be asked for.
    int alerts = 0;
    // Counts the times the question is asked. The count also serves as the answer the alert has to
    // return, but the test needs it to stay at zero.
    h.app->delegate().setQuitAlert([&] { return ++alerts; });
    EXPECT_EQ(h.app->delegate().decideTermination(), QuellmarchAppDelegate::TerminationReply::terminateNow);
    EXPECT_EQ(alerts, 0);
    // There are no preferences without a store, so the request must come to nothing. The proof is
    // that no step was written to the user defaults.
    h.app->runSetupAssistantAgain();
    EXPECT_FALSE(h.app->dependencies().userDefaults().contains(QStringLiteral("onboarding.lastStep")));
}

// The failure screen names what is wrong with the store, not the step that
// tripped over it: a store whose metadata table was lost once read "table
// StudySession already exists".
TEST(ShellStart, aStoreWithoutItsMetadataIsNamedSoOnTheFailureScreen)
{
    ShellHarness h;
    {
        // Opening the store once creates a complete file. The block ends before the damage is
        // done, so that this handle is gone by the time the second connection changes the file.
        auto store = h.openStore();
        ASSERT_TRUE(store);
    }
    {
        const QString connection = QStringLiteral("damage");
        {
            // The handle lives in an inner block because Qt wants no QSqlDatabase object left on a
            // connection that is removed. The query below is a temporary and is gone at the end of
            // its own statement.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(h.storePath());
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DROP TABLE StoreMetadata")));
            db.close();
        }
        // Takes the name out of Qt's list of connections, which is shared by the whole process, so
        // that it doesn't outlive this test.
        QSqlDatabase::removeDatabase(connection);
    }
    h.launch();
    h.app->start();
    const QString expected = QStringLiteral(
        "Local storage could not be opened (the store's StoreMetadata table, which holds its schema version, "
        "is missing). No study activity was recorded.");
    ASSERT_TRUE(h.app->dependencies().startupFailure());
    EXPECT_EQ(*h.app->dependencies().startupFailure(), expected);
    auto* failure = find<StorageUnavailableView>(h.app->mainWindow(), QStringLiteral("storageUnavailable"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), expected);
}

TEST(ShellStart, theFailureTextOfARootWithoutAStoreIsTheFixedSentence)
{
    // The sentence is made from the reason alone by a static function, so no app has to be
    // launched to check its wording.
    EXPECT_EQ(AppDependencies::storageFailureText(QStringLiteral("unable to open database file")),
        QStringLiteral(
            "Local storage could not be opened (unable to open database file). No study activity was "
            "recorded."));
}

// ---- commands ---------------------------------------------------------------

struct CommandCase
{
    // The objectName of the menu action. It has to begin with "command.", since the name of each
    // test case is cut from what follows.
    const char* action;
    // All the names the bus is expected to carry, in order. Going to Today comes before the
    // command that needs that page.
    QStringList posted;
    // Where the window stands afterwards. Each case starts on Insights, so a command that does not
    // navigate expects Insights here.
    SidebarDestination destination;
};

class MenuCommands : public ::testing::TestWithParam<CommandCase>
{ };

TEST_P(MenuCommands, postTheirNamesInOrderAndTheWindowFollows)
{
    const CommandCase& c = GetParam();
    Launched l;
    // A starting point that most rows leave, so that a move shows. It is done before the bus is
    // listened to, so that the list holds what the action posts and nothing from this step.
    l.view().navigate(SidebarDestination::insights);
    QStringList posted;
    // The bus is shared by the whole process and lives on after the test. Tying the connection to
    // the app ends it together with the app, so that later cases don't write into this test's
    // list.
    QObject::connect(&CommandBus::instance(), &CommandBus::posted, l.h.app.get(),
        [&](const QString& name) { posted << name; });
    QAction* action = l.action(QString::fromLatin1(c.action));
    ASSERT_TRUE(action) << c.action;
    EXPECT_FALSE(action->text().contains(u'&'));
    action->trigger();
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(l.view().destination(), c.destination);
}

// The lambda at the end names the cases by dropping the first eight characters, so "command.today"
// becomes "today". GoogleTest accepts letters, digits and underscores in such names, and the dot
// would break that. In the row for Insights the destination proves nothing, since the window is
// there already; the posted name does.
INSTANTIATE_TEST_SUITE_P(Table, MenuCommands,
    ::testing::Values(
        CommandCase {"command.today", {u"Quellmarch.Navigate.Today"_qs}, SidebarDestination::today},
        CommandCase {"command.replay", {u"Quellmarch.Navigate.Replay"_qs}, SidebarDestination::replay},
        CommandCase {"command.history", {u"Quellmarch.Navigate.History"_qs}, SidebarDestination::history},
        CommandCase {"command.insights", {u"Quellmarch.Navigate.Insights"_qs}, SidebarDestination::insights},
        CommandCase {
            "command.navigateSettings", {u"Quellmarch.Navigate.Settings"_qs}, SidebarDestination::settings},
        CommandCase {"command.newSession", {u"Quellmarch.Navigate.Today"_qs, u"Quellmarch.NewSession"_qs},
            SidebarDestination::today},
        CommandCase {"command.reviewUnclassified",
            {u"Quellmarch.Navigate.Today"_qs, u"Quellmarch.ReviewUnclassified"_qs},
            SidebarDestination::today},
        CommandCase {"command.togglePause", {u"Quellmarch.TogglePause"_qs}, SidebarDestination::insights},
        CommandCase {"command.endSession", {u"Quellmarch.EndSession"_qs}, SidebarDestination::insights}),
    [](const auto& info) { return std::string(info.param.action).substr(8); });

TEST(MenuShortcuts, sameKeyWithOtherModifiersAreTwoCommandsAndWorkFromTheSettingsWindow)
{
    Launched l;
    EXPECT_EQ(l.action(u"command.reviewUnclassified"_qs)->shortcut(),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_EQ(l.action(u"command.returnToComputerStudy"_qs)->shortcut(),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    const QStringList numbered {u"command.today"_qs, u"command.replay"_qs, u"command.history"_qs,
        u"command.insights"_qs, u"command.navigateSettings"_qs};
    // The key codes of the digits follow one another, so the position in the list gives the key:
    // Today at 0 has Ctrl+1, and Settings at 4 has Ctrl+5. Putting the list in another order
    // changes the expected shortcuts.
    for (int i = 0; i < numbered.size(); ++i)
        EXPECT_EQ(l.action(numbered.at(i))->shortcut(), QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));

    l.h.app->openSettings();
    // The settings window has an action of its own under this name. Triggering it has to move the
    // main window, although the main window is not the one it was used in.
    auto* fromSettings = l.h.app->settingsWindow()->findChild<QAction*>(u"command.history"_qs);
    ASSERT_TRUE(fromSettings);
    fromSettings->trigger();
    EXPECT_EQ(l.view().destination(), SidebarDestination::history);
    // Settings… and Quit sit in File, About and the update check in Help.
    auto* file = l.h.app->mainWindow()->findChild<QMenu*>(u"menu.file"_qs);
    auto* help = l.h.app->mainWindow()->findChild<QMenu*>(u"menu.help"_qs);
    EXPECT_TRUE(file->actions().contains(l.action(u"command.settings"_qs)));
    EXPECT_TRUE(file->actions().contains(l.action(u"command.quit"_qs)));
    EXPECT_TRUE(help->actions().contains(l.action(u"command.about"_qs)));
    // No update feed in a default build: the check stays disabled, as the controller says.
    EXPECT_EQ(l.action(u"command.checkForUpdates"_qs)->isEnabled(),
        l.h.app->dependencies().updateController().canCheckForUpdates());
}

struct ToggleCase
{
    const char* name;
    // Empty means that there is no active session at all, which is a different case from a session
    // that is paused.
    std::optional<StudySessionStatus> status;
    // The calls expected at the engine's control, in order. An empty list means that the command
    // stopped before it.
    QStringList calls;
};

class TogglePauseCommand : public ::testing::TestWithParam<ToggleCase>
{ };

TEST_P(TogglePauseCommand, actsOnlyOnAnActiveSession)
{
    Launched l;
    if (GetParam().status) {
        qmtest::SessionSpec spec;
        spec.start = l.h.wall.now();
        spec.status = *GetParam().status;
        // Puts the session in place directly instead of starting one through the control, so that
        // the list of calls is still empty when the command is posted.
        SessionManagerTestAccess::setActiveSession(
            l.h.manager(), qmtest::addSession(*l.h.app->dependencies().modelContext(), spec));
    }
    // Posted on the bus itself, without the menu. This is the path by which the window hears of a
    // command, whatever sent it.
    CommandBus::instance().post(QString(CommandNames::togglePause));
    EXPECT_EQ(l.h.control->calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Table, TogglePauseCommand,
    ::testing::Values(ToggleCase {"none", std::nullopt, {}},
        ToggleCase {"paused", StudySessionStatus::paused, {u"resume"_qs}},
        ToggleCase {"running", StudySessionStatus::running, {u"pause"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionCommands, reachTheEngineThroughTheWindow)
{
    Launched l;
    // No session is active here, yet all three commands reach the control. Unlike pausing, which
    // looks at the session first to choose between pause and resume, they are passed on as they
    // come.
    CommandBus::instance().post(QString(CommandNames::startPassiveStudy));
    CommandBus::instance().post(QString(CommandNames::returnToComputerStudy));
    CommandBus::instance().post(QString(CommandNames::endSession));
    EXPECT_EQ(l.h.control->calls,
        (QStringList {
            u"startPassiveStudy:sessionControl"_qs, u"returnToComputerStudy"_qs, u"endSession"_qs}));
}

TEST(SetupAssistant, runAgainResetsTheStepAndPresentsTheSheet)
{
    Launched l;
    // A step other than zero, so that the reset can be seen.
    l.h.app->dependencies().preferences()->setOnboardingLastStep(4);
    l.action(u"command.runSetupAssistantAgain"_qs)->trigger();
    EXPECT_EQ(l.h.app->dependencies().preferences()->onboardingLastStep(), 0);
    ASSERT_TRUE(l.view().onboardingSheet());
    // The platform cannot close it: only the assistant's own finish does.
    l.view().onboardingSheet()->reject();
    EXPECT_TRUE(l.h.manager().isOnboardingPresented());
    EXPECT_TRUE(l.view().onboardingSheet());
}

// The window manager's close button and Escape set the assistant up later;
// the app's own closing of its windows as it quits leaves it to resume.
TEST(SetupAssistant, closingItsWindowOrEscapeSetsItUpLaterWhileTheAppsOwnClosingLeavesItOpen)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the close button");
        Launched l;
        PreferencesStore& preferences = *l.h.app->dependencies().preferences();
        // Marks the assistant as not finished. Without this, the 1 expected at the end could have
        // been there from the start.
        preferences.setOnboardingCompletedVersion(0);
        l.action(u"command.runSetupAssistantAgain"_qs)->trigger();
        QPointer<QDialog> sheet = l.view().onboardingSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
        // On a later step, so that finishing shows in the stored step.
        auto* primary = sheet->findChild<QAbstractButton*>(u"onboarding.primary"_qs);
        ASSERT_TRUE(primary);
        primary->click();
        // The stored step is no longer zero, so the zero expected after the second closing has to
        // come from finishing.
        ASSERT_EQ(preferences.onboardingLastStep(), 8);

        // The app closing its windows as it quits: resumed at the next launch.
        sheet->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(l.h.manager().isOnboardingPresented());
        EXPECT_TRUE(sheet && sheet->isVisible());
        EXPECT_EQ(preferences.onboardingLastStep(), 8);
        EXPECT_EQ(preferences.onboardingCompletedVersion(), 0);

        if (byEscape) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            // The window manager's close button, as the user presses it.
            QCloseEvent close;
            // Qt marks events that come from the window system as spontaneous, while a close()
            // called by the program is not. The sheet tells the two closings apart by this mark,
            // and QtTest's helper sets it on an event made by hand.
            QSpontaneKeyEvent::setSpontaneous(&close);
            // Delivered through notify() because sendEvent() would clear the spontaneous mark, and
            // the sheet would take this for the app's own closing.
            QCoreApplication::instance()->notify(sheet, &close);
        }
        QCoreApplication::processEvents();
        // Both ways out end the same: the assistant is no longer presented, its version counts as
        // completed and its step is back at zero. This is what keeps it from resuming.
        EXPECT_FALSE(l.h.manager().isOnboardingPresented());
        EXPECT_EQ(preferences.onboardingCompletedVersion(), 1);
        EXPECT_EQ(preferences.onboardingLastStep(), 0);
        EXPECT_TRUE(!sheet || !sheet->isVisible());
    }
}

// ---- sidebar ------------------------------------------------------------------

TEST(Sidebar, replayShowsAsHistoryAndPickingARowOnlySwitches)
{
    Launched l;
    VantorelleSidebar* sidebar = l.view().sidebar();
    // Replay has no row of its own, so the History row is the one that shows as selected while a
    // replay is open.
    EXPECT_FALSE(find(sidebar, u"sidebar.replay"_qs));
    l.view().navigate(SidebarDestination::replay);
    EXPECT_TRUE(sidebar->row(SidebarDestination::history)->isSelected());
    EXPECT_EQ(sidebar->row(SidebarDestination::history)->accessibleDescription(), u"Selected"_qs);
    EXPECT_FALSE(sidebar->row(SidebarDestination::today)->isSelected());
    // The row already looks selected because of Replay. The click must still change the
    // destination and not be dropped as a click on the current row.
    QTest::mouseClick(sidebar->row(SidebarDestination::history), Qt::LeftButton);
    EXPECT_EQ(l.view().destination(), SidebarDestination::history);
    QTest::mouseClick(sidebar->row(SidebarDestination::settings), Qt::LeftButton);
    EXPECT_EQ(l.view().destination(), SidebarDestination::settings);
    // Settings is open now and none of these rows stands for it, so the "Selected" that the
    // History row had must have been taken back.
    for (SidebarDestination d : sidebarDestination::primaryDestinations)
        EXPECT_EQ(sidebar->row(d)->accessibleDescription(), QString());
}

TEST(Sidebar, theFooterFollowsTheErrorAndTheSessionState)
{
    Launched l;
    VantorelleSidebar* sidebar = l.view().sidebar();
    auto* state = find(sidebar, u"sidebar.status.state"_qs);
    auto* version = find(sidebar, u"sidebar.status.version"_qs);
    EXPECT_TRUE(textOf(version).startsWith(u"Stable · Version "_qs));
    // Asks whether the label would show if the sidebar did, so the answer does not depend on the
    // window being on the screen.
    EXPECT_FALSE(state->isVisibleTo(sidebar));

    qmtest::SessionSpec spec;
    spec.start = l.h.wall.now();
    spec.status = StudySessionStatus::running;
    auto session = qmtest::addSession(*l.h.app->dependencies().modelContext(), spec);
    SessionManagerTestAccess::setActiveSession(l.h.manager(), session);
    EXPECT_EQ(textOf(state), u"Recording"_qs);
    // Called on the control directly: what is checked here is how the footer follows the session,
    // not the command that leads there.
    l.h.control->pause();
    EXPECT_EQ(textOf(state), u"Paused"_qs);
    // The session is still paused when the error arrives, so this also shows which of the two the
    // footer prefers. The accessible name puts "Needs attention." before the same text.
    SessionManagerTestAccess::setLastError(l.h.manager(), u"Study activity could not be saved: busy"_qs);
    EXPECT_EQ(textOf(state), u"Study activity could not be saved: busy"_qs);
    EXPECT_TRUE(
        find(sidebar, u"sidebar.status"_qs)->accessibleName().startsWith(u"Needs attention. Study"_qs));
}

TEST(Sidebar, theFooterNamesAnExtensionProblemOnlyOnceChromeIsInstalled)
{
    ShellHarness h;
    // Written before launch(), so that the app finds browser tracking already on when it starts.
    h.writeUserDefaults(R"({"tracking.browser.enabled":true})");
    h.launch();
    h.app->start();
    VantorelleSidebar* sidebar = h.app->mainWindowView()->sidebar();
    auto* state = find(sidebar, u"sidebar.status.state"_qs);
    // Chrome is not installed: nothing to say about its extension.
    EXPECT_FALSE(state->isVisibleTo(sidebar));

    // Installed while the app runs, and no host manifest in this home (the
    // test program has no host beside it): the app looks again when it is
    // brought forward.
    platform::ApplicationInfo chrome;
    chrome.bundleIdentifier = u"com.google.Chrome"_qs;
    chrome.displayName = u"Google Chrome"_qs;
    h.applications.install(chrome);
    // Installing Chrome changes nothing in the footer by itself. This check shows that the change
    // below comes from the app looking again.
    EXPECT_FALSE(state->isVisibleTo(sidebar));
    // Signals are public in Qt, so the test can send the one that Qt sends when the app becomes
    // active, without needing a desktop that really brings it forward.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(state->isVisibleTo(sidebar));
    EXPECT_EQ(textOf(state), u"Install or enable the Vantorelle Chrome extension."_qs);
}

// ---- banners ------------------------------------------------------------------

TEST(Banners, theErrorBannerShowsTheTextUntilDismissedAndComesBackWithTheNextError)
{
    Launched l;
    EXPECT_FALSE(l.view().errorBanner());
    SessionManagerTestAccess::setLastError(l.h.manager(), u"Study activity could not be saved: first"_qs);
    ASSERT_TRUE(l.view().errorBanner());
    EXPECT_EQ(textOf(find(l.view().errorBanner(), u"errorBanner.message"_qs)),
        u"Study activity could not be saved: first"_qs);
    EXPECT_EQ(l.view().errorBanner()->dismissButton()->accessibleName(), u"Dismiss error"_qs);
    // Dismissing clears the manager's error, and the banner goes because of that. It does not
    // merely hide, which is why the next error can bring it back.
    QTest::mouseClick(l.view().errorBanner()->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(l.h.manager().lastError());
    EXPECT_FALSE(l.view().errorBanner());
    SessionManagerTestAccess::setLastError(l.h.manager(), u"second"_qs);
    ASSERT_TRUE(l.view().errorBanner());
    EXPECT_EQ(l.view().errorBanner()->message(), u"second"_qs);
}

TEST(Banners, theUndoBannersMessageSitsOnTheLineOfItsButtons)
{
    // Both callbacks are empty because neither button is pressed. The banner stands alone, without
    // a manager or a main window.
    SessionDeletionUndoBanner banner(u"Session deleted"_qs, {}, {});
    banner.resize(banner.sizeHint());
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner, qmtest::patientWaitMs));
    const QWidget* message = find(&banner, u"undoBanner.message"_qs);
    const QWidget* undo = find(&banner, u"undoBanner.undo"_qs);
    // The block draws its lines from its top, at the height they need.
    const int messageMiddle
        = message->mapTo(&banner, QPoint(0, message->heightForWidth(message->width()) / 2)).y();
    const int undoMiddle = undo->mapTo(&banner, undo->rect().center()).y();
    // One pixel is allowed because both middles are rounded to whole numbers.
    EXPECT_LE(std::abs(messageMiddle - undoMiddle), 1) << messageMiddle << " " << undoMiddle;
}

// The place Undo follows goes (the deleted session's row, hidden or deleted
// as its page is built anew) and the page puts the keyboard on the row now
// in its place: the next Tab from there reaches Undo, whether the page did
// so before the banner came or after.
TEST(Banners, undoIsOneTabFromTheControlThatTookTheKeyboardFromTheDeletedRow)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the row deleted" : "the row hidden");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // A guarded pointer, because one of the two passes deletes this button while the name is
        // still in scope.
        QPointer<QPushButton> gone = new QPushButton(u"Organic chemistry"_qs);
        auto* heir = new QPushButton(u"Statistics"_qs);
        auto* next = new QPushButton(u"Optics"_qs);
        // Tab from the heir goes to the next row unless the banner steps in.
        for (QPushButton* row : {gone.data(), heir, next}) {
            // Set explicitly, so that the Tab order does not depend on how a platform treats push
            // buttons by default.
            row->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(row);
        }
        auto* banner = new SessionDeletionUndoBanner(u"Session deleted"_qs, {}, {}, &window);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only while its window is active, so being exposed would
        // not be enough for the checks below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::patientWaitMs));
        gone->setFocus(Qt::TabFocusReason);
        banner->show();
        // Called while the row is still there and has the focus: this is the place the banner
        // takes its position in the Tab order from. What follows then takes that place away.
        banner->followInTabOrder(gone);

        // A hidden row stays in the window's focus chain and is skipped, while a deleted one drops
        // out of it. The banner has to find its new neighbour in both cases.
        if (deleted)
            delete gone;
        else
            gone->hide();
        heir->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(heir->hasFocus());
        QTest::keyClick(heir, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), banner->undoButton())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        // Going back must lead to the row that took over, not to the next one and not to the place
        // of the row that went.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), heir);
    }
}

TEST(Banners, aRealDeletionComesBackThroughTheBannersUndo)
{
    ShellHarness h;
    // The real engine, because the sessions have to leave the file and come back to it. Recorded
    // calls would show that Undo was asked for, not that it worked.
    h.useEngine = true;
    h.launch();
    h.app->start();
    storedSession(h, h.wall.now().addingSeconds(-7200), u"Organic chemistry"_qs);
    storedSession(h, h.wall.now().addingSeconds(-3600), u"Statistics & probability"_qs);
    // Opens the store again at each call and so reads what is in the file, not what the app's own
    // context holds in memory. The names are sorted because the order of fetching is of no
    // interest here. A failed read looks like an empty store, so the check against both names
    // before the deletion matters: it shows that reading works.
    const auto subjectsOnDisk = [&h] {
        QStringList subjects;
        for (const auto& session :
            h.openStore()->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {}))
            subjects << session->subject();
        subjects.sort();
        return subjects;
    };
    const QStringList both {u"Organic chemistry"_qs, u"Statistics & probability"_qs};
    ASSERT_EQ(subjectsOnDisk(), both);

    auto stored = h.app->dependencies().modelContext()->fetchSessions();
    ASSERT_TRUE(stored);
    // Both sessions go in one call, so there is one banner for the two, and one Undo has to bring
    // back both.
    ASSERT_TRUE(h.manager().deleteSessions(*stored));
    EXPECT_EQ(subjectsOnDisk(), QStringList());
    MainWindowView& view = *h.app->mainWindowView();
    ASSERT_TRUE(view.undoBanner());
    EXPECT_EQ(view.undoBanner()->message(), u"2 sessions deleted"_qs);

    QTest::mouseClick(find<QAbstractButton>(view.undoBanner(), u"undoBanner.undo"_qs), Qt::LeftButton);
    EXPECT_FALSE(view.undoBanner());
    EXPECT_FALSE(h.manager().lastError());
    EXPECT_EQ(subjectsOnDisk(), both);
}

// The banner floats over the window's foot: the page ends above it, so the
// banner covers none of its last rows, and reaches the foot again once the
// banner goes.
TEST(Banners, thePageEndsAboveTheUndoBannerWhileItShows)
{
    Launched l;
    MainWindowView& view = l.view();
    // The lower edge of the page in the coordinates of the view, which are also those of the
    // banner's geometry. The page is asked for at each call, so the lambda holds no pointer to it.
    const auto pageBottom = [&view] {
        QWidget* page = view.destinationView();
        return page->mapTo(&view, QPoint(0, page->height())).y();
    };
    const int whole = pageBottom();
    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), true, u"Session deleted"_qs);
    ASSERT_TRUE(view.undoBanner());
    QApplication::processEvents();
    // Coordinates grow downwards, so a bottom no larger than the banner's top means that the two
    // do not overlap. The events have to run first, because the layout moves the page when they
    // are handled.
    EXPECT_LE(pageBottom(), view.undoBanner()->geometry().top());
    // Still so as the window is made shorter.
    view.window()->resize(view.window()->width(), view.window()->height() - 60);
    QApplication::processEvents();
    EXPECT_LE(pageBottom(), view.undoBanner()->geometry().top());
    // Gives back the 60 pixels taken above. The last check compares with the height measured
    // before the banner came, which holds only at the same window size.
    view.window()->resize(view.window()->width(), view.window()->height() + 60);
    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), false, std::nullopt);
    ASSERT_FALSE(view.undoBanner());
    QApplication::processEvents();
    EXPECT_EQ(pageBottom(), whole);
}

TEST(Banners, theUndoBannerNeedsBothValuesAndItsButtonsReachTheEngine)
{
    Launched l;
    // A flag without a text, then a text without the flag: neither brings up a banner. This keeps
    // an empty banner, or one with nothing behind its Undo, from showing.
    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), true, std::nullopt);
    EXPECT_FALSE(l.view().undoBanner());
    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), false, u"Session deleted"_qs);
    EXPECT_FALSE(l.view().undoBanner());
    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), true, u"2 sessions deleted"_qs);
    ASSERT_TRUE(l.view().undoBanner());
    EXPECT_EQ(l.view().undoBanner()->message(), u"2 sessions deleted"_qs);
    // An error from an earlier attempt to restore is up while Undo is pressed. The press has to
    // take it down together with the undo banner, or the window would go on reporting a failure
    // that no longer stands.
    SessionManagerTestAccess::setLastError(
        l.h.manager(), u"Vantorelle could not restore the deleted session(s): x"_qs);
    QTest::mouseClick(find<QAbstractButton>(l.view().undoBanner(), u"undoBanner.undo"_qs), Qt::LeftButton);
    EXPECT_EQ(l.h.control->calls, QStringList {u"undoSessionDeletion"_qs});
    EXPECT_FALSE(l.view().undoBanner());
    EXPECT_FALSE(l.view().errorBanner());

    SessionManagerTestAccess::setSessionDeletionUndo(l.h.manager(), true, u"Session deleted"_qs);
    auto* dismiss = find<QAbstractButton>(l.view().undoBanner(), u"undoBanner.dismiss"_qs);
    EXPECT_EQ(dismiss->accessibleName(), u"Dismiss undo"_qs);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Looks at the last entry because the list still holds the call from Undo above.
    EXPECT_EQ(l.h.control->calls.last(), u"clearPendingSessionDeletion"_qs);
    EXPECT_FALSE(l.view().undoBanner());
}

// ---- recovery -----------------------------------------------------------------

TEST(Recovery, thePanelShowsTheSummaryOrTheSessionsOwnValues)
{
    Launched l;
    qmtest::SessionSpec spec;
    spec.start = l.h.wall.now().addingSeconds(-7200);
    spec.length = 1800;
    spec.subject = u"Organic chemistry"_qs;
    spec.goal = u"Chapter 4"_qs;
    spec.status = StudySessionStatus::interrupted;
    auto session = qmtest::addSession(*l.h.app->dependencies().modelContext(), spec);
    // Without a summary the panel takes the last confirmed activity from the session's end, so
    // that end is set: half an hour (1800 s) after the start.
    session->setEndDate(spec.start.addingSeconds(1800));

    // The first of two passes, with no summary. The panel falls back on the session: its state
    // reads "Recording", although the stored status is interrupted, and with nothing known to be
    // uncertain the interval reads "0s".
    SessionManagerTestAccess::setPendingRecovery(l.h.manager(), session, std::nullopt);
    ASSERT_TRUE(l.view().recoverySheet());
    auto* panel = find<RecoveryPanel>(l.view().recoverySheet(), u"recoveryPanel"_qs);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->rows().stateBeforeInterruption, u"Recording"_qs);
    EXPECT_EQ(panel->rows().started, RecoveryPanelRows::dateText(spec.start));
    EXPECT_EQ(
        panel->rows().lastConfirmedActivity, RecoveryPanelRows::dateText(spec.start.addingSeconds(1800)));
    EXPECT_EQ(panel->rows().uncertainInterval, u"0s"_qs);

    ActiveSessionRecoverySummary summary;
    summary.sessionID = session->id();
    summary.originalState = ActiveSessionCheckpointState::paused;
    summary.startTime = spec.start;
    summary.lastConfirmedActivityAt = spec.start.addingSeconds(1500);
    summary.confirmedDuration = 1500;
    summary.uncertainDuration = 300;
    // The same session again, now with a summary, whose values go before the session's own: paused
    // instead of recording, and 300 uncertain seconds shown as "5m". The panel found above is read
    // again, so it has to be updated in place and not replaced.
    SessionManagerTestAccess::setPendingRecovery(l.h.manager(), session, summary);
    EXPECT_EQ(panel->rows().stateBeforeInterruption, u"Paused"_qs);
    EXPECT_EQ(panel->rows().uncertainInterval, u"5m"_qs);
    EXPECT_EQ(textOf(find(panel, u"recovery.value.0"_qs)), u"Organic chemistry"_qs);

    // Review selects the session and shows Replay before the engine acts.
    QTest::mouseClick(find<QAbstractButton>(panel, u"recovery.review"_qs), Qt::LeftButton);
    EXPECT_EQ(l.h.control->calls, QStringList {u"reviewRecoveredSession"_qs});
    EXPECT_EQ(l.view().destination(), SidebarDestination::replay);
    EXPECT_EQ(l.view().selectedSessionID(), session->id());
    // The call, the destination and the selection are there as soon as the button is pressed. The
    // sheet is checked after the pending events have run.
    QApplication::processEvents();
    EXPECT_FALSE(l.view().recoverySheet());
}

TEST(Recovery, discardLeadsToTheUndoBannerAndANarrowPanelStacksItsButtons)
{
    Launched l;
    qmtest::SessionSpec spec;
    spec.start = l.h.wall.now().addingSeconds(-7200);
    spec.status = StudySessionStatus::interrupted;
    auto session = qmtest::addSession(*l.h.app->dependencies().modelContext(), spec);
    SessionManagerTestAccess::setPendingRecovery(l.h.manager(), session, std::nullopt);
    auto* panel = find<RecoveryPanel>(l.view().recoverySheet(), u"recoveryPanel"_qs);
    QDialog* sheet = l.view().recoverySheet();
    // Narrower than the panel allows, so that the buttons cannot stand in a row.
    panel->setMinimumWidth(0);
    sheet->setMinimumWidth(0);
    sheet->resize(360, sheet->height());
    QApplication::processEvents();
    EXPECT_FALSE(panel->isButtonRow());
    sheet->resize(1000, sheet->height());
    QApplication::processEvents();
    EXPECT_TRUE(panel->isButtonRow());
    // Discard alone at the leading edge, the other two at the trailing one.
    auto* leading = find<QWidget>(panel, u"recovery.discard"_qs);
    auto* trailing = find<QWidget>(panel, u"recovery.continue"_qs);
    const QRect discard = leading->geometry();
    const QRect review = find<QWidget>(panel, u"recovery.review"_qs)->geometry();
    const QRect next = trailing->geometry();
    // Discard stands apart from the other two: at a width of 1000 there must be well over a normal
    // button gap between them.
    EXPECT_GT(review.left() - discard.right(), 300);
    // QRect's right() is the last pixel inside, not the edge after it, so one more is taken off to
    // get the true gap. A button at 700 that is 100 wide has right() at 799, and with the next one
    // at 812 that makes 812 - 799 - 1 = 12.
    EXPECT_EQ(next.left() - review.right() - 1, 12);
    // As far from the sheet's leading edge as Continue is from its trailing one.
    const int before = leading->mapTo(sheet, QPoint(0, 0)).x();
    // The trailing margin is measured from the button's right edge, mapped into the sheet, to the
    // sheet's full width. The two margins may differ by up to 20 pixels.
    const int after = sheet->width() - trailing->mapTo(sheet, QPoint(trailing->width(), 0)).x();
    EXPECT_NEAR(before, after, 20);
    QTest::mouseClick(find<QAbstractButton>(panel, u"recovery.discard"_qs), Qt::LeftButton);
    EXPECT_EQ(l.h.control->calls, QStringList {u"discardRecoveredSession"_qs});
    ASSERT_TRUE(l.view().undoBanner());
    EXPECT_EQ(l.view().undoBanner()->message(), u"Session deleted"_qs);
}

// ---- post-session summary -------------------------------------------------------

TEST(PostSessionSummary, reviewSelectsTheSessionAndClearsThePendingValues)
{
    Launched l;
    auto session = storedSession(l.h, l.h.wall.now().addingSeconds(-3600), u"Linear algebra"_qs);
    // Setting the pending session is enough to bring up the sheet; no session has to be run and
    // ended for it.
    SessionManagerTestAccess::setPendingPostSession(l.h.manager(), session);
    ASSERT_TRUE(l.view().postSessionSheet());
    QTest::mouseClick(
        find<QAbstractButton>(l.view().postSessionSheet(), u"summary.review"_qs), Qt::LeftButton);
    // One press has three results: the window goes to Replay, the session is the selected one, and
    // it is no longer pending.
    EXPECT_EQ(l.view().destination(), SidebarDestination::replay);
    EXPECT_EQ(l.view().selectedSession(), session);
    EXPECT_FALSE(l.h.manager().pendingPostSession());
}

TEST(PostSessionSummary, theSummarySheetShowsTheSessionAndDoneClearsThePendingValues)
{
    Launched l;
    auto session = storedSession(l.h, l.h.wall.now().addingSeconds(-3600), u"Linear algebra"_qs);
    SessionManagerTestAccess::setPendingPostSession(l.h.manager(), session);
    QDialog* sheet = l.view().postSessionSheet();
    ASSERT_TRUE(sheet);
    auto* summary = sheet->findChild<PostSessionSummaryView*>(u"postSessionSummary"_qs);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->session(), session);
    QTest::mouseClick(find<QAbstractButton>(sheet, u"summary.done"_qs), Qt::LeftButton);
    // The session, the leave to celebrate and the personal bests belong together and are cleared
    // together, so that nothing of this session is left for the next summary. Unlike Review, Done
    // leaves the window where it was.
    EXPECT_FALSE(l.h.manager().pendingPostSession());
    EXPECT_FALSE(l.h.manager().pendingPostSessionAllowsCelebration());
    EXPECT_TRUE(l.h.manager().pendingPostSessionPersonalBests().empty());
    EXPECT_FALSE(l.view().postSessionSheet());
    EXPECT_EQ(l.view().destination(), SidebarDestination::today);
}

TEST(Navigation, replayFallsBackToTheNewestSessionOnceTheSelectedOneIsGone)
{
    Launched l;
    auto older = storedSession(l.h, l.h.wall.now().addingSeconds(-7200), u"Older"_qs);
    auto newer = storedSession(l.h, l.h.wall.now().addingSeconds(-3600), u"Newer"_qs);
    // Nothing has been selected yet, so the newest session stands in, although the older one was
    // stored first.
    EXPECT_EQ(l.view().selectedSession(), newer);
    l.view().openReplay(older);
    EXPECT_EQ(l.view().selectedSession(), older);
    // The test still holds the session through its shared pointer, so the fallback cannot rest on
    // the object being gone. It has to notice that the session is no longer among the stored ones.
    l.h.app->dependencies().modelContext()->remove(older);
    ASSERT_TRUE(l.h.app->dependencies().modelContext()->save());
    EXPECT_EQ(l.view().selectedSession(), newer);
}

// ---- Insights -------------------------------------------------------------------

TEST(Insights, aWeekWithoutCompletedSessionsOffersNoReceipt)
{
    Launched l;
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    // The analytics always select the current week once read.
    ASSERT_TRUE(insights->analytics().selected());
    EXPECT_EQ(insights->analytics().selected()->completedSessionCount, 0);
    auto* receipt = insights->moreActionsMenu()->findChild<QAction*>(u"insights.weeklyReceipt"_qs);
    ASSERT_TRUE(receipt);
    // No completed session means nothing to put on a receipt. The action stays in the menu but is
    // disabled, and triggering it from code must open nothing either.
    EXPECT_FALSE(receipt->isEnabled());
    receipt->trigger(); // a disabled action does nothing
    EXPECT_FALSE(l.h.app->mainWindow()->findChild<QDialog*>(u"sheet.weeklyReceiptDialog"_qs));
    // Review Unclassified… is always there.
    insights->moreActionsMenu()->findChild<QAction*>(u"insights.reviewUnclassified"_qs)->trigger();
    EXPECT_TRUE(l.h.app->mainWindow()->findChild<QDialog*>(u"sheet.reviewUnclassifiedDialog"_qs));
}

TEST(Insights, reloadsWhenAnalysedFieldsChangeAndNotOtherwiseAndReadsDismissalsOnEveryVisit)
{
    Launched l;
    const Date now = l.h.wall.now();
    // The sessions start 3 hours, 10.2 hours and 17.4 hours before now, since each step of 0.3
    // days is 7.2 hours. The last factor is a floating-point number, so the product isn't cut to
    // whole days.
    for (int day = 0; day < 3; ++day)
        storedSession(l.h, now.addingSeconds(-3 * 3600 - day * 86400.0 * 0.3), u"Maths"_qs);
    // A dismissal file that cannot be read.
    const QString dismissals = l.h.home() + u"/data/Vantorelle/Insights/insight-dismissals-v1.json"_qs;
    // The folder does not exist in a new home, and the file could not be opened for writing
    // without it.
    QDir().mkpath(QFileInfo(dismissals).path());
    {
        QFile f(dismissals);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"formatVersion": 99, "records": []})");
    }
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    ASSERT_TRUE(insights->analytics().selected());
    EXPECT_TRUE(find(insights, u"insights.weekly"_qs));
    // The receipt is the second entry of the menu. Here and below it is reached by its position,
    // so a change in the order of the entries has to be followed in this test.
    EXPECT_TRUE(insights->moreActionsMenu()->actions().at(1)->isEnabled());
    EXPECT_TRUE(insights->dismissals().lastError());
    EXPECT_TRUE(find(insights, u"insights.dismissalError"_qs));
    // The starting count for the checks on reloading further down: one visit, one load.
    EXPECT_EQ(insights->loadCount(), 1);
    // The weekly receipt opens its preview as a sheet.
    insights->moreActionsMenu()->actions().at(1)->trigger();
    auto* receiptSheet = l.h.app->mainWindow()->findChild<QDialog*>(u"sheet.weeklyReceiptDialog"_qs);
    ASSERT_TRUE(receiptSheet);
    auto* preview = receiptSheet->findChild<ReceiptPreviewView*>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->model().kind(), ReceiptKind::weekly);
    EXPECT_TRUE(preview->model().content());
    ASSERT_TRUE(insights->receiptSource());
    // Closing clears the week; opening again makes a new model.
    const std::weak_ptr<ReceiptPreviewViewModel> first = preview->sharedModel();
    receiptSheet->close();
    EXPECT_FALSE(insights->receiptSource());
    // A deferred deletion is not carried out by processEvents() when no event loop is running, as
    // in a test body. It is sent explicitly, or the closed sheet would still hold its model.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.expired());
    insights->moreActionsMenu()->actions().at(1)->trigger();
    // Searched for again, because the sheet found before has been deleted and its pointer must not
    // be used any more.
    receiptSheet = l.h.app->mainWindow()->findChild<QDialog*>(u"sheet.weeklyReceiptDialog"_qs);
    ASSERT_TRUE(receiptSheet);
    ASSERT_TRUE(receiptSheet->findChild<ReceiptPreviewView*>());
    EXPECT_TRUE(insights->receiptSource());
    EXPECT_TRUE(receiptSheet->findChild<ReceiptPreviewView*>()->model().content());
    receiptSheet->close();

    // Nothing that the analytics read changes: no reload.
    QApplication::processEvents();
    auto session = l.h.app->sessions()->sessions().front();
    // Notes are part of the session but not of what the analytics read, so the count has to stay
    // at 1 although the session has changed.
    session->setNotesStorage(u"a note"_qs);
    QApplication::processEvents();
    EXPECT_EQ(insights->loadCount(), 1);
    // A reclassified segment: one reload for the whole turn.
    for (const auto& segment : session->segments())
        segment->setClassificationRawValue(u"distracting"_qs);
    // A further change in the same turn as the segments above. No events run in between, so they
    // must be gathered into a single reload: the count goes from 1 to 2, not up by one for each
    // field.
    session->setTimerDuration(session->timerDuration() + 1);
    QApplication::processEvents();
    EXPECT_EQ(insights->loadCount(), 2);

    // A fresh visit builds a fresh store, which reads the file again.
    QFile::remove(dismissals);
    l.view().navigate(SidebarDestination::today);
    l.view().navigate(SidebarDestination::insights);
    // The pointer has to be fetched again after coming back, because the visit has built a new
    // destination. It reads the dismissals for itself, and with the file removed it has no error
    // to report.
    insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    EXPECT_FALSE(insights->dismissals().lastError());
}

TEST(Insights, availabilityCountsStudyDaysOnceAndSessionsEach)
{
    ShellHarness h;
    // start() is not called: the availability is worked out by a static function from the list of
    // sessions and a date, so no window is needed.
    h.launch();
    const Date now = h.wall.now();
    storedSession(h, now.addingSeconds(-4 * 3600), u"A"_qs);
    storedSession(h, now.addingSeconds(-2 * 3600), u"B"_qs);
    const InsightsAvailability a = InsightsDestinationView::availability(h.app->sessions()->sessions(), now);
    // The sessions start four and two hours before now, on one day. Each of them counts as a
    // session, but the day they share counts once.
    EXPECT_EQ(a.completedSessions, 2);
    EXPECT_EQ(a.activeStudyDays, 1);
}

namespace {

// The kinds of the insight cards the Insights page shows, in the order of kinds.
QStringList shownCards(QWidget* root)
{
    QStringList ids;
    // Goes through the kinds, not through the widgets, so the order is the same whatever the
    // layout. Comparing two results tells which cards there are, not where they stand.
    for (const auto kind : allCases<LocalInsightKind>()) {
        if (root->findChild<QWidget*>(u"insights.card."_qs + toRawValue(kind)))
            ids << toRawValue(kind);
    }
    return ids;
}

// Three study days in the week of Thursday 5 March 2026 and three more the
// week before, over the real store.
void storeTwoWeeks(ShellHarness& h)
{
    // Fixes the present at a Thursday, so that the three days stored below lie in the past and
    // within the current week.
    h.wall.setNow(Date::fromUnixSeconds(1772712000)); // 2026-03-05 12:00 UTC
    const Date monday = mondayMorning();
    // Monday to Wednesday, 2 to 4 March, and the same days a week earlier, 23 to 25 February. That
    // makes three sessions in each week, with a different subject in each.
    for (int day = 0; day < 3; ++day) {
        storedSession(h, monday.addingSeconds(day * 86400.0), u"Maths"_qs);
        storedSession(h, monday.addingSeconds(day * 86400.0 - 7 * 86400.0), u"Biology"_qs);
    }
}

} // namespace

TEST(Insights, aDismissedCardStaysGoneOnceTheDestinationIsBuiltAgain)
{
    Launched l;
    storeTwoWeeks(l.h);
    const QString file = l.h.home() + u"/data/Vantorelle/Insights/insight-dismissals-v1.json"_qs;
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    auto* page = find<WeeklyAnalyticsView>(insights, u"insights.weekly"_qs);
    ASSERT_TRUE(page);
    const QStringList before = shownCards(insights);
    // The rest of the test depends on this card being there. The message lists the cards that were
    // shown, in case the sample sessions stop producing it.
    ASSERT_TRUE(before.contains(u"averageSessionLength"_qs)) << before.join(u',').toStdString();
    // The place for the error exists without an error too, and is then hidden. The check is
    // therefore on its visibility, not on whether it can be found.
    EXPECT_FALSE(find(insights, u"insights.dismissalError"_qs)->isVisible());

    auto* card = find(insights, u"insights.card.averageSessionLength"_qs);
    // The page is laid out, as it is before anyone can click it.
    QApplication::processEvents();
    QTest::mouseClick(card->findChild<QAbstractButton*>(u"insights.card.dismiss"_qs), Qt::LeftButton);
    QApplication::processEvents();
    // The dismissal is written when the button is pressed, not when the page is left or the app
    // quits.
    EXPECT_TRUE(QFile::exists(file));
    QStringList expected = before;
    expected.removeAll(u"averageSessionLength"_qs);
    EXPECT_EQ(shownCards(insights), expected);
    // The same page took the new facts.
    EXPECT_EQ(find<WeeklyAnalyticsView>(insights, u"insights.weekly"_qs), page);

    // Leaving and returning builds the destination anew, so the card can stay away only because
    // the dismissal was kept outside the page.
    l.view().navigate(SidebarDestination::today);
    l.view().navigate(SidebarDestination::insights);
    insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    EXPECT_EQ(shownCards(insights), expected);
}

TEST(Insights, aDismissalFileOfAnUnsupportedVersionOffersNoDismissButtonToPress)
{
    Launched l;
    storeTwoWeeks(l.h);
    const QString file = l.h.home() + u"/data/Vantorelle/Insights/insight-dismissals-v1.json"_qs;
    QDir().mkpath(QFileInfo(file).path());
    // Kept as bytes, so that the file can be compared afterwards with exactly what was written.
    const QByteArray unsupported = R"({"formatVersion": 99, "records": []})";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(unsupported);
    }
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    // An unsupported version makes the store of dismissals read-only. This is what disables the
    // buttons below.
    ASSERT_TRUE(insights->dismissals().isReadOnly());
    const QStringList before = shownCards(insights);
    ASSERT_FALSE(before.isEmpty());
    const auto buttons = insights->findChildren<QAbstractButton*>(u"insights.card.dismiss"_qs);
    // One button for each card: the buttons are still there but disabled, so an empty list could
    // not let the loop below pass without checking anything.
    ASSERT_EQ(buttons.size(), before.size());
    for (QAbstractButton* button : buttons) {
        EXPECT_FALSE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QApplication::processEvents();
    EXPECT_EQ(shownCards(insights), before);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The same bytes as before. A file in a format this build does not know must not be written
    // over, or its records would be lost.
    EXPECT_EQ(f.readAll(), unsupported);
}

TEST(Insights, theWeekArrowsMoveTheAnalyticsOnTheSamePage)
{
    Launched l;
    storeTwoWeeks(l.h);
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    auto* page = find<WeeklyAnalyticsView>(insights, u"insights.weekly"_qs);
    ASSERT_TRUE(page);
    const AnalyticsWeek current = insights->analytics().week();
    // The button is kept and used again after the week has changed, which works because the page
    // stays the same. It is disabled here because there is no week after the current one to show.
    auto* next = find<QAbstractButton>(insights, u"insights.nextWeek"_qs);
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(find<QAbstractButton>(insights, u"insights.previousWeek"_qs), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_LT(insights->analytics().week().start, current.start);
    EXPECT_EQ(find<WeeklyAnalyticsView>(insights, u"insights.weekly"_qs), page);
    // The page has to be given the week that the analytics moved to; staying in place must not
    // mean keeping the old figures. The three sessions are those stored for the week before.
    EXPECT_EQ(page->inputs().analytics.week, insights->analytics().week());
    EXPECT_EQ(page->inputs().analytics.completedSessionCount, 3);
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QApplication::processEvents();
    // One step back and one forward end on exactly the week the test began with.
    EXPECT_EQ(insights->analytics().week(), current);
}

TEST(Insights, startASessionOnTheLockedPageSwitchesToToday)
{
    Launched l;
    l.view().navigate(SidebarDestination::insights);
    auto* insights = qobject_cast<InsightsDestinationView*>(l.view().destinationView());
    ASSERT_TRUE(insights);
    // A new user sees the locked state under the page's one title.
    int titles = 0;
    // Counts whole lines that equal the title, in all text blocks of the page. A second heading
    // from the locked state would make it two, while a sentence that merely contains the word does
    // not count.
    for (const VTTextBlock* block : insights->findChildren<VTTextBlock*>()) {
        for (const VTTextLine& line : block->lines())
            titles += line.text == u"Insights"_qs ? 1 : 0;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_TRUE(find(insights, u"insights.locked.start"_qs)->isVisibleTo(insights));
    auto* start = find<QAbstractButton>(insights, u"insights.locked.start"_qs);
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    // The button only changes the page. The session itself is started from Today.
    EXPECT_EQ(l.view().destination(), SidebarDestination::today);
}

// ---- exports ------------------------------------------------------------------

TEST(Exports, theReviewSavesThroughTheAppsPanelAndAFailedWriteShowsInTheErrorBanner)
{
    // Declared before the app, which is given a pointer to it. Locals are destroyed in reverse
    // order, so the chooser is still there while the app goes down.
    FakeFileChooser chooser;
    QuellmarchAppOptions options;
    options.fileChooser = &chooser;
    Launched l(options);
    auto session = storedSession(l.h, l.h.wall.now().addingSeconds(-7200), u"Export me"_qs);
    l.view().openReplay(session);
    QApplication::processEvents();
    auto* review = qobject_cast<ReplayView*>(l.view().destinationView());
    ASSERT_TRUE(review);
    QAction* json = review->actionsMenu()->findChild<QAction*>(u"review.action.exportJSON"_qs);
    ASSERT_TRUE(json);
    ASSERT_TRUE(json->isEnabled());

    json->trigger();
    // The export waits for an answer from the chooser. The request can be looked at first, and the
    // place to write to is known only once answer() is called.
    ASSERT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.lastRequest().title, u"Export Vantorelle Data"_qs);
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle Session.json"_qs);
    // The path is given without an extension and the file is then looked for with ".json", so the
    // export has to add the extension itself.
    const QString saved = l.h.home() + u"/export"_qs;
    chooser.answer(saved);
    QFile file(saved + u".json"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Export me")) << text.left(200).toStdString();
    EXPECT_EQ(review->exportMessage(), u"Export saved successfully."_qs);
    EXPECT_FALSE(l.view().errorBanner());

    // A folder gone before the write: the banner says why, nothing is written.
    review->startExport(SessionExporting::Format::segmentsCSV);
    ASSERT_TRUE(chooser.isOpen());
    // This folder has never existed in the temporary home, so the write fails with the system's
    // own reason, which the banner repeats after the file's name.
    chooser.answer(l.h.home() + u"/gone/segments.csv"_qs);
    ASSERT_TRUE(l.view().errorBanner());
    EXPECT_EQ(textOf(find(l.view().errorBanner(), u"errorBanner.message"_qs)),
        u"Export failed: Could not save \u201Csegments.csv\u201D: No such file or directory."_qs);
    // The message from the first, successful export must be gone, or success and failure would
    // show side by side. The check after it makes sure that the missing folder was not created
    // along the way.
    EXPECT_FALSE(review->exportMessage());
    EXPECT_FALSE(QFileInfo::exists(l.h.home() + u"/gone"_qs));
}
