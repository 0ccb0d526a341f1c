/*
 * Checks the text of the diagnostic report and of the feedback mail against expected lines. The
 * report tests build a world with a real store file and preferences, take a set of report sources
 * from it, change the facts under test, pass them to the builder and split the text into lines.
 * Most checks then go by index, so the fixed layout is itself under test: a line added above a
 * checked one shifts it and fails several tests at once. The mail test needs no store and follows
 * one body into the URL and back.
 */
#include "app/diagnostics/DiagnosticReportBuilder.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace diagnosticstest;
using platform::NotificationAuthorizationState;

namespace {

// A real store file with two sessions, three segments, one application
// rule and two website rules.
struct ReportWorld
{
    // Fills and saves the store in the constructor body, which runs once the members below exist,
    // so the folder is ready to hold the file. The checks use EXPECT because the ASSERT macros
    // return from the function, which does not compile in a constructor.
    ReportWorld()
    {
        context = ModelContext::open(dir.filePath(QStringLiteral("Quellmarch.store")));
        EXPECT_TRUE(context);
        // Session 0 starts at 1000 and gets two segments, 1000 to 1010 and 1010 to 1020; session 1
        // starts at 2000 and gets one, 2000 to 2010. That makes the two sessions and three
        // segments the reports count.
        for (int i = 0; i < 2; ++i) {
            StudySession::Fields f;
            f.id = QUuid::createUuid();
            // Acts as a marker: the first test searches the finished text for "Secret", so the
            // word has to stay, capital included.
            f.subject = QStringLiteral("Secret subject");
            f.goal = QString::fromLatin1("");
            f.notesStorage = QString::fromLatin1("");
            f.plannedDuration = 1500;
            f.timingModeStorage = QStringLiteral("timer");
            f.schemaVersionStorage = 2;
            f.startDate = Date(1000.0 * (i + 1));
            f.statusRawValue = QStringLiteral("completed");
            const auto session = context->insert(std::make_shared<StudySession>(f));
            for (int j = 0; j < (i == 0 ? 2 : 1); ++j) {
                ActivitySegment::Fields g;
                g.id = QUuid::createUuid();
                g.startDate = Date(1000.0 * (i + 1) + j * 10);
                g.endDate = g.startDate.addingSeconds(10);
                g.duration = 10;
                g.applicationName = QStringLiteral("Editor");
                g.bundleIdentifier = QStringLiteral("org.example.Editor");
                g.classificationRawValue = QStringLiteral("focused");
                g.activitySourceRawValue = QStringLiteral("application");
                // Insertion hands back the segment, and the link to its session is set on that.
                context->insert(std::make_shared<ActivitySegment>(g))->setSession(session);
            }
        }
        context->insert(std::make_shared<AppClassification>(QStringLiteral("org.example.Editor"),
            QStringLiteral("Editor"), ActivityClassification::focused, Date(1)));
        // "secret.example" is a second marker, which must not turn up in the report text.
        for (const char* host : {"example.org", "secret.example"})
            context->insert(std::make_shared<WebsiteClassification>(
                QString::fromLatin1(host), ActivityClassification::distracting, Date(2)));
        // Puts the rows and tables into the file, where a second connection can reach them; one
        // test drops a table that way.
        EXPECT_TRUE(context->save());
    }

    // Builds a new set of sources per call, so a test can alter one without carrying the change
    // into the next. The designated initialisers have to follow the order in which the struct
    // declares its members.
    DiagnosticReportSources sources()
    {
        // Just the state is set. The browser stays at the struct's default, which the report
        // prints as "Google Chrome".
        BrowserExtensionStatus chrome;
        chrome.state = BrowserExtensionConnectionState::connected;
        return DiagnosticReportSources {
            .modelContext = *context,
            .preferences = preferences,
            .hasActiveSession = true,
            .notificationAuthorization = NotificationAuthorizationState::denied,
            .browserStatuses = {chrome},
            .shortVersion = QStringLiteral("1.4.0"),
            .buildVersion = QStringLiteral("57"),
            .system
            = {QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)"), QStringLiteral("x86-64 (x86_64)")},
        };
    }

    // Members are destroyed in reverse order, so the context goes before the folder holding its
    // file, and the preferences before the defaults they were built on. Reordering these
    // declarations changes that.
    qmtest::TemporaryFolder dir;
    std::unique_ptr<ModelContext> context;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
};

const QString privacyLine = QStringLiteral("This report excludes subjects, goals, notes, application "
                                           "history, hostnames, PDF labels, exact historical "
                                           "timestamps, URLs, paths, and user-entered session content.");

} // namespace

