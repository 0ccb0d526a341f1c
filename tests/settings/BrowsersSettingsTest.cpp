// The browsers pane over the launched app: Chrome's row from the real status
// service (readiness files in the temporary bridge folder), the fake catalog
// and a host manifest in a temporary home; the refresh that runs only while
// the pane is shown; the disclosure that opens by itself; the setup test
// run from the settings the app itself builds.
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "app/diagnostics/view/SetupTestResultsView.h"
#include "app/engine/SessionManager.h"
#include "app/settings/BrowsersPaneModel.h"
#include "app/settings/view/BrowsersSettingsPane.h"
#include "app/shell/MainWindowView.h"
#include "tests/settings/SettingsPanesFixture.h"

#include <QClipboard>
#include <QDialog>
#include <gtest/gtest.h>

using namespace settingstest;
using namespace Qt::StringLiterals;

namespace {

QString rowSentence(const BrowsersSettingsPane& pane)
{
    return textOf(pane.rowTexts()).section(u'\n', 1);
}

std::map<SetupTestKind, SetupTestStatus> statuses(const SetupTestReport& report)
{
    std::map<SetupTestKind, SetupTestStatus> byKind;
    for (const SetupTestItem& item : report.items)
        byKind[item.kind] = item.status;
    return byKind;
}

} // namespace

TEST(BrowsersSettingsPane, ShowsChromesStateFromTheCatalogTheManifestAndTheReadinessRecord)
{
    struct Case
    {
        const char* name;
        bool installed;
        bool registered;
        std::optional<bool> readiness; // connection available; none: no record
        bool session;
        bool pausedForSession;
        const char* badge;
        QuellmarchStatusTone tone;
        const char* sentence;
    };
    const Case cases[] = {
        {"nothing set up", false, false, std::nullopt, false, false, "Setup required",
            QuellmarchStatusTone::warning, "Install or enable the Vantorelle Chrome extension."},
        {"connected but Chrome missing", false, true, true, false, false, "Setup required",
            QuellmarchStatusTone::warning, "Install or enable the Vantorelle Chrome extension."},
        {"connected but no manifest", true, false, true, false, false, "Setup required",
            QuellmarchStatusTone::warning, "Install or enable the Vantorelle Chrome extension."},
        {"ready", true, true, true, false, false, "Ready", QuellmarchStatusTone::success,
            "Chrome is connected. Start a Vantorelle session to begin tracking."},
        {"recording", true, true, true, true, false, "Recording", QuellmarchStatusTone::success,
            "Website domains are being recorded for the active session."},
        {"paused for the session", true, true, true, true, true, "Paused", QuellmarchStatusTone::warning,
            "Browser tracking is paused for this session."},
        {"host reports no connection", true, true, false, false, false, "Connection problem",
            QuellmarchStatusTone::warning, "Vantorelle could not communicate with the Chrome extension."},
        {"no record at all", true, true, std::nullopt, false, false, "Setup required",
            QuellmarchStatusTone::warning, "Install or enable the Vantorelle Chrome extension."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanesFixture f;
        if (c.installed)
            f.installChrome();
        if (c.registered)
            f.registerHost();
        if (c.readiness)
            f.writeReadiness(*c.readiness);
        if (c.session) {
            ASSERT_TRUE(f.startSession());
        }
        if (c.pausedForSession)
            f.h.manager().setBrowserTrackingPaused(true);
        auto view = f.panesView();
        select(*view, QuellmarchSettingsCategory::tracking);
        BrowsersSettingsPane* pane = view->browsersPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->badge()->title(), QString::fromUtf8(c.badge));
        EXPECT_EQ(pane->badge()->tone(), c.tone);
        EXPECT_EQ(rowSentence(*pane), QString::fromUtf8(c.sentence));
        // Whatever the row says when the pane appears, the disclosure stays closed.
        EXPECT_FALSE(pane->disclosure()->isExpanded());
    }
}

