/*
 * Turns row states, status records, live verdicts and test results into the words and symbol names
 * of the diagnostics screen. The functions keep no state and only read their arguments, so they
 * can be called in any order. A status record is shown in two ways: its row state gives the badge
 * and the fallback sentence, while statusValues() spells out the separate fields and ends with
 * that same badge text.
 */
#include "app/diagnostics/BrowserDiagnosticsTexts.h"

namespace BrowserDiagnosticsTexts {

namespace {

// Shared by the row badge and the connection test, so both mark success and trouble alike.
const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");
const QString successSymbol = QStringLiteral("checkmark.circle.fill");

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

QString badgeText(BrowserDiagnosticRowState state)
{
    using S = BrowserDiagnosticRowState;
    // There is no default label, so a compiler can warn when a new state has no text. The return
    // after the switch serves only a value outside the enum.
    switch (state) {
    case S::setupRequired:
        return QStringLiteral("Setup required");
    case S::ready:
        return QStringLiteral("Ready");
    case S::recording:
        return QStringLiteral("Recording");
    case S::paused:
        return QStringLiteral("Paused");
    case S::connectionProblem:
        return QStringLiteral("Connection problem");
    }
    return {};
}

QString badgeSymbol(BrowserDiagnosticRowState state)
{
    using S = BrowserDiagnosticRowState;
    switch (state) {
    case S::ready:
    // Ready and recording look the same by symbol; the text has to tell them apart.
    case S::recording:
        return successSymbol;
    case S::paused:
        return QStringLiteral("pause.circle.fill");
    case S::setupRequired:
    case S::connectionProblem:
        return warningSymbol;
    }
    return warningSymbol;
}

QString rowSentence(const BrowserDiagnosticStatus& status)
{
    // An issue outranks the row state: a record whose rowState() is ready but whose issue is set
    // shows the issue's message, not "Chrome is connected".
    if (status.issue)
        return bridge::message(*status.issue);
    using S = BrowserDiagnosticRowState;
    switch (status.rowState()) {
    case S::setupRequired:
        return QStringLiteral("Install or enable the Vantorelle Chrome extension.");
    case S::ready:
        return QStringLiteral("Chrome is connected. Start a Vantorelle session to begin tracking.");
    case S::recording:
        return QStringLiteral("Website domains are being recorded for the active session.");
    case S::paused:
        return QStringLiteral("Browser tracking is paused for this session.");
    case S::connectionProblem:
        return QStringLiteral("Vantorelle could not communicate with the Chrome extension.");
    }
    return {};
}

QList<LabelledValue> statusValues(const BrowserDiagnosticStatus& status)
{
    QString browser = QStringLiteral("Not installed");
    if (status.browserInstalled) {
        browser = QStringLiteral("Detected");
        if (status.browserVersion)
            browser += QStringLiteral(" \u00B7 ") + *status.browserVersion;
    }
    // The Session and Tracking values each read a single field, so a session that runs while
    // tracking is paused gives "Recording" and "Paused" side by side. The last value follows the
    // order of rowState() instead and, with setup and connection in order, says "Paused".
    return {
        {QStringLiteral("Browser"), browser},
        {QStringLiteral("Extension"),
            status.extensionConnected ? QStringLiteral("Connected") : QStringLiteral("No recent response")},
        {QStringLiteral("Native host"),
            status.nativeHostRegistered ? QStringLiteral("Registered") : QStringLiteral("Missing")},
        // Freshness, not presence: a file left by a dead app is not available.
        {QStringLiteral("Vantorelle bridge"),
            status.bridgeFresh ? QStringLiteral("Available") : QStringLiteral("Missing or stale")},
        {QStringLiteral("Session"),
            status.sessionRunning ? QStringLiteral("Recording") : QStringLiteral("Not recording")},
        {QStringLiteral("Tracking"),
            status.trackingPaused ? QStringLiteral("Paused") : QStringLiteral("Enabled")},
        {QStringLiteral("Last activity"), toRawValue(status.lastResource)},
        {QStringLiteral("Compatibility"), toRawValue(status.compatibility)},
        {QStringLiteral("Vantorelle readiness"), badgeText(status.rowState())},
    };
}

QList<LabelledValue> liveValues(const bridge::BrowserLiveDiagnostic& live)
{
    QList<LabelledValue> values {
        {QStringLiteral("Result"), live.accepted ? QStringLiteral("Accepted") : QStringLiteral("Rejected")},
        {QStringLiteral("Resource"), toRawValue(live.resource)},
        {QStringLiteral("Session matched"), yesNo(live.sessionMatched)},
        {QStringLiteral("Browser frontmost"), yesNo(live.browserFrontmost)},
        {QStringLiteral("Event freshness"),
            live.eventFresh ? QStringLiteral("Fresh") : QStringLiteral("Stale")},
    };
    // The reason goes last, so the list has five entries without an issue and six with one.
    if (live.issue)
        values.append({QStringLiteral("Reason"), bridge::message(*live.issue)});
    return values;
}

QString testResultText(BrowserConnectionTestResult result)
{
    using R = BrowserConnectionTestResult;
    switch (result) {
    case R::successful:
        return QStringLiteral("Connection successful");
    case R::browserNotInstalled:
        return QStringLiteral("Browser not installed");
    case R::nativeHostMissing:
        return QStringLiteral("Native host registration missing");
    case R::bridgeUnavailable:
        return QStringLiteral("Bridge state unavailable");
    case R::extensionDidNotRespond:
        return QStringLiteral("Extension did not respond");
    case R::versionMismatch:
        return QStringLiteral("Extension version mismatch");
    case R::permissionRequired:
        return QStringLiteral("Permission required");
    }
    return {};
}

QString testResultSymbol(BrowserConnectionTestResult result)
{
    // Every result but success gets the warning symbol, so a new kind of failure needs only its
    // text in testResultText().
    return result == BrowserConnectionTestResult::successful ? successSymbol : warningSymbol;
}

} // namespace BrowserDiagnosticsTexts
