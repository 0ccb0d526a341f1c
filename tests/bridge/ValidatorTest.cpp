/*
 * Pins down the checks a browser event has to pass. A payload is measured and decoded, then meets
 * one rule after another, and the first that fails gives the error; an event that passes comes
 * back in normal form. The two event builders make one valid website event and one valid PDF
 * event, and the tests change fields of them. The clock is passed in as a fixed time, so the
 * results do not depend on when the tests run. The last tests call the normalising functions
 * directly.
 */
#include "bridge/BridgeTime.h"
#include "bridge/BrowserEventValidator.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace bridge;
using nlohmann::json;
using Case = BrowserEventValidationError::Case;

namespace {

// The timestamp in websiteEvent spells this same instant and the age rows are offsets from it, so
// the two have to change together.
const Date now = Date(788918400.0); // 2026-01-01 00:00:00 UTC

// A tabActivated event with a host and a tab. It is accepted as it stands, which the refusal rows
// need so that their own change is what fails.
json websiteEvent()
{
    return json {{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"browserDisplayName", "Google Chrome"},
        {"browserBundleIdentifier", "com.google.Chrome"}, {"hostname", "example.com"},
        {"temporaryTabIdentifier", "tab-1"}, {"timestamp", "2026-01-01T00:00:00.000Z"},
        {"eventType", "tabActivated"}};
}

// The site fields are taken out first, because a PDF event with a hostname is refused. The
// upper-case identifier is accepted; normalising turns it into lower case.
json pdfEvent()
{
    json j = websiteEvent();
    j.erase("hostname");
    j.erase("temporaryTabIdentifier");
    j["resourceType"] = "localPDF";
    j["pdfIdentifier"] = "0A0B0C0D-0000-4000-8000-000000000001";
    return j;
}

QByteArray bytesOf(const json& j)
{
    const std::string s = j.dump();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The same event padded with an ignored key to exactly `size` bytes.
QByteArray paddedTo(json j, qsizetype size)
{
    // The empty key is measured first, so that its name, quotes and comma are already in base.
    // Each x then adds exactly one byte: with a base of 300, a size of 16384 needs 16084 of them.
    // The size must not be below base, since the negative difference would turn into a huge
    // unsigned length.
    j["padding"] = "";
    const qsizetype base = bytesOf(j).size();
    j["padding"] = std::string(static_cast<std::size_t>(size - base), 'x');
    return bytesOf(j);
}

// Timestamps must keep milliseconds, which the rows at -120.001 and 30.001 depend on: rounded to
// seconds they would fall on the allowed limits.
std::string at(double secondsFromNow)
{
    return formatIso8601Timestamp(now.addingSeconds(secondsFromNow)).toStdString();
}

} // namespace

// The boundary rows below are written out as numbers, not computed from these values, so a changed
// setting has to be followed there.
TEST(Validator, SettingsOfBothPrograms)
{
    const BrowserEventValidator v;
    EXPECT_EQ(v.maximumPayloadBytes, 16384);
    EXPECT_EQ(v.maximumTimestampAge, 120.0);
    EXPECT_EQ(v.maximumFutureTimestampSkew, 30.0);
}

// Each row breaks one or more rules; the first failing check in the fixed
// order decides the error.
TEST(Validator, RefusalsAndTheirOrder)
{
    struct Row
    {
        const char* name;
        std::function<json()> event;
        Case expected;
    };
    // Returns a function that applies f to a fresh copy of base. Both are captured by value
    // because the parameters are gone when the row is run.
    const auto change = [](json base, std::function<void(json&)> f) {
        return [base, f]() {
            json j = base;
            f(j);
            return j;
        };
    };
    // The limit of 120 seconds plus one millisecond. Rows capture it by reference, which holds
    // because it outlives the loop below.
    const std::string tooOld = at(-120.001);
    // The rows with two faults fix the order: time before browser, browser before display name,
    // display name before hostname, hostname before tab; then label before label source, and label
    // source before privacy. Reordering those checks in the validator changes the reported error
    // and fails here.
    const Row rows[] = {
        {"a millisecond too old", change(websiteEvent(), [&](json& j) { j["timestamp"] = tooOld; }),
            Case::timestampTooOld},
        {"a millisecond too far ahead", change(websiteEvent(), [](json& j) { j["timestamp"] = at(30.001); }),
            Case::timestampTooFarInFuture},
        {"time before browser",
            change(websiteEvent(),
                [&](json& j) {
                    j["timestamp"] = tooOld;
                    j["browserBundleIdentifier"] = "org.example.Unknown";
                }),
            Case::timestampTooOld},
        {"unknown browser",
            change(websiteEvent(), [](json& j) { j["browserBundleIdentifier"] = "com.google.chrome"; }),
            Case::unsupportedBrowser},
        {"browser before display name",
            change(websiteEvent(),
                [](json& j) {
                    j["browserBundleIdentifier"] = "x";
                    j["browserDisplayName"] = "";
                }),
            Case::unsupportedBrowser},
        {"display name blank", change(websiteEvent(), [](json& j) { j["browserDisplayName"] = " \n "; }),
            Case::invalidBrowserDisplayName},
        {"display name with tab",
            change(websiteEvent(), [](json& j) { j["browserDisplayName"] = "Google\tChrome"; }),
            Case::invalidBrowserDisplayName},
        {"display name with C1 control",
            change(websiteEvent(),
                [](json& j) {
                    // U+0080 in UTF-8. The literal is split because C is a hex digit and would
                    // otherwise be read as part of the \x80 escape.
                    j["browserDisplayName"] = "Google\xC2\x80"
                                              "Chrome";
                }),
            Case::invalidBrowserDisplayName},
        {"display name 129 bytes",
            change(websiteEvent(), [](json& j) { j["browserDisplayName"] = std::string(129, 'a'); }),
            Case::invalidBrowserDisplayName},
        {"display name before hostname",
            change(websiteEvent(),
                [](json& j) {
                    j["browserDisplayName"] = "";
                    j["hostname"] = "bad host";
                }),
            Case::invalidBrowserDisplayName},
        {"hostname with port", change(websiteEvent(), [](json& j) { j["hostname"] = "example.com:443"; }),
            Case::invalidHostname},
        {"hostname before tab",
            change(websiteEvent(),
                [](json& j) {
                    j["hostname"] = "a..b";
                    j["temporaryTabIdentifier"] = "a/b";
                }),
            Case::invalidHostname},
        {"tab with slash", change(websiteEvent(), [](json& j) { j["temporaryTabIdentifier"] = "a/b"; }),
            Case::invalidTemporaryTabIdentifier},
        {"pdf id not a UUID", change(pdfEvent(), [](json& j) { j["pdfIdentifier"] = "lecture.pdf"; }),
            Case::invalidPDFIdentifier},
        {"label source without label", change(pdfEvent(), [](json& j) { j["pdfLabelSource"] = "filename"; }),
            Case::invalidPDFLabelSource},
        {"label with slash", change(pdfEvent(), [](json& j) { j["pdfLabel"] = "notes/3"; }),
            Case::invalidPDFLabel},
        {"label with source on a website",
            change(websiteEvent(),
                [](json& j) {
                    // On a website a label is accepted but its source is not, so the error names
                    // the source.
                    j["pdfLabel"] = "Notes";
                    j["pdfLabelSource"] = "manual";
                }),
            Case::invalidPDFLabelSource},
        {"bad label before bad source",
            change(websiteEvent(),
                [](json& j) {
                    j["pdfLabel"] = "a\\b";
                    j["pdfLabelSource"] = "manual";
                }),
            Case::invalidPDFLabel},
        {"private with hostname", change(websiteEvent(), [](json& j) { j["isPrivate"] = true; }),
            Case::privateBrowsingDataRejected},
        {"private with label only",
            change(websiteEvent(),
                [](json& j) {
                    // Neither host nor tab is left, yet the label alone is enough to refuse a
                    // private event.
                    j.erase("hostname");
                    j.erase("temporaryTabIdentifier");
                    j["isPrivate"] = true;
                    j["pdfLabel"] = "x";
                }),
            Case::privateBrowsingDataRejected},
        {"label source before privacy",
            change(websiteEvent(),
                [](json& j) {
                    j["isPrivate"] = true;
                    j["pdfLabelSource"] = "manual";
                }),
            Case::invalidPDFLabelSource},
        {"private closed tab without site fields",
            change(websiteEvent(),
                [](json& j) {
                    // This gets past the privacy check, since nothing about the site is left, but
                    // a closed website tab has to name its tab.
                    j.erase("hostname");
                    j.erase("temporaryTabIdentifier");
                    j["isPrivate"] = true;
                    j["eventType"] = "tabClosed";
                }),
            Case::invalidFieldCombination},
        {"heartbeat host without tab",
            change(websiteEvent(),
                [](json& j) {
                    // A heartbeat may come without host and tab, as AcceptedShapes shows, but not
                    // with a host alone.
                    j["eventType"] = "heartbeat";
                    j.erase("temporaryTabIdentifier");
                }),
            Case::invalidFieldCombination},
        {"website with pdf id",
            change(
                websiteEvent(), [](json& j) { j["pdfIdentifier"] = "0a0b0c0d-0000-4000-8000-000000000001"; }),
            Case::invalidFieldCombination},
        {"pdf with hostname", change(pdfEvent(), [](json& j) { j["hostname"] = "example.com"; }),
            Case::invalidFieldCombination},
        {"pdf without pdf id", change(pdfEvent(), [](json& j) { j.erase("pdfIdentifier"); }),
            Case::invalidFieldCombination},
        {"blur with tab", change(websiteEvent(), [](json& j) { j["eventType"] = "browserWindowBlurred"; }),
            Case::invalidFieldCombination},
        {"closed website tab with hostname",
            change(websiteEvent(), [](json& j) { j["eventType"] = "tabClosed"; }),
            Case::invalidFieldCombination},
    };
    const BrowserEventValidator validator;
    for (const Row& r : rows) {
        const auto outcome = validator.validate(bytesOf(r.event()), now);
        ASSERT_FALSE(outcome.ok()) << r.name;
        EXPECT_EQ(outcome.error().kind(), r.expected)
            << r.name << ": " << outcome.error().description().toStdString();
    }
}

// The counterpart of the refusals: the time limits are inclusive at -120 and 30 seconds, and a
// display name may have 128 bytes where 129 are refused.
TEST(Validator, AcceptedShapes)
{
    // Unlike the helper of the same name above, this one applies the change at once and returns
    // the JSON.
    const auto change = [](json j, std::function<void(json&)> f) {
        f(j);
        return j;
    };
    const json rows[] = {
        websiteEvent(),
        change(websiteEvent(), [](json& j) { j["timestamp"] = at(-120.0); }),
        change(websiteEvent(), [](json& j) { j["timestamp"] = at(30.0); }),
        change(websiteEvent(), [](json& j) { j["browserBundleIdentifier"] = "com.apple.Safari"; }),
        change(websiteEvent(), [](json& j) { j["browserDisplayName"] = std::string(128, 'n'); }),
        change(websiteEvent(),
            [](json& j) {
                j["eventType"] = "heartbeat";
                j.erase("hostname");
                j.erase("temporaryTabIdentifier");
            }),
        change(websiteEvent(), [](json& j) { j["pdfLabel"] = "A label without a source"; }),
        change(websiteEvent(),
            [](json& j) {
                // A closed website tab is known by its tab identifier alone; with a hostname it is
                // refused.
                j.erase("hostname");
                j["eventType"] = "tabClosed";
            }),
        change(websiteEvent(),
            [](json& j) {
                j.erase("hostname");
                j.erase("temporaryTabIdentifier");
                j["isPrivate"] = true;
            }),
        change(websiteEvent(),
            [](json& j) {
                j.erase("hostname");
                j.erase("temporaryTabIdentifier");
                j["eventType"] = "extensionDisconnected";
            }),
        change(pdfEvent(),
            [](json& j) {
                j["pdfLabel"] = "Lecture 3";
                j["pdfLabelSource"] = "filename";
                j["localFilePermission"] = "enabled";
            }),
        change(pdfEvent(), [](json& j) { j["eventType"] = "tabClosed"; }),
    };
    const BrowserEventValidator validator;
    // The rows have no names, so a failure is found by its index, counted from 0.
    int i = 0;
    for (const json& j : rows) {
        const auto outcome = validator.validate(bytesOf(j), now);
        EXPECT_TRUE(outcome.ok()) << "row " << i << ": "
                                  << (outcome.ok() ? "" : outcome.error().description().toStdString());
        ++i;
    }
}

TEST(Validator, SizeComesBeforeDecoding)
{
    const BrowserEventValidator validator;
    // An empty payload has its own error and is not reported as bad JSON.
    EXPECT_EQ(validator.validate(QByteArray(), now).error().kind(), Case::emptyPayload);
    EXPECT_EQ(validator.validate(QByteArray("not json"), now).error().kind(), Case::malformedPayload);

    const QByteArray exact = paddedTo(websiteEvent(), 16384);
    ASSERT_EQ(exact.size(), 16384);
    EXPECT_TRUE(validator.validate(exact, now).ok());

    // Valid JSON but one byte too long, so only the size can be the cause.
    const QByteArray over = paddedTo(websiteEvent(), 16385);
    const auto refused = validator.validate(over, now);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), BrowserEventValidationError::payloadTooLarge(16385, 16384));
    EXPECT_EQ(refused.error().description(),
        QStringLiteral("The browser event is 16385 bytes; the limit is 16384 bytes."));

    // Anything that does not decode is one refusal, whatever the cause.
    json badTime = websiteEvent();
    // The blank instead of T makes the timestamp unreadable, and that is reported as a malformed
    // payload, not as a time error.
    badTime["timestamp"] = "2026-01-01 00:00:00Z";
    EXPECT_EQ(validator.validate(bytesOf(badTime), now).error().kind(), Case::malformedPayload);
}