TEST(BrowsersSettingsPane, RefreshesEveryTwoSecondsOnlyWhileShownAndAtOnceWhenShownAgain)
{
    PanesFixture f;
    f.installChrome();
    f.registerHost();
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::tracking);
    BrowsersSettingsPane* pane = view->browsersPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->badge()->title(), u"Setup required"_s);

    // The extension answers: the next two-second refresh shows it.
    f.writeReadiness(true);
    f.h.monotonic.advance(1.9);
    EXPECT_EQ(pane->badge()->title(), u"Setup required"_s);
    f.h.monotonic.advance(0.2);
    EXPECT_EQ(pane->badge()->title(), u"Ready"_s);

    // Hidden, nothing refreshes however long the clock runs.
    view->hide();
    QApplication::processEvents();
    EXPECT_FALSE(pane->model().isShown());
    f.writeReadiness(false);
    f.h.monotonic.advance(30.0);
    EXPECT_EQ(f.statusService().statuses().front().state, BrowserExtensionConnectionState::connected);
    EXPECT_EQ(pane->badge()->title(), u"Ready"_s);

    // Shown again, it refreshes at once.
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(pane->badge()->title(), u"Connection problem"_s);
}

TEST(BrowsersSettingsPane, TheDisclosureOpensByItselfWhenTheRowComesToNeedAttentionAndHoldsTheDiagnostics)
{
    PanesFixture f;
    f.installChrome();
    f.registerHost();
    f.writeReadiness(true);
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::tracking);
    BrowsersSettingsPane* pane = view->browsersPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->badge()->title(), u"Ready"_s);
    EXPECT_FALSE(pane->disclosure()->isExpanded());
    // A bridge error stays hidden while the row is ready.
    EXPECT_FALSE(f.coordinator().requestShowLocalPDF(
        QUuid::createUuid(), u"com.google.Chrome"_s, QUuid::createUuid()));
    ASSERT_TRUE(f.coordinator().lastBridgeError().has_value());
    EXPECT_EQ(pane->bridgeWarning(), nullptr);

    f.writeReadiness(false);
    f.h.monotonic.advance(2.0);
    EXPECT_EQ(pane->badge()->title(), u"Connection problem"_s);
    ASSERT_NE(pane->bridgeWarning(), nullptr);
    EXPECT_EQ(pane->bridgeWarning()->text(), *f.coordinator().lastBridgeError());
    EXPECT_EQ(pane->bridgeWarning()->tone(), SettingsNoticeTone::warning);
    EXPECT_TRUE(pane->disclosure()->isExpanded());
    ASSERT_NE(pane->diagnosticsView(), nullptr);
    EXPECT_EQ(pane->disclosure()->content(), pane->diagnosticsView());

    // The user closes it; it stays closed while the problem lasts.
    pane->disclosure()->header()->click();
    EXPECT_FALSE(pane->disclosure()->isExpanded());
    f.h.monotonic.advance(2.0);
    EXPECT_FALSE(pane->disclosure()->isExpanded());
}

TEST(BrowsersSettingsPane, LeavingTrackingStopsTheRefreshAndComingBackStartsAFreshPane)
{
    PanesFixture f;
    f.installChrome();
    f.registerHost();
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::tracking);
    QPointer<BrowsersSettingsPane> first = view->browsersPane();
    ASSERT_TRUE(first);
    select(*view, QuellmarchSettingsCategory::general);
    settle();
    EXPECT_FALSE(first);
    EXPECT_EQ(view->browsersPane(), nullptr);
    f.writeReadiness(true);
    f.h.monotonic.advance(10.0);
    EXPECT_NE(f.statusService().statuses().front().state, BrowserExtensionConnectionState::connected);
    select(*view, QuellmarchSettingsCategory::tracking);
    ASSERT_NE(view->browsersPane(), nullptr);
    EXPECT_EQ(view->browsersPane()->badge()->title(), u"Ready"_s);
}

