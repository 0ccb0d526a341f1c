// The host as the browser runs it: a real process, frames on its pipes, the
// bridge folder in a temporary place.
#include "bridge/BrowserEventValidationError.h"
#include "common/values/Uuid.h"
#include "tests/host/HostTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace hosttest;
using nlohmann::json;

namespace {

// The tests write a default AppState and then read the queue with this id, so the default has to
// be the same in every instance.
const QUuid session = *AppState().sessionIdentifier;

bool exitedCleanly(const std::optional<int>& status)
{
    // The exit code means something only after a normal exit, so that is checked first. A timeout
    // and a death by signal both count as not clean.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// One round trip. Its expectations do not stop the test, so a missing reply is reported here and
// the caller gets a null JSON value.
json answer(HostProcess& host, const QByteArray& body)
{
    EXPECT_TRUE(host.writeFrame(body));
    const auto reply = host.readFrame();
    EXPECT_TRUE(reply.has_value()) << body.toStdString();
    return reply ? parse(*reply) : json();
}

// Serializes a well-formed request; broken bodies have to go through the overload that takes
// bytes.
json answer(HostProcess& host, const json& request)
{
    return answer(host, bytes(request));
}

// Takes the expected text from the validation error itself, so only the choice of error is tested
// and not its wording.
std::string sentence(bridge::BrowserEventValidationError::Case c)
{
    return bridge::BrowserEventValidationError(c).description().toStdString();
}

// An empty result stands for a reply without the key, which lets the tables compare success and
// refusal in the same way.
std::string errorOf(const json& reply)
{
    return reply.contains("error") ? reply["error"].get<std::string>() : std::string();
}

// Spelled out in full, so a change in the host's wording makes the tests fail.
const std::string malformed = "Malformed Vantorelle native-messaging request.";
const std::string notRunning = "Vantorelle is not running.";
const std::string noSession = "No Vantorelle session is currently running.";
const std::string notFrontmost = "The reporting browser is not the frontmost application.";

// A ping padded with blanks to exactly `size` bytes.
QByteArray pingOfSize(qsizetype size)
{
    QByteArray body = bytes(pingRequest());
    // Blanks after the opening brace are allowed in JSON, so the request keeps its meaning. `size`
    // must not be smaller than the unpadded ping.
    body.insert(1, QByteArray(size - body.size(), ' '));
    return body;
}

} // namespace

// One host serves all rows, so a refused request must not end the connection or affect the next
// one. No app is launched and no state is written, which is why every reply reports the app as not
// running.
TEST(HostProcess, AnswersEachRequestOfTheTable)
{
    struct Row
    {
        const char* name;
        QByteArray body;
        bool accepted;
        std::string error; // empty: the reply has no "error" key
    };
    // Gives a copy of the request with one key set, or removed when the value is a discarded one.
    const auto with = [](json request, const char* key, json value) {
        if (value.is_discarded())
            request.erase(key);
        else
            request[key] = std::move(value);
        return bytes(request);
    };
    // Null cannot mark removal because it is a value under test, as in the row where "paused" is
    // null.
    const json drop = json::value_t::discarded;
    // Here the browser is changed inside the event, whereas the ping row changes it in the request
    // itself.
    json edgeEvent = websiteEvent();
    edgeEvent["browserBundleIdentifier"] = "com.microsoft.edgemac";
    json textTimestamp = websiteEvent();
    textTimestamp["timestamp"] = "yesterday";

    // The last two rows fix the order of the checks: an event that is too old gets that error even
    // with the app away, so it is validated before the app's state matters. Pings and a pause are
    // accepted without the app; an activity is not.
    const std::vector<Row> rows {
        {"not JSON", "{\"protocolVersion\":1", false, malformed},
        {"not an object", "[1,2]", false, malformed},
        {"type missing", with(pingRequest(), "type", drop), false, malformed},
        {"protocol version as text", with(pingRequest(), "protocolVersion", "1"), false, malformed},
        {"protocol version 2", with(pingRequest(), "protocolVersion", 2), false,
            "Unsupported Vantorelle native-messaging protocol version."},
        {"unknown type", with(pingRequest(), "type", "ReadinessPing"), false, malformed},
        {"ping from Edge", with(pingRequest(), "browserBundleIdentifier", "com.microsoft.edgemac"), false,
            malformed},
        {"ping with hyphenated version", bytes(pingRequest("1.2-beta")), false, malformed},
        {"ping with 33 digits", bytes(pingRequest("123456789012345678901234567890123")), false, malformed},
        {"ping with paused as text", with(pingRequest(), "paused", "yes"), false, malformed},
        {"ping with extra keys", with(pingRequest(), "colour", "blue"), true, ""},
        {"ping", bytes(pingRequest()), true, ""},
        {"open without browser", with(openRequest("openQuellmarch"), "browserBundleIdentifier", drop), false,
            malformed},
        {"pause with paused null", with(pauseRequest(true), "paused", nullptr), false, malformed},
        {"pause off", bytes(pauseRequest(false)), true, ""},
        {"activity without event", with(activityRequest(websiteEvent()), "event", drop), false, malformed},
        {"activity from Edge", bytes(activityRequest(edgeEvent)), false, malformed},
        {"activity with text timestamp", bytes(activityRequest(textTimestamp)), false, malformed},
        {"activity 121 s old", bytes(activityRequest(websiteEvent(121))), false,
            sentence(bridge::BrowserEventValidationError::Case::timestampTooOld)},
        {"activity while the app is away", bytes(activityRequest(websiteEvent())), false, notRunning},
    };

    HostEnvironment env;
    auto host = env.start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json reply = answer(*host, row.body);
        // Has to stop the test, because looking up a key in a constant value that is not an object
        // is an error in the JSON library.
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply["accepted"], row.accepted);
        EXPECT_EQ(errorOf(reply), row.error);
        EXPECT_EQ(reply["appRunning"], false);
        // The key is present with a null value, not left out.
        EXPECT_TRUE(reply["sessionIdentifier"].is_null());
    }
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
}

