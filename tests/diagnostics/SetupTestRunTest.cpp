// The setup test run with real parts: the SQLite store, browser tracking over
// a temporary bridge folder, the X11 frontmost provider on a private X server
// with and without a window manager, and the notification service over the
// fake notification daemon on a private bus.
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"
#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"
#include "app/platform/linux/notifications/DBusNotificationPoster.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "tests/diagnostics/DiagnosticsFixture.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace diagnosticstest;
using K = SetupTestKind;
using S = SetupTestStatus;
using Notification = platform::NotificationAuthorizationState;
using platform::ApplicationResolver;
using platform::DesktopEntryIndex;
using platform::X11Connection;
using platform::X11FrontmostApplicationProvider;

namespace {

// Answers the notification state only when told to.
class HeldNotificationPoster final : public platform::NotificationPosting
{
public:
    // The direct query answers at once; the asynchronous read below is the one that is held back,
    // so a model run stays open exactly as long as the test wants.
    Notification authorizationState() override { return Notification::authorized; }
    void readAuthorizationState(std::function<void(Notification)> done) override
    {
        // Counted when the request arrives, not when it is answered, so a test can tell how many
        // reads were started while none has finished.
        ++reads;
        pending.push_back(std::move(done));
    }
    void post(const QString&, const QString&) override { }
    // Answers the callers waiting at this moment. The queue is moved out and cleared before the
    // callbacks run, so a callback that asks again joins the next round and cannot disturb the
    // loop.
    void answer(Notification state)
    {
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& done : waiting)
            done(state);
    }
    int reads = 0;
    std::vector<std::function<void(Notification)>> pending;
};

// A kind without an item in the report also reads as unavailable, so an expectation of ready or
// needsAttention proves the item is there as well.
SetupTestStatus statusOf(const SetupTestReport& report, K kind)
{
    for (const auto& item : report.items) {
        if (item.kind == kind)
            return item.status;
    }
    return S::unavailable;
}

// Gives each test a store file on disk with one saved session, and both preferences switched on.
// The member order matters: world owns the folder the store lies in, so it is built before the
// context and destroyed after it, and defaults has to exist before preferences is constructed from
// it.
class SetupTestRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storePath = world.dir.filePath(QStringLiteral("Quellmarch.store"));
        context = ModelContext::open(storePath);
        // A fatal failure here ends SetUp, and GoogleTest then does not run the test body, so no
        // test dereferences a null context.
        ASSERT_TRUE(context);
        auto session = std::make_shared<StudySession>();
        session->setSubject(QStringLiteral("Calculus"));
        context->insert(session);
        ASSERT_TRUE(context->save());
        preferences.setNotificationsEnabled(true);
        preferences.setBrowserTrackingEnabled(true);
    }

    // The tests declare both arguments before the model, which means the model is destroyed first.
    // Keep that order when adding a test. The missing build number is deliberate input: one test
    // checks how it is printed.
    std::unique_ptr<SetupDiagnosticsViewModel> makeModel(
        platform::FrontmostApplicationProviding& frontmost, QuellmarchNotificationService& notifications)
    {
        return std::make_unique<SetupDiagnosticsViewModel>(*world.coordinator,
            SetupDiagnosticsViewModel::Environment {
                .catalog = world.catalog,
                .frontmost = frontmost,
                .notifications = notifications,
                .preferences = preferences,
                .modelContext = *context,
                .clipboard = world.clipboard,
                .wallClock = world.wall,
                .registration = NativeHostRegistrationChecker(world.dir.filePath(QStringLiteral("home"))),
                .appVersion = QStringLiteral("1.4.0"),
                .appBuild = std::nullopt,
                .system = world.system,
            });
    }

    // SQLite counts the rows a connection has inserted, updated or deleted since it was opened.
    // The count belongs to the connection, so it must be asked on the one that has the store open;
    // a new connection would start at zero. Equal values before and after a run mean that no row
    // was written through it.
    qint64 totalChanges()
    {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            // Passing false looks the connection up without opening it, so the search has no
            // effect on connections to other databases.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.databaseName() != storePath)
                continue;
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT total_changes()")) && query.next());
            return query.value(0).toLongLong();
        }
        // ADD_FAILURE is used because the fatal assertions cannot return from a function with a
        // result. The test is marked as failed and goes on with -1.
        ADD_FAILURE() << "no connection to the store";
        return -1;
    }

    // Runs and waits for the report.
    void runToEnd(SetupDiagnosticsViewModel& model)
    {
        // The run may end later through the callback of the notification read, so the helper keeps
        // waiting until the model is idle and then requires a report.
        model.run();
        ASSERT_TRUE(qmtest::waitUntil([&] { return !model.isRunning(); }));
        ASSERT_TRUE(model.report());
    }

    DiagnosticsWorld world;
    QString storePath;
    std::unique_ptr<ModelContext> context;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
};

} // namespace

