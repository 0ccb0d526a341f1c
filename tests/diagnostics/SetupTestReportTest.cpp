// The setup test's verdicts, recommended action, sanitisers and text, from
// hand-made facts.
#include "app/diagnostics/SetupTestReport.h"

#include "app/diagnostics/SetupDiagnostics.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using K = SetupTestKind;
using S = SetupTestStatus;
using State = BrowserExtensionConnectionState;
using Notification = platform::NotificationAuthorizationState;
using Issue = bridge::BrowserDiagnosticIssue;

namespace {

// 2026-03-04 05:06:07 UTC.
constexpr Date generated = Date::fromUnixSeconds(1772600767.0);
// Thirty-two letters from "a" to "p", the form of a Chrome extension identifier.
const QString identifier = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

// The flags in order: manifest present, manifest valid, helper present, helper executable, origin
// authorised.
NativeHostSetupSnapshot soundHost()
{
    return {true, true, true, true, true};
}

// Everything working: tracking on, Chrome connected with protocol 1,
// notifications on and allowed.
SetupTestInput allReady()
{
    // The baseline for nearly all tests below, which change one or two facts and leave the rest
    // working. A fact spoiled here would alter the verdicts of scenarios that do not mention it.
    SetupTestInput in;
    in.applicationObservationAvailable = true;
    in.samplingPipelinePassed = true;
    in.persistenceReadable = true;
    in.chromeInstalled = true;
    in.chromeVersion = QStringLiteral("120.0.6099.109");
    in.browserTrackingEnabled = true;
    in.nativeHost = soundHost();
    in.extensionState = State::connected;
    in.extensionVersion = QStringLiteral("1.2.0");
    in.nativeHostVersion = QStringLiteral("1.2.0");
    // Protocol 1 is the value treated as compatible; the scenarios show both 2 and an absent value
    // being refused.
    in.protocolVersion = 1;
    in.lastReadinessAt = generated;
    in.notificationPreferenceEnabled = true;
    in.notificationState = Notification::authorized;
    in.appVersion = QStringLiteral("1.4.0");
    in.appBuild = QStringLiteral("42");
    // Despite its name this field carries the Linux description here, and the diagnostic text
    // prints it after "- Linux: ".
    in.macOSVersion = QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)");
    in.architecture = QStringLiteral("x86-64 (x86_64)");
    in.configuredExtensionIdentifier = identifier;
    return in;
}

// Returns the first item of the given kind. If there is none it records a failure and returns a
// default item, so the caller's comparisons still run and the test does not crash.
SetupTestItem itemOf(const SetupTestReport& report, K kind)
{
    for (const auto& item : report.items) {
        if (item.kind == kind)
            return item;
    }
    ADD_FAILURE() << "no item";
    return {};
}

// One check's expected verdict and sentence within a scenario.
struct Expect
{
    K kind;
    S status;
    QString detail;
};

// A named change to the baseline and what must follow from it. `items` lists just the checks worth
// stating; those left out are not compared, and an empty list leaves the overall verdict and the
// action to carry the case.
struct Scenario
{
    const char* name;
    // Edits a copy of the baseline in place.
    std::function<void(SetupTestInput&)> change;
    QList<Expect> items;
    S overall;
    QString overallDetail;
    // Empty when no action is recommended, which also happens when something is wrong but the app
    // has no step to offer, as with an unreadable store.
    std::optional<SetupTestAction> action;
};

// One sentence for a ready verdict, whether the optional features are on and working or switched
// off.
const QString readyOverall
    = QStringLiteral("Vantorelle is ready for a study session. Optional features may remain off.");

} // namespace