// State, session and command are all in place here, so the accepted reply carries twelve keys; the
// thirteenth, "error", must be absent.
TEST(HostProcess, RepliesCarryTheThirteenKeysInOrderWithTheirCasing)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    const auto command = env.writeCommand(1, QString::fromLatin1(chrome), session);
    auto host = env.start();

    ASSERT_TRUE(host->writeFrame(bytes(activityRequest(websiteEvent()))));
    const auto raw = host->readFrame();
    ASSERT_TRUE(raw);
    // The ordered type keeps the keys as they were sent. The plain one sorts them by name and
    // would hide a wrong order.
    const auto ordered = nlohmann::ordered_json::parse(raw->toStdString());
    std::vector<std::string> keys;
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> {"protocolVersion", "nativeHostVersion", "minimumProtocolVersion",
            "accepted", "appRunning", "sessionRunning", "browserFrontmost", "trackingPaused",
            "sessionIdentifier", "localFilePermission", "filenameLabelsEnabled", "command"}));

    const json reply = parse(*raw);
    EXPECT_EQ(reply["accepted"], true);
    EXPECT_EQ(reply["protocolVersion"], 1);
    EXPECT_EQ(reply["nativeHostVersion"], "0.3.0");
    EXPECT_EQ(reply["minimumProtocolVersion"], 1);
    EXPECT_EQ(reply["appRunning"], true);
    EXPECT_EQ(reply["sessionRunning"], true);
    EXPECT_EQ(reply["browserFrontmost"], true);
    EXPECT_EQ(reply["trackingPaused"], false);
    // At the top level the session is in lower case, while both ids inside the command use the
    // casing of uuid::toText.
    EXPECT_EQ(reply["sessionIdentifier"], uuid::toLowerText(session).toStdString());
    EXPECT_EQ(reply["localFilePermission"], "enabled");
    EXPECT_EQ(reply["filenameLabelsEnabled"], false);
    EXPECT_EQ(reply["command"]["id"], uuid::toText(command.id).toStdString());
    EXPECT_EQ(reply["command"]["sessionIdentifier"], uuid::toText(session).toStdString());
    // The creation time goes out as a number, not as a date text.
    EXPECT_TRUE(reply["command"]["createdAt"].is_number());
    EXPECT_FALSE(reply.contains("error"));
}