TEST_F(SetupTestRunTest, ASecondRunWhileTheFirstWaitsChangesNothing)
{
    HeldNotificationPoster poster;
    QuellmarchNotificationService notifications(poster);
    platform::FakeFrontmostApplicationProvider frontmost;
    auto model = makeModel(frontmost, notifications);
    world.installChrome();
    world.registerChrome();
    // Taken after SetUp has inserted and saved the session, so a difference at the end could only
    // come from the runs.
    const qint64 changesBefore = totalChanges();

    QSignalSpy reports(model.get(), &SetupDiagnosticsViewModel::reportChanged);
    model->run();
    EXPECT_TRUE(model->isRunning());
    // The notification read starts inside run() itself; no event loop has turned yet.
    EXPECT_EQ(poster.reads, 1);
    // Before the first report there is nothing to copy.
    model->copyReport();
    EXPECT_FALSE(model->message());
    EXPECT_TRUE(world.clipboard.copied.isEmpty());

    model->run();
    EXPECT_EQ(poster.reads, 1); // no second read of the notification state
    EXPECT_TRUE(model->isRunning());
    EXPECT_FALSE(model->report());

    // The held callback is called straight from answer(), so the report is expected on the next
    // lines without any waiting.
    poster.answer(Notification::authorized);
    EXPECT_FALSE(model->isRunning());
    ASSERT_TRUE(model->report());
    EXPECT_EQ(reports.count(), 1);
    // A copy, because later runs replace the report in the model and the test still compares
    // against this one.
    const SetupTestReport first = *model->report();
    EXPECT_EQ(statusOf(first, K::notifications), S::ready);
    EXPECT_EQ(statusOf(first, K::nativeHost), S::ready);
    EXPECT_EQ(statusOf(first, K::sessionPersistence), S::ready);
    EXPECT_EQ(statusOf(first, K::activitySampling), S::ready);
    EXPECT_EQ(first.generatedAt, world.wall.now());

    model->copyReport();
    EXPECT_EQ(model->message(), "Diagnostic report copied");
    EXPECT_EQ(world.clipboard.copied, first.diagnosticText);

    // A new run clears the message and keeps the old report on show until
    // the new one is there.
    model->run();
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->report(), first);
    model->copyReport();
    model->run();
    // Two calls to run() since the last answer, but one more read: the count goes from 1 to 2, and
    // the second call was ignored as in the first round.
    EXPECT_EQ(poster.reads, 2);
    EXPECT_EQ(model->report(), first);
    poster.answer(Notification::unavailable);
    ASSERT_TRUE(model->report());
    EXPECT_EQ(statusOf(*model->report(), K::notifications), S::unavailable);
    // The extension has not connected: that comes before notifications.
    EXPECT_EQ(model->report()->recommendedAction, SetupTestAction::openChromeExtensions);

    // The earlier copy succeeded, so this shows that a refusal by the clipboard gets its own
    // message.
    world.clipboard.refuses = true;
    model->copyReport();
    EXPECT_EQ(model->message(), "Could not copy the diagnostic report");

    // Counting the store wrote nothing.
    EXPECT_EQ(totalChanges(), changesBefore);
    // The row count sees what reached the database, this check sees objects changed in the context
    // but not yet saved. Both are needed to show that a run leaves the data alone.
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(SetupTestRunTest, GathersTheFactsOfTheRunningApp)
{
    platform::FakeNotificationPoster poster;
    QuellmarchNotificationService notifications(poster);
    platform::FakeFrontmostApplicationProvider frontmost;
    auto model = makeModel(frontmost, notifications);
    // Chrome is installed but registerChrome() is not called. The missing manifest leads to three
    // expectations below: the "No" line, the needsAttention status and the repair action.
    world.installChrome(QStringLiteral("120.0.6099.109"));
    // A bridge error that says nothing about the setup is left out; the
    // missing manifest is reported.
    runToEnd(*model);
    const auto& report = *model->report();
    // Split so that contains() compares whole lines; a line with extra text before or after the
    // value would not match.
    const QStringList lines = report.diagnosticText.split('\n');
    EXPECT_TRUE(lines.contains("- Version: 1.4.0"));
    EXPECT_TRUE(lines.contains("- Build: Unavailable"));
    EXPECT_TRUE(lines.contains("- Linux: Linux debian 12 (kernel 6.1.0-18-amd64)"));
    EXPECT_TRUE(lines.contains("- Architecture: x86-64 (x86_64)"));
    EXPECT_TRUE(lines.contains("- Chrome version: 120.0.6099.109"));
    EXPECT_TRUE(lines.contains("- Manifest present: No"));
    EXPECT_TRUE(
        lines.contains("- " + bridge::message(bridge::BrowserDiagnosticIssue::nativeHostNotRegistered)));
    EXPECT_EQ(statusOf(report, K::nativeHost), S::needsAttention);
    EXPECT_EQ(report.recommendedAction, SetupTestAction::repairNativeHost);

    // Tracking off and notifications off: nothing left to recommend.
    preferences.setBrowserTrackingEnabled(false);
    // The manifest is still missing from the run before. With both features switched off that no
    // longer counts against the setup, and the overall item turns ready.
    preferences.setNotificationsEnabled(false);
    runToEnd(*model);
    EXPECT_EQ(model->report()->overallItem().status, S::ready);
    EXPECT_FALSE(model->report()->recommendedAction);

    // An unreadable store.
    QSqlDatabase db;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // Handles obtained by name share one connection, so the statement below runs on the
        // connection that has the store open.
        if (QSqlDatabase::database(name, false).databaseName() == storePath)
            db = QSqlDatabase::database(name, false);
    }
    QSqlQuery drop(db);
    // Takes away a table so that reading the store fails. The run must still finish with a report
    // and show the failure as an item.
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE ActivitySegment")));
    runToEnd(*model);
    EXPECT_EQ(statusOf(*model->report(), K::sessionPersistence), S::needsAttention);
}