TEST(SetupTestReport, DecidesEveryCheckTheOverallVerdictAndTheAction)
{
    // When something blocks readiness, the overall sentence is the title and detail of the first
    // blocking check in report order. A check that is merely "not enabled" is passed over: with
    // the extension not detected, the sentence comes from native messaging, the next check that
    // needs attention. The action is chosen separately and in that case still points to Chrome's
    // extensions.
    const QList<Scenario> scenarios {
        {"everything ready", [](SetupTestInput&) {},
            {{K::applicationTracking, S::ready,
                 "Vantorelle can observe the frontmost computer application. No extra desktop permission is "
                 "required."},
                {K::activitySampling, S::ready,
                    "The in-memory sampling pipeline accepted and finalised a privacy-safe sample."},
                {K::sessionPersistence, S::ready,
                    "The local Vantorelle store is readable. No records were created or changed."},
                {K::chromeApplication, S::ready, "Google Chrome is installed (120.0.6099.109)."},
                {K::nativeHost, S::ready, "The native host and executable helper are registered securely."},
                {K::chromeExtension, S::ready,
                    "The Vantorelle extension returned an authenticated readiness heartbeat."},
                {K::nativeMessaging, S::ready,
                    "Session-independent native messaging is available. No activity data was sent by this "
                    "test."},
                {K::notifications, S::ready, "The desktop allows Vantorelle session-finish notifications."}},
            S::ready, readyOverall, std::nullopt},
        {"no frontmost application, probe passing",
            [](SetupTestInput& in) { in.applicationObservationAvailable = false; },
            {{K::applicationTracking, S::unavailable,
                 "Vantorelle could not observe a frontmost computer application."},
                {K::activitySampling, S::unavailable,
                    "The in-memory sampling pipeline accepted and finalised a privacy-safe sample."}},
            S::needsAttention,
            "Computer application tracking: Vantorelle could not observe a frontmost computer application.",
            std::nullopt},
        {"sampling probe failed", [](SetupTestInput& in) { in.samplingPipelinePassed = false; },
            {{K::activitySampling, S::needsAttention,
                "The sampling pipeline did not complete its in-memory check."}},
            S::needsAttention,
            "Activity sampling: The sampling pipeline did not complete its in-memory check.", std::nullopt},
        {"store unreadable", [](SetupTestInput& in) { in.persistenceReadable = false; },
            {{K::sessionPersistence, S::needsAttention,
                "Vantorelle could not read its local session store."}},
            S::needsAttention, "Session data persistence: Vantorelle could not read its local session store.",
            std::nullopt},
        {"tracking off, no Chrome, notifications off",
            [](SetupTestInput& in) {
                // Chrome stays "unavailable" in its own item, yet the overall verdict is ready:
                // with tracking off the browser checks do not count against it.
                in.browserTrackingEnabled = false;
                in.chromeInstalled = false;
                in.nativeHost = {};
                in.extensionState = State::notInstalled;
                in.protocolVersion.reset();
                in.notificationPreferenceEnabled = false;
            },
            {{K::chromeApplication, S::unavailable,
                 "Google Chrome is not installed. Browser tracking remains optional."},
                {K::nativeHost, S::notEnabled,
                    "Native messaging is not used until Google Chrome is installed."},
                {K::chromeExtension, S::notEnabled,
                    "The Vantorelle extension cannot run without Google Chrome."},
                {K::nativeMessaging, S::notEnabled,
                    "Native messaging is optional and is not currently in use."},
                {K::notifications, S::notEnabled,
                    "Session-finish notifications are optional and turned off."}},
            S::ready, readyOverall, std::nullopt},
        {"tracking on, no Chrome",
            [](SetupTestInput& in) {
                // The same missing Chrome as before, but with tracking on, so it now blocks
                // readiness. No action goes with it.
                in.chromeInstalled = false;
                in.notificationPreferenceEnabled = false;
            },
            {{K::chromeApplication, S::unavailable,
                "Google Chrome is not installed. Browser tracking remains optional."}},
            S::needsAttention,
            "Google Chrome: Google Chrome is not installed. Browser tracking remains optional.",
            std::nullopt},
        {"no manifest",
            [](SetupTestInput& in) {
                // An empty snapshot has no manifest, and that message wins over those about the
                // helper and the origin. Three checks need attention here; the native host is the
                // earliest, so it supplies the overall sentence and the action.
                in.nativeHost = {};
                in.extensionState = State::connecting;
            },
            {{K::nativeHost, S::needsAttention, "The Vantorelle native-host manifest is missing."},
                {K::chromeExtension, S::needsAttention,
                    "The extension is present, but a connection has not been confirmed yet."},
                {K::nativeMessaging, S::needsAttention,
                    "Native messaging cannot start until the native host is repaired."}},
            S::needsAttention, "Native host: The Vantorelle native-host manifest is missing.",
            SetupTestAction::repairNativeHost},
        {"helper not executable",
            [](SetupTestInput& in) {
                // Both flags are cleared because the manifest inspection reports them so: a helper
                // that cannot run makes the manifest invalid as well. The message must name the
                // helper, the more exact cause.
                in.nativeHost.helperExecutable = false;
                in.nativeHost.manifestValid = false;
            },
            {{K::nativeHost, S::needsAttention, "The Vantorelle native helper is missing or cannot run."}},
            S::needsAttention, "Native host: The Vantorelle native helper is missing or cannot run.",
            SetupTestAction::repairNativeHost},
        {"second origin",
            [](SetupTestInput& in) {
                // Again the pair that the inspection gives, this time for an origin list that is
                // not exact. The message names the origin, not an invalid manifest in general.
                in.nativeHost.exactConfiguredOriginAuthorised = false;
                in.nativeHost.manifestValid = false;
            },
            {{K::nativeHost, S::needsAttention,
                "The native-host registration does not authorise the expected extension exactly."}},
            S::needsAttention,
            "Native host: The native-host registration does not authorise the expected extension exactly.",
            SetupTestAction::repairNativeHost},
        {"connected with protocol 2", [](SetupTestInput& in) { in.protocolVersion = 2; },
            {{K::chromeExtension, S::needsAttention,
                 "The extension and Vantorelle versions are incompatible."},
                {K::nativeMessaging, S::needsAttention,
                    "Vantorelle has not received a compatible readiness heartbeat."}},
            S::needsAttention, "Chrome extension: The extension and Vantorelle versions are incompatible.",
            SetupTestAction::openChromeExtensions},
        {"connected without a protocol", [](SetupTestInput& in) { in.protocolVersion.reset(); },
            {{K::chromeExtension, S::needsAttention,
                "The extension and Vantorelle versions are incompatible."}},
            S::needsAttention, "Chrome extension: The extension and Vantorelle versions are incompatible.",
            SetupTestAction::openChromeExtensions},
        {"extension not detected", [](SetupTestInput& in) { in.extensionState = State::notInstalled; },
            {{K::chromeExtension, S::notEnabled, "The Vantorelle Chrome extension was not detected."},
                {K::nativeMessaging, S::needsAttention,
                    "Vantorelle has not received a compatible readiness heartbeat."}},
            S::needsAttention,
            "Native messaging: Vantorelle has not received a compatible readiness heartbeat.",
            SetupTestAction::openChromeExtensions},
        {"permission required", [](SetupTestInput& in) { in.extensionState = State::permissionRequired; },
            {{K::chromeExtension, S::needsAttention,
                "The Chrome extension needs permission before it can connect."}},
            S::needsAttention,
            "Chrome extension: The Chrome extension needs permission before it can connect.",
            SetupTestAction::openChromeExtensions},
        {"extension disabled", [](SetupTestInput& in) { in.extensionState = State::extensionDisabled; },
            {{K::chromeExtension, S::notEnabled, "The Vantorelle Chrome extension is disabled."}},
            S::needsAttention,
            "Native messaging: Vantorelle has not received a compatible readiness heartbeat.",
            SetupTestAction::openChromeExtensions},
        {"unsupported version", [](SetupTestInput& in) { in.extensionState = State::unsupportedVersion; },
            {{K::chromeExtension, S::needsAttention,
                "The Chrome extension and Vantorelle versions are incompatible."}},
            S::needsAttention,
            "Chrome extension: The Chrome extension and Vantorelle versions are incompatible.",
            SetupTestAction::openChromeExtensions},
        {"connection problem", [](SetupTestInput& in) { in.extensionState = State::connectionProblem; },
            {{K::chromeExtension, S::needsAttention,
                "The extension is installed but is not connected to Vantorelle."}},
            S::needsAttention,
            "Chrome extension: The extension is installed but is not connected to Vantorelle.",
            SetupTestAction::openChromeExtensions},
        {"tracking off, Chrome fully working", [](SetupTestInput& in) { in.browserTrackingEnabled = false; },
            {{K::nativeHost, S::ready, "The native host and executable helper are registered securely."},
                {K::chromeExtension, S::ready,
                    "The Vantorelle extension returned an authenticated readiness heartbeat."},
                {K::nativeMessaging, S::ready,
                    "Session-independent native messaging is available. No activity data was sent by this "
                    "test."}},
            S::ready, readyOverall, std::nullopt},
        {"tracking off, host broken, extension connecting",
            [](SetupTestInput& in) {
                // Compare with the scenario before it: with tracking off, browser parts that work
                // are still shown as ready, while broken or unfinished ones drop to "not enabled"
                // instead of asking for attention.
                in.browserTrackingEnabled = false;
                in.nativeHost.helperExecutable = false;
                in.extensionState = State::connecting;
            },
            {{K::nativeHost, S::notEnabled,
                 "Browser tracking is turned off, so native-host setup is optional."},
                {K::chromeExtension, S::notEnabled,
                    "Browser tracking is turned off, so the Chrome extension is optional."},
                {K::nativeMessaging, S::notEnabled,
                    "Browser tracking is turned off, so native messaging is optional."}},
            S::ready, readyOverall, std::nullopt},
        {"notifications denied", [](SetupTestInput& in) { in.notificationState = Notification::denied; },
            {{K::notifications, S::needsAttention, "Notifications are denied in the desktop's settings."}},
            S::needsAttention, "Notifications: Notifications are denied in the desktop's settings.",
            SetupTestAction::openNotificationSettings},
        {"notifications not requested",
            [](SetupTestInput& in) { in.notificationState = Notification::notDetermined; },
            {{K::notifications, S::needsAttention, "Notification permission has not been requested."}},
            S::needsAttention, "Notifications: Notification permission has not been requested.",
            SetupTestAction::requestNotifications},
        {"notifications unavailable",
            [](SetupTestInput& in) { in.notificationState = Notification::unavailable; },
            {{K::notifications, S::unavailable, "The current notification permission state is unavailable."}},
            S::needsAttention, "Notifications: The current notification permission state is unavailable.",
            SetupTestAction::openNotificationSettings},
        {"notifications off while denied",
            [](SetupTestInput& in) {
                // The user's preference is looked at first, so a denial by the desktop does not
                // matter while notifications are off.
                in.notificationPreferenceEnabled = false;
                in.notificationState = Notification::denied;
            },
            {{K::notifications, S::notEnabled, "Session-finish notifications are optional and turned off."}},
            S::ready, readyOverall, std::nullopt},
        {"host and notifications both wrong: the host comes first",
            [](SetupTestInput& in) {
                // Two problems, each with an action of its own. Repairing the host outranks the
                // notification settings, in line with the order of the checks.
                in.nativeHost = {};
                in.notificationState = Notification::denied;
            },
            {}, S::needsAttention, "Native host: The Vantorelle native-host manifest is missing.",
            SetupTestAction::repairNativeHost},
        {"tracking on, no Chrome, notifications denied: the notification action",
            [](SetupTestInput& in) {
                // Here the sentence and the action come from different checks: missing Chrome is
                // the first blocker but has no action, so the recommendation falls to the
                // notifications.
                in.chromeInstalled = false;
                in.notificationState = Notification::denied;
            },
            {}, S::needsAttention,
            "Google Chrome: Google Chrome is not installed. Browser tracking remains optional.",
            SetupTestAction::openNotificationSettings},
    };

    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new baseline per scenario, so no change leaks into the next.
        SetupTestInput in = allReady();
        scenario.change(in);
        const auto report = SetupTestReport::make(in, generated);
        // Eight checks and the overall item. ASSERT leaves the test on a wrong count, before the
        // loop below reads nine entries by index.
        ASSERT_EQ(report.items.size(), 9);
        for (int i = 0; i < 9; ++i) {
            // Items follow the order of the enum's case list. The overall sentence and the
            // readiness section of the text depend on that order.
            EXPECT_EQ(report.items.at(i).kind, RawValueTraits<K>::cases.at(std::size_t(i)));
        }
        for (const auto& expected : scenario.items) {
            const auto item = itemOf(report, expected.kind);
            // The raw value in the message tells which check failed, since the scenario's name
            // alone does not.
            EXPECT_EQ(item.status, expected.status) << toRawValue(expected.kind).toStdString();
            EXPECT_EQ(item.detail, expected.detail);
        }
        EXPECT_EQ(report.overallItem().status, scenario.overall);
        EXPECT_EQ(report.overallItem().detail, scenario.overallDetail);
        EXPECT_EQ(report.recommendedAction, scenario.action);
        EXPECT_EQ(report.generatedAt, generated);
        // Pure: the same facts give the same report.
        EXPECT_EQ(SetupTestReport::make(in, generated), report);
    }
}

