/*
 * Checks the texts that diagnostics show for the system, for points in time and for the browser
 * connection. The system texts are built from os-release content and a kernel release passed in as
 * plain values, so most cases run without looking at the machine; one test reads the running
 * system and checks just the parts that hold on any distribution. The relative times are compared
 * against a fixed present. The browser texts are built from status values filled in step by step,
 * so each expectation differs from the one before by a single change.
 */
#include "app/diagnostics/BrowserDiagnosticsTexts.h"
#include "app/diagnostics/RelativeTimeText.h"
#include "app/diagnostics/SystemDescription.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

// Fixed, so that the expected strings do not depend on the machine running the tests.
const QString kernel = QStringLiteral("6.1.0-18-amd64");

QString osText(const char* osRelease)
{
    return SystemDescription::operatingSystemText(QByteArray(osRelease), kernel);
}

} // namespace

TEST(SystemDescription, NamesTheDistributionByItsPlainFieldsOnly)
{
    // Debian's own file: PRETTY_NAME holds a "/", which is never used.
    EXPECT_EQ(osText("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                     "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n"),
        QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)"));
    // Single quotes are removed just like double quotes, and a hyphen inside the value is allowed.
    EXPECT_EQ(osText("ID='opensuse-tumbleweed'\nVERSION_ID=\"20240101\"\n"),
        QStringLiteral("Linux opensuse-tumbleweed 20240101 (kernel 6.1.0-18-amd64)"));
    // Rolling releases have no VERSION_ID.
    EXPECT_EQ(osText("ID=arch\nBUILD_ID=rolling\n"), QStringLiteral("Linux arch (kernel 6.1.0-18-amd64)"));
    // Characters os-release forbids leave the field out.
    EXPECT_EQ(
        osText("ID=\"Debian\"\nVERSION_ID=\"12\"\n"), QStringLiteral("Linux 12 (kernel 6.1.0-18-amd64)"));
    // The slash drops the whole field; it is not cut down to "12". The valid ID beside it is kept.
    EXPECT_EQ(osText("ID=debian\nVERSION_ID=\"12/bookworm\"\n"),
        QStringLiteral("Linux debian (kernel 6.1.0-18-amd64)"));
    // Empty values count as absent and leave no double space behind.
    EXPECT_EQ(osText("ID=\"\"\nVERSION_ID=\n"), QStringLiteral("Linux (kernel 6.1.0-18-amd64)"));
    // A key that only ends like ID is not ID.
    EXPECT_EQ(
        osText("VARIANT_ID=workstation\nID_LIKE=rhel\n"), QStringLiteral("Linux (kernel 6.1.0-18-amd64)"));
    // With no os-release content at all the text is the same as with no usable field.
    EXPECT_EQ(SystemDescription::operatingSystemText(std::nullopt, kernel),
        QStringLiteral("Linux (kernel 6.1.0-18-amd64)"));
}

TEST(SystemDescription, TheRunningSystemEndsInItsKernelAndNamesTheBuildsArchitecture)
{
    struct utsname names
    { };
    ASSERT_EQ(::uname(&names), 0);
    // The distribution part differs between machines, so the test checks the beginning, the end
    // and the absence of a slash.
    const auto current = SystemDescription::current();
    EXPECT_TRUE(current.operatingSystem.startsWith(QStringLiteral("Linux ")));
    EXPECT_TRUE(current.operatingSystem.endsWith(
        QStringLiteral("(kernel ") + QString::fromUtf8(names.release) + QLatin1Char(')')));
    EXPECT_FALSE(current.operatingSystem.contains(QLatin1Char('/')));
#if defined(__x86_64__)
    // The expected name is chosen by the compiler's target macros, so it describes the build and
    // not the kernel that uname() reported.
    EXPECT_EQ(current.architecture, QStringLiteral("x86-64 (x86_64)"));
#elif defined(__aarch64__)
    EXPECT_EQ(current.architecture, QStringLiteral("ARM64 (arm64)"));
#else
    EXPECT_EQ(current.architecture, QStringLiteral("Unknown"));
#endif
}

TEST(RelativeTimeText, UsesTheLargestWholeUnitInEnglishWords)
{
    const Date now = Date(1'000'000'000.0);
    // Offsets are in seconds, negative for the past, and fractions are cut towards zero: -0.5
    // gives "now", -59.9 gives 59 seconds, and -3599 is 59 whole minutes, not an hour. A single
    // day, week or year has its own word ("yesterday", "last week"), while a single second or hour
    // keeps its number. 400 days hold one whole year, hence "last year".
    const std::vector<std::pair<double, QString>> cases {
        {0, QStringLiteral("now")},
        {-0.5, QStringLiteral("now")},
        {-1, QStringLiteral("1 second ago")},
        {-59.9, QStringLiteral("59 seconds ago")},
        {-120, QStringLiteral("2 minutes ago")},
        {-3599, QStringLiteral("59 minutes ago")},
        {-3600, QStringLiteral("1 hour ago")},
        {-86400, QStringLiteral("yesterday")},
        {-3 * 86400, QStringLiteral("3 days ago")},
        {-7 * 86400, QStringLiteral("last week")},
        {-21 * 86400, QStringLiteral("3 weeks ago")},
        {-400 * 86400, QStringLiteral("last year")},
        {5, QStringLiteral("in 5 seconds")},
        {86400, QStringLiteral("tomorrow")},
        {2 * 3600, QStringLiteral("in 2 hours")},
    };
    for (const auto& [offset, text] : cases) {
        // The offset is printed on failure, since the rows have no names.
        EXPECT_EQ(RelativeTimeText::text(now.addingSeconds(offset), now), text) << offset;
    }
}

TEST(BrowserDiagnosticsTexts, TheRowSentenceIsTheIssueWhenThereIsOne)
{
    BrowserDiagnosticStatus status;
    status.browserInstalled = true;
    status.nativeHostRegistered = true;
    status.bridgeAvailable = true;
    status.bridgeFresh = true;
    status.extensionConnected = true;
    EXPECT_EQ(BrowserDiagnosticsTexts::rowSentence(status),
        QStringLiteral("Chrome is connected. Start a Vantorelle session to begin tracking."));
    status.sessionRunning = true;
    EXPECT_EQ(BrowserDiagnosticsTexts::rowSentence(status),
        QStringLiteral("Website domains are being recorded for the active session."));
    // The session is still marked as running, so this shows that an issue wins over the sentence
    // for recording.
    status.issue = bridge::BrowserDiagnosticIssue::privateBrowsing;
    EXPECT_EQ(BrowserDiagnosticsTexts::rowSentence(status),
        QStringLiteral("Private browsing activity is unavailable"));

    bridge::BrowserLiveDiagnostic live;
    live.accepted = true;
    live.resource = bridge::BrowserDiagnosticResource::website;
    live.sessionMatched = true;
    // The whole list is compared, order included, so it also shows that there is no "Reason" row
    // without an issue. The frontmost and freshness fields were not set above and read as "No" and
    // "Stale".
    const QList<BrowserDiagnosticsTexts::LabelledValue> accepted {
        {QStringLiteral("Result"), QStringLiteral("Accepted")},
        {QStringLiteral("Resource"), QStringLiteral("Website")},
        {QStringLiteral("Session matched"), QStringLiteral("Yes")},
        {QStringLiteral("Browser frontmost"), QStringLiteral("No")},
        {QStringLiteral("Event freshness"), QStringLiteral("Stale")},
    };
    EXPECT_EQ(BrowserDiagnosticsTexts::liveValues(live), accepted);
    live.issue = bridge::BrowserDiagnosticIssue::eventOutOfOrder;
    EXPECT_EQ(BrowserDiagnosticsTexts::liveValues(live).last(),
        (BrowserDiagnosticsTexts::LabelledValue {
            QStringLiteral("Reason"), QStringLiteral("The browser event arrived out of order")}));
}