// "Run Setup Test" in both copies of the settings the app builds (its own
// window and the main window's Settings destination), over the app's engine,
// store, notification service, catalog and frontmost application: the sheet
// is up before the report comes, and the report is the real probes' one.
TEST(BrowsersSettingsPane, RunSetupTestInTheAppsSettingsOpensTheSheetAndReachesTheReport)
{
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "main window's Settings destination" : "settings window");
        SettingsFixture f;
        platform::ApplicationInfo chrome;
        chrome.bundleIdentifier = u"com.google.Chrome"_s;
        chrome.desktopEntryId = u"google-chrome"_s;
        chrome.displayName = u"Google Chrome"_s;
        chrome.executable = u"/usr/bin/google-chrome-stable"_s;
        f.h.applications.install(chrome);
        f.preferences().setNotificationsEnabled(true);
        f.h.notifications.setAuthorizationState(platform::NotificationAuthorizationState::denied);
        f.h.app->start();
        QuellmarchSettingsView* view = nullptr;
        if (embedded) {
            f.h.app->mainWindowView()->navigate(SidebarDestination::settings);
            QApplication::processEvents();
            view = f.h.app->mainWindow()->findChild<QuellmarchSettingsView*>(u"page.settings"_s);
        } else {
            f.h.app->openSettings();
            QApplication::processEvents();
            view = f.h.app->settingsWindow()->findChild<QuellmarchSettingsView*>(u"page.settingsWindow"_s);
        }
        ASSERT_NE(view, nullptr);
        select(*view, QuellmarchSettingsCategory::tracking);
        BrowsersSettingsPane* pane = view->browsersPane();
        ASSERT_NE(pane, nullptr);
        pane->disclosure()->header()->click();
        QApplication::processEvents();
        BrowserDiagnosticsView* screen = pane->diagnosticsView();
        ASSERT_NE(screen, nullptr);
        auto* run = find<VTButton>(view, u"runSetupTestButton"_s);
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->isVisible());
        SetupDiagnosticsViewModel* model = screen->setupViewModel();
        bool sheetUpWhenTheReportCame = false;
        if (model) {
            QObject::connect(model, &SetupDiagnosticsViewModel::reportChanged, view, [&] {
                sheetUpWhenTheReportCame = screen->setupTestSheet() && screen->setupTestSheet()->isVisible();
            });
        }

        QTest::mouseClick(run, Qt::LeftButton);
        QApplication::processEvents();
        // A sheet of the window that shows the settings.
        QDialog* sheet = find<QDialog>(view->window(), u"setupTestSheet"_s);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheetUpWhenTheReportCame);
        auto* results = sheet->findChild<SetupTestResultsView*>();
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->reportView()->isVisible());
        EXPECT_FALSE(model->isRunning());
        EXPECT_TRUE(run->isEnabled());

        ASSERT_TRUE(model->report().has_value());
        const SetupTestReport& report = *model->report();
        EXPECT_EQ(report.generatedAt, f.h.wall.now());
        EXPECT_EQ(report.items.size(), 9);
        auto checks = statuses(report);
        // The frontmost application of the fake desktop, the throw-away
        // sampling engine and the app's store.
        EXPECT_EQ(checks[SetupTestKind::applicationTracking], SetupTestStatus::ready);
        EXPECT_EQ(checks[SetupTestKind::activitySampling], SetupTestStatus::ready);
        EXPECT_EQ(checks[SetupTestKind::sessionPersistence], SetupTestStatus::ready);
        // Chrome from the app's catalog, no host manifest in the temporary
        // configuration folder, and the desktop's answer through the app's
        // notification service.
        EXPECT_EQ(checks[SetupTestKind::chromeApplication], SetupTestStatus::ready);
        EXPECT_EQ(checks[SetupTestKind::notifications], SetupTestStatus::needsAttention);
        EXPECT_EQ(report.recommendedAction, SetupTestAction::repairNativeHost);
        const QStringList lines = report.diagnosticText.split(u'\n');
        EXPECT_TRUE(lines.contains(u"- Version: "_s + QStringLiteral(QM_EXPECTED_VERSION)));
        EXPECT_TRUE(lines.contains(u"- Build: "_s + QStringLiteral(QM_EXPECTED_BUILD)));
        EXPECT_TRUE(lines.contains(u"- Chrome application: Installed"_s));
        EXPECT_TRUE(lines.contains(u"- Notifications: Blocked in the desktop's settings"_s));

        // "Copy Report" goes to the desktop's clipboard.
        QTest::mouseClick(results->copyReportButton(), Qt::LeftButton);
        EXPECT_EQ(model->message(), SetupDiagnosticsViewModel::copiedMessage);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), report.diagnosticText);

        // Run Again keeps the sheet and makes a report of the new state.
        f.h.notifications.setAuthorizationState(platform::NotificationAuthorizationState::authorized);
        f.h.wall.advance(60.0);
        QTest::mouseClick(results->runAgainButton(), Qt::LeftButton);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(model->report().has_value());
        EXPECT_EQ(model->report()->generatedAt, f.h.wall.now());
        EXPECT_EQ(statuses(*model->report())[SetupTestKind::notifications], SetupTestStatus::ready);
        QTest::mouseClick(results->doneButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(screen->setupTestSheet() && screen->setupTestSheet()->isVisible());
    }
}
