/*
 * Checks the rules that turn raw facts about a browser connection into the verdicts shown for
 * diagnostics: protocol compatibility, the kind of resource being viewed, the connection test
 * result and the row state. It also checks how a browser's extensions page is opened. Most
 * verdicts follow a priority order, so the table-driven cases often break several conditions at
 * once and expect the one that ranks first. The status cases start from one healthy record and
 * alter a copy of it, so a case lists just what differs. The extensions page test runs against a
 * fake application catalog that records what was opened, so no real browser starts.
 */
#include "app/diagnostics/BrowserConnectionTestResult.h"
#include "app/diagnostics/BrowserDiagnosticResourceKind.h"
#include "app/diagnostics/BrowserDiagnosticStatus.h"
#include "app/diagnostics/BrowserVersionCompatibility.h"
#include "app/diagnostics/ExtensionsPage.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"

#include <gtest/gtest.h>

using bridge::BrowserDiagnosticResource;
using bridge::BrowserLocalFilePermission;
using bridge::SupportedBrowser;
using Compat = BrowserVersionCompatibility;
using Result = BrowserConnectionTestResult;
using Row = BrowserDiagnosticRowState;

namespace {

// A record with which everything works: the baseline each case changes.
BrowserDiagnosticStatus working()
{
    // Fields not set here keep their defaults. The row state cases rely on that: "ready" holds
    // only if sessionRunning and trackingPaused default to false.
    BrowserDiagnosticStatus s;
    s.browser = SupportedBrowser::googleChrome;
    s.browserInstalled = true;
    s.extensionConnected = true;
    s.nativeHostRegistered = true;
    s.bridgeAvailable = true;
    s.bridgeFresh = true;
    s.compatibility = Compat::compatible;
    s.localPDFPermission = BrowserLocalFilePermission::enabled;
    return s;
}

// Builds a fresh healthy record, lets the callable alter it and returns it, so cases cannot affect
// one another. The callable has to take its parameter by reference, as the auto& lambdas below do;
// by value, its edits would be lost and the case would test the healthy record.
template<typename F> BrowserDiagnosticStatus with(F change)
{
    auto s = working();
    change(s);
    return s;
}

} // namespace

TEST(BrowserVersionCompatibility, FollowsTheProtocolVersionAndOnlyItsWordsAreRawTexts)
{
    // Version 1 is the one that matches. A higher number means the app is behind (2 gives
    // appUpdateRequired), a lower one means the extension is behind, and zero and negatives count
    // as lower. An absent version stays unknown and is not treated as old.
    EXPECT_EQ(compatibilityForProtocolVersion(std::nullopt), Compat::unknown);
    EXPECT_EQ(compatibilityForProtocolVersion(1), Compat::compatible);
    EXPECT_EQ(compatibilityForProtocolVersion(2), Compat::appUpdateRequired);
    EXPECT_EQ(compatibilityForProtocolVersion(0), Compat::extensionUpdateRequired);
    EXPECT_EQ(compatibilityForProtocolVersion(-3), Compat::extensionUpdateRequired);

    EXPECT_EQ(fromRawValue<Compat>(std::string_view("Unknown version")), Compat::unknown);
    EXPECT_EQ(
        fromRawValue<Compat>(std::string_view("Extension update required")), Compat::extensionUpdateRequired);
    // Enumerator names are not accepted in place of the raw texts: "Unknown version" parses, while
    // "unknown" yields an empty optional.
    EXPECT_FALSE(fromRawValue<Compat>(std::string_view("unknown")));
    EXPECT_FALSE(fromRawValue<Compat>(std::string_view("compatible")));
    EXPECT_FALSE(fromRawValue<BrowserDiagnosticResource>(std::string_view("website")));
    EXPECT_EQ(fromRawValue<BrowserDiagnosticResource>(std::string_view("Local PDF")),
        BrowserDiagnosticResource::localPDF);
}

