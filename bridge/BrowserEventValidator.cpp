/*
 * Decides whether a browser event is acceptable and returns a normalised copy or the first
 * refusal. Raw bytes pass the size checks and the decoder, then join the path of already decoded
 * events. There the time, browser and name are checked first, then each site field is brought to
 * its normal form, and last come the rules that span several fields. The normal forms stay in
 * locals until every check has passed, so the input event is never altered.
 */
#include "bridge/BrowserEventValidator.h"

#include "bridge/detail/TextRules.h"
#include "common/browser/SupportedBrowser.h"
#include "common/values/Uuid.h"

#include <cmath>

namespace bridge {

using Error = BrowserEventValidationError;
using detail::utf8Length;

namespace {

// Works on single UTF-16 units, so accented letters and both halves of a surrogate pair fail.
bool isAsciiLowerAlnumOrHyphen(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
}

bool isTabIdentifierCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
        || u == ':' || u == '_';
}

// The event-type rules. "Site fields" are host name, tab identifier and PDF
// identifier; the PDF label and its source take no part.
bool fieldsFitEventType(const BrowserActivityEvent& e)
{
    const bool host = e.hostname.has_value();
    const bool tab = e.temporaryTabIdentifier.has_value();
    const bool pdf = e.pdfIdentifier.has_value();
    const bool anySite = host || tab || pdf;
    const bool localPDF = e.resourceType == BrowserActivityResourceType::localPDF;

    switch (e.eventType) {
    case BrowserActivityEventType::browserBecameActive:
    case BrowserActivityEventType::tabActivated:
    case BrowserActivityEventType::tabNavigated:
    case BrowserActivityEventType::browserWindowFocused:
    case BrowserActivityEventType::heartbeat:
        // A private event may report activity but not where it took place.
        if (e.isPrivate)
            return !anySite;
        if (localPDF)
            return pdf && !host && !tab;
        // Compares presence, not content: host name and tab identifier come together or not at
        // all. A host name alone fails, while an event with neither passes.
        return !pdf && host == tab;
    case BrowserActivityEventType::browserWindowBlurred:
    case BrowserActivityEventType::extensionDisconnected:
        return !anySite;
    case BrowserActivityEventType::tabClosed:
        // A closing event has to name what was closed, which a private event may not do, so no
        // private form of it exists.
        if (e.isPrivate)
            return false;
        if (localPDF)
            return pdf && !host && !tab;
        return tab && !host && !pdf;
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

} // namespace

// Example: " Example.COM. " becomes "example.com". Only one final dot is dropped, so
// "example.com.." keeps an empty last label and is refused.
std::optional<QString> normalizedHostname(const QString& input)
{
    QString text = detail::trimmedText(input).toLower();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype bytes = utf8Length(text);
    if (bytes == 0 || bytes > 253)
        return std::nullopt;
    for (const QChar c : text) {
        // An early way out for URL punctuation; the label check below would refuse these
        // characters as well.
        switch (c.unicode()) {
        case '/':
        case '?':
        case '#':
        case ':':
        case '%':
        case '@':
            return std::nullopt;
        default:
            break;
        }
    }
    // Labels between dots, empty ones included.
    qsizetype start = 0;
    // The bound is inclusive so that an empty label after a final dot is still visited. For "a.b"
    // the start goes 0, 2, 4 and the loop ends; for "a." it reaches 2, equal to the size, and
    // finds the empty label.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('.'), start);
        if (end < 0)
            end = text.size();
        const QStringView label = QStringView(text).mid(start, end - start);
        // The empty test must come first, since front() and back() need at least one character.
        if (label.isEmpty() || utf8Length(label) > 63 || label.front() == QLatin1Char('-')
            || label.back() == QLatin1Char('-'))
            return std::nullopt;
        // Names with other letters pass only in their ASCII form: "bücher" fails, "xn--bcher-kva"
        // passes.
        for (const QChar c : label) {
            if (!isAsciiLowerAlnumOrHyphen(c))
                return std::nullopt;
        }
        start = end + 1;
    }
    return text;
}

std::optional<QString> normalizedTemporaryTabIdentifier(const QString& input)
{
    const QString text = detail::trimmedText(input);
    const qsizetype bytes = utf8Length(text);
    if (bytes < 1 || bytes > 128)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isTabIdentifierCharacter(c))
            return std::nullopt;
    }
    return text;
}

std::optional<QString> normalizedPDFIdentifier(const QString& input)
{
    const QString text = detail::trimmedText(input).toLower();
    if (utf8Length(text) > 64)
        return std::nullopt;
    // The parsed value serves only as a test; the lower-cased text is what is returned, so
    // identifiers differing only in case become equal.
    if (!uuid::parse(text))
        return std::nullopt;
    return text;
}