TEST(SetupTestReport, AReportWithoutTheOverallItemSaysTheTestDidNotFinish)
{
    SetupTestReport report = SetupTestReport::make(allReady(), generated);
    // The overall item is the last of the nine. Without it overallItem() makes up an "unavailable"
    // one instead of reading past the list.
    report.items.removeLast();
    EXPECT_EQ(report.overallItem(),
        (SetupTestItem {
            K::overallReadiness, S::unavailable, QStringLiteral("The setup test did not finish.")}));
    // The form "title: detail" is the one used for the overall sentence when a check blocks
    // readiness.
    EXPECT_EQ(
        (SetupTestItem {K::notifications, S::ready, QStringLiteral("x.")}).summary(), "Notifications: x.");
}

// A version that fails the check drops out with its brackets, and the sentence still says that
// Chrome is installed.
TEST(SetupTestReport, ShowsChromesVersionOnlyWhenItPassesTheCheck)
{
    // Surrounding white space is trimmed, but a space or slash inside is refused, and so is a text
    // without a digit. The length limit lies between the last two rows: 48 characters pass and 49
    // do not.
    const QList<std::pair<std::optional<QString>, QString>> cases {
        {QStringLiteral("  120.0.1\n"), "Google Chrome is installed (120.0.1)."},
        {std::nullopt, "Google Chrome is installed."},
        {QStringLiteral("beta"), "Google Chrome is installed."},
        {QStringLiteral("120 beta"), "Google Chrome is installed."},
        {QStringLiteral("120/1"), "Google Chrome is installed."},
        {QString(49, QLatin1Char('1')), "Google Chrome is installed."},
        {QString(48, QLatin1Char('1')),
            "Google Chrome is installed (" + QString(48, QLatin1Char('1')) + ")."},
    };
    for (const auto& [version, detail] : cases) {
        SetupTestInput in = allReady();
        in.chromeVersion = version;
        // value_or gives the absent version a printable name in the failure message.
        EXPECT_EQ(itemOf(SetupTestReport::make(in, generated), K::chromeApplication).detail, detail)
            << version.value_or("(none)").toStdString();
    }
}

