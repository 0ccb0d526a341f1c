// Request handling in-process, on a clock the test sets.
#include "host/NativeHost.h"

#include "bridge/BridgeTime.h"
#include "common/time/FakeWallClock.h"
#include "host/NativeHostRequest.h"
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace hosttest;
using nlohmann::json;

namespace {

// A fixed instant keeps the ages below exact, with no time passing between writing a state and
// judging it.
const Date start = Date::fromUnixSeconds(1767225600); // 2026-01-01 00:00:00 UTC

// Runs the host object inside the test on a fake clock, with a callback that counts launches
// instead of starting a program. The host is declared last because its constructor is handed the
// store, the clock and the callback over launches, which must exist by then.
class NativeHostTest : public ::testing::Test
{
protected:
    NativeHostTest()
        : host(env.store, clock, [this] { ++launches; })
    {
        env.launchApp();
    }

    // Stamps by the fake clock, unlike the environment's own writeState, whose real time would be
    // unrelated to the host's.
    void writeState(double age, bool sessionRunning = true)
    {
        bridge::BrowserBridgeState state;
        state.appProcessIdentifier = ::getpid();
        state.sessionRunning = sessionRunning;
        state.sessionIdentifier = AppState().sessionIdentifier;
        state.frontmostBrowserBundleIdentifier = QString::fromLatin1(chrome);
        state.updatedAt = clock.now().addingSeconds(-age);
        ASSERT_TRUE(env.store.writeState(state).ok());
    }

    // Replaces the real-time stamp of websiteEvent with one from the fake clock. No permission
    // means the key is erased, not set to null.
    json event(double age, std::optional<const char*> permission) const
    {
        json e = websiteEvent();
        e["timestamp"] = bridge::formatIso8601Timestamp(clock.now().addingSeconds(-age)).toStdString();
        if (permission)
            e["localFilePermission"] = *permission;
        else
            e.erase("localFilePermission");
        return e;
    }

    json handle(const json& request) { return parse(host.handleRequest(bytes(request)).encoded()); }

    HostEnvironment env;
    FakeWallClock clock {start};
    int launches = 0;
    host::NativeHost host;
};

} // namespace

TEST_F(NativeHostTest, JudgesTheAppLiveFromTwoSecondsAheadToTenSecondsOld)
{
    // Both limits are inclusive: 10 s old and 2 s ahead still pass, and one millisecond beyond
    // either fails.
    const std::vector<std::pair<double, bool>> ages {
        {0, true}, {10, true}, {10.001, false}, {-2, true}, {-2.001, false}};
    for (const auto& [age, live] : ages) {
        SCOPED_TRACE(age);
        writeState(age);
        EXPECT_EQ(host.loadLiveState(clock.now()).has_value(), live);
    }
}

TEST_F(NativeHostTest, KeepsThePermissionOfTheLastEventThatPassedValidation)
{
    writeState(0);
    json reply = handle(activityRequest(event(0, "permissionRequired")));
    EXPECT_EQ(reply["accepted"], true);
    EXPECT_EQ(reply["localFilePermission"], "permissionRequired");

    // At 121 s old the event fails validation, so its "enabled" is not taken over and the reply
    // repeats the earlier permission.
    reply = handle(activityRequest(event(121, "enabled")));
    EXPECT_EQ(reply["accepted"], false);
    EXPECT_EQ(reply["localFilePermission"], "permissionRequired");
    EXPECT_EQ(host.lastLocalFilePermission(), bridge::BrowserLocalFilePermission::permissionRequired);

    // An event that passes without a permission clears it, even when the app
    // then refuses it.
    clock.advance(30);
    // The state is now 30 s old, past the 10 s limit, but the event is stamped with the advanced
    // clock and so still passes validation.
    reply = handle(activityRequest(event(0, std::nullopt)));
    EXPECT_EQ(reply["error"], "Vantorelle is not running.");
    EXPECT_FALSE(reply.contains("localFilePermission"));
    EXPECT_EQ(host.lastBrowser(), bridge::SupportedBrowser::googleChrome);
}

TEST_F(NativeHostTest, RemembersOnlyValidVersionsAndValidatedBrowsers)
{
    // Neither request leaves a trace: the first has a malformed version, the second a good version
    // on an event that is too old.
    handle(pingRequest("1-2"));
    handle(activityRequest(event(121, "enabled"), "2.0"));
    EXPECT_FALSE(host.lastBrowser());
    EXPECT_FALSE(host.lastExtensionVersion());

    // Browser and version are judged separately, so a bad version does not keep the browser from
    // being remembered. No state was written in this test, so this needs no live app.
    handle(activityRequest(event(0, "enabled"), "beta"));
    EXPECT_EQ(host.lastBrowser(), bridge::SupportedBrowser::googleChrome);
    EXPECT_FALSE(host.lastExtensionVersion());

    handle(activityRequest(event(0, "enabled"), "3.1"));
    EXPECT_EQ(host.lastExtensionVersion(), QStringLiteral("3.1"));
    handle(pingRequest("4"));
    EXPECT_EQ(host.lastExtensionVersion(), QStringLiteral("4"));
}

TEST_F(NativeHostTest, OpensTheAppForBothOpenRequestsOnly)
{
    json noBrowser = openRequest("openQuellmarch");
    noBrowser.erase("browserBundleIdentifier");
    // A request without a browser is refused before the launch callback runs.
    EXPECT_EQ(handle(noBrowser)["accepted"], false);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(handle(openRequest("openQuellmarch"))["accepted"], true);
    EXPECT_EQ(handle(openRequest("openDiagnostics"))["accepted"], true);
    EXPECT_EQ(launches, 2);
}

TEST_F(NativeHostTest, ShowsTheSessionOnlyWhileItRuns)
{
    writeState(0, false);
    const json reply = handle(pingRequest());
    EXPECT_EQ(reply["appRunning"], true);
    EXPECT_EQ(reply["sessionRunning"], false);
    // The state file does hold an identifier, so the null is the host's doing. Since reply is
    // const, the key has to be present for this lookup to be valid.
    EXPECT_TRUE(reply["sessionIdentifier"].is_null());
}

TEST(NativeHostRequest, DecodesOptionalKeysStrictlyByType)
{
    const auto decode = [](const char* text) { return host::NativeHostRequest::decode(QByteArray(text)); };
    // An explicit null counts as an absent key, whereas a value of the wrong type below rejects
    // the whole request.
    const auto nullPaused = decode(R"({"protocolVersion":1,"type":"x","paused":null})");
    ASSERT_TRUE(nullPaused);
    EXPECT_FALSE(nullPaused->paused);
    EXPECT_FALSE(decode(R"({"protocolVersion":1,"type":"x","paused":"true"})"));
    EXPECT_FALSE(decode(R"({"protocolVersion":1,"type":"x","extensionVersion":1})"));
    EXPECT_FALSE(decode(R"({"protocolVersion":1.5,"type":"x"})"));
    EXPECT_FALSE(decode(R"({"protocolVersion":1,"type":"x","event":{"id":"nope"}})"));
    EXPECT_FALSE(decode("{\"protocolVersion\":1,\"type\":\"\xff\"}"));
    // Unknown keys are ignored, and decoding passes on a protocol version of 7 without judging it.
    const auto extra = decode(R"({"protocolVersion":7,"type":"x","more":[1]})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->protocolVersion, 7);
}
