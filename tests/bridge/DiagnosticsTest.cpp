/*
 * Pins the texts and rules by which browser problems are described: the raw name and sentence of
 * each issue, the guess from a free-text reason to an issue, the resource words, and which strings
 * count as version numbers. The functions under test are called directly on values, with no bridge
 * folder and no state carried between tests. The tests walk tables of input and expected output,
 * so a new case usually means a new row. In the issue table the row order matters too, because it
 * is compared with the order of the enumeration.
 */
#include "bridge/BrowserDiagnosticIssue.h"
#include "bridge/BrowserLiveDiagnostic.h"
#include "bridge/VersionText.h"

#include <gtest/gtest.h>

using namespace bridge;
using Issue = BrowserDiagnosticIssue;

TEST(Diagnostics, TwentyIssuesInOrderWithTheirSentences)
{
    const std::pair<const char*, const char*> rows[] = {
        {"noActiveSession", "No active Vantorelle session"},
        {"browserNotFrontmost", "The browser is not frontmost"},
        {"trackingPaused", "Browser tracking is paused"},
        {"extensionDisconnected", "The extension did not respond recently"},
        {"nativeHostNotRegistered", "The native host is not registered"},
        {"bridgeMissing", "The Vantorelle bridge state is missing"},
        {"bridgeStale", "The Vantorelle bridge state is stale"},
        {"appPIDMismatch", "The bridge belongs to an old Vantorelle process"},
        {"sessionMismatch", "The browser event belongs to another session"},
        {"eventStale", "The browser event was stale"},
        {"eventOutOfOrder", "The browser event arrived out of order"},
        {"unsupportedPage", "This browser page cannot be tracked"},
        {"privateBrowsing", "Private browsing activity is unavailable"},
        {"fileAccessNotGranted", "Allow access to file URLs to track local PDFs"},
        {"localPDFDisabled", "Local PDF detection is disabled"},
        {"invalidEvent", "The extension sent an invalid event"},
        {"browserMismatch", "The event came from a different browser"},
        {"closedPDFTab", "That local PDF tab is no longer open"},
        {"extensionVersionMismatch", "The extension and Vantorelle versions are incompatible"},
        {"unknown", "Browser status is temporarily unavailable"},
    };
    const auto cases = allCases<Issue>();
    // Stops here if the counts differ, because the loop uses one index for both lists and would
    // otherwise run past the shorter one.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(toRawValue(cases[i]), QLatin1StringView(rows[i].first));
        // The name must convert in both directions, so a renamed case or a swapped row fails even
        // if its sentence is right.
        EXPECT_EQ(fromRawValue<Issue>(QStringView(QString::fromLatin1(rows[i].first))), cases[i]);
        EXPECT_EQ(message(cases[i]), QLatin1StringView(rows[i].second));
    }
}

