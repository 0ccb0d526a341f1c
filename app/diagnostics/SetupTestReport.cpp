/*
 * Turns one snapshot of setup facts into a finished report: check items, a verdict, an optional
 * next step and a plain-text version. One small function per check maps the input to a status and
 * a sentence, and the order of the tests inside it decides which sentence the user sees. make runs
 * these first, because the verdict and the recommended action are derived from their statuses, and
 * the text is written last so that it can list the verdict too. The browser checks count towards
 * the verdict only while tracking is enabled.
 */
#include "app/diagnostics/SetupTestReport.h"

#include "app/diagnostics/SetupDiagnostics.h"

#include <QStringList>
#include <algorithm>

using State = BrowserExtensionConnectionState;
using Notification = platform::NotificationAuthorizationState;
using K = SetupTestKind;
using S = SetupTestStatus;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The empty string at the end covers a value outside the enumeration.
QString title(SetupTestKind kind)
{
    switch (kind) {
    case K::applicationTracking:
        return QStringLiteral("Computer application tracking");
    case K::activitySampling:
        return QStringLiteral("Activity sampling");
    case K::sessionPersistence:
        return QStringLiteral("Session data persistence");
    case K::chromeApplication:
        return QStringLiteral("Google Chrome");
    case K::nativeHost:
        return QStringLiteral("Native host");
    case K::chromeExtension:
        return QStringLiteral("Chrome extension");
    case K::nativeMessaging:
        return QStringLiteral("Native messaging");
    case K::notifications:
        return QStringLiteral("Notifications");
    case K::overallReadiness:
        return QStringLiteral("Overall readiness");
    }
    return {};
}

QString label(SetupTestStatus status)
{
    switch (status) {
    case S::ready:
        return QStringLiteral("Ready");
    case S::needsAttention:
        return QStringLiteral("Needs attention");
    case S::notEnabled:
        return QStringLiteral("Not enabled");
    case S::unavailable:
        return QStringLiteral("Unavailable");
    }
    return {};
}

