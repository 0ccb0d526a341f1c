#include "bridge/BridgeTime.h"
#include "bridge/BrowserBridgeStore.h"
#include "bridge/BrowserEventValidator.h"

#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace bridge;

namespace {

const Date now = Date(788918400.0);
const QUuid session = QUuid::fromString(QStringLiteral("aaaaaaaa-2222-4333-8444-bbbbbbbbbbbb"));

// A typical event as the extension sends it: a website tab with its host.
QByteArray websiteEvent(int n)
{
    BrowserActivityEvent e;
    e.id = QUuid::createUuid();
    e.browserDisplayName = QStringLiteral("Google Chrome");
    e.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    e.hostname = QStringLiteral("lecture-notes.example.edu");
    e.temporaryTabIdentifier = QStringLiteral("tab-") + QString::number(n);
    e.timestamp = now.addingSeconds(-1.5);
    e.eventType = BrowserActivityEventType::tabNavigated;
    e.localFilePermission = BrowserLocalFilePermission::enabled;
    return e.encoded();
}

// Draining an inbox that the host filled with 500 events while the app was
// busy: list, read, decode and delete every file.
void BM_DrainInbox500(benchmark::State& state)
{
    QTemporaryDir dir;
    const BrowserBridgeStore store(dir.path() + QStringLiteral("/bridge"));
    const QString token = store.resetForLaunch().value();
    std::vector<QByteArray> events;
    for (int i = 0; i < 500; ++i)
        events.push_back(websiteEvent(i));

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 500; ++i)
            (void)store.enqueueEvent(
                events[static_cast<std::size_t>(i)], token, session, now.addingSeconds(i * 0.001));
        state.ResumeTiming();
        const auto payloads = store.drainEvents(token, session);
        if (payloads.size() != 500)
            state.SkipWithError("not every event came back");
        benchmark::DoNotOptimize(payloads.data());
    }
}
BENCHMARK(BM_DrainInbox500)->Unit(benchmark::kMillisecond);

// The same drain followed by the app's second validation of every payload.
void BM_DrainAndValidateInbox500(benchmark::State& state)
{
    QTemporaryDir dir;
    const BrowserBridgeStore store(dir.path() + QStringLiteral("/bridge"));
    const QString token = store.resetForLaunch().value();
    const BrowserEventValidator validator;
    std::vector<QByteArray> events;
    for (int i = 0; i < 500; ++i)
        events.push_back(websiteEvent(i));

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 500; ++i)
            (void)store.enqueueEvent(events[static_cast<std::size_t>(i)], token, session, now);
        state.ResumeTiming();
        int accepted = 0;
        for (const auto& payload : store.drainEvents(token, session))
            accepted += validator.validate(payload.eventData, now).ok() ? 1 : 0;
        if (accepted != 500)
            state.SkipWithError("not every event was valid");
    }
}
BENCHMARK(BM_DrainAndValidateInbox500)->Unit(benchmark::kMillisecond);

// One event from raw bytes: size check, JSON decoding and every rule.
void BM_ValidateEventBytes(benchmark::State& state)
{
    const BrowserEventValidator validator;
    const QByteArray event = websiteEvent(1);
    for (auto _ : state) {
        auto outcome = validator.validate(event, now);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_ValidateEventBytes)->Unit(benchmark::kMicrosecond);

// One already decoded event (the host decodes it with its request).
void BM_ValidateDecodedEvent(benchmark::State& state)
{
    const BrowserEventValidator validator;
    const BrowserActivityEvent event = BrowserActivityEvent::decode(websiteEvent(1)).value();
    for (auto _ : state) {
        auto outcome = validator.validate(event, now);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_ValidateDecodedEvent)->Unit(benchmark::kMicrosecond);

} // namespace