// The filter either returns the trimmed text whole or nothing; it does not cut out the acceptable
// part.
TEST(SetupDiagnostics, SanitisedVersionKeepsShortPlainVersionsOnly)
{
    // Besides ASCII letters and digits the accepted rows use dot, hyphen, plus and underscore.
    // Trimming comes before the length check: in the last row 48 digits and 4 spaces make 52
    // characters, yet the result is the 48 digits.
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral(" \t\n"), std::nullopt},
        {QStringLiteral(" 1.2.3-beta+4 \r\n"), QStringLiteral("1.2.3-beta+4")},
        {QStringLiteral("1_0"), QStringLiteral("1_0")},
        {QStringLiteral("Development"), std::nullopt}, // no digit
        {QStringLiteral("1.2 3"), std::nullopt},
        {QStringLiteral("1/2"), std::nullopt},
        {QStringLiteral("1.2é"), std::nullopt},
        {QStringLiteral("١٢"), std::nullopt}, // digits, but not ASCII ones
        {QString(48, QLatin1Char('7')), QString(48, QLatin1Char('7'))},
        {QString(49, QLatin1Char('7')), std::nullopt},
        {QStringLiteral("  ") + QString(48, QLatin1Char('7')) + QStringLiteral("  "),
            QString(48, QLatin1Char('7'))},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SetupDiagnostics::sanitisedVersion(input), expected)
            << input.value_or("(none)").toStdString();
    }
}

