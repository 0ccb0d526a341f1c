/*
 * Exercises the store calls that queue events, publish readiness, take commands and read the label
 * preference. Events and readiness are written through the store and compared byte for byte, while
 * commands and preferences are mostly planted as raw files so that broken ones can be offered too.
 * The time is passed in as a fixed value, which makes age limits exact and repeatable. A refused
 * write must leave the folder as it was, and a refused command is removed or left in place
 * depending on the reason. The tests share only constants; the folders are separate.
 */
#include "bridge/BrowserBridgeStore.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace bridge;
using namespace bridgetest;
using namespace qmtest;

namespace {

const QUuid session = uuidFrom("aaaaaaaa-2222-4333-8444-bbbbbbbbbbbb");
const QString token = QString(64, QLatin1Char('9'));
const QString chrome = QStringLiteral("com.google.Chrome");
// The same moment as january2026(), written as seconds since the start of 2001.
const Date now = Date(788918400.0);

BrowserBridgeReadiness chromeReadiness()
{
    return BrowserBridgeReadiness {1, chrome, QStringLiteral("1.4.0"), QStringLiteral("0.3.0"), 1, true, now};
}

// Writes the file directly instead of using writeCommand, so a test can choose a name, token or
// version that the store itself would not produce.
void putCommand(const TempBridge& b, const QString& name, const BrowserBridgeCommand& command,
    const QString& withToken = token, std::int64_t version = 1)
{
    ASSERT_TRUE(writeAll(b.store.commandsPath() + QLatin1Char('/') + name,
        BrowserBridgeCommandEnvelope {version, withToken, command}.encoded()));
}

BrowserBridgeCommand command(
    double ageSeconds, const QString& browser = chrome, std::optional<QUuid> forSession = std::nullopt)
{
    BrowserBridgeCommand c;
    c.id = QUuid::createUuid();
    c.type = BrowserBridgeCommandType::setFilenameLabelsEnabled;
    c.browserBundleIdentifier = browser;
    c.sessionIdentifier = forSession;
    c.filenameLabelsEnabled = true;
    c.createdAt = now.addingSeconds(-ageSeconds);
    return c;
}

} // namespace

TEST(HostOperations, EnqueueEventWritesOneNamedPrivateFile)
{
    TempBridge b;
    const Date received = january2026();
    ASSERT_TRUE(b.store.enqueueEvent("{\"a\":1}", token, session, received).ok());
    const QStringList files = entries(b.store.inboxPath());
    ASSERT_EQ(files.size(), 1);
    // The UUID is made inside the store, so only its shape can be checked. The anchors make the
    // pattern cover the whole name. The number before it is the receipt time in Unix microseconds,
    // padded to 20 digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\A00001767225600000000-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                          "[0-9A-F]{4}-[0-9A-F]{12}\\.event\\z"))
            .match(files[0])
            .hasMatch())
        << files[0].toStdString();
    const QString file = b.store.inboxPath() + QLatin1Char('/') + files[0];
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(b.store.inboxPath()), 0700);
    // The event bytes are carried as Base64, so {"a":1} becomes eyJhIjoxfQ== and its quotes need
    // no escaping. receivedAt counts from 2001, unlike the time in the file name.
    EXPECT_EQ(qmtest::readAll(file),
        QByteArray(R"({"version":1,"token":")") + token.toLatin1()
            + R"(","sessionIdentifier":"AAAAAAAA-2222-4333-8444-BBBBBBBBBBBB","receivedAt":788918400.0,)"
              R"("eventData":"eyJhIjoxfQ=="})");

    // Same microsecond: the UUID keeps the names apart.
    ASSERT_TRUE(b.store.enqueueEvent("{}", token, session, received).ok());
    EXPECT_EQ(entries(b.store.inboxPath()).size(), 2);
}

TEST(HostOperations, EnqueueEventSizeLimit)
{
    TempBridge b;
    // The limit applies to the event itself, not to the file: 16384 bytes grow to 21848 characters
    // in Base64 and are still accepted. The letters are not JSON, so the content is evidently not
    // parsed at this point.
    EXPECT_TRUE(b.store.enqueueEvent(QByteArray(16384, 'x'), token, session, now).ok());
    const auto refused = b.store.enqueueEvent(QByteArray(16385, 'x'), token, session, now);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), BrowserBridgeStoreError::payloadTooLarge);
    EXPECT_EQ(entries(b.store.inboxPath()).size(), 1);
}

