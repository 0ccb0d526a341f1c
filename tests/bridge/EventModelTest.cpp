/*
 * Fixes the JSON form of a browser activity event: the raw texts of its enumerations, which keys
 * may be missing, what is refused and under which key, and how timestamps are read and written.
 * The decoding tests start from minimalEvent, which holds just the required keys, and change or
 * add what they examine. The encoding tests build an event in memory and compare exact bytes, and
 * the round-trip test joins both directions. Reading accepts several timestamp forms, but writing
 * uses a single one, UTC with three decimals, so text that is read and written again may look
 * different.
 */
#include "bridge/BridgeTime.h"
#include "bridge/BrowserActivityEvent.h"
#include "common/browser/SupportedBrowser.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace bridge;
using nlohmann::json;

namespace {

// Compares the enumeration with a list in declaration order, converting both ways. A failed count
// ends just this helper, not the calling test, so the calls after it still run.
template<typename E> void expectRawTexts(std::initializer_list<const char*> expected)
{
    const auto cases = allCases<E>();
    // Guards the indexing below, since cases is read by the position of the expected text.
    ASSERT_EQ(cases.size(), expected.size());
    std::size_t i = 0;
    for (const char* text : expected) {
        EXPECT_EQ(toRawValue(cases[i]), QLatin1StringView(text));
        EXPECT_EQ(fromRawValue<E>(QStringView(QString::fromLatin1(text))), cases[i]);
        ++i;
    }
}

json minimalEvent()
{
    // A braced list whose entries are pairs starting with a string becomes a JSON object. The id
    // is in upper case, the form the encoder writes.
    return json {{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"browserDisplayName", "Google Chrome"},
        {"browserBundleIdentifier", "com.google.Chrome"}, {"timestamp", "2026-01-01T00:00:00.000Z"},
        {"eventType", "heartbeat"}};
}

} // namespace

TEST(EventModel, EnumerationsUseTheirCaseNamesInOrder)
{
    // The order is checked along with the names, so a new case needs its text at the same position
    // in the list.
    expectRawTexts<ActivitySourceType>({"application", "browserFallback", "website", "localPDF", "system"});
    expectRawTexts<BrowserActivityEventType>({"browserBecameActive", "tabActivated", "tabNavigated",
        "browserWindowFocused", "browserWindowBlurred", "tabClosed", "extensionDisconnected", "heartbeat"});
    expectRawTexts<BrowserActivityResourceType>({"website", "localPDF"});
    expectRawTexts<BrowserPDFLabelSource>({"filename", "manual"});
    expectRawTexts<BrowserLocalFilePermission>({"enabled", "permissionRequired", "unsupported"});
    expectRawTexts<SupportedBrowser>(
        {"googleChrome", "microsoftEdge", "brave", "arc", "opera", "vivaldi", "safari", "firefox"});
}

TEST(EventModel, RawTextMatchesOnlyExactly)
{
    // No trimming and no case folding take place, so a sender must use the exact spelling. The
    // empty string is not taken as a default either.
    for (const char* text : {"Website", "WEBSITE", " website", "website ", "", "localpdf"})
        EXPECT_FALSE(fromRawValue<BrowserActivityResourceType>(QStringView(QString::fromLatin1(text))))
            << text;
}

TEST(EventModel, SupportedBrowserTable)
{
    struct Row
    {
        SupportedBrowser browser;
        const char* bundle;
        const char* name;
    };
    const Row rows[] = {
        {SupportedBrowser::googleChrome, "com.google.Chrome", "Google Chrome"},
        {SupportedBrowser::microsoftEdge, "com.microsoft.edgemac", "Microsoft Edge"},
        {SupportedBrowser::brave, "com.brave.Browser", "Brave"},
        {SupportedBrowser::arc, "company.thebrowser.Browser", "Arc"},
        {SupportedBrowser::opera, "com.operasoftware.Opera", "Opera"},
        {SupportedBrowser::vivaldi, "com.vivaldi.Vivaldi", "Vivaldi"},
        {SupportedBrowser::safari, "com.apple.Safari", "Safari"},
        {SupportedBrowser::firefox, "org.mozilla.firefox", "Firefox"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bundleIdentifier(r.browser), QLatin1StringView(r.bundle));
        EXPECT_EQ(displayName(r.browser), QLatin1StringView(r.name));
        EXPECT_EQ(supportedBrowserForBundleIdentifier(QString::fromLatin1(r.bundle)), r.browser);
    }
    // The lookup is exact as well, and a display name is not accepted in place of an identifier.
    for (const char* text :
        {"com.google.chrome", " com.google.Chrome", "com.google.Chrome ", "Google Chrome", ""})
        EXPECT_FALSE(supportedBrowserForBundleIdentifier(QString::fromLatin1(text))) << text;
    // Eight browsers are known by name, but only one is tracked. The size is asserted first so
    // that reading element 0 is valid.
    ASSERT_EQ(trackedBrowsers.size(), 1u);
    EXPECT_EQ(trackedBrowsers[0], SupportedBrowser::googleChrome);
}

