/*
 * Checks how the browser diagnostics view model turns files on disk, the coordinator's state and a
 * controllable clock into status records, issues, test results, messages and summary text. A test
 * arranges a DiagnosticsWorld, makes a model from it and calls refresh; the records then stay as
 * they were until the next refresh, however the world changes. Repair and removal touch the
 * manifest at once but leave the records to a refresh queued on the event loop, so their effect on
 * a row shows only after processEvents. Times come from the world's wall clock, while process ids
 * are real ones of the running system.
 */
#include "app/diagnostics/BrowserDiagnosticsViewModel.h"

#include "app/diagnostics/BrowserDiagnosticsTexts.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

using namespace diagnosticstest;
using bridge::BrowserDiagnosticIssue;
using bridge::SupportedBrowser;
using Issue = BrowserDiagnosticIssue;

namespace {

QString valueOf(const BrowserDiagnosticStatus& status, const QString& label)
{
    for (const auto& [name, value] : BrowserDiagnosticsTexts::statusValues(status)) {
        if (name == label)
            return value;
    }
    return QStringLiteral("<none>");
}

} // namespace

// Reads the state file through bridgeReadiness alone, without a refresh. Both ends of the
// freshness window count as fresh: 10 seconds old passes and 10.001 does not, 2 seconds ahead
// passes and 2.001 does not. Age and process are judged apart, so a new file from a dead process
// is fresh with pidAlive false, and an 11-second-old file from this process is the reverse.
TEST(BrowserDiagnosticsViewModel, ReadsTheBridgeStateFileAsTheAppWroteIt)
{
    const std::int32_t own = ::getpid();
    // The process must be reaped, not just ended: until its parent waits for it, an ended child
    // still holds its process id.
    const std::int32_t dead = deadProcessIdentifier();
    struct Case
    {
        const char* name;
        std::optional<std::int32_t> pid; // none: no state file
        // Seconds between the write and the world's present; a negative age puts the write in the
        // future.
        double age;
        // The state member stays empty in the table. The loop checks its presence against exists
        // and its process id against pid instead.
        BrowserBridgeReading expected;
    };
    // Process ids 0 and -1 have rows of their own because POSIX kill gives such values a group or
    // broadcast meaning. A bare existence probe could succeed for them, yet the reading has to say
    // that the process is not alive.
    const std::vector<Case> cases {
        {"alive and new", own, 0, {true, true, true, {}}},
        {"ten seconds old", own, 10, {true, true, true, {}}},
        {"just past ten seconds", own, 10.001, {true, false, true, {}}},
        {"eleven seconds old", own, 11, {true, false, true, {}}},
        {"two seconds ahead", own, -2, {true, true, true, {}}},
        {"just past two seconds ahead", own, -2.001, {true, false, true, {}}},
        {"a reaped process, new", dead, 0, {true, false, false, {}}},
        {"process 0", 0, 0, {true, false, false, {}}},
        {"a negative process", -1, 0, {true, false, false, {}}},
        {"no file", std::nullopt, 0, {false, false, false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsWorld world;
        // Clears whatever state building the world may have left, so the row without a pid really
        // runs with no file.
        world.store.removeState();
        if (c.pid)
            world.writeState(*c.pid, c.age);
        const auto model = world.makeModel();
        const auto reading = model->bridgeReadiness(world.wall.now());
        EXPECT_EQ(reading.exists, c.expected.exists);
        EXPECT_EQ(reading.fresh, c.expected.fresh);
        EXPECT_EQ(reading.pidAlive, c.expected.pidAlive);
        // A stale file or a dead process does not drop the parsed state: it is present whenever
        // the file exists, as in the 11-second row.
        EXPECT_EQ(reading.state.has_value(), c.expected.exists);
        // EXPECT does not stop the test, so the optional is checked again before it is read.
        if (c.pid && reading.state) {
            EXPECT_EQ(reading.state->appProcessIdentifier, *c.pid);
        }
    }
}

// Pins the precedence of issues. A row mends the problem of the row before it and mostly leaves a
// later one in place: the stale row has an 11-second-old file and is paused too, yet must report
// bridgeStale, because the bridge is judged before the pause. Only when registration, bridge and
// pause are all in order does the silent extension become the issue.
TEST(BrowserDiagnosticsViewModel, TheFirstIssueFollowsSetupThenBridgeThenPauseThenExtension)
{
    const std::int32_t own = ::getpid();
    struct Case
    {
        const char* name;
        bool registered;
        std::optional<std::int32_t> pid;
        double age;
        bool paused;
        std::optional<Issue> expected;
    };
    const std::vector<Case> cases {
        // An invalid manifest hides every bridge problem.
        {"no manifest, no bridge", false, std::nullopt, 0, false, Issue::nativeHostNotRegistered},
        {"no bridge", true, std::nullopt, 0, true, Issue::bridgeMissing},
        {"stale, alive", true, own, 11, true, Issue::bridgeStale},
        {"dead process", true, deadProcessIdentifier(), 0, true, Issue::appPIDMismatch},
        {"paused", true, own, 0, true, Issue::trackingPaused},
        // The test plays no extension: nothing has answered.
        {"silent extension", true, own, 0, false, Issue::extensionDisconnected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsWorld world;
        world.installChrome();
        if (c.registered)
            world.registerChrome();
        // The pause is set before the state is removed, so nothing this call may store can leak
        // into the case. The state file written below carries the same pause flag, which keeps the
        // coordinator and the file in agreement.
        world.coordinator->setBrowserTrackingPaused(c.paused, world.wall.now());
        world.store.removeState();
        if (c.pid)
            world.writeState(*c.pid, c.age, false, c.paused);
        const auto model = world.makeModel();
        model->refresh();
        // Stops here if the list is empty, since front() on an empty list is undefined. One
        // installed browser gives one record.
        ASSERT_EQ(model->statuses().size(), 1);
        const auto& status = model->statuses().front();
        EXPECT_EQ(status.browser, SupportedBrowser::googleChrome);
        EXPECT_EQ(status.issue, c.expected);
        EXPECT_EQ(status.nativeHostRegistered, c.registered);
        EXPECT_EQ(status.trackingPaused, c.paused);
    }
}

// Uses the real receiver in place of a hand-written state file: refreshPresence has to produce
// something the model reads as fresh, and shutdown has to withdraw it. Chrome is installed without
// a version, so its value is a plain "Detected" with nothing after it.
TEST(BrowserDiagnosticsViewModel, TheReceiverForRealMakesTheBridgeAvailableAndItsShutdownMissing)
{
    DiagnosticsWorld world;
    world.installChrome(std::nullopt);
    world.registerChrome();
    world.receiver->refreshPresence(world.wall.now());
    const auto model = world.makeModel();
    model->refresh();
    ASSERT_EQ(model->statuses().size(), 1);
    // A copy, not a reference, so it does not follow the model. It has to be assigned again after
    // the next refresh to show the new state.
    auto status = model->statuses().front();
    EXPECT_TRUE(status.bridgeAvailable);
    EXPECT_TRUE(status.bridgeFresh);
    EXPECT_EQ(valueOf(status, QStringLiteral("Vantorelle bridge")), QStringLiteral("Available"));
    EXPECT_EQ(valueOf(status, QStringLiteral("Browser")), QStringLiteral("Detected"));
    EXPECT_EQ(status.issue, Issue::extensionDisconnected);

    world.receiver->shutdown();
    model->refresh();
    status = model->statuses().front();
    EXPECT_FALSE(status.bridgeAvailable);
    EXPECT_EQ(valueOf(status, QStringLiteral("Vantorelle bridge")), QStringLiteral("Missing or stale"));
    // The text above covers missing and stale alike; the issue tells them apart. After a shutdown
    // it is bridgeMissing at once, with no wait for the ten seconds to pass.
    EXPECT_EQ(status.issue, Issue::bridgeMissing);
}

// Shows that testConnection works from the record of the last refresh and not from the disk. A
// result, once stored, outlives later refreshes until the same browser is tested again.
TEST(BrowserDiagnosticsViewModel, ATestJudgesTheLastRefreshAndKeepsItsResult)
{
    DiagnosticsWorld world;
    world.installChrome();
    const auto model = world.makeModel();
    // Without a record there is nothing to judge.
    model->testConnection(SupportedBrowser::googleChrome);
    EXPECT_TRUE(model->testResults().empty());

    model->refresh();
    // A second request while the first runs changes nothing.
    int results = 0;
    // Counts finished tests. The nested request below would raise the count to 2 if the model let
    // it run.
    QObject::connect(model.get(), &BrowserDiagnosticsViewModel::testResultsChanged, [&] { ++results; });
    const auto again
        = QObject::connect(model.get(), &BrowserDiagnosticsViewModel::testingBrowserChanged, [&] {
              // The signal also fires when the test ends, with testingBrowser() empty by then.
              // Without this check the handler would start another test at that point, and that
              // one another.
              if (model->testingBrowser())
                  model->testConnection(SupportedBrowser::googleChrome);
          });
    model->testConnection(SupportedBrowser::googleChrome);
    // The later calls in this test must run once each without being re-entered, so the handler
    // goes before them.
    QObject::disconnect(again);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(model->testResults().at(SupportedBrowser::googleChrome),
        BrowserConnectionTestResult::nativeHostMissing);
    // The test has ended by the time testConnection returns, so results can be read without
    // running the event loop.
    EXPECT_FALSE(model->testingBrowser());

    // Registering changes nothing until the next refresh, which keeps the
    // old result until the browser is tested again.
    world.registerChrome();
    // The manifest now exists, but the record still says it is missing, and so does the result.
    model->testConnection(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->testResults().at(SupportedBrowser::googleChrome),
        BrowserConnectionTestResult::nativeHostMissing);
    model->refresh();
    EXPECT_EQ(model->testResults().at(SupportedBrowser::googleChrome),
        BrowserConnectionTestResult::nativeHostMissing);
    // The refreshed record has the host registered, so the judgement moves on to the next
    // obstacle: no extension answers in this test.
    model->testConnection(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->testResults().at(SupportedBrowser::googleChrome),
        BrowserConnectionTestResult::extensionDidNotRespond);
    // No record for another browser: no result.
    model->testConnection(SupportedBrowser::firefox);
    EXPECT_EQ(model->testResults().count(SupportedBrowser::firefox), 0u);
}

// Formats hand-made records, so no refresh is needed: summaryText works from the list it is given
// and the environment of the model. Comparing the whole list fixes the order, the two-space indent
// and the wording: 4 heading lines and 10 lines for each of two browsers, 24 in all.
TEST(BrowserDiagnosticsViewModel, TheSummaryNamesStatesOnlyLineByLine)
{
    DiagnosticsWorld world;
    const auto model = world.makeModel();
    // The browser is left at its default, which the expected text shows to be Google Chrome. The
    // second record likewise relies on defaults for what it does not set.
    BrowserDiagnosticStatus installed;
    installed.browserInstalled = true;
    installed.browserVersion = QStringLiteral("120.0.6099.109");
    installed.extensionConnected = true;
    installed.nativeHostRegistered = true;
    installed.bridgeFresh = true;
    installed.sessionRunning = true;
    // Session and pause are separate fields and are printed separately: "Recording" and "Paused"
    // may stand in the same block.
    installed.trackingPaused = true;
    installed.lastResource = bridge::BrowserDiagnosticResource::localPDF;
    installed.localPDFPermission = bridge::BrowserLocalFilePermission::permissionRequired;
    installed.issue = Issue::fileAccessNotGranted;
    BrowserDiagnosticStatus missing;
    missing.browser = SupportedBrowser::firefox;
    missing.localPDFPermission = bridge::BrowserLocalFilePermission::unsupported;

    const QStringList expected {
        QStringLiteral("Vantorelle Browser Diagnostic Summary"),
        QStringLiteral("App version: 1.4.0"),
        QStringLiteral("Linux: Linux debian 12 (kernel 6.1.0-18-amd64)"),
        QStringLiteral("Protocol: 1"),
        QStringLiteral("Google Chrome:"),
        QStringLiteral("  Browser: Installed (120.0.6099.109)"),
        QStringLiteral("  Extension: Connected"),
        QStringLiteral("  Native host: Registered"),
        QStringLiteral("  Bridge: Fresh"),
        QStringLiteral("  Session: Recording"),
        QStringLiteral("  Tracking: Paused"),
        QStringLiteral("  Resource: Local PDF"),
        QStringLiteral("  Local PDF permission: Permission required"),
        QStringLiteral("  Last issue: Allow access to file URLs to track local PDFs"),
        QStringLiteral("Firefox:"),
        QStringLiteral("  Browser: Not installed"),
        QStringLiteral("  Extension: Not connected"),
        QStringLiteral("  Native host: Missing"),
        QStringLiteral("  Bridge: Unavailable or stale"),
        QStringLiteral("  Session: Not recording"),
        QStringLiteral("  Tracking: Active"),
        QStringLiteral("  Resource: Unavailable"),
        QStringLiteral("  Local PDF permission: Not supported"),
        QStringLiteral("  Last issue: None"),
    };
    const QString text = model->summaryText({installed, missing});
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));

    auto environment = world.environment();
    // A missing version must keep its line and read "Unknown". With no records the summary still
    // has its 4 heading lines.
    environment.appVersion.reset();
    const BrowserDiagnosticsViewModel unversioned(*world.coordinator, environment);
    EXPECT_EQ(linesOf(unversioned.summaryText({})),
        (QStringList {QStringLiteral("Vantorelle Browser Diagnostic Summary"),
            QStringLiteral("App version: Unknown"),
            QStringLiteral("Linux: Linux debian 12 (kernel 6.1.0-18-amd64)"),
            QStringLiteral("Protocol: 1")}));
}

TEST(BrowserDiagnosticsViewModel, CopyingSaysWhetherTheClipboardTookTheSummary)
{
    DiagnosticsWorld world;
    const auto model = world.makeModel();
    model->refresh();
    model->copySummary();
    EXPECT_EQ(model->message(), QStringLiteral("Diagnostic summary copied"));
    // Holds because nothing refreshes between the copy and this line; both texts come from the
    // same records.
    EXPECT_EQ(world.clipboard.copied, model->summaryText(model->statuses()));
    EXPECT_TRUE(world.clipboard.copied.contains(QStringLiteral("  Browser: Not installed")));

    world.clipboard.refuses = true;
    model->copySummary();
    EXPECT_EQ(model->message(), QStringLiteral("Could not copy diagnostic summary"));
}

// Follows one manifest from repair to removal. In both steps the message and the file change
// during the call, while the record changes only once the queued refresh has run.
TEST(BrowserDiagnosticsViewModel, RepairWritesTheManifestAndRemoveDeletesItThenEachRefreshes)
{
    DiagnosticsWorld world;
    world.installChrome();
    const auto model = world.makeModel();
    model->refresh();
    ASSERT_FALSE(model->statuses().front().nativeHostRegistered);

    model->repairRegistration(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->message(), QStringLiteral("Native host registration repaired"));
    // The refresh comes on the next turn of the event loop.
    EXPECT_FALSE(model->statuses().front().nativeHostRegistered);
    // Runs the queued refresh; without this turn of the loop the record would still say that the
    // host is missing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->statuses().front().nativeHostRegistered);

    QFile manifest(world.manifestPath());
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // Parsed instead of compared as text, so key order and spacing are free to change.
    const auto json = nlohmann::json::parse(manifest.readAll().toStdString());
    EXPECT_EQ(json.at("name").get<std::string>(), "com.quellmarch.browser_host");
    EXPECT_EQ(json.at("type").get<std::string>(), "stdio");
    // The browser starts the host from this path, so it must name the program in the bundle.
    EXPECT_EQ(json.at("path").get<std::string>(), world.bundle.hostProgramPath.toStdString());
    EXPECT_EQ(json.at("allowed_origins"),
        nlohmann::json::array({NativeHostRegistrationChecker::allowedOrigin().toStdString()}));
    struct stat info
    { };
    ASSERT_EQ(::stat(QFile::encodeName(world.manifestPath()).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    // The mode must be exactly 0644: the owner writes, everyone else may read.
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    model->removeRegistration(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->message(), QStringLiteral("Native host registration removed"));
    // Checked before the event loop runs, because the deletion itself does not wait for the
    // refresh.
    EXPECT_FALSE(QFile::exists(world.manifestPath()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->statuses().front().nativeHostRegistered);
    EXPECT_EQ(model->statuses().front().issue, Issue::nativeHostNotRegistered);

    // A missing manifest is removed without complaint.
    model->removeRegistration(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->message(), QStringLiteral("Native host registration removed"));
}

TEST(BrowserDiagnosticsViewModel, RepairAndRemoveFailuresSayTheirOwnSentences)
{
    DiagnosticsWorld world;
    // The host program is gone from the install.
    ASSERT_TRUE(QFile::remove(world.bundle.hostProgramPath));
    // No refresh comes first: unlike testConnection, repair and removal need no record for the
    // browser.
    const auto model = world.makeModel();
    model->repairRegistration(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->message(), QStringLiteral("The bundled native host is unavailable"));
    // A failed repair must not leave a manifest that points to a program that is gone.
    EXPECT_FALSE(QFile::exists(world.manifestPath()));

    // A folder where the manifest should be cannot be unlinked.
    ASSERT_TRUE(QDir().mkpath(world.manifestPath()));
    model->removeRegistration(SupportedBrowser::googleChrome);
    EXPECT_EQ(model->message(), QStringLiteral("Could not remove native host registration"));
}

// Nothing has gone through the coordinator yet, so the version comes from the installed browser
// while the live verdict and the last event stay empty and the resource falls back to unavailable.
TEST(BrowserDiagnosticsViewModel, TheRecordTakesVersionLiveVerdictAndLastAnswerFromBrowserTracking)
{
    DiagnosticsWorld world;
    world.installChrome(QStringLiteral("121.0"));
    world.registerChrome();
    const auto model = world.makeModel();
    model->refresh();
    // The reference points into the model's list; it is good here because no refresh follows.
    const auto& status = model->statuses().front();
    EXPECT_EQ(status.browserVersion, QStringLiteral("121.0"));
    EXPECT_EQ(valueOf(status, QStringLiteral("Browser")), QStringLiteral("Detected \u00B7 121.0"));
    EXPECT_EQ(status.compatibility, BrowserVersionCompatibility::unknown);
    EXPECT_FALSE(status.lastEvent);
    EXPECT_FALSE(status.liveDiagnostic);
    EXPECT_EQ(status.lastResource, bridge::BrowserDiagnosticResource::unavailable);
}

// Sends an event the whole way: queued in the store with the receiver's token, processed by the
// coordinator, then read by a refresh. The second half does the same with an event that gets
// rejected.
TEST(BrowserDiagnosticsViewModel, AnEventBrowserTrackingAcceptedShowsAsTheLiveVerdictAndTheResource)
{
    DiagnosticsWorld world;
    world.installChrome();
    world.registerChrome();
    // Tracking is started and the events are queued under this same id, which ties them to the
    // running session.
    const QUuid session = QUuid::fromString(QStringLiteral("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"));
    (void)world.coordinator->startTracking(session, browsertest::chrome, false, world.wall.now());
    const auto event
        = browsertest::websiteEvent(QStringLiteral("example.org"), QStringLiteral("7"), world.wall.now());
    ASSERT_TRUE(
        world.store.enqueueEvent(event.encoded(), *world.receiver->bridgeToken(), session, world.wall.now())
            .ok());
    world.wall.advance(1);
    (void)world.coordinator->processBridgeEvents(world.wall.now());

    const auto model = world.makeModel();
    model->refresh();
    const auto& status = model->statuses().front();
    ASSERT_TRUE(status.liveDiagnostic);
    EXPECT_TRUE(status.liveDiagnostic->accepted);
    EXPECT_EQ(status.liveDiagnostic->resource, bridge::BrowserDiagnosticResource::website);
    // The accepted verdict also supplies the resource the row shows as its last one.
    EXPECT_EQ(status.lastResource, bridge::BrowserDiagnosticResource::website);
    EXPECT_TRUE(status.sessionRunning);
    ASSERT_TRUE(status.lastEvent);
    // The host name never reaches the summary.
    EXPECT_FALSE(model->summaryText(model->statuses()).contains(QStringLiteral("example")));

    // A rejected event names no browser, so no row shows it.
    ASSERT_TRUE(world.store
                    .enqueueEvent(QByteArrayLiteral("{\"kind\":1}"), *world.receiver->bridgeToken(), session,
                        world.wall.now())
                    .ok());
    // The store took the malformed event and reported ok, so the rejection comes from the
    // processing step below.
    world.wall.advance(1);
    (void)world.coordinator->processBridgeEvents(world.wall.now());
    // Proves that the coordinator does hold a rejected verdict. The empty field in the row is then
    // the model's doing, not the lack of a verdict.
    ASSERT_TRUE(world.coordinator->lastLiveDiagnostic());
    EXPECT_FALSE(world.coordinator->lastLiveDiagnostic()->accepted);
    model->refresh();
    // Read through front() again, because the refresh may have replaced the list that the earlier
    // reference pointed into.
    EXPECT_FALSE(model->statuses().front().liveDiagnostic);
}
