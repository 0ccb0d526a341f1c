/*
 * Builds the plain-text diagnostic report and the text and mailto address of a feedback mail.
 * makeReport() turns versions, preferences, record counts and browser statuses from its sources
 * into a list of lines and joins them at the end; of the stored records it takes only how many
 * there are. For a mail, feedbackMailBody() writes the text and feedbackMailUrl() escapes it, so
 * the body must be passed on unescaped. The functions keep no state between calls.
 */
#include "app/diagnostics/DiagnosticReportBuilder.h"

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/RecordCounts.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/QuellmarchAppearance.h"

#include <QStringList>

namespace DiagnosticReportBuilder {

namespace {

// Stands in for a version or build number that is absent or empty.
const QString development = QStringLiteral("Development");

QString enabledText(bool enabled)
{
    return enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

QString appearanceText(QuellmarchAppearance appearance)
{
    switch (appearance) {
    case QuellmarchAppearance::system:
        return QStringLiteral("System");
    case QuellmarchAppearance::light:
        return QStringLiteral("Light");
    case QuellmarchAppearance::dark:
        return QStringLiteral("Dark");
    }
    // Reached only by a value outside the enum, which is then reported as the system setting.
    return QStringLiteral("System");
}

QString notificationsText(bool enabled, platform::NotificationAuthorizationState state)
{
    // The preference outranks the desktop's answer: notifications switched off in the app read
    // "Disabled" even when the state is authorized.
    if (!enabled)
        return QStringLiteral("Disabled");
    using S = platform::NotificationAuthorizationState;
    switch (state) {
    case S::notDetermined:
        return QStringLiteral("Not requested");
    case S::authorized:
        return QStringLiteral("Authorised");
    case S::denied:
        return QStringLiteral("Denied");
    // An unavailable service is worded as "Restricted", the same text a value outside the enum
    // gets below.
    case S::unavailable:
        return QStringLiteral("Restricted");
    }
    return QStringLiteral("Restricted");
}

QString connectionStateText(BrowserExtensionConnectionState state)
{
    using S = BrowserExtensionConnectionState;
    switch (state) {
    case S::notInstalled:
        return QStringLiteral("Not installed");
    case S::installed:
        return QStringLiteral("Installed");
    case S::connecting:
        return QStringLiteral("Connecting");
    case S::connected:
        return QStringLiteral("Connected");
    case S::permissionRequired:
        return QStringLiteral("Permission required");
    case S::extensionDisabled:
        return QStringLiteral("Extension disabled");
    case S::unsupportedVersion:
        return QStringLiteral("Unsupported version");
    case S::connectionProblem:
        return QStringLiteral("Connection problem");
    }
    // A value outside the enum is reported as a problem and never passes for a working connection.
    return QStringLiteral("Connection problem");
}

// A failed count is written as 0: the report is still worth having.
QString countText(std::optional<qint64> count)
{
    // A 0 in the report can therefore mean either an empty table or a count that failed.
    return QString::number(count.value_or(0));
}

QString orDevelopment(const std::optional<QString>& text)
{
    // An empty text is treated like a missing one, so no line ends right after its label.
    return text && !text->isEmpty() ? *text : development;
}

} // namespace

// Gives one line without a line feed; makeReport() adds the breaks when it joins the list.
QString browserReadinessLine(const BrowserExtensionStatus& status)
{
    return QStringLiteral("- ") + bridge::displayName(status.browser) + QStringLiteral(": ")
        + connectionStateText(status.state);
}

DiagnosticReport makeReport(const DiagnosticReportSources& sources, Date generatedAt)
{
    const PreferencesStore& preferences = sources.preferences;
    ModelContext& store = sources.modelContext;
    // Each empty string becomes a blank line between two sections once the list is joined. Section
    // headings stand bare and their values start with "- ". The backup format follows its
    // constant, but the export format is written into the text and has to be edited here when it
    // changes.
    QStringList lines {
        QStringLiteral("Vantorelle Diagnostic Report"),
        QStringLiteral("Generated: ") + generatedAt.toIso8601(),
        QString(),
        QStringLiteral("Application"),
        QStringLiteral("- Version: ") + orDevelopment(sources.shortVersion),
        QStringLiteral("- Build: ") + orDevelopment(sources.buildVersion),
        QStringLiteral("- Backup format: ") + QString::number(backupFormat),
        QStringLiteral("- Export format: 1"),
        QString(),
        QStringLiteral("System"),
        QStringLiteral("- Linux: ") + sources.system.operatingSystem,
        QStringLiteral("- Architecture: ") + sources.system.architecture,
        QStringLiteral("- Appearance preference: ") + appearanceText(preferences.appearance()),
        QString(),
        QStringLiteral("State"),
        QStringLiteral("- Active session: ")
            + (sources.hasActiveSession ? QStringLiteral("Yes") : QStringLiteral("No")),
        QStringLiteral("- Sessions: ") + countText(recordCount<StudySession>(store)),
        QStringLiteral("- Activity segments: ") + countText(recordCount<ActivitySegment>(store)),
        QStringLiteral("- Application rules: ") + countText(recordCount<AppClassification>(store)),
        QStringLiteral("- Website rules: ") + countText(recordCount<WebsiteClassification>(store)),
        QString(),
        QStringLiteral("Features"),
        QStringLiteral("- Browser tracking: ") + enabledText(preferences.browserTrackingEnabled()),
        QStringLiteral("- Hostname tracking: ") + enabledText(preferences.hostnameTrackingEnabled()),
        QStringLiteral("- Local PDF detection: ") + enabledText(preferences.localPDFDetectionEnabled()),
        QStringLiteral("- Notifications: ")
            + notificationsText(preferences.notificationsEnabled(), sources.notificationAuthorization),
        QString(),
        QStringLiteral("Browser readiness"),
    };
    // One line per browser: the setup test's report is where the browser
    // application and its extension are told apart.
    for (const auto& status : sources.browserStatuses)
        lines << browserReadinessLine(status);
    // Added after the loop because the number of browser lines varies. With no browser statuses,
    // the readiness heading is followed directly by the blank line.
    lines << QString() << QStringLiteral("Privacy exclusions")
          << QStringLiteral(
                 "This report excludes subjects, goals, notes, application history, hostnames, PDF "
                 "labels, exact historical timestamps, URLs, paths, and user-entered session content.");
    // The same date goes into the "Generated" line and the generatedAt field, so the report's
    // identity matches the time it prints.
    return DiagnosticReport {generatedAt, lines.join(QLatin1Char('\n'))};
}

QString feedbackMailBody(const std::optional<QString>& shortVersion,
    const std::optional<QString>& buildVersion, const SystemDescription& system)
{
    // Version "1.0" with build "42" gives "Vantorelle 1.0 (42)"; with neither known the line reads
    // "Vantorelle Development (Development)". The operating system and the architecture follow on
    // lines of their own.
    return QStringLiteral("Describe the issue or suggestion here.\n\nVantorelle ")
        + orDevelopment(shortVersion) + QStringLiteral(" (") + orDevelopment(buildVersion)
        + QStringLiteral(")\n") + system.operatingSystem + QLatin1Char('\n') + system.architecture
        + QStringLiteral(
            "\n\nDiagnostic reports are optional. Review one in Settings \u2192 Data & Privacy before "
            "saving and attaching it manually.\nNo session or browsing data is attached or sent "
            "automatically.");
}

QUrl feedbackMailUrl(const QString& body)
{
    // Everything but the unreserved characters is escaped, so "&", "=", "+"
    // and "#" in a value can never be read as a delimiter or a space.
    const QByteArray query = QByteArrayLiteral("subject=") + QUrl::toPercentEncoding(mailSubject)
        + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    // The query is already escaped, so it is read as encoded text: a line feed in the body arrives
    // as %0A, a space as %20 and the arrow as %E2%86%92. Strict mode yields an invalid URL for
    // malformed input instead of trying to repair it.
    return QUrl::fromEncoded(QByteArrayLiteral("mailto:?") + query, QUrl::StrictMode);
}

} // namespace DiagnosticReportBuilder