// The frontmost provider on a private X server, the notification state from
// the fake daemon on a private bus.
class SetupTestDesktopTest : public SetupTestRunTest
{
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so nothing is created when a tool is missing. GTEST_SKIP
        // returns from SetUp, and the test body is not run.
        if (auto missing = qmtest::missingTool({"Xvfb", "openbox", "dbus-run-session"}))
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)";
        SetupTestRunTest::SetUp();
    }
};

TEST_F(SetupTestDesktopTest, ObservationNeedsAWindowManagerAndNotificationsADaemon)
{
    struct Case
    {
        const char* name;
        bool windowManager;
        bool daemon;
    };
    for (const Case c :
        {Case {"bare X server, no daemon", false, false}, Case {"openbox and the daemon", true, true}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server. It is declared first and so destroyed last, after the
        // connection, the provider and the model that depend on it.
        qmtest::XServer server;
        ASSERT_TRUE(server.start());
        if (c.windowManager) {
            ASSERT_TRUE(server.startWindowManager());
        }
        X11Connection connection(server.displayName());
        ASSERT_TRUE(connection.isConnected());
        qmtest::TemporaryFolder apps;
        // Nothing is put into the folder, so the index has no desktop entries to offer, and
        // readiness is expected without them.
        DesktopEntryIndex index({apps.path()});
        ApplicationResolver resolver(index);
        X11FrontmostApplicationProvider frontmost(connection, resolver);

        qmtest::FakeDesktopBus bus;
        // The bus runs in both cases and differs in the option alone. An unavailable result
        // therefore comes from the absent notification daemon and not from an absent bus.
        ASSERT_TRUE(bus.start(c.daemon ? QStringList {"--notifications"} : QStringList {"--logind"}));
        platform::DBusNotificationPoster poster(bus.connection());
        QuellmarchNotificationService notifications(poster);

        auto model = makeModel(frontmost, notifications);
        const qint64 before = totalChanges();
        runToEnd(*model);
        const auto& report = *model->report();
        // Tracking and sampling follow the window manager, while the notification status two lines
        // below follows the daemon.
        EXPECT_EQ(statusOf(report, K::applicationTracking), c.windowManager ? S::ready : S::unavailable);
        EXPECT_EQ(statusOf(report, K::activitySampling), c.windowManager ? S::ready : S::unavailable);
        EXPECT_EQ(statusOf(report, K::notifications), c.daemon ? S::ready : S::unavailable);
        // Q's service never answers "not determined" once it has read the bus.
        EXPECT_NE(notifications.authorizationState(), Notification::notDetermined);
        EXPECT_EQ(totalChanges(), before);
    }
}