// Pins the complete text. Browser tracking is not set here, so its "Enabled" is the preference's
// default, while the PDF line reads its preference back and holds for either default.
TEST(DiagnosticReport, IsTheFixedLinesOverTheRealStore)
{
    ReportWorld world;
    world.preferences.setAppearance(QuellmarchAppearance::dark);
    // Notifications must be on for the system's answer, denied in these sources, to reach the
    // text.
    world.preferences.setNotificationsEnabled(true);
    world.preferences.setHostnameTrackingEnabled(false);
    // The .75 shows two treatments of time: the report object keeps the exact moment, while the
    // text cuts it to whole seconds, 00:00:00Z and not 00:00:01Z.
    const Date moment = Date::fromUnixSeconds(1767225600.75);
    const auto report = DiagnosticReportBuilder::makeReport(world.sources(), moment);
    EXPECT_EQ(report.generatedAt, moment);
    // Thirty-two lines, index 0 to 31, with an empty string for each blank line. The other tests
    // take their indexes from this layout.
    const QStringList expected {
        QStringLiteral("Vantorelle Diagnostic Report"),
        QStringLiteral("Generated: 2026-01-01T00:00:00Z"),
        QString(),
        QStringLiteral("Application"),
        QStringLiteral("- Version: 1.4.0"),
        QStringLiteral("- Build: 57"),
        QStringLiteral("- Backup format: 2"),
        QStringLiteral("- Export format: 1"),
        QString(),
        QStringLiteral("System"),
        QStringLiteral("- Linux: Linux debian 12 (kernel 6.1.0-18-amd64)"),
        QStringLiteral("- Architecture: x86-64 (x86_64)"),
        QStringLiteral("- Appearance preference: Dark"),
        QString(),
        QStringLiteral("State"),
        QStringLiteral("- Active session: Yes"),
        QStringLiteral("- Sessions: 2"),
        QStringLiteral("- Activity segments: 3"),
        QStringLiteral("- Application rules: 1"),
        QStringLiteral("- Website rules: 2"),
        QString(),
        QStringLiteral("Features"),
        QStringLiteral("- Browser tracking: Enabled"),
        QStringLiteral("- Hostname tracking: Disabled"),
        QStringLiteral("- Local PDF detection: ")
            + (world.preferences.localPDFDetectionEnabled() ? QStringLiteral("Enabled")
                                                            : QStringLiteral("Disabled")),
        QStringLiteral("- Notifications: Denied"),
        QString(),
        QStringLiteral("Browser readiness"),
        QStringLiteral("- Google Chrome: Connected"),
        QString(),
        QStringLiteral("Privacy exclusions"),
        privacyLine,
    };
    // Comparing whole lists also fixes the order, the blank lines and the end of the text: a
    // trailing newline would add one more empty entry.
    EXPECT_EQ(linesOf(report.text), expected);
    // No study content reaches it.
    EXPECT_FALSE(report.text.contains(QStringLiteral("Secret")));
    // Needs its own check, because the search for "Secret" is case-sensitive and this host is in
    // lower case.
    EXPECT_FALSE(report.text.contains(QStringLiteral("secret.example")));
}

TEST(DiagnosticReport, AFailingCountIsZeroAndMissingVersionsAreDevelopment)
{
    ReportWorld world;
    {
        // Another connection takes the website rules away under the context.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("intruder"));
        // The same file through a separate connection, so the drop does not pass through the
        // context.
        db.setDatabaseName(world.context->filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE WebsiteClassification"));
        db.close();
    }
    // Qt expects no database or query object to be using a connection when it is removed. The
    // block above ends the life of `db` first.
    QSqlDatabase::removeDatabase(QStringLiteral("intruder"));
    auto sources = world.sources();
    // An absent value and an empty string are two ways of having no version; both print as
    // "Development".
    sources.shortVersion.reset();
    sources.buildVersion = QString();
    sources.hasActiveSession = false;
    sources.browserStatuses.clear();
    world.preferences.setNotificationsEnabled(false);
    const QStringList lines = linesOf(DiagnosticReportBuilder::makeReport(sources, start).text);
    // One less than the full 32, because the cleared statuses take the Chrome line away. ASSERT
    // stops a wrong size here, before at() is asked for an index outside the list.
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines.at(4), QStringLiteral("- Version: Development"));
    EXPECT_EQ(lines.at(5), QStringLiteral("- Build: Development"));
    EXPECT_EQ(lines.at(15), QStringLiteral("- Active session: No"));
    EXPECT_EQ(lines.at(16), QStringLiteral("- Sessions: 2"));
    EXPECT_EQ(lines.at(18), QStringLiteral("- Application rules: 1"));
    // The failed count falls to 0 alone; the two sessions and one application rule above show that
    // the other counts still came through.
    EXPECT_EQ(lines.at(19), QStringLiteral("- Website rules: 0"));
    // Switched off in the preferences: "Disabled" whatever the system says.
    EXPECT_EQ(lines.at(25), QStringLiteral("- Notifications: Disabled"));
    // An empty readiness list: the heading, then the empty line at once.
    EXPECT_EQ(lines.at(27), QStringLiteral("Browser readiness"));
    EXPECT_EQ(lines.at(28), QString());
    EXPECT_EQ(lines.at(29), QStringLiteral("Privacy exclusions"));
}

