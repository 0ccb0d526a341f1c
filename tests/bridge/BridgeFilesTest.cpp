/*
 * Writes state, preferences and command files through BrowserBridgeStore, then checks them both as
 * raw bytes and through the matching decoder. The byte comparisons pin key order, number form and
 * which keys are left out; the decoded comparisons show that the values survive the trip. Each
 * test builds its own TempBridge, so files from one test cannot reach another, and only the
 * constants and the command builder below are shared. The modes, size limits and error kinds
 * asserted here are part of the file format, so a change to them in the store has to be matched
 * here.
 */
#include "bridge/BrowserBridgeStore.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace bridge;
using namespace bridgetest;
using namespace qmtest;

namespace {

const QUuid session = uuidFrom("11111111-2222-4333-8444-555555555555");
// Given in lower case, so the upper-case form expected in file names and JSON must come from the
// encoder.
const QUuid commandId = uuidFrom("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const QString token = QString(64, QLatin1Char('c'));

// Callers vary just the time and the id, the two values from which the file name is made.
BrowserBridgeCommand showPdf(Date createdAt, QUuid id = commandId)
{
    BrowserBridgeCommand c;
    c.id = id;
    c.type = BrowserBridgeCommandType::showLocalPDF;
    c.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    c.sessionIdentifier = session;
    c.pdfIdentifier = uuidFrom("0a0b0c0d-0000-4000-8000-000000000001");
    c.createdAt = createdAt;
    return c;
}

} // namespace

TEST(BridgeFiles, StateIsWrittenCompactlyWithAbsentKeysLeftOut)
{
    TempBridge b;
    BrowserBridgeState state;
    state.appProcessIdentifier = 4242;
    // A quarter of a second has an exact binary form, so the time prints as 788918400.25 and
    // compares equal after reading.
    state.updatedAt = Date(788918400.25);
    ASSERT_TRUE(b.store.writeState(state).ok());
    // The two optional identifiers are unset, so their keys must be missing rather than null.
    // sessionRunning is false but is still written.
    EXPECT_EQ(qmtest::readAll(b.store.statePath()),
        QByteArray(R"({"version":1,"appProcessIdentifier":4242,"sessionRunning":false,)"
                   R"("browserTrackingPaused":false,"updatedAt":788918400.25})"));
    EXPECT_EQ(modeOf(b.store.statePath()), 0600);
    EXPECT_EQ(modeOf(b.root), 0700);
    EXPECT_EQ(b.store.loadState().value(), state);

    state.sessionRunning = true;
    state.sessionIdentifier = session;
    state.browserTrackingPaused = true;
    state.frontmostBrowserBundleIdentifier = QStringLiteral("com.google.Chrome");
    // The second write replaces the first file, and the optional keys take fixed places among the
    // others instead of being appended.
    ASSERT_TRUE(b.store.writeState(state).ok());
    EXPECT_EQ(qmtest::readAll(b.store.statePath()),
        QByteArray(
            R"({"version":1,"appProcessIdentifier":4242,"sessionRunning":true,)"
            R"("sessionIdentifier":"11111111-2222-4333-8444-555555555555","browserTrackingPaused":true,)"
            R"("frontmostBrowserBundleIdentifier":"com.google.Chrome","updatedAt":788918400.25})"));
    EXPECT_EQ(b.store.loadState().value(), state);
}

TEST(BridgeFiles, LoadStateReadsNullsAndExtraKeysAndRefusesTheRest)
{
    struct Row
    {
        const char* name;
        QByteArray content;
        // No failure means the content must load. storeError is filled in only where the failure
        // is of the store kind.
        std::optional<BridgeError::Kind> failure;
        std::optional<BrowserBridgeStoreError> storeError;
    };
    // Left without braces and version, so that a row can put its own version in front and further
    // keys behind.
    const QByteArray base
        = R"("appProcessIdentifier":7,"sessionRunning":false,"browserTrackingPaused":false,"updatedAt":1.5)";
    // A version of the wrong type is a decoding failure, while a well-formed 2 is a store failure,
    // so the two rows expect different kinds. 2147483648 is one above the largest signed 32-bit
    // number, 2147483647, and must be refused rather than wrapped.
    const Row rows[] = {
        {"nulls and an extra key",
            "{\"version\":1," + base
                + R"(,"sessionIdentifier":null,"frontmostBrowserBundleIdentifier":null,"later":{}})",
            std::nullopt, std::nullopt},
        {"lower-case session",
            "{\"version\":1," + base + R"(,"sessionIdentifier":"11111111-2222-4333-8444-555555555555"})",
            std::nullopt, std::nullopt},
        {"version 2", "{\"version\":2," + base + "}", BridgeError::Kind::store,
            BrowserBridgeStoreError::malformedEnvelope},
        {"no updatedAt",
            R"({"version":1,"appProcessIdentifier":7,"sessionRunning":false,"browserTrackingPaused":false})",
            BridgeError::Kind::decoding, std::nullopt},
        {"version as text", "{\"version\":\"1\"," + base + "}", BridgeError::Kind::decoding, std::nullopt},
        {"process identifier beyond 32 bits",
            R"({"version":1,"appProcessIdentifier":2147483648,"sessionRunning":false,"browserTrackingPaused":false,"updatedAt":1})",
            BridgeError::Kind::decoding, std::nullopt},
        {"not JSON", "{\"version\":1,", BridgeError::Kind::decoding, std::nullopt},
        {"array", "[]", BridgeError::Kind::decoding, std::nullopt},
    };
    for (const Row& r : rows) {
        TempBridge b;
        ASSERT_TRUE(writeAll(b.store.statePath(), r.content));
        const auto loaded = b.store.loadState();
        if (!r.failure) {
            ASSERT_TRUE(loaded.ok()) << r.name << ": " << loaded.error().description().toStdString();
            EXPECT_EQ(loaded->appProcessIdentifier, 7) << r.name;
            continue;
        }
        ASSERT_FALSE(loaded.ok()) << r.name;
        EXPECT_EQ(loaded.error().kind(), *r.failure) << r.name;
        // The kind does not tell which store error occurred, so rows that name one compare it as
        // well.
        if (r.storeError) {
            EXPECT_EQ(loaded.error(), *r.storeError) << r.name;
        }
    }
}

TEST(BridgeFiles, LoadStateSizeAndKind)
{
    TempBridge b;
    BrowserBridgeState state;
    state.appProcessIdentifier = 1;
    // Cuts off the closing brace and opens an extra string member. Loading ignores unknown keys,
    // so the file can grow and still be valid state.
    const QByteArray head = state.encoded().chopped(1) + ",\"pad\":\"";
    // The 2 counts the closing quote and brace. With a head of 120 bytes and a total of 4096, 3974
    // letters are added: 120 + 3974 + 2 = 4096.
    const auto padded
        = [&head](qsizetype total) { return head + QByteArray(total - head.size() - 2, 'p') + "\"}"; };
    ASSERT_EQ(padded(4096).size(), 4096);
    ASSERT_TRUE(writeAll(b.store.statePath(), padded(4096)));
    EXPECT_TRUE(b.store.loadState().ok());
    // One byte more is refused for its size, although the JSON is still well formed.
    ASSERT_TRUE(writeAll(b.store.statePath(), padded(4097)));
    EXPECT_EQ(b.store.loadState().error(), BrowserBridgeStoreError::payloadTooLarge);

    TempBridge linked;
    ASSERT_TRUE(writeAll(linked.path(QStringLiteral("real.json")), state.encoded()));
    // The link leads to valid state, so the refusal below can only come from the link itself.
    ASSERT_TRUE(makeLink(linked.path(QStringLiteral("real.json")), linked.store.statePath()));
    EXPECT_EQ(linked.store.loadState().error(), BrowserBridgeStoreError::malformedEnvelope);

    TempBridge missing;
    // A file that is not there is a system failure, which callers can tell apart from a file that
    // exists but is refused.
    EXPECT_EQ(missing.store.loadState().error().kind(), BridgeError::Kind::system);

    b.store.removeState();
    EXPECT_FALSE(entryExists(b.store.statePath()));
    b.store.removeState(); // already gone: no error
}

TEST(BridgeFiles, PreferencesCarryTheToken)
{
    TempBridge b;
    ASSERT_TRUE(b.store.writePreferences(token, false).ok());
    EXPECT_EQ(qmtest::readAll(b.store.preferencesPath()),
        QByteArray(R"({"version":1,"token":")") + token.toLatin1() + R"(","filenameLabelsEnabled":false})");
    EXPECT_EQ(modeOf(b.store.preferencesPath()), 0600);
    const auto read = BrowserBridgePreferencesEnvelope::decode(qmtest::readAll(b.store.preferencesPath()));
    ASSERT_TRUE(read.ok());
    // The outer parentheses stop the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(read.value(), (BrowserBridgePreferencesEnvelope {1, token, false}));
    // This call also returns false when the file cannot be used, so the decode above is what
    // proves that false was stored. The write of true below shows that the stored flag is really
    // read.
    EXPECT_FALSE(b.store.loadFilenameLabelsEnabled(token));

    ASSERT_TRUE(b.store.writePreferences(token, true).ok());
    EXPECT_TRUE(b.store.loadFilenameLabelsEnabled(token));
}

TEST(BridgeFiles, CommandFileNameAndContent)
{
    TempBridge b;
    const Date created = Date::fromUnixSeconds(1733875200.0); // 2024-12-11 00:00:00 UTC
    const BrowserBridgeCommand command = showPdf(created);
    // The first part is Unix time in microseconds, padded to 20 digits: 1733875200 seconds become
    // 1733875200000000, which has 16 digits and gets four zeros in front. The fixed width makes
    // name order agree with time order.
    EXPECT_EQ(command.fileName(),
        QStringLiteral("00001733875200000000-AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.command"));

    ASSERT_TRUE(b.store.writeCommand(command, token).ok());
    const QString file = b.store.commandsPath() + QLatin1Char('/') + command.fileName();
    EXPECT_EQ(entries(b.store.commandsPath()), QStringList {command.fileName()});
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(b.store.commandsPath()), 0700);
    // Inside the JSON the same moment is counted from the start of 2001: 1733875200 - 978307200 =
    // 755568000.
    EXPECT_EQ(qmtest::readAll(file),
        QByteArray(R"({"version":1,"token":")") + token.toLatin1()
            + R"(","command":{"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","type":"showLocalPDF",)"
              R"("browserBundleIdentifier":"com.google.Chrome","sessionIdentifier":"11111111-2222-4333-8444-555555555555",)"
              R"("pdfIdentifier":"0A0B0C0D-0000-4000-8000-000000000001","createdAt":755568000.0}})");

    const auto read = BrowserBridgeCommandEnvelope::decode(qmtest::readAll(file));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->command, command);

