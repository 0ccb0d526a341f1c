/*
 * Builds the browser events the tests work with. Each builder starts from one common base that
 * sets id, browser and time, then adds what its own kind of event carries. Nothing is checked or
 * normalised here, so a test can also build an event with a malformed host.
 */
#include "tests/browser/BrowserTestSupport.h"

#include "common/browser/SupportedBrowser.h"
#include "common/values/Uuid.h"

namespace browsertest {

namespace {

// A browser the lookup does not know still gives an event: its name becomes "Other" while the
// identifier is kept as passed. Each call draws a new id, so events with equal content stay
// distinct.
bridge::BrowserActivityEvent baseEvent(const QString& browser, Date timestamp)
{
    bridge::BrowserActivityEvent event;
    event.id = uuid::create();
    const auto supported = bridge::supportedBrowserForBundleIdentifier(browser);
    event.browserDisplayName = supported ? bridge::displayName(*supported) : QStringLiteral("Other");
    event.browserBundleIdentifier = browser;
    event.timestamp = timestamp;
    return event;
}

} // namespace

bridge::BrowserActivityEvent websiteEvent(const QString& host, const QString& tab, Date timestamp,
    const QString& browser, bridge::BrowserActivityEventType type)
{
    auto event = baseEvent(browser, timestamp);
    event.eventType = type;
    event.resourceType = bridge::BrowserActivityResourceType::website;
    event.hostname = host;
    event.temporaryTabIdentifier = tab;
    return event;
}

bridge::BrowserActivityEvent pdfEvent(const QString& pdfIdentifier, Date timestamp,
    std::optional<QString> label, std::optional<bridge::BrowserPDFLabelSource> source, const QString& browser)
{
    auto event = baseEvent(browser, timestamp);
    event.eventType = bridge::BrowserActivityEventType::tabActivated;
    event.resourceType = bridge::BrowserActivityResourceType::localPDF;
    event.pdfIdentifier = pdfIdentifier;
    event.pdfLabel = std::move(label);
    event.pdfLabelSource = source;
    return event;
}

bridge::BrowserActivityEvent bareEvent(
    bridge::BrowserActivityEventType type, Date timestamp, bool isPrivate, const QString& browser)
{
    auto event = baseEvent(browser, timestamp);
    event.eventType = type;
    event.isPrivate = isPrivate;
    // The resource type is set although no host is, so such an event says website without naming
    // one.
    event.resourceType = bridge::BrowserActivityResourceType::website;
    return event;
}

} // namespace browsertest