TEST(BrowserDiagnosticResourceKind, TheFirstRuleThatHoldsDecides)
{
    BrowserExtensionStatus withEvent;
    withEvent.lastEventReceived = Date(100);
    // Differs from a missing status in that a record exists but has no event time. Both must lead
    // to unavailable.
    const BrowserExtensionStatus withoutEvent;
    const QUuid pdf = QUuid::fromString(QStringLiteral("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"));
    const QString chrome = QStringLiteral("Google Chrome");
    struct Case
    {
        const char* name;
        std::optional<BrowserExtensionStatus> status;
        // The cases fill this by position: browser name, PDF id, host, then the private flag.
        // Reordering the members would change what the rows mean.
        CurrentBrowserActivity current;
        BrowserDiagnosticResource expected;
    };
    // Rows keep lower-ranking facts set to prove the order. For "pdf before host", the PDF id, the
    // host "a.org" and the private flag are all present, and localPDF must win; without the PDF id
    // the website wins, and without the host the restricted page does. The first two rows carry
    // the same full activity, yet a missing status or event outranks it.
    const std::vector<Case> cases {
        {"no status", std::nullopt, {chrome, pdf, QStringLiteral("a.org"), true},
            BrowserDiagnosticResource::unavailable},
        {"no event yet", withoutEvent, {chrome, pdf, QStringLiteral("a.org"), true},
            BrowserDiagnosticResource::unavailable},
        {"no current browser", withEvent, {std::nullopt, pdf, std::nullopt, false},
            BrowserDiagnosticResource::genericBrowser},
        {"empty name", withEvent, {QString(), pdf, std::nullopt, false},
            BrowserDiagnosticResource::genericBrowser},
        {"another browser", withEvent, {QStringLiteral("Firefox"), pdf, std::nullopt, false},
            BrowserDiagnosticResource::genericBrowser},
        {"pdf before host", withEvent, {chrome, pdf, QStringLiteral("a.org"), true},
            BrowserDiagnosticResource::localPDF},
        {"host before private", withEvent, {chrome, std::nullopt, QStringLiteral("a.org"), true},
            BrowserDiagnosticResource::website},
        {"private", withEvent, {chrome, std::nullopt, std::nullopt, true},
            BrowserDiagnosticResource::restrictedPage},
        {"nothing resolved", withEvent, {chrome, std::nullopt, std::nullopt, false},
            BrowserDiagnosticResource::genericBrowser},
    };
    // The browser asked about is Google Chrome in each row, so the row naming Firefox has its PDF
    // ignored and falls back to genericBrowser.
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticResource(SupportedBrowser::googleChrome, c.current, c.status), c.expected)
            << c.name;
    }
}

TEST(BrowserConnectionTestResult, ReportsTheFirstFailingRequirement)
{
    struct Case
    {
        const char* name;
        BrowserDiagnosticStatus status;
        Result expected;
    };
    // Double faults pin the ranking: a missing browser hides the missing manifest and the stale
    // bridge, and a missing manifest hides the stale bridge. A version mismatch outranks a silent
    // extension, which in turn outranks missing file access. Only permissionRequired fails the
    // permission step; unsupported or no value at all still passes.
    const std::vector<Case> cases {
        {"working", working(), Result::successful},
        {"not installed wins", with([](auto& s) {
             s.browserInstalled = false;
             s.nativeHostRegistered = false;
             s.bridgeFresh = false;
         }),
            Result::browserNotInstalled},
        {"no manifest", with([](auto& s) {
             s.nativeHostRegistered = false;
             s.bridgeFresh = false;
         }),
            Result::nativeHostMissing},
        // Freshness counts, not whether the file could be read.
        {"stale but present", with([](auto& s) { s.bridgeFresh = false; }), Result::bridgeUnavailable},
        {"fresh though unavailable", with([](auto& s) { s.bridgeAvailable = false; }), Result::successful},
        {"newer protocol before silence", with([](auto& s) {
             s.compatibility = Compat::appUpdateRequired;
             s.extensionConnected = false;
         }),
            Result::versionMismatch},
        {"older protocol", with([](auto& s) { s.compatibility = Compat::extensionUpdateRequired; }),
            Result::versionMismatch},
        {"unknown protocol is no mismatch", with([](auto& s) { s.compatibility = Compat::unknown; }),
            Result::successful},
        {"silent extension", with([](auto& s) {
             s.extensionConnected = false;
             s.localPDFPermission = BrowserLocalFilePermission::permissionRequired;
         }),
            Result::extensionDidNotRespond},
        {"file access",
            with([](auto& s) { s.localPDFPermission = BrowserLocalFilePermission::permissionRequired; }),
            Result::permissionRequired},
        {"unsupported file access",
            with([](auto& s) { s.localPDFPermission = BrowserLocalFilePermission::unsupported; }),
            Result::successful},
        {"no permission known", with([](auto& s) { s.localPDFPermission.reset(); }), Result::successful},
    };
    // EXPECT_EQ does not stop the test, so one run reports each failing row, identified by its
    // name.
    for (const auto& c : cases) {
        EXPECT_EQ(connectionTestResult(c.status), c.expected) << c.name;
    }
}

