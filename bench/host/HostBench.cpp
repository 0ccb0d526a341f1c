// The browser host as the browser sees it: a fresh process per connection,
// frames over pipes, the bridge folder in a temporary place.
#include "bridge/BridgeTime.h"
#include "bridge/BrowserBridgeStore.h"
#include "common/time/SystemWallClock.h"
#include "common/values/Uuid.h"
#include "tests/host/HostProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

// Times two costs of the host: launching it up to its first reply, and a run of requests through
// one already launched process. Both benchmarks build a Bridge, publish a running session into its
// store and start hosts that find the folder through an environment variable. The state must be
// written before a host starts, so each round publishes it again with timing paused. Teardown is
// also kept off the clock.
const QUuid session = QUuid::fromString(u"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b");

// Members initialise in declaration order, so dir must stay ahead of root, and root ahead of
// store. Destruction runs backwards, so the folder is removed last.
struct Bridge
{
    Bridge()
        : root(dir.path() + QStringLiteral("/bridge"))
        , store(root)
    {
        token = store.resetForLaunch().value();
    }

    void publishLiveState() const
    {
        bridge::BrowserBridgeState state;
        state.appProcessIdentifier = ::getpid();
        state.sessionRunning = true;
        state.sessionIdentifier = session;
        state.frontmostBrowserBundleIdentifier = QStringLiteral("com.google.Chrome");
        state.updatedAt = SystemWallClock().now();
        (void)store.writeState(state);
    }

    std::unique_ptr<hosttest::HostProcess> start() const
    {
        return std::make_unique<hosttest::HostProcess>(hosttest::hostProgramPath(),
            QList<std::pair<QByteArray, std::optional<QByteArray>>> {
                {"QUELLMARCH_BRIDGE_DIR", QFile::encodeName(root)}});
    }

    QTemporaryDir dir;
    QString root;
    bridge::BrowserBridgeStore store;
    QString token;
};

// Each call makes a new id and timestamp, so no two requests in a batch carry the same event.
QByteArray activityRequest()
{
    const nlohmann::json request {{"protocolVersion", 1}, {"type", "browserActivity"},
        {"event",
            {{"id", uuid::createText().toStdString()}, {"browserDisplayName", "Google Chrome"},
                {"browserBundleIdentifier", "com.google.Chrome"}, {"hostname", "example.org"},
                {"temporaryTabIdentifier", "tab-7"},
                {"timestamp", bridge::formatIso8601Timestamp(SystemWallClock().now()).toStdString()},
                {"eventType", "heartbeat"}, {"isPrivate", false}, {"resourceType", "website"}}}};
    return QByteArray::fromStdString(request.dump());
}

void BM_StartupToFirstReply(benchmark::State& state)
{
    Bridge bridge;
    bridge.publishLiveState();
    const QByteArray ping = R"({"protocolVersion":1,"type":"readinessPing",)"
                            R"("browserBundleIdentifier":"com.google.Chrome","extensionVersion":"1.0.0"})";
    for (auto _ : state) {
        auto host = bridge.start();
        host->writeFrame(ping);
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!host->readFrame()) {
            state.SkipWithError("no reply");
            break;
        }
        state.PauseTiming();
        host->closeInput();
        host->waitForExit();
        host.reset();
        bridge.publishLiveState();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandActivityRequests(benchmark::State& state)
{
    Bridge bridge;
    constexpr int count = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, events from earlier rounds would pile up and later rounds would run
        // against a fuller store.
        bridge.store.removeEvents();
        bridge.publishLiveState();
        QList<QByteArray> requests;
        for (int i = 0; i < count; ++i)
            requests.append(activityRequest());
        auto host = bridge.start();
        state.ResumeTiming();

        int accepted = 0;
        // Each reply is read before the next request is written, so the time covers 1000 round
        // trips in sequence: a result of 50 ms means 0.05 ms per request.
        for (const QByteArray& request : requests) {
            host->writeFrame(request);
            const auto reply = host->readFrame();
            // This matches raw bytes, so a reply with a space after the colon would not count.
            if (reply && reply->contains("\"accepted\":true"))
                ++accepted;
        }

        state.PauseTiming();
        if (accepted != count)
            state.SkipWithError("not every event was queued");
        host->closeInput();
        host->waitForExit();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandActivityRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