std::optional<QString> normalizedPDFLabel(const QString& input)
{
    const QString text = detail::trimmedText(input);
    // The limit counts UTF-8 bytes, not characters: 80 two-byte letters already fill it.
    const qsizetype bytes = utf8Length(text);
    if (bytes < 1 || bytes > 160)
        return std::nullopt;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || detail::isControlCharacter(c.unicode()))
            return std::nullopt;
    }
    return text;
}

BrowserEventValidator::Outcome BrowserEventValidator::validate(const QByteArray& data, Date now) const
{
    if (data.isEmpty())
        return Error(Error::Case::emptyPayload);
    // A payload of exactly the limit passes. This must stay ahead of decode(), so that oversized
    // input is never parsed.
    if (data.size() > maximumPayloadBytes)
        return Error::payloadTooLarge(data.size(), maximumPayloadBytes);
    auto decoded = BrowserActivityEvent::decode(data);
    if (!decoded)
        return Error(Error::Case::malformedPayload);
    return validate(decoded.value(), now);
}

BrowserEventValidator::Outcome BrowserEventValidator::validate(
    const BrowserActivityEvent& event, Date now) const
{
    // 1-2. The time window, both ends included.
    if (!event.timestamp.isFinite() || !now.isFinite())
        return Error(Error::Case::malformedPayload);
    // Positive for the past, negative for the future. With the default limits, an age of 120
    // passes and 120.5 does not; -30 passes and -31 does not. The finiteness test above is needed
    // because a NaN age would fail both comparisons and slip through.
    const double age = now.secondsSince(event.timestamp);
    if (age > maximumTimestampAge)
        return Error(Error::Case::timestampTooOld);
    if (age < -maximumFutureTimestampSkew)
        return Error(Error::Case::timestampTooFarInFuture);

    // 3. A supported browser, matched exactly as reported.
    const std::optional<SupportedBrowser> browser
        = supportedBrowserForBundleIdentifier(event.browserBundleIdentifier);
    if (!browser)
        return Error::unsupportedBrowser(event.browserBundleIdentifier);

    // 4. The reported name is only checked; the canonical name replaces it.
    const QString reportedName = detail::trimmedText(event.browserDisplayName);
    const qsizetype nameBytes = utf8Length(reportedName);
    if (nameBytes < 1 || nameBytes > 128 || detail::containsControlCharacter(reportedName))
        return Error(Error::Case::invalidBrowserDisplayName);

    // 5-7. Site fields in their normal forms.
    std::optional<QString> hostname;
    // Absent and unusable are different: a missing host name stays missing, while one that is
    // present but blank is refused. The tab and PDF identifiers follow the same rule.
    if (event.hostname) {
        hostname = normalizedHostname(*event.hostname);
        if (!hostname)
            return Error(Error::Case::invalidHostname);
    }
    std::optional<QString> tab;
    if (event.temporaryTabIdentifier) {
        tab = normalizedTemporaryTabIdentifier(*event.temporaryTabIdentifier);
        if (!tab)
            return Error(Error::Case::invalidTemporaryTabIdentifier);
    }
    std::optional<QString> pdfIdentifier;
    if (event.pdfIdentifier) {
        pdfIdentifier = normalizedPDFIdentifier(*event.pdfIdentifier);
        if (!pdfIdentifier)
            return Error(Error::Case::invalidPDFIdentifier);
    }

    // 8. PDF label and its source.
    if (event.pdfLabelSource && !event.pdfLabel)
        return Error(Error::Case::invalidPDFLabelSource);
    std::optional<QString> label;
    if (event.pdfLabel) {
        label = normalizedPDFLabel(*event.pdfLabel);
        if (!label)
            return Error(Error::Case::invalidPDFLabel);
        // Only a label with a source is tied to local PDFs; a label without one passes here for
        // other resource types.
        if (event.pdfLabelSource && event.resourceType != BrowserActivityResourceType::localPDF)
            return Error(Error::Case::invalidPDFLabelSource);
    }

    // 9. The permission's type admits only its three values, so a decoded
    // event always passes here.

    // 10. Privacy before the field combination rules.
    if (event.isPrivate
        && (event.hostname || event.temporaryTabIdentifier || event.pdfIdentifier || event.pdfLabel))
        return Error(Error::Case::privateBrowsingDataRejected);

    // 11.
    if (!fieldsFitEventType(event))
        return Error(Error::Case::invalidFieldCombination);

    // 12.
    BrowserActivityEvent normalized = event;
    // Fields not assigned below, such as the timestamp and the event type, keep the values of the
    // event passed in.
    normalized.browserDisplayName = displayName(*browser);
    normalized.browserBundleIdentifier = bundleIdentifier(*browser);
    normalized.hostname = std::move(hostname);
    normalized.temporaryTabIdentifier = std::move(tab);
    normalized.pdfIdentifier = std::move(pdfIdentifier);
    normalized.pdfLabel = std::move(label);
    return normalized;
}

} // namespace bridge