TEST(HostProcess, WritesTheReplyKeysInTheirFixedOrder)
{
    HostEnvironment env;
    auto host = env.start();
    ASSERT_TRUE(host->writeFrame(bytes(pingRequest("x"))));
    const auto reply = host->readFrame();
    ASSERT_TRUE(reply);
    // Compares the exact bytes, so even an added blank would fail. Without app and command, the
    // session is null, while the permission and command keys are missing altogether.
    EXPECT_EQ(reply->toStdString(),
        "{\"protocolVersion\":1,\"nativeHostVersion\":\"0.3.0\",\"minimumProtocolVersion\":1,"
        "\"accepted\":false,\"appRunning\":false,\"sessionRunning\":false,\"browserFrontmost\":false,"
        "\"trackingPaused\":false,\"sessionIdentifier\":null,\"filenameLabelsEnabled\":false,"
        "\"error\":\"Malformed Vantorelle native-messaging request.\"}");
}

TEST(HostProcess, AssemblesAPrefixArrivingOneByteAtATime)
{
    HostEnvironment env;
    auto host = env.start();
    const QByteArray framed = frame(bytes(pingRequest()));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(host->write(framed.mid(i, 1)));
        // Give the host the chance to read each byte on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // The body is split as well: ten bytes, a pause, then the rest from offset 4 + 10 = 14. The
    // host has to join short reads in both parts of the frame.
    ASSERT_TRUE(host->write(framed.mid(4, 10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    ASSERT_TRUE(host->write(framed.mid(14)));
    const auto reply = host->readFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(parse(*reply)["accepted"], true);
}

TEST(HostProcess, AnswersARequestOfExactlyTheLimit)
{
    HostEnvironment env;
    auto host = env.start();
    const QByteArray body = pingOfSize(16384);
    // Guards the padding helper, so that a failure below points at the host's limit and not at a
    // body of the wrong size.
    ASSERT_EQ(body.size(), 16384);
    EXPECT_EQ(answer(*host, body)["accepted"], true);
}

TEST(HostProcess, EndsWithoutReadingABodyOverTheLimit)
{
    HostEnvironment env;
    auto host = env.start();
    // Only the prefix is sent and the pipe stays open: a host that waited for
    // the body would never end.
    ASSERT_TRUE(host->write(lengthPrefix(16385)));
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
    // Reading after the exit works because bytes left in a pipe outlive the process that wrote
    // them.
    EXPECT_TRUE(host->readToEnd().isEmpty());
}

TEST(HostProcess, EndsWithoutAReplyOnAZeroLengthOrATruncatedFrame)
{
    const QByteArray ping = frame(bytes(pingRequest()));
    // The first input is followed by a complete ping, which must stay unanswered: after a zero
    // length the host ends instead of looking for the next frame.
    const std::vector<std::pair<const char*, QByteArray>> inputs {
        {"zero length, then a frame", lengthPrefix(0) + ping},
        {"two bytes of prefix", ping.left(2)},
        {"part of a body", ping.left(ping.size() - 3)},
        {"nothing at all", QByteArray()},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        // Every input ends its host, so each one needs a new process.
        HostEnvironment env;
        auto host = env.start();
        ASSERT_TRUE(host->write(input));
        // A cut frame looks like a slow one until the input closes, so those cases need the end of
        // input. The zero length must end the host with the pipe still open. The string_view makes
        // this a comparison of text and not of pointers.
        if (std::string_view(name) != "zero length, then a frame")
            host->closeInput();
        EXPECT_TRUE(exitedCleanly(host->waitForExit()));
        EXPECT_TRUE(host->readToEnd().isEmpty());
    }
}

TEST(HostProcess, AnswersBackToBackRequestsInOrder)
{
    HostEnvironment env;
    auto host = env.start();
    json second = pingRequest();
    second["protocolVersion"] = 2;
    // All three frames arrive in one write, so reading one must not swallow bytes of the next. The
    // first body is valid JSON but not an object.
    ASSERT_TRUE(host->write(frame("null") + frame(bytes(second)) + frame(bytes(pingRequest()))));
    // Closed before any reply is read: requests already in the pipe still have to be answered.
    host->closeInput();
    std::vector<json> replies;
    // Ends when the host closes its output, so a surplus reply would be collected too and break
    // the count.
    while (const auto reply = host->readFrame())
        replies.push_back(parse(*reply));
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(errorOf(replies[0]), malformed);
    EXPECT_EQ(errorOf(replies[1]), "Unsupported Vantorelle native-messaging protocol version.");
    EXPECT_EQ(replies[2]["accepted"], true);
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
}

TEST(HostProcess, SurvivesABrowserThatStoppedReading)
{
    HostEnvironment env;
    auto host = env.start();
    // Comes before the first request, so the first reply already meets a closed pipe. SIGPIPE has
    // its default action in the child, and a host that did nothing about it would die by signal
    // and fail the exit check.
    host->closeOutput();
    ASSERT_TRUE(host->writeFrame(bytes(pingRequest())));
    // The second request shows that the host goes on reading after a failed write.
    ASSERT_TRUE(host->writeFrame(bytes(pingRequest())));
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
}

TEST(HostProcess, QueuesAnEventOnlyWhileTheAppIsLiveAndTracking)
{
    struct Row
    {
        const char* name;
        // Runs only when its row's turn comes, so the id of the reaped process is fresh and the
        // system has had little time to reuse it.
        std::function<void(AppState&)> change;
        bool accepted;
        std::string error;
        // What the reply reports, which is separate from acceptance: with the app live but no
        // session it stays true, and with the app not live it is false even though the state names
        // the browser.
        bool browserFrontmost;
    };
    // State 9.5 seconds old still counts and 10.5 does not; a clock 1.5 seconds ahead is tolerated
    // and 3 is not. Process 1 belongs to another user but exists, so it counts as running. A
    // missing session id gives the same error as no session.
    const std::vector<Row> rows {
        {"fresh", [](AppState&) {}, true, "", true},
        {"9.5 s old", [](AppState& s) { s.age = 9.5; }, true, "", true},
        {"10.5 s old", [](AppState& s) { s.age = 10.5; }, false, notRunning, false},
        {"1.5 s ahead", [](AppState& s) { s.age = -1.5; }, true, "", true},
        {"3 s ahead", [](AppState& s) { s.age = -3; }, false, notRunning, false},
        {"process gone", [](AppState& s) { s.processIdentifier = reapedProcessIdentifier(); }, false,
            notRunning, false},
        {"process id below 1", [](AppState& s) { s.processIdentifier = -1; }, false, notRunning, false},
        {"another user's process", [](AppState& s) { s.processIdentifier = 1; }, true, "", true},
        {"no session", [](AppState& s) { s.sessionRunning = false; }, false, noSession, true},
        {"tracking paused", [](AppState& s) { s.browserTrackingPaused = true; }, false, noSession, true},
        {"Safari in front", [](AppState& s) { s.frontmost = QStringLiteral("com.apple.Safari"); }, false,
            notFrontmost, false},
        {"nothing in front", [](AppState& s) { s.frontmost.reset(); }, false, notFrontmost, false},
        {"no session identifier", [](AppState& s) { s.sessionIdentifier.reset(); }, false, noSession, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new environment for each row keeps queued events and state from reaching the next one.
        HostEnvironment env;
        env.launchApp();
        auto host = env.start();
        // Serving already, so that the state's age is judged at the request
        // and not after a start-up that a busy machine or a sanitizer build
        // stretches past the half-second margins of the rows.
        EXPECT_EQ(errorOf(answer(*host, QByteArray("{}"))), malformed);
        AppState state;
        row.change(state);
        // Written after the host has started, so the host must read the state for each request and
        // not once at start-up.
        env.writeState(state);
        const json reply = answer(*host, activityRequest(websiteEvent()));
        EXPECT_EQ(reply["accepted"], row.accepted);
        EXPECT_EQ(errorOf(reply), row.error);
        EXPECT_EQ(reply["browserFrontmost"], row.browserFrontmost);
        // Input still open: the shutdown's own event must not be counted.
        EXPECT_EQ(env.inboxNames().size(), row.accepted ? 1 : 0);
    }
}

TEST(HostProcess, QueuesTheValidatedEventForTheAppsSession)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    auto host = env.start();
    json event = websiteEvent();
    // Surrounding blanks, capitals and the final dot all have to go, which leaves "example.org".
    event["hostname"] = "  Example.ORG. ";
    ASSERT_EQ(answer(*host, activityRequest(event))["accepted"], true);
    ASSERT_EQ(env.inboxNames().size(), 1);
    // Twenty digits, a hyphen and an upper-case identifier. The fixed width makes the names sort
    // in the order of their numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{20}-[0-9A-F-]{36}\\.event$"))
                    .match(env.inboxNames().first())
                    .hasMatch())
        << env.inboxNames().first().toStdString();

    const QList<json> queued = env.queuedEvents(session);
    ASSERT_EQ(queued.size(), 1);
    // The event keeps the id the browser gave it; only the host name was rewritten.
    EXPECT_EQ(queued[0]["id"], event["id"]);
    EXPECT_EQ(queued[0]["hostname"], "example.org");
    EXPECT_EQ(queued[0]["eventType"], "tabActivated");
}

TEST(HostProcess, StripsAFileNameLabelUnlessTheAppAllowsIt)
{
    struct Row
    {
        // Names the row in failure messages.
        const char* name;
        std::optional<bool> preference; // nothing: no preferences file
        // Writes the preferences under a token other than the one of this launch, which must make
        // them count for nothing.
        bool foreignToken;
        const char* labelSource;
        bool labelKept;
    };
    const std::vector<Row> rows {
        {"no preference file", std::nullopt, false, "filename", false},
        {"labels off", false, false, "filename", false},
        {"labels on under another token", true, true, "filename", false},
        {"labels on", true, false, "filename", true},
        {"manual label, labels off", false, false, "manual", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostEnvironment env;
        env.launchApp();
        env.writeState({});
        if (row.preference) {
            // The token is swapped only while the preferences are written and then put back, so
            // everything else in the environment belongs to the real launch.
            const QString launchToken = env.token;
            if (row.foreignToken)
                env.token = QString(64, QLatin1Char('a'));
            env.writePreferences(*row.preference);
            env.token = launchToken;
        }
        auto host = env.start();
        const json reply = answer(*host, activityRequest(localPDFEvent(row.labelSource)));
        // Removing a label never refuses the event; it is accepted in every row.
        EXPECT_EQ(reply["accepted"], true);
        // With no file the setting is off, and a foreign token turns a stored "on" into "off".
        EXPECT_EQ(reply["filenameLabelsEnabled"], row.preference.value_or(false) && !row.foreignToken);

        const QList<json> queued = env.queuedEvents(session);
        ASSERT_EQ(queued.size(), 1);
        // The label and its source stay or go together. A manual label is kept even with labels
        // off, because the setting concerns only those taken from file names.
        EXPECT_EQ(queued[0].contains("pdfLabel"), row.labelKept);
        EXPECT_EQ(queued[0].contains("pdfLabelSource"), row.labelKept);
        // The identifier remains without the label, so the document can still be told apart.
        EXPECT_EQ(queued[0]["pdfIdentifier"], "0b9f3c1e-6a2d-4c7b-9e8f-1a2b3c4d5e6f");
    }
}

TEST(HostProcess, ReportsReadinessAndTheEndOfTheConnection)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    auto host = env.start();
    EXPECT_EQ(answer(*host, pingRequest("2.0.1"))["accepted"], true);

    auto readiness = env.chromeReadiness();
    ASSERT_TRUE(readiness);
    // The report carries the token of the current launch, which ties it to this run of the app.
    EXPECT_EQ((*readiness)["token"], env.token.toStdString());
    EXPECT_EQ((*readiness)["readiness"]["browserBundleIdentifier"], chrome);
    EXPECT_EQ((*readiness)["readiness"]["extensionVersion"], "2.0.1");
    EXPECT_EQ((*readiness)["readiness"]["nativeHostVersion"], "0.3.0");
    EXPECT_EQ((*readiness)["readiness"]["connectionAvailable"], true);
    // The ping itself queues nothing, so the single event found below must come from the end of
    // the connection.
    EXPECT_TRUE(env.inboxNames().isEmpty());

    // The end of input does two things: it rewrites the readiness as unavailable and queues a
    // disconnect event.
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
    // Read again, since the earlier value is a copy from before the shutdown.
    readiness = env.chromeReadiness();
    ASSERT_TRUE(readiness);
    EXPECT_EQ((*readiness)["readiness"]["connectionAvailable"], false);
    const QList<json> queued = env.queuedEvents(session);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0]["eventType"], "extensionDisconnected");
    EXPECT_EQ(queued[0]["browserBundleIdentifier"], chrome);
    EXPECT_EQ(queued[0]["browserDisplayName"], "Google Chrome");
    // The event concerns the browser as a whole and so names no site.
    EXPECT_FALSE(queued[0].contains("hostname"));
}

