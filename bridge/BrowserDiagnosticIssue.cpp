/*
 * Maps diagnostic issues to fixed sentences for the user and, in the other direction, infers an
 * issue from the free text of an error. The two directions share no state and are not inverses:
 * the sentence for extensionDisconnected, fed back in, contains no known phrase and gives unknown.
 * The inference is a chain of substring tests, so both the wording and the order of the tests
 * matter.
 */
#include "bridge/BrowserDiagnosticIssue.h"

namespace bridge {

QString message(BrowserDiagnosticIssue issue)
{
    using I = BrowserDiagnosticIssue;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when an issue is added.
    switch (issue) {
    case I::noActiveSession:
        return QStringLiteral("No active Vantorelle session");
    case I::browserNotFrontmost:
        return QStringLiteral("The browser is not frontmost");
    case I::trackingPaused:
        return QStringLiteral("Browser tracking is paused");
    case I::extensionDisconnected:
        return QStringLiteral("The extension did not respond recently");
    case I::nativeHostNotRegistered:
        return QStringLiteral("The native host is not registered");
    case I::bridgeMissing:
        return QStringLiteral("The Vantorelle bridge state is missing");
    case I::bridgeStale:
        return QStringLiteral("The Vantorelle bridge state is stale");
    case I::appPIDMismatch:
        return QStringLiteral("The bridge belongs to an old Vantorelle process");
    case I::sessionMismatch:
        return QStringLiteral("The browser event belongs to another session");
    case I::eventStale:
        return QStringLiteral("The browser event was stale");
    case I::eventOutOfOrder:
        return QStringLiteral("The browser event arrived out of order");
    case I::unsupportedPage:
        return QStringLiteral("This browser page cannot be tracked");
    case I::privateBrowsing:
        return QStringLiteral("Private browsing activity is unavailable");
    case I::fileAccessNotGranted:
        return QStringLiteral("Allow access to file URLs to track local PDFs");
    case I::localPDFDisabled:
        return QStringLiteral("Local PDF detection is disabled");
    case I::invalidEvent:
        return QStringLiteral("The extension sent an invalid event");
    case I::browserMismatch:
        return QStringLiteral("The event came from a different browser");
    case I::closedPDFTab:
        return QStringLiteral("That local PDF tab is no longer open");
    case I::extensionVersionMismatch:
        return QStringLiteral("The extension and Vantorelle versions are incompatible");
    case I::unknown:
        return QStringLiteral("Browser status is temporarily unavailable");
    }
    return QString();
}

std::optional<BrowserDiagnosticIssue> diagnosticIssueForReason(const std::optional<QString>& reason)
{
    using I = BrowserDiagnosticIssue;
    if (!reason)
        return std::nullopt;
    const QString text = reason->toLower();
    if (text.isEmpty())
        return std::nullopt;
    // Phrases are compared with the lower-cased text, so each one must be written in lower case.
    const auto has = [&text](const char* phrase) { return text.contains(QLatin1StringView(phrase)); };

    // The first phrase found decides, in this order.
    if (has("no quellmarch session") || has("no vantorelle session") || has("session is currently"))
        return I::noActiveSession;
    if (has("frontmost"))
        return I::browserNotFrontmost;
    if (has("paused"))
        return I::trackingPaused;
    // Staleness of any kind ends here: "The Vantorelle bridge state is stale" gives eventStale,
    // not bridgeStale.
    if (has("stale"))
        return I::eventStale;
    if (has("out of order"))
        return I::eventOutOfOrder;
    // Tested before "invalid", so "Invalid protocol version" counts as a version mismatch.
    if (has("protocol version"))
        return I::extensionVersionMismatch;
    if (has("file") && has("permission"))
        return I::fileAccessNotGranted;
    if (has("private") || has("restricted"))
        return I::privateBrowsing;
    if (has("pdf") && has("open"))
        return I::closedPDFTab;
    // The two words may stand anywhere and in either order; "mismatch" contains "match" and so
    // counts too.
    if (has("browser") && has("match"))
        return I::browserMismatch;
    // These general words come last, so that a more specific phrase in the same text wins.
    if (has("schema") || has("malformed") || has("invalid"))
        return I::invalidEvent;
    return I::unknown;
}

} // namespace bridge
