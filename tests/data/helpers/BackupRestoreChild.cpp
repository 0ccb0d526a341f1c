// A program that restores a backup by replacement into a store and is killed
// with SIGKILL while it does: the kill test starts it with the store's path,
// the backup file, a folder for the safety backup and a delay in
// microseconds. When the restore's save begins, a thread sends SIGKILL to
// this process after the delay; a restore that finishes first waits for it.
// A negative delay kills the process as soon as the restore has returned.
// On standard output it says "saving" when the save begins and "restored"
// when the restore returned, each line in one write.

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/data/QuellmarchBackupService.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"
#include "app/model/ModelContext.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "common/time/FakeWallClock.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

void say(const char* line)
{
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, line, std::strlen(line));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString storePath = QString::fromLocal8Bit(argv[1]);
    const QString backupPath = QString::fromLocal8Bit(argv[2]);
    const QString safetyFolder = QString::fromLocal8Bit(argv[3]);
    const long delay = std::atol(argv[4]);

    auto context = ModelContext::open(storePath);
    if (!context)
        return 3;
    auto report = QuellmarchBackupService::readBackup(backupPath);
    if (!report)
        return 4;
    platform::FakeMonotonicClock monotonic(5000.0);
    FakeWallClock wall(Date::fromUnixSeconds(1767225600));
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    FakeBrowserTrackingCoordinator browser;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences(defaults);
    platform::FakeNotificationPoster notifications;
    platform::FakeSystemEventSource events;
    InMemorySessionCheckpointStore checkpoints;
    SessionManager manager(SessionManagerDependencies {
        .modelContext = *context,
        .monotonicTimeProvider = monotonic,
        .wallClock = wall,
        .idleTimeProvider = idle,
        .frontmostApplicationProvider = frontmost,
        .browserTracking = browser,
        .preferences = preferences,
        .notificationPoster = notifications,
        .checkpointStore = checkpoints,
        .systemEventSource = events,
    });

    const PersistenceSaveOperation killedWhileSaving = [delay](ModelContext& c) {
        say("saving\n");
        if (delay < 0)
            return saveModelContext(c);
        std::thread([delay] {
            ::usleep(useconds_t(delay));
            ::kill(::getpid(), SIGKILL);
        }).detach();
        return saveModelContext(c);
    };
    const auto restored = QuellmarchBackupService::restoreReplacing(
        report->document, manager, wall.now(), killedWhileSaving, [&](const QuellmarchBackupDocument& d) {
            return QuellmarchBackupService::writePreRestoreBackup(d, safetyFolder, wall.now());
        });
    say(restored ? "restored\n" : "failed\n");
    if (delay < 0)
        ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}