    BrowserBridgeCommand labels;
    labels.id = commandId;
    labels.type = BrowserBridgeCommandType::setFilenameLabelsEnabled;
    labels.browserBundleIdentifier = QStringLiteral("com.brave.Browser");
    // False is a set value and is written, while the unset session and PDF identifiers leave no
    // key behind.
    labels.filenameLabelsEnabled = false;
    labels.createdAt = Date(1.5);
    EXPECT_EQ(BrowserBridgeCommandEnvelope({1, token, labels}).toJson()["command"].dump(),
        R"({"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","type":"setFilenameLabelsEnabled",)"
        R"("browserBundleIdentifier":"com.brave.Browser","filenameLabelsEnabled":false,"createdAt":1.5})");
}

TEST(BridgeFiles, CommandNamesSortByTimeAndDifferByIdWithinAMicrosecond)
{
    TempBridge b;
    const Date t = Date(788918400.000001);
    // The later command has the smallest id and is written first, so it can only be listed last if
    // the time in the name decides the order.
    const BrowserBridgeCommand later
        = showPdf(t.addingSeconds(0.5), uuidFrom("00000000-0000-4000-8000-000000000001"));
    const BrowserBridgeCommand earlier = showPdf(t, uuidFrom("ffffffff-0000-4000-8000-000000000001"));
    // Shares its microsecond with the earlier command, so the id alone keeps one file from
    // replacing the other.
    const BrowserBridgeCommand sameTime = showPdf(t, uuidFrom("eeeeeeee-0000-4000-8000-000000000001"));
    for (const auto& c : {later, earlier, sameTime})
        ASSERT_TRUE(b.store.writeCommand(c, token).ok());
    const QStringList files = entries(b.store.commandsPath());
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.last(), later.fileName());
    EXPECT_TRUE(files.contains(earlier.fileName()));
    EXPECT_TRUE(files.contains(sameTime.fileName()));
    EXPECT_NE(earlier.fileName(), sameTime.fileName());
}

TEST(BridgeFiles, OversizedCommandIsRefusedBeforeWriting)
{
    TempBridge b;
    BrowserBridgeCommand command = showPdf(Date(1.0));
    // Measures the envelope before padding. Each added letter is one byte in the JSON, so 16384 -
    // base letters bring it exactly to the limit.
    const qsizetype base = BrowserBridgeCommandEnvelope {1, token, command}.encoded().size();
    command.browserBundleIdentifier += QString(16384 - base, QLatin1Char('x'));
    ASSERT_EQ((BrowserBridgeCommandEnvelope {1, token, command}.encoded().size()), 16384);
    EXPECT_TRUE(b.store.writeCommand(command, token).ok());

    // A new id of equal length gives a new file name. With the old id, a file written by mistake
    // would replace the first, and the count at the end would still be 1.
    command.id = QUuid::createUuid();
    command.browserBundleIdentifier += QLatin1Char('x');
    const auto refused = b.store.writeCommand(command, token);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), BrowserBridgeStoreError::payloadTooLarge);
    EXPECT_EQ(refused.error().description(),
        QStringLiteral("The browser message exceeds Vantorelle's size limit."));
    EXPECT_EQ(entries(b.store.commandsPath()).size(), 1);
}