// Uses the overload for an event that is already decoded, since JSON numbers and timestamps cannot
// carry these values. Ordered comparisons with NaN are false, so a check such as age > 120 would
// let it through; finiteness has to be tested on its own.
TEST(Validator, TimesThatAreNotFiniteAreMalformed)
{
    const BrowserEventValidator validator;
    auto event = BrowserActivityEvent::fromJson(websiteEvent()).value();
    EXPECT_EQ(validator.validate(event, Date(std::numeric_limits<double>::quiet_NaN())).error().kind(),
        Case::malformedPayload);
    // An infinite timestamp lies in the future as well, so finiteness has to be tested before the
    // skew limit.
    event.timestamp = Date(std::numeric_limits<double>::infinity());
    EXPECT_EQ(validator.validate(event, now).error().kind(), Case::malformedPayload);
}

// The sentences are compared word for word, so a change of wording has to be made here too. Two
// kinds carry values that go into the text: the sizes for payloadTooLarge and the identifier for
// unsupportedBrowser.
TEST(Validator, Sentences)
{
    using E = BrowserEventValidationError;
    const std::pair<E, const char*> rows[] = {
        {E::payloadTooLarge(20000, 16384), "The browser event is 20000 bytes; the limit is 16384 bytes."},
        {E::unsupportedBrowser(QStringLiteral("org.example.Browser")),
            "The browser bundle identifier is not allowed: org.example.Browser."},
        {E(Case::emptyPayload), "The browser event is empty."},
        {E(Case::malformedPayload), "The browser event is not valid Vantorelle JSON."},
        {E(Case::invalidBrowserDisplayName), "The browser display name is invalid."},
        {E(Case::invalidHostname), "The browser hostname is invalid."},
        {E(Case::invalidTemporaryTabIdentifier), "The temporary browser tab identifier is invalid."},
        {E(Case::invalidPDFIdentifier), "The local PDF identifier is invalid."},
        {E(Case::invalidPDFLabel), "The local PDF label is invalid."},
        {E(Case::invalidPDFLabelSource), "The local PDF label source is invalid."},
        {E(Case::invalidLocalFilePermission), "The local-file permission status is invalid."},
        {E(Case::invalidFieldCombination),
            "The event contains fields that are not valid for its event type."},
        {E(Case::privateBrowsingDataRejected),
            "Vantorelle does not accept hostnames or tab identifiers from private browsing."},
        {E(Case::timestampTooOld), "The browser event timestamp is too old."},
        {E(Case::timestampTooFarInFuture), "The browser event timestamp is too far in the future."},
    };
    for (const auto& [error, sentence] : rows)
        EXPECT_EQ(error.description(), QString::fromUtf8(sentence));
    // Same kind, different identifier: the carried value counts in the comparison.
    EXPECT_NE(E::unsupportedBrowser(QStringLiteral("a")), E::unsupportedBrowser(QStringLiteral("b")));
}