TEST(SetupDiagnostics, SanitisedOSVersionKeepsPlainSystemTextsOnly)
{
    // Six characters of "Linux " and 74 letters make 80, the longest text that passes. One more
    // letter is refused.
    const QString linux80 = QStringLiteral("Linux ") + QString(74, QLatin1Char('a'));
    // The text must start with a known word: "Linux", "Version" and "macOS" appear in accepted
    // rows, while "Debian" and the lower-case "linux" are refused. Brackets, dots and hyphens
    // pass; a slash, a comma and an accented letter do not. No digit is needed, unlike for a
    // version, as the 80-character row shows. The limit again applies after trimming: the last row
    // is 82 characters long as given.
    const QList<std::pair<QString, std::optional<QString>>> cases {
        {QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)"),
            QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)")},
        {QStringLiteral("  Version 14.2 (Build 23C64)\n"), QStringLiteral("Version 14.2 (Build 23C64)")},
        {QStringLiteral("macOS 14.2"), QStringLiteral("macOS 14.2")},
        {QStringLiteral("Debian 12"), std::nullopt},
        {QStringLiteral("linux debian 12"), std::nullopt},
        {QStringLiteral("Linux debian/12"), std::nullopt},
        {QStringLiteral("Linux débian 12"), std::nullopt},
        {QStringLiteral("Linux debian 12, kernel"), std::nullopt},
        {linux80, linux80},
        {linux80 + QLatin1Char('a'), std::nullopt},
        {QStringLiteral(" ") + linux80 + QStringLiteral(" "), linux80},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SetupDiagnostics::sanitisedOSVersion(input), expected) << input.toStdString();
    }
}

