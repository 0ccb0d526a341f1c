/*
 * Exercises how the store reads two folders: drainEvents empties the inbox and hands back the
 * envelopes that match a token and a session, while loadReadiness looks at one browser's record
 * and leaves it in place. Most files are planted directly by the helpers, so they can carry flaws
 * that a refusal is then traced to. The shared token and session are what the helpers write by
 * default and what the tests then ask for.
 */
#include "bridge/BrowserBridgeStore.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace bridge;
using namespace bridgetest;
using namespace qmtest;

namespace {

const QUuid session = uuidFrom("aaaaaaaa-2222-4333-8444-bbbbbbbbbbbb");
const QString token = QString(64, QLatin1Char('d'));

QByteArray envelopeBytes(const QByteArray& eventData, Date receivedAt, const QString& withToken = token,
    const QUuid& withSession = session, std::int64_t version = 1)
{
    return BrowserBridgeEnvelope {version, withToken, withSession, receivedAt, eventData}.encoded();
}

// Called on a bridge that has no inbox folder yet, and once with a slash in the name, so it relies
// on writeAll to make parent folders. The ASSERT leaves only this helper; the calling test goes
// on.
void putInbox(const TempBridge& b, const QString& name, const QByteArray& bytes)
{
    ASSERT_TRUE(writeAll(b.store.inboxPath() + QLatin1Char('/') + name, bytes));
}

// Builds a record that passes, then lets change edit the JSON, which can also erase a key. An
// empty change is skipped, because calling an empty std::function throws.
QByteArray readinessBytes(std::function<void(nlohmann::json&)> change = {})
{
    nlohmann::json j = {{"version", 1}, {"token", token.toStdString()},
        {"readiness",
            {{"version", 1}, {"browserBundleIdentifier", "com.google.Chrome"}, {"extensionVersion", "1.2.3"},
                {"nativeHostVersion", "0.3.0"}, {"protocolVersion", 1}, {"connectionAvailable", true},
                {"updatedAt", 788918400.0}}}};
    if (change)
        change(j);
    const std::string s = j.dump();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Same instant as updatedAt in readinessBytes; the two must move together, since the age rows
// count from here.
const Date readinessTime = Date(788918400.0);

} // namespace

TEST(Inbox, MissingOrEmptyInboxYieldsNothing)
{
    TempBridge b;
    EXPECT_TRUE(b.store.drainEvents(token, session).isEmpty());
    ASSERT_TRUE(makeFolder(b.store.inboxPath()));
    EXPECT_TRUE(b.store.drainEvents(token, session).isEmpty());
}

// Only the first file is good. Refused files are removed as well, whatever their fault, so a bad
// entry cannot come back on the next drain; the name that begins with a dot is the exception and
// stays.
TEST(Inbox, OnlyValidEnvelopesComeBackAndEverythingVisibleIsConsumed)
{
    TempBridge b;
    const Date t = Date(788918400.5);
    putInbox(b, QStringLiteral("00000000000000000001-A.event"), envelopeBytes("{\"valid\":true}", t));
    putInbox(b, QStringLiteral("00000000000000000002-B.event"),
        envelopeBytes("x", t, QString(64, QLatin1Char('e'))));
    putInbox(b, QStringLiteral("00000000000000000003-C.event"),
        envelopeBytes("x", t, token, uuidFrom("99999999-2222-4333-8444-555555555555")));
    putInbox(b, QStringLiteral("00000000000000000004-D.event"), envelopeBytes("x", t, token, session, 2));
    putInbox(b, QStringLiteral("00000000000000000005-E.event"), "not json");
    // Written by hand because envelopeBytes encodes real bytes and cannot produce event data text
    // that fails to decode.
    putInbox(b, QStringLiteral("00000000000000000006-F.event"),
        R"({"version":1,"token":")" + token.toLatin1()
            + R"(","sessionIdentifier":"AAAAAAAA-2222-4333-8444-BBBBBBBBBBBB","receivedAt":1,"eventData":"!!!!"})");
    putInbox(b, QStringLiteral("00000000000000000007-G.event"), envelopeBytes(QByteArray(16385, 'x'), t));
    putInbox(b, QStringLiteral("notes.txt"), envelopeBytes("x", t));
    // This makes a folder called a.event, which has to go together with its content.
    putInbox(b, QStringLiteral("a.event/inside.event"), envelopeBytes("x", t));
    putInbox(b, QStringLiteral(".hidden.event"), envelopeBytes("x", t));
    const QString outside = b.dir.path() + QStringLiteral("/outside.event");
    // The target is a valid envelope, so it would be drained if the link were followed.
    ASSERT_TRUE(writeAll(outside, envelopeBytes("{\"linked\":true}", t)));
    ASSERT_TRUE(makeLink(outside, b.store.inboxPath() + QStringLiteral("/00000000000000000008-H.event")));

    const auto payloads = b.store.drainEvents(token, session);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0].eventData, QByteArray("{\"valid\":true}"));
    EXPECT_EQ(payloads[0].receivedAt, t);
    EXPECT_EQ(entries(b.store.inboxPath()), QStringList {QStringLiteral(".hidden.event")});
    EXPECT_EQ(qmtest::readAll(outside), envelopeBytes("{\"linked\":true}", t))
        << "a link's target is never touched";
}