TEST(HostOperations, ReadinessIsWrittenPerBrowserAndChecked)
{
    TempBridge b;
    ASSERT_TRUE(b.store.writeReadiness(chromeReadiness(), token).ok());
    const QString file = b.store.readinessPath() + QStringLiteral("/googleChrome.readiness");
    // The file is named after the enumeration case, not the bundle identifier, so a browser has
    // one file that later writes replace.
    EXPECT_EQ(entries(b.store.readinessPath()), QStringList {QStringLiteral("googleChrome.readiness")});
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(b.store.readinessPath()), 0700);
    EXPECT_EQ(qmtest::readAll(file),
        QByteArray(R"({"version":1,"token":")") + token.toLatin1()
            + R"(","readiness":{"version":1,"browserBundleIdentifier":"com.google.Chrome","extensionVersion":"1.4.0",)"
              R"("nativeHostVersion":"0.3.0","protocolVersion":1,"connectionAvailable":true,"updatedAt":788918400.0}})");
    // The last argument is the greatest age in seconds, here one day. The record was updated at
    // now, so its age is 0.
    EXPECT_EQ(b.store.loadReadiness(chrome, token, now, 86400), chromeReadiness());

    const QByteArray before = qmtest::readAll(file);
    // One fault per entry: record version, letter case of the bundle identifier, an empty version
    // text, one with letters, one with a trailing space, and the protocol version.
    const std::function<void(BrowserBridgeReadiness&)> breaks[] = {
        [](auto& r) { r.version = 2; },
        [](auto& r) { r.browserBundleIdentifier = QStringLiteral("com.google.chrome"); },
        [](auto& r) { r.extensionVersion = QString(); },
        [](auto& r) { r.extensionVersion = QStringLiteral("1.0-rc"); },
        [](auto& r) { r.nativeHostVersion = QStringLiteral("0.3.0 "); },
        [](auto& r) { r.protocolVersion = 2; },
    };
    for (const auto& breakRecord : breaks) {
        BrowserBridgeReadiness r = chromeReadiness();
        // Differs from the stored record, so a write that should have been refused would change
        // the bytes compared after the loop.
        r.connectionAvailable = false;
        breakRecord(r);
        EXPECT_EQ(b.store.writeReadiness(r, token).error(), BrowserBridgeStoreError::malformedEnvelope);
    }
    EXPECT_EQ(qmtest::readAll(file), before) << "a refused record leaves the old file";

    // Readiness is accepted for a browser that is supported but not in trackedBrowsers, and it
    // gets a file of its own.
    BrowserBridgeReadiness safari = chromeReadiness();
    safari.browserBundleIdentifier = QStringLiteral("com.apple.Safari");
    ASSERT_TRUE(b.store.writeReadiness(safari, token).ok());
    EXPECT_TRUE(entryExists(b.store.readinessPath() + QStringLiteral("/safari.readiness")));
}

