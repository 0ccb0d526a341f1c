#pragma once

#include "app/browser/BrowserExtensionStatus.h"
#include "app/diagnostics/DiagnosticReport.h"
#include "app/diagnostics/SystemDescription.h"
#include "app/platform/interfaces/NotificationPosting.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class ModelContext;
class PreferencesStore;

// What the report reads, each from where the app keeps it; nothing is
// changed. The references must be valid while the report is made.
struct DiagnosticReportSources
{
    // Counts come from here (a failing count prints 0).
    ModelContext& modelContext;
    const PreferencesStore& preferences;
    // The session manager has a running or paused session.
    bool hasActiveSession = false;
    // The notification service's last authorisation state.
    platform::NotificationAuthorizationState notificationAuthorization
        = platform::NotificationAuthorizationState::notDetermined;
    // The extension status service's statuses, in its order.
    QList<BrowserExtensionStatus> browserStatuses;
    // The Info dictionary's CFBundleShortVersionString and CFBundleVersion;
    // "Development" when absent.
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;
    SystemDescription system;
};

// The privacy-safe diagnostic report and the prefilled feedback mail. The
// report holds no study content: counts, switches, versions and readiness
// only. Nothing is sent anywhere.
namespace DiagnosticReportBuilder {

inline constexpr int backupFormat = 2;
inline const QString mailSubject = QStringLiteral("Vantorelle Feedback");

DiagnosticReport makeReport(const DiagnosticReportSources& sources, Date generatedAt);
// "- Google Chrome: Connected".
QString browserReadinessLine(const BrowserExtensionStatus& status);

// The feedback mail's body for the app's version and build ("Development"
// when absent) on this system.
QString feedbackMailBody(const std::optional<QString>& shortVersion,
    const std::optional<QString>& buildVersion, const SystemDescription& system);
// "mailto:" without a recipient, with the subject and the body as query
// items, percent-encoded so that they reach the mail application unchanged
// (the body's line feeds, "&" and "→" included).
QUrl feedbackMailUrl(const QString& body);

} // namespace DiagnosticReportBuilder