TEST(HostProcess, AfterAnEventWithoutVersionOnlyTheDisconnectIsSent)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    auto host = env.start();
    EXPECT_EQ(answer(*host, activityRequest(websiteEvent()))["accepted"], true);
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
    // The activity request carried no extension version, and the shutdown must not make up a
    // readiness report without one.
    EXPECT_FALSE(env.chromeReadiness());
    const QList<json> queued = env.queuedEvents(session);
    // The activity comes first and the disconnect second.
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[1]["eventType"], "extensionDisconnected");
}

TEST(HostProcess, WritesNoReadinessWhileTheAppIsAway)
{
    HostEnvironment env;
    // Launching without writing a state is not enough for the app to count as running.
    env.launchApp();
    auto host = env.start();
    const json reply = answer(*host, pingRequest());
    EXPECT_EQ(reply["accepted"], true);
    EXPECT_EQ(reply["appRunning"], false);
    // The shutdown must leave no trace either, although the accepted ping named both browser and
    // version.
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
    EXPECT_FALSE(env.chromeReadiness());
    EXPECT_TRUE(env.inboxNames().isEmpty());
}

TEST(HostProcess, TouchesNoBridgeFileWhenNoBrowserProvedItself)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    auto host = env.start();
    // Neither request passes validation: the version contains a hyphen and the event is 500
    // seconds old. Both name the browser, yet that alone must not lead to a disconnect at the end.
    answer(*host, pingRequest("1-2"));
    answer(*host, activityRequest(websiteEvent(500)));
    host->closeInput();
    EXPECT_TRUE(exitedCleanly(host->waitForExit()));
    EXPECT_TRUE(QDir(env.store.readinessPath()).isEmpty());
    EXPECT_TRUE(env.inboxNames().isEmpty());
}

