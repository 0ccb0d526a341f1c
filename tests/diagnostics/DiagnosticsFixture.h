#pragma once

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/diagnostics/BrowserDiagnosticsViewModel.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "common/time/FakeWallClock.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <memory>

namespace diagnosticstest {

// 2026-01-01 00:00:00 UTC.
inline constexpr Date start = Date::fromUnixSeconds(1767225600.0);

// Keeps what was copied; refuses when told to.
class FakeClipboard final : public ClipboardWriting
{
public:
    bool writeText(const QString& text) override
    {
        if (refuses)
            return false;
        copied = text;
        return true;
    }
    bool refuses = false;
    QString copied;
};

// Browser tracking for real (receiver, status service, coordinator) over a
// temporary bridge folder and a temporary home, with an installed host
// program to register, a fake catalog and clipboard, and a fake clock.
struct DiagnosticsWorld
{
    DiagnosticsWorld();
    ~DiagnosticsWorld();

    BrowserDiagnosticsViewModel::Environment environment();
    std::unique_ptr<BrowserDiagnosticsViewModel> makeModel();

    void installChrome(std::optional<QString> version = QStringLiteral("120.0.6099.109"));
    // Writes "state.json" as the app would, naming `pid`, dated `age` seconds ago.
    void writeState(std::int32_t pid, double age, bool sessionRunning = false, bool paused = false);
    // Registers the host for Chrome in the temporary home.
    void registerChrome();
    QString manifestPath() const;

    qmtest::TemporaryFolder dir;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall {start};
    platform::FakeMonotonicClock monotonic {50.0};
    std::unique_ptr<BrowserEventReceiver> receiver;
    std::unique_ptr<BrowserExtensionStatusService> status;
    std::unique_ptr<BrowserTrackingCoordinator> coordinator;
    platform::FakeApplicationCatalog catalog;
    FakeClipboard clipboard;
    platform::ApplicationBundle bundle;
    SystemDescription system {
        QStringLiteral("Linux debian 12 (kernel 6.1.0-18-amd64)"), QStringLiteral("x86-64 (x86_64)")};
};

// The pid of a child that has exited and been reaped: no process has it.
std::int32_t deadProcessIdentifier();

QStringList linesOf(const QString& text);

} // namespace diagnosticstest
