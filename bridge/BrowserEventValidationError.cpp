/*
 * Builds the refusals that carry details and renders every refusal as an English sentence. The two
 * factories fill in the sizes or the bundle identifier next to the case, and description() reads
 * them back; the other cases need nothing beyond the case itself.
 */
#include "bridge/BrowserEventValidationError.h"

namespace bridge {

// Use this rather than the plain constructor for this case: that one leaves both sizes at 0, and
// the sentence would then speak of 0 bytes.
BrowserEventValidationError BrowserEventValidationError::payloadTooLarge(
    std::int64_t actualBytes, std::int64_t maximumBytes)
{
    BrowserEventValidationError e(Case::payloadTooLarge);
    e.m_actualBytes = actualBytes;
    e.m_maximumBytes = maximumBytes;
    return e;
}

// Keeps its own copy of the identifier, which also takes part in equality: two refusals of
// different browsers are not equal.
BrowserEventValidationError BrowserEventValidationError::unsupportedBrowser(const QString& bundleIdentifier)
{
    BrowserEventValidationError e(Case::unsupportedBrowser);
    e.m_bundleIdentifier = bundleIdentifier;
    return e;
}

QString BrowserEventValidationError::description() const
{
    switch (m_case) {
    case Case::payloadTooLarge:
        // Each arg() fills the lowest marker left, so the order of the calls matters: 20000 and
        // 16384 give "is 20000 bytes; the limit is 16384 bytes".
        return QStringLiteral("The browser event is %1 bytes; the limit is %2 bytes.")
            .arg(m_actualBytes)
            .arg(m_maximumBytes);
    case Case::unsupportedBrowser:
        // The identifier is appended rather than used as a format, so a percent sign in it stays
        // as it is.
        return QStringLiteral("The browser bundle identifier is not allowed: ") + m_bundleIdentifier
            + QLatin1Char('.');
    case Case::emptyPayload:
        return QStringLiteral("The browser event is empty.");
    case Case::malformedPayload:
        return QStringLiteral("The browser event is not valid Vantorelle JSON.");
    case Case::invalidBrowserDisplayName:
        return QStringLiteral("The browser display name is invalid.");
    case Case::invalidHostname:
        return QStringLiteral("The browser hostname is invalid.");
    case Case::invalidTemporaryTabIdentifier:
        return QStringLiteral("The temporary browser tab identifier is invalid.");
    case Case::invalidPDFIdentifier:
        return QStringLiteral("The local PDF identifier is invalid.");
    case Case::invalidPDFLabel:
        return QStringLiteral("The local PDF label is invalid.");
    case Case::invalidPDFLabelSource:
        return QStringLiteral("The local PDF label source is invalid.");
    case Case::invalidLocalFilePermission:
        return QStringLiteral("The local-file permission status is invalid.");
    case Case::invalidFieldCombination:
        return QStringLiteral("The event contains fields that are not valid for its event type.");
    case Case::privateBrowsingDataRejected:
        return QStringLiteral(
            "Vantorelle does not accept hostnames or tab identifiers from private browsing.");
    case Case::timestampTooOld:
        return QStringLiteral("The browser event timestamp is too old.");
    case Case::timestampTooFarInFuture:
        return QStringLiteral("The browser event timestamp is too far in the future.");
    }
    return QString();
}

} // namespace bridge