TEST(HostProcess, APauseInTheExtensionEndsTheBrowsersActivity)
{
    // Both directions are accepted, but only switching the pause on ends the activity.
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "resumed");
        HostEnvironment env;
        env.launchApp();
        env.writeState({});
        auto host = env.start();
        EXPECT_EQ(answer(*host, pauseRequest(paused))["accepted"], true);
        const QList<json> queued = env.queuedEvents(session);
        // The input is still open, so this counts only what the pause queued and not the event of
        // a shutdown. The assertion also guards the access to the first element.
        ASSERT_EQ(queued.size(), paused ? 1 : 0);
        if (paused) {
            EXPECT_EQ(queued[0]["eventType"], "extensionDisconnected");
        }
    }
}

TEST(HostProcess, DeliversOnePendingCommandPerReplyOldestFirst)
{
    HostEnvironment env;
    env.launchApp();
    env.writeState({});
    // The first argument is the age in seconds, so delivery should run 30, 20, 10. One of the
    // three is bound to the running session and two to none; both kinds are deliverable.
    const auto oldest = env.writeCommand(30);
    const auto middle = env.writeCommand(20, QString::fromLatin1(chrome), session);
    const auto newest = env.writeCommand(10);
    env.writeCommand(61); // out of time
    env.writeCommand(5, QString::fromLatin1(chrome), std::nullopt, QString(64, QLatin1Char('b'))); // foreign
    env.writeCommand(5, QString::fromLatin1(chrome), uuid::create()); // another session
    // Valid but meant for another browser, so it must be neither delivered nor deleted.
    const auto edge = env.writeCommand(5, QStringLiteral("com.microsoft.edgemac"));
    auto host = env.start();

    const json first = answer(*host, pingRequest());
    // Stops before the lookup below, which needs the key to exist in a constant value.
    ASSERT_TRUE(first.contains("command"));
    EXPECT_EQ(first["command"]["id"], uuid::toText(oldest.id).toStdString());
    // The rejected files are gone at once; the deliverable ones wait.
    EXPECT_EQ(env.commandNames(), (QStringList {middle.fileName(), newest.fileName(), edge.fileName()}));

    EXPECT_EQ(answer(*host, pingRequest())["command"]["id"], uuid::toText(middle.id).toStdString());
    // A refusal names the browser too, so it takes the next one.
    const json refused = answer(*host, activityRequest(websiteEvent(200)));
    EXPECT_EQ(refused["accepted"], false);
    EXPECT_EQ(refused["command"]["id"], uuid::toText(newest.id).toStdString());
    // A delivered command is used up, so the fourth request finds none.
    EXPECT_FALSE(answer(*host, pingRequest()).contains("command"));
    // Another browser's command is not ours to take.
    EXPECT_EQ(env.commandNames(), QStringList {edge.fileName()});
}

