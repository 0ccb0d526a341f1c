// The shell's figures:
//   BM_MenuBarStatusEverySecond: what the status item does each second of a
//   session: derive the value, compare it with the last one, make its clock
//   text and spoken description.
//   BM_NotificationPost / BM_AuthorizationRefresh: how long a post and an
//   authorization refresh keep the caller (the event loop) from running, on a
//   private bus with the fake notification daemon, once answering and once
//   never answering. Manual time: only the call itself is measured; its
//   answers are delivered between iterations. "p50_us", "p99_us" and
//   "max_us" are the median, the 99th percentile and the slowest call.
#include "app/platform/linux/notifications/DBusNotificationPoster.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/status/MenuBarStatus.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

void BM_MenuBarStatusEverySecond(benchmark::State& state)
{
    MenuBarStatus last;
    double elapsed = 0;
    for (auto _ : state) {
        elapsed += 1;
        const auto status = MenuBarStatus::derive(StudySessionStatus::running, elapsed,
            elapsed > 1800 ? LiveStudyState::passiveStudy : LiveStudyState::computerActivity);
        if (!(status == last)) {
            benchmark::DoNotOptimize(status.clockText());
            benchmark::DoNotOptimize(status.accessibilityDescription());
            last = status;
        }
        if (elapsed > 400000)
            elapsed = 0;
    }
}
BENCHMARK(BM_MenuBarStatusEverySecond)->Unit(benchmark::kNanosecond);

// One private bus per daemon kind, kept for the whole run.
qmtest::FakeDesktopBus* busFor(bool silent)
{
    static std::unique_ptr<qmtest::FakeDesktopBus> answering;
    static std::unique_ptr<qmtest::FakeDesktopBus> neverAnswering;
    auto& bus = silent ? neverAnswering : answering;
    if (!bus) {
        bus = std::make_unique<qmtest::FakeDesktopBus>();
        if (!bus->start(
                {silent ? QStringLiteral("--notifications-silent") : QStringLiteral("--notifications")}))
            bus.reset();
    }
    return bus.get();
}

template<typename Call> void measureCalls(benchmark::State& state, Call call)
{
    const bool silent = state.range(0) != 0;
    qmtest::FakeDesktopBus* bus = busFor(silent);
    if (!bus) {
        state.SkipWithError("no private bus (dbus-run-session missing?)");
        return;
    }
    platform::DBusNotificationPoster poster(bus->connection());
    QuellmarchNotificationService service(poster);
    std::vector<double> samples;
    samples.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call(service);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
        QCoreApplication::processEvents(); // the answers, outside the measured time
    }
    std::sort(samples.begin(), samples.end());
    const auto percentile
        = [&](double p) { return samples[std::size_t(p * double(samples.size() - 1))] * 1e6; };
    state.counters["p50_us"] = percentile(0.5);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["max_us"] = samples.back() * 1e6;
    state.SetLabel(silent ? "daemon never answers" : "daemon answers");
}

void BM_NotificationPost(benchmark::State& state)
{
    measureCalls(state, [](QuellmarchNotificationService& service) {
        service.notifySessionComplete(QStringLiteral("Calculus"), true);
    });
}
BENCHMARK(BM_NotificationPost)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_AuthorizationRefresh(benchmark::State& state)
{
    measureCalls(state, [](QuellmarchNotificationService& service) { service.refreshAuthorization(); });
}
BENCHMARK(BM_AuthorizationRefresh)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