TEST(EventModel, MissingOrNullDefaultsReadAsWebsiteNotPrivate)
{
    auto missing = BrowserActivityEvent::fromJson(minimalEvent());
    ASSERT_TRUE(missing.ok()) << missing.error().description.toStdString();
    EXPECT_FALSE(missing->isPrivate);
    EXPECT_EQ(missing->resourceType, BrowserActivityResourceType::website);
    EXPECT_FALSE(missing->hostname);
    EXPECT_FALSE(missing->pdfLabelSource);

    json withNulls = minimalEvent();
    // These are the optional keys. Null is accepted for them only: a null display name is refused
    // in DecodingRefusals.
    for (const char* key : {"isPrivate", "resourceType", "hostname", "temporaryTabIdentifier",
             "pdfIdentifier", "pdfLabel", "pdfLabelSource", "localFilePermission"})
        withNulls[key] = nullptr;
    // An unknown key with an array value must be ignored, so that a sender can add fields without
    // breaking this reader.
    withNulls["somethingNew"] = {1, 2, 3};
    auto nulls = BrowserActivityEvent::fromJson(withNulls);
    ASSERT_TRUE(nulls.ok());
    // Comparing whole events also covers the optional fields that have no check of their own
    // above.
    EXPECT_EQ(nulls.value(), missing.value());
}

TEST(EventModel, DecodingRefusals)
{
    struct Row
    {
        const char* name;
        std::function<void(json&)> change;
        // The key that the error must name, which tells the caller what field was at fault.
        const char* key;
    };
    // Optional does not mean lenient: a key such as hostname may be missing or null, but a value
    // of the wrong type or an unknown word is refused instead of falling back to the default.
    const Row rows[] = {
        {"missing id", [](json& j) { j.erase("id"); }, "id"},
        {"id not a UUID", [](json& j) { j["id"] = "6F9619FF-8B86-D011-B42D"; }, "id"},
        {"null display name", [](json& j) { j["browserDisplayName"] = nullptr; }, "browserDisplayName"},
        {"bundle as number", [](json& j) { j["browserBundleIdentifier"] = 7; }, "browserBundleIdentifier"},
        {"event type lower case", [](json& j) { j["eventType"] = "tabactivated"; }, "eventType"},
        {"resource type capitalised", [](json& j) { j["resourceType"] = "Website"; }, "resourceType"},
        {"isPrivate as text", [](json& j) { j["isPrivate"] = "true"; }, "isPrivate"},
        {"hostname as number", [](json& j) { j["hostname"] = 12; }, "hostname"},
        {"unknown label source", [](json& j) { j["pdfLabelSource"] = "title"; }, "pdfLabelSource"},
        {"unknown permission", [](json& j) { j["localFilePermission"] = "granted"; }, "localFilePermission"},
        {"timestamp as number", [](json& j) { j["timestamp"] = 788918400.0; }, "timestamp"},
        {"timestamp missing", [](json& j) { j.erase("timestamp"); }, "timestamp"},
    };
    for (const Row& r : rows) {
        // Each row starts from a fresh event, so its single change is the only possible cause of
        // the refusal.
        json j = minimalEvent();
        r.change(j);
        auto decoded = BrowserActivityEvent::fromJson(j);
        ASSERT_FALSE(decoded.ok()) << r.name;
        EXPECT_EQ(decoded.error().key, QLatin1StringView(r.key)) << r.name;
        // A missing timestamp or one of the wrong type must not be reported with this description,
        // although the key is the same.
        EXPECT_NE(decoded.error().description, QLatin1StringView(timestampDecodingDescription)) << r.name;
    }
    // These go through decode, which starts from bytes: the first is valid JSON but not an object,
    // the second is cut short.
    EXPECT_FALSE(BrowserActivityEvent::decode("[1,2]").ok());
    EXPECT_FALSE(BrowserActivityEvent::decode("{\"id\":").ok());
}