TEST(Inbox, SizeLimits)
{
    TempBridge b;
    // Cuts the closing brace off a valid envelope and opens one more string, which padded fills
    // and closes. For a total of 32768 the filler is 32768 - head.size() - 2 bytes, the 2 being
    // the final quote and brace, so the file has exactly the wanted size. The reader ignores the
    // extra key.
    const QByteArray head = envelopeBytes("{}", Date(1.0)).chopped(1) + ",\"pad\":\"";
    const auto padded
        = [&head](qsizetype total) { return head + QByteArray(total - head.size() - 2, 'p') + "\"}"; };
    putInbox(b, QStringLiteral("1.event"), padded(32768));
    putInbox(b, QStringLiteral("2.event"), padded(32769));
    // The largest event allowed, which in its encoded form must still fit the file limit.
    putInbox(b, QStringLiteral("3.event"), envelopeBytes(QByteArray(16384, 'y'), Date(2.0)));
    const auto payloads = b.store.drainEvents(token, session);
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0].eventData, QByteArray("{}"));
    EXPECT_EQ(payloads[1].eventData.size(), 16384);
    EXPECT_TRUE(entries(b.store.inboxPath()).isEmpty());
}

// Name order and time order disagree here: a, b, c and d carry 30, 20, 10 and 20. Sorting by time
// puts c first, then b before d by name at the shared 20, then a; e with 40 comes last.
TEST(Inbox, OrderIsReceiptTimeThenName)
{
    TempBridge b;
    putInbox(b, QStringLiteral("a.event"), envelopeBytes("late", Date(30.0)));
    putInbox(b, QStringLiteral("b.event"), envelopeBytes("tie-1", Date(20.0)));
    putInbox(b, QStringLiteral("c.event"), envelopeBytes("early", Date(10.0)));
    putInbox(b, QStringLiteral("d.event"), envelopeBytes("tie-2", Date(20.0)));
    // A session identifier in lower case is the same session.
    putInbox(b, QStringLiteral("e.event"),
        QByteArray(envelopeBytes("lower", Date(40.0)))
            .replace("AAAAAAAA-2222-4333-8444-BBBBBBBBBBBB", "aaaaaaaa-2222-4333-8444-bbbbbbbbbbbb"));
    QStringList order;
    for (const auto& p : b.store.drainEvents(token, session))
        order << QString::fromLatin1(p.eventData);
    EXPECT_EQ(order,
        (QStringList {QStringLiteral("early"), QStringLiteral("tie-1"), QStringLiteral("tie-2"),
            QStringLiteral("late"), QStringLiteral("lower")}));
}

// Goes through enqueueEvent instead of putInbox, so the writer's file names and envelopes are
// checked against the reader. The fraction .123456 has to survive the trip, and the second payload
// shows that an event need not be JSON at this level.
TEST(Inbox, EventsQueuedByTheHostAreDrainedUnchanged)
{
    TempBridge b;
    const QByteArray event = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","eventType":"heartbeat"})";
    ASSERT_TRUE(b.store.enqueueEvent(event, token, session, Date(788918400.123456)).ok());
    ASSERT_TRUE(b.store.enqueueEvent("second", token, session, Date(788918400.2)).ok());
    const auto payloads = b.store.drainEvents(token, session);
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0], (BrowserBridgeQueuedPayload {event, Date(788918400.123456)}));
    EXPECT_EQ(payloads[1].eventData, QByteArray("second"));
    EXPECT_TRUE(entries(b.store.inboxPath()).isEmpty());
}

