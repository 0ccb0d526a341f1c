// The browser event validator fed the bytes of one event, as both programs
// run it: the host on a request's event, the app on what it drains from the
// inbox. Beyond "no crash": the checks keep their order of precedence for
// size, an accepted event is in its normal form and stays accepted, and the
// bytes the host would queue for it are accepted by the app as the same event.
#include "bridge/BrowserEventValidator.h"
#include "common/browser/SupportedBrowser.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>

using namespace fuzzsupport;
using bridge::BrowserActivityEvent;
using bridge::BrowserEventValidator;
using Case = bridge::BrowserEventValidationError::Case;

namespace {

const Date now = Date::fromUnixSeconds(1767225600.0); // 2026-01-01 00:00:00 UTC

bool isNormal(const std::optional<QString>& value, std::optional<QString> (*normalize)(const QString&))
{
    return !value || normalize(*value) == *value;
}

void checkAccepted(
    const BrowserEventValidator& validator, const BrowserActivityEvent& e, const QByteArray& input)
{
    const auto browser = bridge::supportedBrowserForBundleIdentifier(e.browserBundleIdentifier);
    require(browser.has_value(), "an accepted event names a supported browser", input);
    require(e.browserDisplayName == bridge::displayName(*browser),
        "the canonical browser name replaces the reported one", input);
    require(isNormal(e.hostname, bridge::normalizedHostname)
            && isNormal(e.temporaryTabIdentifier, bridge::normalizedTemporaryTabIdentifier)
            && isNormal(e.pdfIdentifier, bridge::normalizedPDFIdentifier)
            && isNormal(e.pdfLabel, bridge::normalizedPDFLabel),
        "an accepted event's fields are in their normal forms", input);
    if (e.isPrivate)
        require(!e.hostname && !e.temporaryTabIdentifier && !e.pdfIdentifier && !e.pdfLabel,
            "a private event carries no site data", input);
    if (e.pdfLabelSource)
        require(e.pdfLabel && e.resourceType == bridge::BrowserActivityResourceType::localPDF,
            "a label source comes with a label of a local PDF", input);
    const double age = now.secondsSince(e.timestamp);
    require(std::isfinite(age) && age <= validator.maximumTimestampAge
            && age >= -validator.maximumFutureTimestampSkew,
        "an accepted event lies in the time window", input);

    const auto again = validator.validate(e, now);
    require(again.ok() && again.value() == e, "validating a normalised event changes nothing", input);

    // What the host queues is the event's own encoding; the app decodes and
    // validates it again later, so judge the fields at the queued time.
    const QByteArray queued = e.encoded();
    require(queued.size() <= validator.maximumPayloadBytes, "a normalised event fits in a payload", queued);
    const auto decoded = BrowserActivityEvent::decode(queued);
    require(decoded.ok(), "a normalised event decodes", queued);
    require(std::fabs(decoded->timestamp.secondsSince(e.timestamp)) < 0.001,
        "the queued timestamp keeps every millisecond", queued);
    const auto drained = validator.validate(queued, decoded->timestamp);
    require(drained.ok(), "the app accepts what the host queues", queued);
    BrowserActivityEvent expected = e;
    expected.timestamp = decoded->timestamp;
    require(drained.value() == expected, "the app reads back the event the host accepted", queued);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    const BrowserEventValidator validator;
    const auto outcome = validator.validate(input, now);

    if (input.isEmpty())
        require(!outcome.ok() && outcome.error().kind() == Case::emptyPayload,
            "an empty payload is refused as such");
    else if (input.size() > validator.maximumPayloadBytes)
        require(!outcome.ok() && outcome.error().kind() == Case::payloadTooLarge
                && outcome.error().actualBytes() == input.size(),
            "an oversized payload is refused before it is parsed");
    else if (!outcome.ok() && !BrowserActivityEvent::decode(input).ok())
        require(outcome.error().kind() == Case::malformedPayload,
            "a payload that does not decode is malformed", input);

    if (outcome.ok()) {
        checkAccepted(validator, outcome.value(), input);
    } else {
        require(!outcome.error().description().isEmpty(), "every refusal has its sentence", input);
        const auto repeated = validator.validate(input, now);
        require(!repeated.ok() && repeated.error() == outcome.error(), "the verdict is the same every time",
            input);
    }
    return 0;
}