TEST(EventModel, TimestampForms)
{
    struct Row
    {
        const char* text;
        // Absent means that the text must be refused.
        std::optional<double> unixSeconds;
    };
    // The offset is subtracted to reach UTC: 01:30 at +01:30 and 23:00 the day before at -01:00
    // are both midnight, 1767225600. The colon in the offset may be left out, but the minutes may
    // not. A fraction needs at least one digit, and ten are too many. The T and Z must be
    // capitals, the zone is required, and nothing may follow it. Calendar limits are checked, so
    // 29 February passes in 2024 and fails in 2025, and hour 24 is not read as the next day.
    const Row rows[] = {
        {"2026-01-01T00:00:00.000Z", 1767225600.0},
        {"2026-01-01T00:00:00Z", 1767225600.0},
        {"2026-01-01T01:30:00+01:30", 1767225600.0},
        {"2026-01-01T01:30:00+0130", 1767225600.0},
        {"2025-12-31T23:00:00-01:00", 1767225600.0},
        {"2026-01-01T00:00:00.5Z", 1767225600.5},
        {"2024-02-29T12:00:00Z", 1709208000.0},
        {"2026-01-01 00:00:00Z", std::nullopt},
        {"2026-01-01T00:00:00", std::nullopt},
        {"2026-01-01T00:00:00.000", std::nullopt},
        {"2026-01-01t00:00:00Z", std::nullopt},
        {"2026-01-01T00:00:00z", std::nullopt},
        {"2026-01-01T00:00:00.Z", std::nullopt},
        {"2026-01-01T00:00:00.1234567891Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-01-01T24:00:00Z", std::nullopt},
        {"2026-01-01T00:00:00Z ", std::nullopt},
        {"2026-01-01T00:00:00+01", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) {
        json j = minimalEvent();
        j["timestamp"] = r.text;
        auto decoded = BrowserActivityEvent::fromJson(j);
        if (r.unixSeconds) {
            ASSERT_TRUE(decoded.ok()) << r.text;
            // Allows for the tiny rounding that can arise when the stored time is converted to
            // Unix seconds.
            EXPECT_DOUBLE_EQ(decoded->timestamp.unixSeconds(), *r.unixSeconds) << r.text;
        } else {
            ASSERT_FALSE(decoded.ok()) << r.text;
            EXPECT_EQ(decoded.error().key, QStringLiteral("timestamp"));
            EXPECT_EQ(decoded.error().description, QStringLiteral("timestamp must be an ISO-8601 string"))
                << r.text;
        }
    }
}

TEST(EventModel, LowerCaseIdIsRead)
{
    json j = minimalEvent();
    j["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    auto decoded = BrowserActivityEvent::fromJson(j);
    ASSERT_TRUE(decoded.ok());
    // Both spellings parse to the same UUID, so letter case plays no part in comparing ids.
    EXPECT_EQ(decoded->id, bridgetest::uuidFrom("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
}

TEST(EventModel, EncodingIsCompactInFieldOrderWithAbsentKeysLeftOut)
{
    BrowserActivityEvent e;
    e.id = bridgetest::uuidFrom("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    e.browserDisplayName = QStringLiteral("Google Chrome");
    e.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    e.timestamp = Date(788918400.123);
    e.eventType = BrowserActivityEventType::tabActivated;

    // isPrivate and resourceType were not set, yet their defaults are written. Only the optional
    // fields without a value are left out.
    EXPECT_EQ(e.encoded(),
        QByteArray(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","browserDisplayName":"Google Chrome",)"
                   R"("browserBundleIdentifier":"com.google.Chrome","timestamp":"2026-01-01T00:00:00.123Z",)"
                   R"("eventType":"tabActivated","isPrivate":false,"resourceType":"website"})"));

    e.hostname = QStringLiteral("example.com");
    e.temporaryTabIdentifier = QStringLiteral("tab-7");
    e.resourceType = BrowserActivityResourceType::localPDF;
    // This field is plain text, so its lower-case letters are kept, unlike the id, which is a UUID
    // and is written in upper case.
    e.pdfIdentifier = QStringLiteral("0a0b0c0d-0000-4000-8000-000000000001");
    // The dash is outside ASCII and must appear as its three UTF-8 bytes, E2 80 93, not as an
    // escape. The expected text uses an ordinary literal for that part because a raw one would not
    // interpret the byte escapes.
    e.pdfLabel = QStringLiteral("Lecture – 3");
    e.pdfLabelSource = BrowserPDFLabelSource::manual;
    e.localFilePermission = BrowserLocalFilePermission::permissionRequired;
    e.isPrivate = true;
    // hostname and temporaryTabIdentifier come before timestamp although they were assigned later,
    // so the order comes from the encoder, not from the assignments.
    EXPECT_EQ(e.encoded(),
        QByteArray(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","browserDisplayName":"Google Chrome",)"
                   R"("browserBundleIdentifier":"com.google.Chrome","hostname":"example.com",)"
                   R"("temporaryTabIdentifier":"tab-7","timestamp":"2026-01-01T00:00:00.123Z",)"
                   R"("eventType":"tabActivated","isPrivate":true,"resourceType":"localPDF",)"
                   R"("pdfIdentifier":"0a0b0c0d-0000-4000-8000-000000000001",)"
                   "\"pdfLabel\":\"Lecture \xE2\x80\x93 3\",\"pdfLabelSource\":\"manual\","
                   R"("localFilePermission":"permissionRequired"})"));
}

TEST(EventModel, RoundTripKeepsMillisecondTimes)
{
    BrowserActivityEvent e;
    e.id = QUuid::createUuid();
    e.browserDisplayName = QStringLiteral("Brave");
    e.browserBundleIdentifier = QStringLiteral("com.brave.Browser");
    e.hostname = QStringLiteral("docs.example.org");
    e.temporaryTabIdentifier = QStringLiteral("T:1");
    e.eventType = BrowserActivityEventType::tabNavigated;
    e.localFilePermission = BrowserLocalFilePermission::enabled;
    // Whole milliseconds across a range of dates, leap days and negative times included.
    for (const std::int64_t ms :
        {0LL, 1LL, 999LL, 788918400123LL, 720316799999LL, -31536000001LL, 4102444800007LL}) {
        // Most such fractions have no exact double. 720316799.999 is stored slightly below its
        // value, so cutting its fraction straight to three digits would give .998; the text must
        // still say .999 and read back as the very same double.
        e.timestamp = Date(static_cast<double>(ms) / 1000.0);
        auto back = BrowserActivityEvent::decode(e.encoded());
        ASSERT_TRUE(back.ok()) << ms;
        EXPECT_EQ(back.value(), e) << ms << " " << e.encoded().toStdString();
    }
}

TEST(EventModel, TimeBelowTheMillisecondIsNotKept)
{
    // Cutting goes towards the earlier time, also below zero. -0.0005 seconds is half a
    // millisecond before 2001 and becomes the last millisecond of 2000; cutting towards zero would
    // give the first moment of 2001 instead. The 1970 row shows the distance between the two
    // starting points, 978307200 seconds.
    const std::pair<double, const char*> rows[] = {
        {788918400.1234, "2026-01-01T00:00:00.123Z"},
        // Dropped, not rounded: neither to the next millisecond nor second.
        {788918400.1239, "2026-01-01T00:00:00.123Z"},
        {788918400.9999, "2026-01-01T00:00:00.999Z"},
        {788918400.123, "2026-01-01T00:00:00.123Z"},
        {-978307200.0, "1970-01-01T00:00:00.000Z"},
        {-0.0005, "2000-12-31T23:59:59.999Z"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(formatIso8601Timestamp(Date(seconds)), QLatin1StringView(text)) << seconds;
}