// The whole origin has to match: scheme, identifier and closing slash.
TEST(SetupDiagnostics, ExtensionIdentifierComesOnlyFromAnExactOrigin)
{
    EXPECT_EQ(SetupDiagnostics::extensionIdentifier("chrome-extension://" + identifier + "/"), identifier);
    // One defect after another: no closing slash, a 33rd character, a letter beyond "p" in a text
    // of the right length, another browser's scheme, and two origins with no identifier.
    for (const QString& origin : {QStringLiteral("chrome-extension://") + identifier,
             QStringLiteral("chrome-extension://") + identifier + "x/",
             QStringLiteral("chrome-extension://") + identifier.left(31) + "q/",
             QStringLiteral("moz-extension://") + identifier + "/", QStringLiteral("chrome-extension://"),
             QStringLiteral("chrome-extension:///")}) {
        EXPECT_EQ(SetupDiagnostics::extensionIdentifier(origin), std::nullopt) << origin.toStdString();
    }
    // This helper looks at the letters, "a" to "p" in lower case, and not at the length: an empty
    // string and two letters both pass. A caller that needs a full identifier must check the
    // length as well, as extensionIdentifier() does when it refuses the origin with an empty one.
    EXPECT_TRUE(SetupDiagnostics::isChromeExtensionIdentifier(QString()));
    EXPECT_TRUE(SetupDiagnostics::isChromeExtensionIdentifier(QStringLiteral("ap")));
    EXPECT_FALSE(SetupDiagnostics::isChromeExtensionIdentifier(QStringLiteral("aq")));
    EXPECT_FALSE(SetupDiagnostics::isChromeExtensionIdentifier(QStringLiteral("aP")));
}