TEST(Readiness, RecordIsReturnedOnlyWhenEveryCheckPasses)
{
    using Change = std::function<void(nlohmann::json&)>;
    struct Row
    {
        const char* name;
        Change change;
        // Added to updatedAt to get the time of reading; a negative value puts the record in the
        // future.
        double secondsAfterUpdate;
        bool returned;
    };
    // The age limit is inclusive: 86400 passes and 86401 does not. A record 2 seconds ahead of the
    // reader's clock passes, one 2.5 seconds ahead does not. An extension version may have 32
    // characters, not 33. An unavailable connection is a valid state to report, so that record is
    // returned, whereas a missing key is refused.
    const Row rows[] = {
        {"current", {}, 0.0, true},
        {"exactly the maximum age", {}, 86400.0, true},
        {"a second older", {}, 86401.0, false},
        {"2 seconds ahead", {}, -2.0, true},
        {"2.5 seconds ahead", {}, -2.5, false},
        {"another token", [](auto& j) { j["token"] = std::string(64, 'f'); }, 0.0, false},
        {"envelope version 2", [](auto& j) { j["version"] = 2; }, 0.0, false},
        {"record version 2", [](auto& j) { j["readiness"]["version"] = 2; }, 0.0, false},
        {"another browser inside",
            [](auto& j) { j["readiness"]["browserBundleIdentifier"] = "com.apple.Safari"; }, 0.0, false},
        {"beta extension version", [](auto& j) { j["readiness"]["extensionVersion"] = "1.2.3-beta"; }, 0.0,
            false},
        {"empty extension version", [](auto& j) { j["readiness"]["extensionVersion"] = ""; }, 0.0, false},
        {"33 digits", [](auto& j) { j["readiness"]["extensionVersion"] = std::string(33, '1'); }, 0.0, false},
        {"32 digits", [](auto& j) { j["readiness"]["extensionVersion"] = std::string(32, '1'); }, 0.0, true},
        {"bad host version", [](auto& j) { j["readiness"]["nativeHostVersion"] = "v1"; }, 0.0, false},
        {"protocol 2", [](auto& j) { j["readiness"]["protocolVersion"] = 2; }, 0.0, false},
        {"connection not available", [](auto& j) { j["readiness"]["connectionAvailable"] = false; }, 0.0,
            true},
        {"missing key", [](auto& j) { j["readiness"].erase("connectionAvailable"); }, 0.0, false},
    };
    const QString chrome = QStringLiteral("com.google.Chrome");
    for (const Row& r : rows) {
        TempBridge b;
        const QByteArray bytes = readinessBytes(r.change);
        ASSERT_TRUE(writeAll(b.store.readinessPath() + QStringLiteral("/googleChrome.readiness"), bytes));
        const auto record
            = b.store.loadReadiness(chrome, token, readinessTime.addingSeconds(r.secondsAfterUpdate), 86400);
        EXPECT_EQ(record.has_value(), r.returned) << r.name;
        if (record) {
            EXPECT_EQ(record->browserBundleIdentifier, chrome);
            EXPECT_EQ(record->updatedAt, readinessTime);
        }
        EXPECT_EQ(qmtest::readAll(b.store.readinessPath() + QStringLiteral("/googleChrome.readiness")), bytes)
            << "the reader never changes the file";
    }
}

TEST(Readiness, HostileEntriesAndUnknownBrowsers)
{
    TempBridge b;
    const QString file = b.store.readinessPath() + QStringLiteral("/googleChrome.readiness");
    const QString elsewhere = b.dir.path() + QStringLiteral("/real.readiness");
    // A good record, so the link must be the reason for the refusal.
    ASSERT_TRUE(writeAll(elsewhere, readinessBytes()));
    ASSERT_TRUE(makeFolder(b.store.readinessPath()));
    ASSERT_TRUE(makeLink(elsewhere, file));
    EXPECT_FALSE(b.store.loadReadiness(QStringLiteral("com.google.Chrome"), token, readinessTime, 86400));

    // Removes the link and not its target; otherwise the next write could go through it.
    ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
    // Trailing blanks are legal JSON, so it is the size that makes this record unacceptable.
    ASSERT_TRUE(writeAll(file, readinessBytes() + QByteArray(4096, ' ')));
    EXPECT_FALSE(b.store.loadReadiness(QStringLiteral("com.google.Chrome"), token, readinessTime, 86400));

    // Safari's file is its own; an unknown identifier names no file at all.
    ASSERT_TRUE(writeAll(b.store.readinessPath() + QStringLiteral("/safari.readiness"), readinessBytes()));
    // The file has Safari's name but its record names Chrome, and the two must agree.
    EXPECT_FALSE(b.store.loadReadiness(QStringLiteral("com.apple.Safari"), token, readinessTime, 86400));
    EXPECT_FALSE(b.store.loadReadiness(QStringLiteral("com.google.chrome"), token, readinessTime, 86400));
}