TEST(BrowserDiagnosticRowState, SetupThenConnectionThenPauseThenSession)
{
    struct Case
    {
        const char* name;
        BrowserDiagnosticStatus status;
        Row expected;
    };
    // Unlike the connection test, the row state also needs bridgeAvailable: a fresh but
    // unavailable bridge passes there and is a connectionProblem here. Setup faults outrank
    // connection faults, and those outrank pause. With a session running and tracking paused, the
    // row reads paused, not recording.
    const std::vector<Case> cases {
        {"ready", working(), Row::ready},
        {"recording", with([](auto& s) { s.sessionRunning = true; }), Row::recording},
        {"paused before recording", with([](auto& s) {
             s.sessionRunning = true;
             s.trackingPaused = true;
         }),
            Row::paused},
        {"not installed", with([](auto& s) { s.browserInstalled = false; }), Row::setupRequired},
        {"no manifest before a protocol problem", with([](auto& s) {
             s.nativeHostRegistered = false;
             s.compatibility = Compat::appUpdateRequired;
         }),
            Row::setupRequired},
        {"protocol", with([](auto& s) { s.compatibility = Compat::extensionUpdateRequired; }),
            Row::connectionProblem},
        {"no bridge file", with([](auto& s) { s.bridgeAvailable = false; }), Row::connectionProblem},
        {"stale bridge before pause", with([](auto& s) {
             s.bridgeFresh = false;
             s.trackingPaused = true;
         }),
            Row::connectionProblem},
        {"silent extension", with([](auto& s) { s.extensionConnected = false; }), Row::connectionProblem},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.rowState(), c.expected) << c.name;
    }
    // Only Google Chrome can be ready, whatever the rest says.
    for (const auto browser : allCases<SupportedBrowser>()) {
        if (browser == SupportedBrowser::googleChrome)
            continue;
        // A running session would make Chrome show recording, so expecting setupRequired here
        // proves that the browser check comes before the session check as well as before ready.
        auto other = with([](auto& s) { s.sessionRunning = true; });
        other.browser = browser;
        EXPECT_EQ(other.rowState(), Row::setupRequired) << toRawValue(browser).toStdString();
    }
}

TEST(ExtensionsPage, StartsTheInstalledBrowserWithItsOwnAddressAndNothingElse)
{
    const std::vector<std::pair<SupportedBrowser, QString>> addresses {
        {SupportedBrowser::googleChrome, QStringLiteral("chrome://extensions")},
        {SupportedBrowser::microsoftEdge, QStringLiteral("edge://extensions")},
        {SupportedBrowser::brave, QStringLiteral("brave://extensions")},
        {SupportedBrowser::arc, QStringLiteral("arc://extensions")},
        {SupportedBrowser::opera, QStringLiteral("opera://extensions")},
        {SupportedBrowser::vivaldi, QStringLiteral("vivaldi://extensions")},
        {SupportedBrowser::safari, QStringLiteral("x-safari-extension://")},
        {SupportedBrowser::firefox, QStringLiteral("about:addons")},
    };
    // Guards the table against a newly added browser: the counts differ until it gets an address
    // here. The assertion is fatal, so the loop does not run on an incomplete table.
    ASSERT_EQ(addresses.size(), allCases<SupportedBrowser>().size());
    for (const auto& [browser, address] : addresses) {
        // Adds the address to any failure message in this iteration, since the assertions below do
        // not otherwise say which browser was being tried.
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(extensionsPageAddress(browser), address);

        // A new catalog for each browser keeps earlier installs and recorded launches out of the
        // checks, which expect empty lists first and exactly one launch later.
        platform::FakeApplicationCatalog catalog;
        // Not installed: nothing is started and no URL handler is asked.
        EXPECT_FALSE(openExtensionsPage(browser, catalog));
        EXPECT_TRUE(catalog.openedApplications().isEmpty());
        EXPECT_TRUE(catalog.openedUrls().isEmpty());

        platform::ApplicationInfo info;
        // The bundle identifier is the only field set, so it alone must be enough for the browser
        // to be found as installed.
        info.bundleIdentifier = bridge::bundleIdentifier(browser);
        catalog.install(info);
        EXPECT_TRUE(openExtensionsPage(browser, catalog));
        // Comparing the whole list also rules out a second launch, including one left by the
        // failed attempt above. A mismatch ends the test before the launch's addresses are
        // examined.
        ASSERT_EQ(catalog.openedApplications(), QStringList {bridge::bundleIdentifier(browser)});
        // value(0) gives an empty default when nothing was recorded, so a launch without addresses
        // shows up as a failed comparison, not an out-of-range access.
        EXPECT_EQ(catalog.openedApplicationUrls().value(0), QStringList {address});
        // The address has to travel with the launch of the chosen browser; handing it to the
        // general URL opener would leave an entry here.
        EXPECT_TRUE(catalog.openedUrls().isEmpty());
    }
}