TEST(HostProcess, OpensTheAppThroughItsDesktopEntryWithoutHandingItThePipe)
{
    for (const char* type : {"openQuellmarch", "openDiagnostics"}) {
        SCOPED_TRACE(type);
        HostEnvironment env;
        auto host = env.start();
        const json reply = answer(*host, openRequest(type));
        // Accepted means that the request was taken; the app still counts as not running because
        // no state has been written.
        EXPECT_EQ(reply["accepted"], true);
        EXPECT_EQ(reply["appRunning"], false);
        // The connection has to stay usable after the launch.
        EXPECT_EQ(answer(*host, pingRequest())["accepted"], true);
        // The output ends only when every copy of its write end is closed, so a started program
        // that had inherited the pipe could add bytes or delay that end.
        host->closeInput();
        // Whatever the started program prints must not reach the browser.
        EXPECT_TRUE(host->readToEnd().isEmpty());
        EXPECT_TRUE(exitedCleanly(host->waitForExit()));
        // The started program runs on its own and may record its launch after the host has gone.
        qmtest::waitUntil([&] { return env.launchCount() > 0; });
        // Exactly one, so a second start by way of the fall-back would be noticed if it had been
        // recorded by then.
        EXPECT_EQ(env.launchCount(), 1);
    }
}