// Pins the complete text, its order and its blank lines. The tests below read single lines by the
// indexes that follow from it: 7 for the architecture, 11 for notifications, 17 for the extension
// state and 21 for the extension identifier.
TEST(SetupTestReport, TheDiagnosticTextLineByLine)
{
    SetupTestInput in = allReady();
    // Three issues of two kinds, with the repeated one on both sides of the other, so dropping
    // neighbouring duplicates without sorting would not be enough.
    in.recentIssues = {Issue::bridgeStale, Issue::nativeHostNotRegistered, Issue::bridgeStale};
    const auto report = SetupTestReport::make(in, generated);
    // Built from the shared messages rather than literal text, so rewording a message does not
    // break this test.
    QStringList categories {
        "- " + bridge::message(Issue::bridgeStale), "- " + bridge::message(Issue::nativeHostNotRegistered)};
    // The report lists categories in alphabetical order, not in the order they were reported.
    // Sorting with the "- " prefix gives the same order as sorting the bare messages, as the
    // prefix is common to both.
    categories.sort();
    const QStringList expected = QStringList {
        "Vantorelle Setup Test Diagnostic Report",
        "Generated: 2026-03-04T05:06:07Z",
        "",
        "Application",
        "- Version: 1.4.0",
        "- Build: 42",
        "- Linux: Linux debian 12 (kernel 6.1.0-18-amd64)",
        "- Architecture: x86-64 (x86_64)",
        "",
        "Permission states",
        "- Frontmost application observation: Available; no additional permission required",
        "- Notifications: Allowed",
        "",
        "Chrome connection",
        "- Chrome application: Installed",
        "- Chrome version: 120.0.6099.109",
        "- Browser tracking: Enabled",
        "- Extension state: Connected",
        "- Extension version: 1.2.0",
        "- Native host version: 1.2.0",
        "- Native-messaging protocol: 1",
        "- Authenticated extension ID: abcdefghijklmnopabcdefghijklmnop",
        "- Recent readiness heartbeat: Yes",
        "",
        "Native host",
        "- Manifest present: Yes",
        "- Manifest valid: Yes",
        "- Helper present: Yes",
        "- Helper executable: Yes",
        "- Exact configured origin authorised: Yes",
        "",
        "Readiness",
        "- Computer application tracking: Ready",
        "- Activity sampling: Ready",
        "- Session data persistence: Ready",
        "- Google Chrome: Ready",
        "- Native host: Ready",
        "- Chrome extension: Ready",
        "- Native messaging: Ready",
        "- Notifications: Ready",
        "- Overall readiness: Ready",
        "",
        "Recent error categories",
    } + categories
        + QStringList {"", "Privacy exclusions",
            "This report excludes URLs, hostnames, page contents, document contents, browsing history, subjects, "
            "goals, notes, authentication tokens, private paths, and recorded activity names."};
    EXPECT_EQ(report.diagnosticText.split('\n'), expected);
    // The text ends with the privacy sentence itself.
    EXPECT_FALSE(report.diagnosticText.endsWith('\n'));
    EXPECT_EQ(categories.size(), 2); // duplicates removed
}

// Text facts go through the sanitisers before they are printed, and one that fails appears as
// "Unavailable", so the rejected text stays out of the report.
TEST(SetupTestReport, TheDiagnosticTextPrintsPlaceholdersForWhatFailsItsChecks)
{
    SetupTestInput in = allReady();
    // Has no digit, so the version filter refuses it. The other diagnostic report prints this same
    // word for a missing version, but here it becomes a placeholder.
    in.appVersion = QStringLiteral("Development");
    in.appBuild = QStringLiteral("Development");
    // Fails twice over: it does not start with an accepted word and it contains a slash.
    in.macOSVersion = QStringLiteral("Debian GNU/Linux 12");
    // Refused although it looks like a sensible description; "x86-64 (x86_64)", "ARM64 (arm64)"
    // and "Unknown" are among those let through.
    in.architecture = QStringLiteral("Apple Silicon (arm64)");
    in.applicationObservationAvailable = false;
    // The preference is still on from the baseline, so "Not enabled" here comes from the
    // permission that was not yet asked for.
    in.notificationState = Notification::notDetermined;
    in.chromeInstalled = false;
    in.chromeVersion = QStringLiteral("beta");
    in.browserTrackingEnabled = false;
    in.extensionState = State::connectionProblem;
    in.extensionVersion = QStringLiteral("1 2");
    in.nativeHostVersion.reset();
    // The number is printed as it is, but an incompatible protocol does not count as
    // authenticated, so the identifier line gives the reason instead of the identifier.
    in.protocolVersion = 2;
    // Without a time of last readiness the heartbeat line says "No".
    in.lastReadinessAt.reset();
    in.nativeHost = {true, false, false, false, false};
    const QStringList lines = SetupTestReport::make(in, generated).diagnosticText.split('\n');
    // The closing "- None" stands for the error categories: the baseline sets no recent issues,
    // and the section prints that instead of staying empty.
    const QStringList expected {"- Version: Unavailable", "- Build: Unavailable", "- Linux: Unavailable",
        "- Architecture: Unavailable", "- Frontmost application observation: Unavailable",
        "- Notifications: Not enabled", "- Chrome application: Not installed",
        "- Chrome version: Unavailable", "- Browser tracking: Not enabled",
        "- Extension state: Connection problem", "- Extension version: Unavailable",
        "- Native host version: Unavailable", "- Native-messaging protocol: 2",
        "- Authenticated extension ID: No authenticated extension readiness",
        "- Recent readiness heartbeat: No", "- Manifest present: Yes", "- Manifest valid: No",
        "- Helper present: No", "- Helper executable: No", "- Exact configured origin authorised: No",
        "- None"};
    for (const QString& line : expected) {
        // Tests for a whole line anywhere in the text, so positions are not checked here. The test
        // above fixes those.
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    }
}