TEST(DiagnosticReport, NamesEveryNotificationStateAndConnectionState)
{
    ReportWorld world;
    world.preferences.setNotificationsEnabled(true);
    // The wording does not follow the enumerator names: notDetermined reads "Not requested" and
    // unavailable reads "Restricted".
    const std::vector<std::pair<NotificationAuthorizationState, QString>> notifications {
        {NotificationAuthorizationState::notDetermined, QStringLiteral("- Notifications: Not requested")},
        {NotificationAuthorizationState::authorized, QStringLiteral("- Notifications: Authorised")},
        {NotificationAuthorizationState::denied, QStringLiteral("- Notifications: Denied")},
        {NotificationAuthorizationState::unavailable, QStringLiteral("- Notifications: Restricted")},
    };
    for (const auto& [state, line] : notifications) {
        auto sources = world.sources();
        sources.notificationAuthorization = state;
        EXPECT_EQ(linesOf(DiagnosticReportBuilder::makeReport(sources, start).text).at(25), line);
    }
    // Looked up by the enumerator's number, so the order here must match the enum: 0 is "Not
    // installed", 7 is "Connection problem".
    const QStringList states {QStringLiteral("Not installed"), QStringLiteral("Installed"),
        QStringLiteral("Connecting"), QStringLiteral("Connected"), QStringLiteral("Permission required"),
        QStringLiteral("Extension disabled"), QStringLiteral("Unsupported version"),
        QStringLiteral("Connection problem")};
    // A state added without a text here stops the test before the lookup runs past the eight
    // entries.
    ASSERT_EQ(qsizetype(allCases<BrowserExtensionConnectionState>().size()), states.size());
    for (const auto state : allCases<BrowserExtensionConnectionState>()) {
        BrowserExtensionStatus status;
        status.state = state;
        EXPECT_EQ(DiagnosticReportBuilder::browserReadinessLine(status),
            QStringLiteral("- Google Chrome: ") + states.at(qsizetype(state)));
    }
}

TEST(DiagnosticReport, GivesEachBrowserOneReadinessLine)
{
    // Whatever the extension's state, a browser's readiness is one line:
    // its name and that state, then the blank line before the privacy note.
    ReportWorld world;
    for (const auto state :
        {BrowserExtensionConnectionState::notInstalled, BrowserExtensionConnectionState::connecting,
            BrowserExtensionConnectionState::extensionDisabled}) {
        auto sources = world.sources();
        sources.browserStatuses.front().state = state;
        const QStringList lines = linesOf(DiagnosticReportBuilder::makeReport(sources, start).text);
        // 28 lines up to and including the "Browser readiness" heading, 1 for the browser, and 3
        // for the blank line, the privacy heading and its note: 32.
        ASSERT_EQ(lines.size(), 28 + 1 + 3);
        EXPECT_EQ(lines.at(27), QStringLiteral("Browser readiness"));
        EXPECT_EQ(
            lines.at(28), DiagnosticReportBuilder::browserReadinessLine(sources.browserStatuses.front()));
        EXPECT_TRUE(lines.at(28).startsWith(QStringLiteral("- Google Chrome: ")))
            << lines.at(28).toStdString();
        EXPECT_EQ(lines.at(29), QString());
        EXPECT_EQ(lines.at(30), QStringLiteral("Privacy exclusions"));
    }
}

TEST(FeedbackMail, TheLinkCarriesSubjectAndBodyUnchanged)
{
    const SystemDescription system {
        QStringLiteral("Linux debian 12 (kernel 6.1.0)"), QStringLiteral("x86-64 (x86_64)")};
    // No version, and a build containing "&": the first becomes "Development", the second stays as
    // it is, since the body is plain text and escaping is left to the URL.
    const QString body
        = DiagnosticReportBuilder::feedbackMailBody(std::nullopt, QStringLiteral("5 & 6"), system);
    EXPECT_EQ(body,
        QStringLiteral(
            "Describe the issue or suggestion here.\n\nVantorelle Development (5 & 6)\n"
            "Linux debian 12 (kernel 6.1.0)\nx86-64 (x86_64)\n\nDiagnostic reports are optional. Review "
            "one in Settings \u2192 Data & Privacy before saving and attaching it manually.\nNo session or "
            "browsing data is attached or sent automatically."));
    // These characters have a meaning inside a URL: "#" starts the fragment, "=" parts a key from
    // its value and "%" starts an escape.
    const QUrl url = DiagnosticReportBuilder::feedbackMailUrl(body + QStringLiteral(" +#=%"));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    // An empty path means that the link names no recipient.
    EXPECT_TRUE(url.path().isEmpty());
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // An unescaped "&" in the body would end it early and show up here as a third item.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).first, QStringLiteral("subject"));
    EXPECT_EQ(items.at(0).second, QStringLiteral("Vantorelle Feedback"));
    EXPECT_EQ(items.at(1).first, QStringLiteral("body"));
    EXPECT_EQ(items.at(1).second, body + QStringLiteral(" +#=%"));
}
