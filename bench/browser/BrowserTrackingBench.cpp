/*
 * Measures one poll of browser tracking, first with an empty inbox and then with twenty queued
 * events. Both benchmarks build a RunningTracking, which wires store, receiver, status service and
 * coordinator together over a temporary folder and starts tracking. Events enter through the store
 * with the receiver's token and leave as the updates processBridgeEvents returns. The two loops
 * move the shared fake clock on by one second before each poll, so time passes only as they say.
 */
#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "bench/support/BenchSupport.h"
#include "common/time/FakeWallClock.h"

#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");
const QUuid session = QUuid::fromString(QStringLiteral("aaaaaaaa-2222-4333-8444-bbbbbbbbbbbb"));

// Browser tracking as the app runs it during a session, over a real bridge
// folder, with Google Chrome in front.
struct RunningTracking
{
    RunningTracking()
        : store(dir.path() + QStringLiteral("/bridge"))
        , wall(Date(788918400.0))
        , receiver(
              [&] {
                  BrowserEventReceiver::Options options;
                  options.bridgeStore = store;
                  options.applicationProcessIdentifier = ::getpid();
                  options.startsPresenceRefresh = false;
                  options.observesTermination = false;
                  return options;
              }(),
              wall, monotonic)
        , status(wall, store, NativeHostRegistrationChecker(dir.path() + QStringLiteral("/home")))
        , coordinator(bridge::BrowserEventValidator {}, receiver, BrowserActivityResolver {}, status, wall)
    {
        // Checked once here because queueWebsiteEvent dereferences the token without looking.
        if (!receiver.bridgeToken())
            qmbench::fail(
                "the bridge folder could not be prepared", receiver.setupError().value_or(QString()));
        // Uses the same session id and bundle identifier as the queued events, so that they belong
        // to the tracked session and the browser in front.
        coordinator.startTracking(session, chrome, false, wall.now());
    }

    // A website event as the host queues it: a tab switch, received now.
    void queueWebsiteEvent(int n)
    {
        bridge::BrowserActivityEvent e;
        e.id = QUuid::createUuid();
        e.browserDisplayName = QStringLiteral("Google Chrome");
        e.browserBundleIdentifier = chrome;
        // Hosts repeat after 5 events and tabs after 3, so neighbouring events differ in both and
        // a pair returns only after 15: event 0 is site-0 in tab-0, event 3 is site-3 in tab-0.
        e.hostname = QStringLiteral("site-%1.example.edu").arg(n % 5);
        e.temporaryTabIdentifier = QStringLiteral("tab-%1").arg(n % 3);
        e.timestamp = wall.now();
        e.eventType = bridge::BrowserActivityEventType::tabActivated;
        e.localFilePermission = bridge::BrowserLocalFilePermission::enabled;
        (void)store.enqueueEvent(e.encoded(), *receiver.bridgeToken(), session, wall.now());
    }

    // Declared first, so it exists before the store takes its path and is removed only after the
    // members below are destroyed. The store and the clocks must likewise stay above the receiver,
    // whose initializer uses them.
    QTemporaryDir dir;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall;
    platform::FakeMonotonicClock monotonic;
    BrowserEventReceiver receiver;
    BrowserExtensionStatusService status;
    BrowserTrackingCoordinator coordinator;
};

// The poll of every second of every session: the state file rewritten, the
// extension status refreshed, an empty inbox looked at.
void BM_PollEmptyInbox(benchmark::State& state)
{
    RunningTracking tracking;
    for (auto _ : state) {
        tracking.wall.advance(1);
        const auto updates = tracking.coordinator.processBridgeEvents(tracking.wall.now());
        benchmark::DoNotOptimize(updates);
    }
}
BENCHMARK(BM_PollEmptyInbox)->Unit(benchmark::kMicrosecond);

// A poll that drains, validates and resolves 20 queued events.
void BM_PollDrainingTwentyEvents(benchmark::State& state)
{
    RunningTracking tracking;
    // Runs on across iterations: one poll ends with event 19 (site-4, tab-1) and the next starts
    // with event 20 (site-0, tab-2), which keeps the activity changing.
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Advanced before queueing, so the events carry the very time the poll is given.
        tracking.wall.advance(1);
        for (int i = 0; i < 20; ++i)
            tracking.queueWebsiteEvent(n++);
        state.ResumeTiming();
        const auto updates = tracking.coordinator.processBridgeEvents(tracking.wall.now());
        // An empty result would mean timing a poll that did no work. The call does not leave the
        // body; the loop ends at its next check.
        if (updates.empty())
            state.SkipWithError("the events changed nothing");
        benchmark::DoNotOptimize(updates);
    }
}
BENCHMARK(BM_PollDrainingTwentyEvents)->Unit(benchmark::kMicrosecond);

} // namespace