TEST(SetupTestReport, TheDiagnosticTextWordsEveryStateAndPermission)
{
    const QList<std::pair<State, QString>> states {{State::notInstalled, "Not installed"},
        {State::installed, "Installed"}, {State::connecting, "Connecting"}, {State::connected, "Connected"},
        {State::permissionRequired, "Permission required"}, {State::extensionDisabled, "Extension disabled"},
        {State::unsupportedVersion, "Unsupported version"}, {State::connectionProblem, "Connection problem"}};
    for (const auto& [state, text] : states) {
        SetupTestInput in = allReady();
        in.extensionState = state;
        // Index 17 is the extension state, the fourth line under "Chrome connection".
        EXPECT_EQ(SetupTestReport::make(in, generated).diagnosticText.split('\n').at(17),
            "- Extension state: " + text);
    }
    // Preference, permission and wording. The first row has permission but the preference off, and
    // the second the reverse; both read "Not enabled", so the line alone does not tell which one
    // is missing.
    const QList<std::tuple<bool, Notification, QString>> notifications {
        {false, Notification::authorized, "Not enabled"}, {true, Notification::notDetermined, "Not enabled"},
        {true, Notification::authorized, "Allowed"},
        {true, Notification::denied, "Blocked in the desktop's settings"},
        {true, Notification::unavailable, "Unavailable"}};
    for (const auto& [enabled, state, text] : notifications) {
        SetupTestInput in = allReady();
        in.notificationPreferenceEnabled = enabled;
        in.notificationState = state;
        // Index 11 is the line in the permission section. The readiness section has a
        // notifications line of its own, further down.
        EXPECT_EQ(SetupTestReport::make(in, generated).diagnosticText.split('\n').at(11),
            "- Notifications: " + text);
    }
    // The identifier is printed only for an authenticated heartbeat, and
    // only when it looks like one.
    const QList<std::tuple<std::optional<std::int64_t>, bool, QString, QString>> identifiers {
        {1, true, identifier, identifier},
        {2, true, identifier, "No authenticated extension readiness"},
        {1, false, identifier, "No authenticated extension readiness"},
        {1, true, "Unavailable", "Unavailable"},
        {1, true, identifier.toUpper(), "Unavailable"},
    };
    // Two placeholders mean different things: "No authenticated extension readiness" when the
    // protocol is not 1 or the origin is not exact, and "Unavailable" when those hold but the
    // configured text is not an identifier. Upper case falls under the second, as the letters must
    // be lower case.
    for (const auto& [protocol, exact, configured, text] : identifiers) {
        SetupTestInput in = allReady();
        in.protocolVersion = protocol;
        in.nativeHost.exactConfiguredOriginAuthorised = exact;
        in.configuredExtensionIdentifier = configured;
        EXPECT_EQ(SetupTestReport::make(in, generated).diagnosticText.split('\n').at(21),
            "- Authenticated extension ID: " + text);
    }
    // Two further architecture texts that are printed unchanged. "Unknown" is one of the accepted
    // values, not a sign that the filter refused something; that would read "Unavailable".
    for (const QString& architecture : {QStringLiteral("ARM64 (arm64)"), QStringLiteral("Unknown")}) {
        SetupTestInput in = allReady();
        in.architecture = architecture;
        EXPECT_EQ(SetupTestReport::make(in, generated).diagnosticText.split('\n').at(7),
            "- Architecture: " + architecture);
    }
}