// The display name that was sent is not kept: the result has the fixed name that belongs to the
// bundle identifier, Google Chrome here. The hostname is trimmed, put in lower case and loses its
// final dot, so " Docs.Example.COM. " becomes docs.example.com. Tab identifier and label are just
// trimmed; the case of Tab:AbC_9 stays.
TEST(Validator, NormalisedEventCarriesCanonicalForms)
{
    json j = websiteEvent();
    j["browserDisplayName"] = "  Chromium-ish  ";
    j["hostname"] = " Docs.Example.COM. ";
    j["temporaryTabIdentifier"] = " Tab:AbC_9 ";
    j["pdfLabel"] = "  Notes  ";
    j["localFilePermission"] = "unsupported";
    const auto outcome = BrowserEventValidator().validate(bytesOf(j), now);
    ASSERT_TRUE(outcome.ok()) << outcome.error().description().toStdString();
    const BrowserActivityEvent& e = outcome.value();
    EXPECT_EQ(e.browserDisplayName, QStringLiteral("Google Chrome"));
    EXPECT_EQ(e.browserBundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(e.hostname, QStringLiteral("docs.example.com"));
    EXPECT_EQ(e.temporaryTabIdentifier, QStringLiteral("Tab:AbC_9"));
    EXPECT_EQ(e.pdfLabel, QStringLiteral("Notes"));
    EXPECT_EQ(e.localFilePermission, BrowserLocalFilePermission::unsupported);
    EXPECT_EQ(e.id, bridgetest::uuidFrom("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    json pdf = pdfEvent();
    // PDF identifiers lose surrounding blanks and become lower case, so that one identifier has
    // one spelling.
    pdf["pdfIdentifier"] = " 0A0B0C0D-0000-4000-8000-00000000000F ";
    const auto pdfOutcome = BrowserEventValidator().validate(bytesOf(pdf), now);
    ASSERT_TRUE(pdfOutcome.ok());
    EXPECT_EQ(pdfOutcome->pdfIdentifier, QStringLiteral("0a0b0c0d-0000-4000-8000-00000000000f"));

    // Normal forms are fixed points.
    EXPECT_EQ(BrowserEventValidator().validate(e, now).value(), e);
    EXPECT_EQ(BrowserEventValidator().validate(pdfOutcome.value(), now).value(), pdfOutcome.value());
}

// A hostname is trimmed, loses one final dot and is put in lower case; labels and length must then
// fit. "example.com.." still ends in a dot after one is dropped, which leaves an empty label. A
// name in xn-- form passes, while raw non-ASCII letters do not.
TEST(Validator, HostnameRules)
{
    const std::string label63(63, 'a');
    const std::string label64(64, 'a');
    // 4 labels of 63 bytes with dots = 255; trimmed down to exactly 253 and 254.
    const std::string long253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    // Three labels of 63 with their dots make 3 * 64 = 192 bytes; 61 more give 253, which is
    // accepted, and 62 give 254, which is not.
    const std::string long254 = label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b');
    // There are three kinds of expectation. Text is the exact result; nullptr is a present value
    // that holds a null pointer and means that the input comes back unchanged; std::nullopt means
    // refusal. Mixing up the last two would reverse what the row asks for.
    const std::pair<std::string, std::optional<const char*>> rows[] = {
        {"Example.COM.", "example.com"},
        {"  example.com \n", "example.com"},
        {"localhost", "localhost"},
        {"192.168.0.1", "192.168.0.1"},
        {"xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"a-b.c-d.e", "a-b.c-d.e"},
        {label63 + ".com", nullptr},
        {"example.com..", std::nullopt},
        {"example.com:443", std::nullopt},
        {"user@example.com", std::nullopt},
        {"http://example.com", std::nullopt},
        {"example.com/path", std::nullopt},
        {"example.com?q", std::nullopt},
        {"example.com#top", std::nullopt},
        {"exa%6Dple.com", std::nullopt},
        {"[::1]", std::nullopt},
        {"a..b", std::nullopt},
        {".example.com", std::nullopt},
        {label64 + ".com", std::nullopt},
        {"-a.com", std::nullopt},
        {"a-.com", std::nullopt},
        {"a_b.com", std::nullopt},
        {"b\xC3\xBC"
         "cher.de",
            std::nullopt},
        {"exa mple.com", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"   ", std::nullopt},
        {long253, nullptr},
        {long254, std::nullopt},
    };
    for (const auto& [input, expected] : rows) {
        const auto result = normalizedHostname(QString::fromStdString(input));
        if (!expected) {
            EXPECT_FALSE(result) << input;
        } else {
            ASSERT_TRUE(result) << input;
            // Tests the inner pointer; the outer optional is known to be filled here.
            const QString want = *expected ? QString::fromUtf8(*expected) : QString::fromStdString(input);
            EXPECT_EQ(*result, want) << input;
        }
    }
}

TEST(Validator, TabIdentifierPdfIdentifierAndLabelRules)
{
    using Rule = std::optional<QString> (*)(const QString&);
    struct Row
    {
        // The three functions share one signature, so a plain function pointer is enough to put
        // them in one table.
        Rule rule;
        QString input;
        std::optional<QString> expected;
    };
    const QString tab128(128, QLatin1Char('T'));
    // Two bytes each in UTF-8. The label passes at 160 bytes and is refused once an ASCII letter
    // makes it 161.
    const QString e80 = QString(80, QChar(0x00E9)); // 160 bytes
    // A PDF identifier needs its hyphens and must not have braces. In labels, the control
    // characters U+007F and U+0085 are refused inside the text, as are both kinds of slash. U+2003
    // is a space, so trimming leaves an empty label, which is refused. A tab identifier of 128
    // characters passes and one more is too many.
    const Row rows[] = {
        {normalizedTemporaryTabIdentifier, QStringLiteral(" Tab-1.a:b_C "), QStringLiteral("Tab-1.a:b_C")},
        {normalizedTemporaryTabIdentifier, tab128, tab128},
        {normalizedTemporaryTabIdentifier, tab128 + QLatin1Char('T'), std::nullopt},
        {normalizedTemporaryTabIdentifier, QStringLiteral("a b"), std::nullopt},
        {normalizedTemporaryTabIdentifier, QStringLiteral("a/b"), std::nullopt},
        {normalizedTemporaryTabIdentifier, QStringLiteral("\u00e9"), std::nullopt},
        {normalizedTemporaryTabIdentifier, QString(), std::nullopt},
        {normalizedPDFIdentifier, QStringLiteral("0A0B0C0D-0000-4000-8000-00000000000F"),
            QStringLiteral("0a0b0c0d-0000-4000-8000-00000000000f")},
        {normalizedPDFIdentifier, QStringLiteral("\t0a0b0c0d-0000-4000-8000-00000000000f\n"),
            QStringLiteral("0a0b0c0d-0000-4000-8000-00000000000f")},
        {normalizedPDFIdentifier, QStringLiteral("{0a0b0c0d-0000-4000-8000-00000000000f}"), std::nullopt},
        {normalizedPDFIdentifier, QStringLiteral("0a0b0c0d00004000800000000000000f"), std::nullopt},
        {normalizedPDFIdentifier, QStringLiteral("lecture.pdf"), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("  Lecture 3.pdf  "), QStringLiteral("Lecture 3.pdf")},
        {normalizedPDFLabel, e80, e80},
        {normalizedPDFLabel, e80 + QLatin1Char('e'), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("a/b"), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("a\\b"), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("a\u0085b"), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("a\u007fb"), std::nullopt},
        {normalizedPDFLabel, QStringLiteral("\u2003"), std::nullopt},
    };
    // Comparing the optionals checks refusal and value in one step.
    for (const Row& r : rows)
        EXPECT_EQ(r.rule(r.input), r.expected) << r.input.toStdString();
}