TEST(HostOperations, TakeCommandsDecidesPerFile)
{
    TempBridge b;
    // The folder is made by hand because the commands are planted without going through
    // writeCommand.
    ASSERT_TRUE(makeFolder(b.store.commandsPath()));
    const QUuid otherSession = uuidFrom("cccccccc-2222-4333-8444-bbbbbbbbbbbb");
    const BrowserBridgeCommand first = command(30);
    const BrowserBridgeCommand second = command(20, chrome, session);
    const BrowserBridgeCommand third = command(60);
    putCommand(b, QStringLiteral("01-first.command"), first);
    putCommand(b, QStringLiteral("02-second.command"), second);
    // The age limit is inclusive: 60 seconds is taken, and the next row, at 61, is not.
    putCommand(b, QStringLiteral("03-third-exactly-60s.command"), third);
    putCommand(b, QStringLiteral("04-too-old.command"), command(61));
    putCommand(b, QStringLiteral("05-too-far-ahead.command"), command(-2.5));
    putCommand(b, QStringLiteral("06-other-token.command"), command(1), QString(64, QLatin1Char('0')));
    putCommand(b, QStringLiteral("07-version-2.command"), command(1), token, 2);
    putCommand(b, QStringLiteral("08-edge.command"), command(1, QStringLiteral("com.microsoft.edgemac")));
    putCommand(b, QStringLiteral("09-other-session.command"), command(1, chrome, otherSession));
    putCommand(b, QStringLiteral("10-notes.txt"), command(1));
    putCommand(b, QStringLiteral(".11-hidden.command"), command(1));
    ASSERT_TRUE(writeAll(b.store.commandsPath() + QStringLiteral("/12-garbage.command"), "{"));
    ASSERT_TRUE(makeFolder(b.store.commandsPath() + QStringLiteral("/13-folder.command")));
    // One byte above the 16384 allowed for a command.
    ASSERT_TRUE(
        writeAll(b.store.commandsPath() + QStringLiteral("/14-huge.command"), QByteArray(16385, ' ')));

    const auto taken = b.store.takeCommands(60, token, chrome, session, now);
    // The result follows the file names, not the creation times: the ages come out as 30, 20 and
    // 60 seconds.
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(taken[0], first);
    EXPECT_EQ(taken[1], second);
    EXPECT_EQ(taken[2], third);
    // Taken commands are deleted, and so are those that can no longer be used: too old, too far
    // ahead, wrong token, version or session, unreadable, too large, or a folder. What stays is
    // the other browser's command, which a call for that browser can still find, and the two names
    // that do not count as commands, one by its ending and one by its leading dot.
    EXPECT_EQ(entries(b.store.commandsPath()),
        (QStringList {QStringLiteral(".11-hidden.command"), QStringLiteral("08-edge.command"),
            QStringLiteral("10-notes.txt")}));
}

TEST(HostOperations, SessionCommandsNeedTheirSession)
{
    TempBridge b;
    putCommand(b, QStringLiteral("1.command"), command(1, chrome, session));
    putCommand(b, QStringLiteral("2.command"), command(1));
    // Without a running session, only a command that names no session can be returned.
    const auto taken = b.store.takeCommands(60, token, chrome, std::nullopt, now);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_FALSE(taken[0].sessionIdentifier);
    EXPECT_TRUE(entries(b.store.commandsPath()).isEmpty()) << "the session command is removed unreturned";
    // A bridge that has no commands folder yet gives an empty list instead of an error. The
    // temporary bridge lives until the end of this statement.
    EXPECT_TRUE(TempBridge().store.takeCommands(60, token, chrome, std::nullopt, now).isEmpty());
}

TEST(HostOperations, FilenameLabelPreferenceReadsFalseOnAnyProblem)
{
    struct Row
    {
        const char* name;
        std::function<void(const TempBridge&)> prepare;
        bool expected;
    };
    // Builds a preparation step from the file content. The bytes are captured by value because the
    // parameter is gone by the time the step runs.
    const auto prefs = [](QByteArray bytes) {
        return [bytes](const TempBridge& b) { ASSERT_TRUE(writeAll(b.store.preferencesPath(), bytes)); };
    };
    const QByteArray t = token.toLatin1();
    // The refused contents say true, or "true" as text, so a result of false must come from the
    // refusal and not from the flag. Spaces after the closing brace are valid JSON, which leaves
    // size as the only fault in the oversized row.
    const Row rows[] = {
        {"enabled", prefs(R"({"version":1,"token":")" + t + R"(","filenameLabelsEnabled":true})"), true},
        {"another token", prefs(R"({"version":1,"token":"x","filenameLabelsEnabled":true})"), false},
        {"version 2", prefs(R"({"version":2,"token":")" + t + R"(","filenameLabelsEnabled":true})"), false},
        {"flag as text", prefs(R"({"version":1,"token":")" + t + R"(","filenameLabelsEnabled":"true"})"),
            false},
        {"missing", [](const TempBridge&) {}, false},
        {"folder", [](const TempBridge& b) { ASSERT_TRUE(makeFolder(b.store.preferencesPath())); }, false},
        {"oversized",
            prefs(R"({"version":1,"token":")" + t + R"(","filenameLabelsEnabled":true})"
                + QByteArray(4096, ' ')),
            false},
    };
    for (const Row& r : rows) {
        TempBridge b;
        r.prepare(b);
        // The caller gets a plain bool with no reason attached, so a failed read looks the same as
        // labels being turned off.
        EXPECT_EQ(b.store.loadFilenameLabelsEnabled(token), r.expected) << r.name;
    }
}
