#pragma once

#include "app/diagnostics/BrowserConnectionTestResult.h"
#include "app/diagnostics/BrowserDiagnosticStatus.h"

#include <QList>
#include <QString>
#include <utility>

// The words and symbols of the browser diagnostics screen, apart from its
// widgets, so that the row's texts can be checked without drawing it.
namespace BrowserDiagnosticsTexts {

inline const QString header
    = QStringLiteral("Check the Google Chrome connection without exposing browsing details.");
inline const QString refreshingText = QStringLiteral("Refreshing browser diagnostics\u2026");
inline const QString runSetupTestTitle = QStringLiteral("Run Setup Test");
inline const QString refreshStatusTitle = QStringLiteral("Refresh Status");
inline const QString copySummaryTitle = QStringLiteral("Copy Diagnostic Summary");
inline const QString testConnectionTitle = QStringLiteral("Test Connection");
inline const QString extensionsPageTitle = QStringLiteral("Extensions Page");
inline const QString nativeHostTitle = QStringLiteral("Native Host");
inline const QString checkRegistrationTitle = QStringLiteral("Check Registration");
inline const QString repairRegistrationTitle = QStringLiteral("Repair Registration");
inline const QString removeRegistrationTitle = QStringLiteral("Remove Registration");
inline const QString removalQuestion = QStringLiteral("Remove Native Host Registration?");
inline const QString removalExplanation
    = QStringLiteral("The extension will not connect until the native host is registered again.");
inline const QString liveHeading = QStringLiteral("Live event diagnostics");
inline const QString lastValidEventLabel = QStringLiteral("Last valid event");
inline const QString issueSymbol = QStringLiteral("wrench.and.screwdriver");

using LabelledValue = std::pair<QString, QString>;

// "Setup required", "Ready", "Recording", "Paused", "Connection problem".
QString badgeText(BrowserDiagnosticRowState state);
QString badgeSymbol(BrowserDiagnosticRowState state);
// The row's sentence: the issue's sentence when there is an issue, else the
// row state's own.
QString rowSentence(const BrowserDiagnosticStatus& status);
// "Browser" to "Vantorelle readiness", in order.
QList<LabelledValue> statusValues(const BrowserDiagnosticStatus& status);
// "Result" to "Event freshness", and "Reason" only with an issue.
QList<LabelledValue> liveValues(const bridge::BrowserLiveDiagnostic& live);
QString testResultText(BrowserConnectionTestResult result);
QString testResultSymbol(BrowserConnectionTestResult result);

} // namespace BrowserDiagnosticsTexts