namespace {

SetupTestItem applicationTracking(const SetupTestInput& in)
{
    if (in.applicationObservationAvailable)
        return {K::applicationTracking, S::ready,
            QStringLiteral(
                "Vantorelle can observe the frontmost computer application. No extra desktop permission is "
                "required.")};
    return {K::applicationTracking, S::unavailable,
        QStringLiteral("Vantorelle could not observe a frontmost computer application.")};
}

SetupTestItem activitySampling(const SetupTestInput& in)
{
    // The sentence follows the probe alone; the status also needs observation.
    const S status = !in.applicationObservationAvailable ? S::unavailable
        : in.samplingPipelinePassed                      ? S::ready
                                                         : S::needsAttention;
    // Example: with observation missing and the probe passed, the status is unavailable while the
    // sentence still says that a sample was accepted. The verdict does not quote that sentence,
    // because applicationTracking fails on the same fact and comes earlier in the list.
    return {K::activitySampling, status,
        in.samplingPipelinePassed
            ? QStringLiteral("The in-memory sampling pipeline accepted and finalised a privacy-safe sample.")
            : QStringLiteral("The sampling pipeline did not complete its in-memory check.")};
}

SetupTestItem sessionPersistence(const SetupTestInput& in)
{
    if (in.persistenceReadable)
        return {K::sessionPersistence, S::ready,
            QStringLiteral("The local Vantorelle store is readable. No records were created or changed.")};
    return {K::sessionPersistence, S::needsAttention,
        QStringLiteral("Vantorelle could not read its local session store.")};
}

// A missing Chrome is unavailable here even when browser tracking is off. It then does not spoil
// the verdict, because overallReadiness skips the four browser checks unless tracking is enabled.
SetupTestItem chromeApplication(const SetupTestInput& in)
{
    if (!in.chromeInstalled)
        return {K::chromeApplication, S::unavailable,
            QStringLiteral("Google Chrome is not installed. Browser tracking remains optional.")};
    // The version is optional in the sentence. If sanitisedVersion yields 126.0 it reads "Google
    // Chrome is installed (126.0)."; if it yields nothing, the brackets are dropped and just the
    // full stop is added.
    QString detail = QStringLiteral("Google Chrome is installed");
    if (const auto version = SetupDiagnostics::sanitisedVersion(in.chromeVersion))
        detail += QStringLiteral(" (") + *version + QLatin1Char(')');
    return {K::chromeApplication, S::ready, detail + QLatin1Char('.')};
}

// The first matching rule wins, so the order matters. Without Chrome nothing else about the host
// is examined, even if its files are present.
SetupTestItem nativeHost(const SetupTestInput& in)
{
    const auto& host = in.nativeHost;
    if (!in.chromeInstalled)
        return {K::nativeHost, S::notEnabled,
            QStringLiteral("Native messaging is not used until Google Chrome is installed.")};
    if (in.browserTrackingEnabled && !host.manifestPresent)
        return {K::nativeHost, S::needsAttention,
            QStringLiteral("The Vantorelle native-host manifest is missing.")};
    // With tracking off, an unsound host is merely notEnabled. A sound host goes on to the tests
    // below and can still be shown as ready, so the preference does not hide a working setup.
    if (!in.browserTrackingEnabled && !host.isSound())
        return {K::nativeHost, S::notEnabled,
            QStringLiteral("Browser tracking is turned off, so native-host setup is optional.")};
    if (!host.helperPresent || !host.helperExecutable)
        return {K::nativeHost, S::needsAttention,
            QStringLiteral("The Vantorelle native helper is missing or cannot run.")};
    if (!host.exactConfiguredOriginAuthorised || !host.manifestValid)
        return {K::nativeHost, S::needsAttention,
            QStringLiteral(
                "The native-host registration does not authorise the expected extension exactly.")};
    return {K::nativeHost, S::ready,
        QStringLiteral("The native host and executable helper are registered securely.")};
}

// A missing or disabled extension gives notEnabled rather than needsAttention, even with tracking
// on. chooseAction therefore compares with ready instead of looking for needsAttention.
SetupTestItem chromeExtension(const SetupTestInput& in)
{
    const auto item = [](S status, const char* detail) {
        return SetupTestItem {K::chromeExtension, status, QString::fromUtf8(detail)};
    };
    if (!in.chromeInstalled)
        return item(S::notEnabled, "The Vantorelle extension cannot run without Google Chrome.");
    // Tracking that is off makes the extension optional, except when it is connected already: then
    // the switch runs and the answer is ready or incompatible, depending on the protocol.
    if (!in.browserTrackingEnabled && in.extensionState != State::connected)
        return item(S::notEnabled, "Browser tracking is turned off, so the Chrome extension is optional.");
    switch (in.extensionState) {
    case State::notInstalled:
        return item(S::notEnabled, "The Vantorelle Chrome extension was not detected.");
    case State::installed:
    case State::connecting:
        return item(
            S::needsAttention, "The extension is present, but a connection has not been confirmed yet.");
    case State::connected:
        if (in.hasProtocolOne())
            return item(S::ready, "The Vantorelle extension returned an authenticated readiness heartbeat.");
        return item(S::needsAttention, "The extension and Vantorelle versions are incompatible.");
    case State::permissionRequired:
        return item(S::needsAttention, "The Chrome extension needs permission before it can connect.");
    case State::extensionDisabled:
        return item(S::notEnabled, "The Vantorelle Chrome extension is disabled.");
    case State::unsupportedVersion:
        return item(S::needsAttention, "The Chrome extension and Vantorelle versions are incompatible.");
    // A connection problem leaves the switch and shares the final return with values outside the
    // enumeration, so such a value is never reported as ready.
    case State::connectionProblem:
        break;
    }
    return item(S::needsAttention, "The extension is installed but is not connected to Vantorelle.");
}

SetupTestItem nativeMessaging(const SetupTestInput& in)
{
    // Both facts are needed: a connected state without protocol one does not count as a heartbeat.
    // The time in lastReadinessAt is not consulted here.
    const bool heartbeat = in.extensionState == State::connected && in.hasProtocolOne();
    if (!in.chromeInstalled)
        return {K::nativeMessaging, S::notEnabled,
            QStringLiteral("Native messaging is optional and is not currently in use.")};
    if (in.browserTrackingEnabled && !in.nativeHost.isSound())
        return {K::nativeMessaging, S::needsAttention,
            QStringLiteral("Native messaging cannot start until the native host is repaired.")};
    // With tracking off the item stays notEnabled unless the host is sound and the heartbeat
    // exists. Past this line a heartbeat therefore implies a sound host in both settings. Example:
    // tracking on, a sound host and the state connecting give no heartbeat, so the last return
    // asks for attention.
    if (!in.browserTrackingEnabled && !(in.nativeHost.isSound() && heartbeat))
        return {K::nativeMessaging, S::notEnabled,
            QStringLiteral("Browser tracking is turned off, so native messaging is optional.")};
    if (heartbeat)
        return {K::nativeMessaging, S::ready,
            QStringLiteral("Session-independent native messaging is available. No activity data was sent by "
                           "this test.")};
    return {K::nativeMessaging, S::needsAttention,
        QStringLiteral("Vantorelle has not received a compatible readiness heartbeat.")};
}

// The app's own preference is tested before the desktop permission, so a denied permission does
// not matter while notifications are turned off.
SetupTestItem notifications(const SetupTestInput& in)
{
    if (!in.notificationPreferenceEnabled)
        return {K::notifications, S::notEnabled,
            QStringLiteral("Session-finish notifications are optional and turned off.")};
    switch (in.notificationState) {
    case Notification::notDetermined:
        return {K::notifications, S::needsAttention,
            QStringLiteral("Notification permission has not been requested.")};
    case Notification::authorized:
        return {K::notifications, S::ready,
            QStringLiteral("The desktop allows Vantorelle session-finish notifications.")};
    case Notification::denied:
        return {K::notifications, S::needsAttention,
            QStringLiteral("Notifications are denied in the desktop's settings.")};
    case Notification::unavailable:
        break;
    }
    return {K::notifications, S::unavailable,
        QStringLiteral("The current notification permission state is unavailable.")};
}

// Picks the checks that matter for the current preferences, then lets the first failing one
// decide. Example: with tracking off and Chrome absent, the unavailable Chrome item is skipped, so
// the setup can still be ready. With tracking on, the same item can turn the verdict into
// needsAttention.
SetupTestItem overallReadiness(const SetupTestInput& in, const QList<SetupTestItem>& checks)
{
    // checks holds the eight checks in kind order.
    QList<const SetupTestItem*> considered;
    for (const SetupTestItem& item : checks) {
        switch (item.kind) {
        case K::applicationTracking:
        case K::activitySampling:
        case K::sessionPersistence:
            considered << &item;
            break;
        case K::chromeApplication:
        case K::nativeHost:
        case K::chromeExtension:
        case K::nativeMessaging:
            if (in.browserTrackingEnabled)
                considered << &item;
            break;
        case K::notifications:
            if (in.notificationPreferenceEnabled)
                considered << &item;
            break;
        case K::overallReadiness:
            break;
        }
    }
    // An unavailable item also becomes needsAttention here. Just the first failure is quoted: if
    // both the store and the native host fail, the user reads about the store, because it comes
    // earlier in the list.
    for (const SetupTestItem* item : considered) {
        if (item->status == S::needsAttention || item->status == S::unavailable)
            return {K::overallReadiness, S::needsAttention, item->summary()};
    }
    // A considered check that is only notEnabled comes with one that needs
    // attention (see the rules above), so all of them are ready here.
    return {K::overallReadiness, S::ready,
        QStringLiteral("Vantorelle is ready for a study session. Optional features may remain off.")};
}

// Returns at most one step, in order of dependency: the host first, then the extension, then
// notifications. Failures of the three local checks lead to no action of their own, and neither
// does a missing Chrome, so a report can need attention and still recommend nothing.
std::optional<SetupTestAction> chooseAction(const SetupTestInput& in, const QList<SetupTestItem>& items)
{
    // A kind that is absent from the list counts as unavailable, which the comparisons below treat
    // as not ready.
    const auto statusOf = [&](K kind) {
        for (const auto& item : items) {
            if (item.kind == kind)
                return item.status;
        }
        return S::unavailable;
    };
    if (in.browserTrackingEnabled && in.chromeInstalled) {
        if (statusOf(K::nativeHost) != S::ready)
            return SetupTestAction::repairNativeHost;
        // The host is ready at this point, so a missing heartbeat is put down to the extension
        // side. An extension that is merely notEnabled, such as one in the state notInstalled,
        // also leads here.
        if (statusOf(K::chromeExtension) != S::ready || statusOf(K::nativeMessaging) != S::ready)
            return SetupTestAction::openChromeExtensions;
    }
    // The permission can still be requested while it is notDetermined. When it is denied or its
    // state is unavailable, the settings are offered instead.
    if (in.notificationPreferenceEnabled && statusOf(K::notifications) != S::ready)
        return in.notificationState == Notification::notDetermined
            ? SetupTestAction::requestNotifications
            : SetupTestAction::openNotificationSettings;
    return std::nullopt;
}

// A missing version and one that sanitisedVersion rejects end up as the same text, so the report
// does not tell the two apart.
QString versionText(const std::optional<QString>& version)
{
    return SetupDiagnostics::sanitisedVersion(version).value_or(SetupDiagnostics::unavailableText);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString stateLabel(State state)
{
    switch (state) {
    case State::notInstalled:
        return QStringLiteral("Not installed");
    case State::installed:
        return QStringLiteral("Installed");
    case State::connecting:
        return QStringLiteral("Connecting");
    case State::connected:
        return QStringLiteral("Connected");
    case State::permissionRequired:
        return QStringLiteral("Permission required");
    case State::extensionDisabled:
        return QStringLiteral("Extension disabled");
    case State::unsupportedVersion:
        return QStringLiteral("Unsupported version");
    case State::connectionProblem:
        return QStringLiteral("Connection problem");
    }
    return {};
}

// A preference that is off and a permission not yet requested share one wording. In the second
// case the Readiness section still says "Needs attention", because the notifications check grades
// that state differently.
QString notificationsText(const SetupTestInput& in)
{
    if (!in.notificationPreferenceEnabled)
        return QStringLiteral("Not enabled");
    switch (in.notificationState) {
    case Notification::notDetermined:
        return QStringLiteral("Not enabled");
    case Notification::authorized:
        return QStringLiteral("Allowed");
    case Notification::denied:
        return QStringLiteral("Blocked in the desktop's settings");
    case Notification::unavailable:
        break;
    }
    return SetupDiagnostics::unavailableText;
}

// The configured identifier is used once the connection, the exact origin and the protocol are all
// confirmed; otherwise a fixed sentence takes its place. That keeps an identifier which is only
// configured from looking like one that has answered.
QString authenticatedIdentifier(const SetupTestInput& in)
{
    static const QString none = QStringLiteral("No authenticated extension readiness");
    const QString value = in.extensionState == State::connected
            && in.nativeHost.exactConfiguredOriginAuthorised && in.hasProtocolOne()
        ? in.configuredExtensionIdentifier
        : none;
    // The fixed sentence is let through first, as it is no identifier. Anything else must be 32
    // characters long and pass isChromeExtensionIdentifier, so a configured value of 31 characters
    // is printed as unavailable.
    if (value == none || (value.size() == 32 && SetupDiagnostics::isChromeExtensionIdentifier(value)))
        return value;
    return SetupDiagnostics::unavailableText;
}

} // namespace

SetupTestReport SetupTestReport::make(const SetupTestInput& input, Date generatedAt)
{
    SetupTestReport report;
    report.generatedAt = generatedAt;
    // The list must be in kind order: the verdict quotes the first failure, and the text prints
    // the items as they stand.
    report.items = {applicationTracking(input), activitySampling(input), sessionPersistence(input),
        chromeApplication(input), nativeHost(input), chromeExtension(input), nativeMessaging(input),
        notifications(input)};
    // overallReadiness returns its item before the append changes the list, so its pointers into
    // report.items are no longer in use when the list may reallocate.
    report.items << overallReadiness(input, report.items);
    report.recommendedAction = chooseAction(input, report.items);
    report.diagnosticText = makeDiagnosticText(input, report.items, generatedAt);
    return report;
}

SetupTestItem SetupTestReport::overallItem() const
{
    for (const auto& item : items) {
        if (item.kind == K::overallReadiness)
            return item;
    }
    return {K::overallReadiness, S::unavailable, QStringLiteral("The setup test did not finish.")};
}

QString SetupTestReport::makeDiagnosticText(
    const SetupTestInput& in, const QList<SetupTestItem>& items, Date generatedAt)
{
    const auto& host = in.nativeHost;
    // Version strings, the system text, the architecture and the identifier pass through helpers
    // that can replace them with the unavailable text; the other values are fixed words, the date
    // or a number. An empty string becomes a blank line once the list is joined.
    QStringList lines {
        QStringLiteral("Vantorelle Setup Test Diagnostic Report"),
        QStringLiteral("Generated: ") + generatedAt.toIso8601(),
        QString(),
        QStringLiteral("Application"),
        QStringLiteral("- Version: ") + versionText(in.appVersion),
        QStringLiteral("- Build: ") + versionText(in.appBuild),
        QStringLiteral("- Linux: ")
            + SetupDiagnostics::sanitisedOSVersion(in.macOSVersion)
                  .value_or(SetupDiagnostics::unavailableText),
        QStringLiteral("- Architecture: ")
            + SetupDiagnostics::acceptedArchitecture(in.architecture)
                  .value_or(SetupDiagnostics::unavailableText),
        QString(),
        QStringLiteral("Permission states"),
        QStringLiteral("- Frontmost application observation: ")
            + (in.applicationObservationAvailable
                    ? QStringLiteral("Available; no additional permission required")
                    : SetupDiagnostics::unavailableText),
        QStringLiteral("- Notifications: ") + notificationsText(in),
        QString(),
        QStringLiteral("Chrome connection"),
        QStringLiteral("- Chrome application: ")
            + (in.chromeInstalled ? QStringLiteral("Installed") : QStringLiteral("Not installed")),
        QStringLiteral("- Chrome version: ") + versionText(in.chromeVersion),
        QStringLiteral("- Browser tracking: ")
            + (in.browserTrackingEnabled ? QStringLiteral("Enabled") : QStringLiteral("Not enabled")),
        QStringLiteral("- Extension state: ") + stateLabel(in.extensionState),
        QStringLiteral("- Extension version: ") + versionText(in.extensionVersion),
        QStringLiteral("- Native host version: ") + versionText(in.nativeHostVersion),
        QStringLiteral("- Native-messaging protocol: ")
            + (in.protocolVersion ? QString::number(*in.protocolVersion) : SetupDiagnostics::unavailableText),
        QStringLiteral("- Authenticated extension ID: ") + authenticatedIdentifier(in),
        QStringLiteral("- Recent readiness heartbeat: ") + yesNo(in.lastReadinessAt.has_value()),
        QString(),
        QStringLiteral("Native host"),
        QStringLiteral("- Manifest present: ") + yesNo(host.manifestPresent),
        QStringLiteral("- Manifest valid: ") + yesNo(host.manifestValid),
        QStringLiteral("- Helper present: ") + yesNo(host.helperPresent),
        QStringLiteral("- Helper executable: ") + yesNo(host.helperExecutable),
        QStringLiteral("- Exact configured origin authorised: ")
            + yesNo(host.exactConfiguredOriginAuthorised),
        QString(),
        QStringLiteral("Readiness"),
    };
    for (const auto& item : items)
        lines << QStringLiteral("- ") + title(item.kind) + QStringLiteral(": ") + label(item.status);
    lines << QString() << QStringLiteral("Recent error categories");
    QStringList categories;
    for (const auto issue : in.recentIssues)
        categories << bridge::message(issue);
    // Duplicates are removed by wording, so two different issues with the same message give one
    // line. Sorting makes the result independent of the order in which the issues arrived:
    // messages B, A, B are printed as A, B.
    categories.removeDuplicates();
    std::sort(categories.begin(), categories.end());
    if (categories.isEmpty())
        lines << QStringLiteral("- None");
    for (const QString& category : categories)
        lines << QStringLiteral("- ") + category;
    lines
        << QString() << QStringLiteral("Privacy exclusions")
        << QStringLiteral(
               "This report excludes URLs, hostnames, page contents, document contents, browsing history, "
               "subjects, goals, notes, authentication tokens, private paths, and recorded activity names.");
    return lines.join(QLatin1Char('\n'));
}
