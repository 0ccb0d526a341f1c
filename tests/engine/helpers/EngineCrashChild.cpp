// A session engine that runs until it is killed: the crash test starts it
// with XDG_DATA_HOME pointing at a temporary folder, lets it record a session
// on the real store and checkpoint file there, and kills it with SIGKILL.
//
// The clocks are fakes that this program moves on by one second per step, so
// the engine's own ticker ticks once per step, a few milliseconds apart.
// Every few steps another application comes to the front. On standard output
// it tells the test, one line per event, written in one piece:
//   session <id>
//   tick <n> <wall ms>           before the step's tick runs
//   saved <id>:<start ms>:<end ms>,...   the session's segments after each store save
//   checkpoint <boundary ms> <saved ms>  after each checkpoint write

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/FileSessionCheckpointStore.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "common/time/FakeWallClock.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace {

// 2026-01-01 00:00:00 UTC.
constexpr double start = 1767225600;
// A step every few milliseconds: the test kills the program a few dozen steps in.
constexpr useconds_t stepPause = 3000;
// A program nobody kills stops on its own.
constexpr int lastStep = 20000;

void say(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // One write per line, so a line is never torn by the kill.
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
}

QString ms(Date date)
{
    return QString::number(date.millisecondsSince1970());
}

// The file store, saying what it wrote.
class ReportingCheckpointStore final : public SessionCheckpointStoring
{
public:
    explicit ReportingCheckpointStore(FileSessionCheckpointStore& store)
        : m_store(store)
    { }
    SessionCheckpointLoadResult load() override { return m_store.load(); }
    Result<void, SessionCheckpointStoreFailure> save(const ActiveSessionCheckpoint& checkpoint) override
    {
        auto saved = m_store.save(checkpoint);
        if (saved) {
            say(QStringLiteral("checkpoint ") + ms(checkpoint.lastConfirmedActivityAt) + QLatin1Char(' ')
                + ms(checkpoint.savedAt));
        }
        return saved;
    }
    Result<void, SessionCheckpointStoreFailure> remove() override { return m_store.remove(); }

private:
    FileSessionCheckpointStore& m_store;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    auto context = ModelContext::open(ModelContext::defaultStorePath());
    if (!context)
        return 2;
    platform::FakeMonotonicClock monotonic(5000.0);
    FakeWallClock wall(Date::fromUnixSeconds(start));
    platform::FakeIdleTimeProvider idle;
    idle.setSeconds(0.0);
    platform::FakeFrontmostApplicationProvider frontmost;
    frontmost.activate(QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"));
    FakeBrowserTrackingCoordinator browser;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences(defaults);
    platform::FakeNotificationPoster notifications;
    FileSessionCheckpointStore files(FileSessionCheckpointStore::defaultRootPath(), wall);
    ReportingCheckpointStore checkpoints(files);
    platform::FakeSystemEventSource events;

    std::shared_ptr<StudySession> session;
    const PersistenceSaveOperation save = [&](ModelContext& c) {
        auto saved = saveModelContext(c);
        if (saved && session) {
            QStringList parts;
            for (const auto& s : session->segments()) {
                parts << s->id().toString(QUuid::WithoutBraces) + QLatin1Char(':') + ms(s->startDate())
                        + QLatin1Char(':') + ms(s->endDate());
            }
            say(QStringLiteral("saved ") + parts.join(QLatin1Char(',')));
        }
        return saved;
    };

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
        .persistenceSaveOperation = save,
    });

    StartSessionRequest request;
    request.subject = QStringLiteral("Organic chemistry");
    request.timingMode = SessionTimingMode::openEnded;
    if (!manager.startSession(request))
        return 3;
    session = manager.activeSession();
    say(QStringLiteral("session ") + session->id().toString(QUuid::WithoutBraces));

    const QString names[] = {QStringLiteral("Pages"), QStringLiteral("Xcode"), QStringLiteral("Terminal")};
    const QString bundles[] = {QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("com.apple.dt.Xcode"),
        QStringLiteral("com.apple.Terminal")};
    for (int step = 1; step <= lastStep; ++step) {
        wall.advance(1.0);
        say(QStringLiteral("tick ") + QString::number(step) + QLatin1Char(' ') + ms(wall.now()));
        // The ticker's deadline passes inside advance(), which ticks.
        monotonic.advance(1.0);
        if (step % 7 == 0) {
            const int i = (step / 7) % 3;
            frontmost.activate(names[i], bundles[i]);
            events.activate(names[i], bundles[i]);
        }
        ::usleep(stepPause);
    }
    return 4;
}