TEST(Diagnostics, IssueFromReasonText)
{
    // Several rows hold words for two issues and so fix which one wins. "stale and out of order"
    // gives eventStale, "file permission restricted" gives fileAccessNotGranted although
    // "restricted page" gives privateBrowsing, and an invalid local-file permission is a file
    // access problem, not an invalid event. A general word is not enough: "a pdf somewhere" and
    // "the browser is grey" stay unknown. Letter case is ignored. An absent or empty reason gives
    // no issue, but a single space counts as a reason and gives unknown.
    const std::pair<std::optional<QString>, std::optional<Issue>> rows[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("No Vantorelle session is currently running."), Issue::noActiveSession},
        {QStringLiteral("no quellmarch session"), Issue::noActiveSession},
        {QStringLiteral("The reporting browser is not the frontmost application."),
            Issue::browserNotFrontmost},
        {QStringLiteral("TRACKING PAUSED"), Issue::trackingPaused},
        {QStringLiteral("stale and out of order"), Issue::eventStale},
        {QStringLiteral("arrived out of order"), Issue::eventOutOfOrder},
        {QStringLiteral("Unsupported Vantorelle native-messaging protocol version."),
            Issue::extensionVersionMismatch},
        {QStringLiteral("file permission restricted"), Issue::fileAccessNotGranted},
        {QStringLiteral("private pdf open"), Issue::privateBrowsing},
        {QStringLiteral("restricted page"), Issue::privateBrowsing},
        {QStringLiteral("The PDF tab is not open"), Issue::closedPDFTab},
        {QStringLiteral("a pdf somewhere"), Issue::unknown},
        {QStringLiteral("Browser does not match"), Issue::browserMismatch},
        {QStringLiteral("the browser is grey"), Issue::unknown},
        {QStringLiteral("schema drift"), Issue::invalidEvent},
        {QStringLiteral("Malformed Vantorelle native-messaging request."), Issue::invalidEvent},
        {QStringLiteral("The browser hostname is invalid."), Issue::invalidEvent},
        {QStringLiteral("The browser event timestamp is too old."), Issue::unknown},
        {QStringLiteral("Vantorelle does not accept hostnames or tab identifiers from private browsing."),
            Issue::privateBrowsing},
        {QStringLiteral("The local-file permission status is invalid."), Issue::fileAccessNotGranted},
        {QStringLiteral("Vantorelle is not running."), Issue::unknown},
        {QStringLiteral(" "), Issue::unknown},
    };
    // An absent reason has no text to print, so the failure message shows a placeholder for it.
    for (const auto& [reason, expected] : rows)
        EXPECT_EQ(diagnosticIssueForReason(reason), expected)
            << reason.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(Diagnostics, ResourceWordsAndLiveVerdictEquality)
{
    const std::pair<BrowserDiagnosticResource, const char*> rows[] = {
        {BrowserDiagnosticResource::website, "Website"},
        {BrowserDiagnosticResource::localPDF, "Local PDF"},
        {BrowserDiagnosticResource::genericBrowser, "Generic browser"},
        {BrowserDiagnosticResource::restrictedPage, "Restricted page"},
        {BrowserDiagnosticResource::unavailable, "Unavailable"},
    };
    for (const auto& [resource, word] : rows) {
        EXPECT_EQ(toRawValue(resource), QLatin1StringView(word));
        EXPECT_EQ(fromRawValue<BrowserDiagnosticResource>(QStringView(QString::fromLatin1(word))), resource);
    }
    // These words start with a capital and match exactly. The lower-case form belongs to
    // BrowserActivityResourceType, a separate enumeration whose texts must not be mixed up with
    // these.
    EXPECT_FALSE(fromRawValue<BrowserDiagnosticResource>(QStringView(u"website")));

    // The values are given by position, so reordering the fields of the struct can change their
    // meaning here without a compile error where neighbours share a type.
    const BrowserLiveDiagnostic accepted {Date(5.0), SupportedBrowser::googleChrome,
        BrowserDiagnosticResource::website, true, std::nullopt, true, true, true};
    BrowserLiveDiagnostic other = accepted;
    EXPECT_EQ(other, accepted);
    // A change to one flag must make two verdicts unequal, which shows that equality looks at
    // freshness as well as at the browser and resource.
    other.eventFresh = false;
    EXPECT_NE(other, accepted);
}

TEST(VersionText, UnicodeNumericCharactersAndFullStops)
{
    // The rule is one to 32 characters, each a full stop or a character with a numeric value. It
    // does not ask for a sensible version: a lone full stop passes. Testing for decimal digits
    // would be too narrow, since the Roman, fraction and Han rows are numeric without being
    // decimal digits. The double-struck zero takes two UTF-16 units, so the check has to read
    // whole code points. The limit is pinned by 32 nines passing and 33 failing.
    const std::pair<QString, bool> rows[] = {
        {QStringLiteral("1.2.3"), true}, {QStringLiteral("7"), true}, {QStringLiteral("."), true},
        {QStringLiteral("\u0661\u0662.\u0663"), true}, // Arabic-Indic digits
        {QStringLiteral("\u216B"), true}, // Roman numeral twelve
        {QStringLiteral("\u00BD.\u00B2"), true}, // vulgar fraction, superscript
        {QStringLiteral("\u56DB.\u4E94"), true}, // Han numerals
        {QStringLiteral("1\u0301.2"), true}, // a digit with a combining mark is one character
        {QString::fromUcs4(U"\U0001D7D8"), true}, // mathematical double-struck zero
        {QString(32, QLatin1Char('9')), true}, {QString(33, QLatin1Char('9')), false}, {QString(), false},
        {QStringLiteral("1.2.3-beta"), false}, {QStringLiteral("1a"), false}, {QStringLiteral(" 1"), false},
        {QStringLiteral(".\u0301"), false}, // a full stop with a mark is not a full stop
        {QStringLiteral("\u56DB\u5B57"), false}, // a Han character that is not a numeral
    };
    for (const auto& [text, valid] : rows)
        EXPECT_EQ(isValidVersionText(text), valid) << text.toStdString();
}
