/*
 * Gives engine tests a session manager that can be built, dropped and built again on the same
 * files, and ways to look at what it stored. A test sets the switches, calls build(), moves the
 * fakes, then reads the store through a second connection, which shows saved rows and not the
 * objects the manager holds in memory. The order of the harness's members matters: the temporary
 * folder and its environment variable come before the parts that look up their paths through it.
 */
#pragma once

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/FileSessionCheckpointStore.h"
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeApplicationIdentity.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "common/time/FakeWallClock.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace enginetest {

// 2026-01-01 00:00:00 UTC.
inline constexpr double januaryFirst2026 = 1767225600;

// wallAt(3600) is 01:00:00 UTC on that day, the time at which the harness's wall clock starts.
inline Date wallAt(double secondsAfterJanuaryFirst)
{
    return Date::fromUnixSeconds(januaryFirst2026 + secondsAfterJanuaryFirst);
}

// A session as the store holds it while it runs: `segments` closed stretches
// of `length` seconds from `start`, the last one still growing.
inline std::shared_ptr<StudySession> insertRunningSession(ModelContext& context, Date start, int segments,
    double length = 10.0, SessionTimingMode timing = SessionTimingMode::timer)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("Organic chemistry");
    f.goal = QStringLiteral("Chapter 4");
    f.notesStorage = QString::fromLatin1("");
    // Four hours for a timer session, 0 for another timing mode.
    f.plannedDuration = timing == SessionTimingMode::timer ? 4 * 3600.0 : 0.0;
    f.timingModeStorage = toRawValue(timing);
    f.startDate = start;
    f.statusRawValue = QStringLiteral("running");
    // Kept equal to the sum of the stretches below: two segments of 10 seconds give 20.
    f.timerDuration = segments * length;
    f.unclassifiedDurationStorage = 0.0;
    f.ignoredDurationStorage = 0.0;
    f.calculationVersionStorage = 3;
    f.studyModeStorage = QStringLiteral("computerBased");
    f.schemaVersionStorage = 2;
    // This function doesn't call save(), so the caller must do it before a second connection is
    // expected to see the rows.
    auto session = context.insert(std::make_shared<StudySession>(f));
    for (int i = 0; i < segments; ++i) {
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        // The stretches lie end to end without gaps. With a length of 10, the second one (i = 1)
        // runs from 10 to 20 seconds after the start.
        g.startDate = start.addingSeconds(i * length);
        g.endDate = start.addingSeconds((i + 1) * length);
        g.duration = length;
        // Even positions get Xcode and odd ones Pages, so two neighbouring stretches never belong
        // to the same application.
        g.applicationName = i % 2 ? QStringLiteral("Pages") : QStringLiteral("Xcode");
        g.bundleIdentifier
            = i % 2 ? QStringLiteral("com.apple.iWork.Pages") : QStringLiteral("com.apple.dt.Xcode");
        g.classificationRawValue = QStringLiteral("focused");
        g.activitySourceRawValue = QStringLiteral("application");
        auto segment = std::make_shared<ActivitySegment>(g);
        segment->setSession(session);
    }
    return session;
}

// A session manager over real parts where they matter (an SQLite file and
// the checkpoint folder in a temporary XDG data folder) and fakes for the
// clocks, the machine and browser tracking.
class EngineHarness
{
public:
    EngineHarness()
        : m_env("XDG_DATA_HOME", m_home.path())
        , monotonic(1000.0)
        , wall(wallAt(3600))
        , preferences(defaults)
        , fileCheckpoints(FileSessionCheckpointStore::defaultRootPath(), wall)
    {
        frontmost.activate(QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"));
        // Opened in the body, when m_env has already been set, so the default store path is looked
        // up under the temporary folder.
        context = ModelContext::open(ModelContext::defaultStorePath());
    }

    QString home() const { return m_home.path(); }
    QString storePath() const { return ModelContext::defaultStorePath(); }

    // Calling it again stands for the next launch on the same files. A reference returned by an
    // earlier call is dead afterwards. It needs an open context: a test that has reset it must
    // open it again first.
    SessionManager& build()
    {
        // Without this the new manager would be constructed while the old one is still alive, both
        // working on the same context and fakes.
        manager.reset();
        manager = std::make_unique<SessionManager>(SessionManagerDependencies {
            .modelContext = *context,
            .monotonicTimeProvider = monotonicOverride ? *monotonicOverride : monotonic,
            .wallClock = wall,
            .idleTimeProvider = idle,
            .frontmostApplicationProvider = frontmostOverride
                ? *frontmostOverride
                : static_cast<platform::FrontmostApplicationProviding&>(frontmost),
            .browserTracking = browser,
            .preferences = preferences,
            .notificationPoster = notifications,
            .checkpointStore = useMemoryCheckpoints
                ? static_cast<SessionCheckpointStoring&>(memoryCheckpoints)
                : fileCheckpoints,
            .systemEventSource = events,
            .persistenceSaveOperation = saveOperation,
            .launchMoment = std::nullopt,
            .ownBundleIdentifier = ownBundleIdentifier,
            .tickerInterval = tickerInterval,
            .applicationIdentity = &identity,
        });
        return *manager;
    }

    // A second connection to the same file, to see what was stored.
    std::unique_ptr<ModelContext> reopen() const { return ModelContext::open(storePath()); }

    // Chosen before build().
    bool useMemoryCheckpoints = false;
    // A test can put its own function here to control what happens when the manager saves.
    PersistenceSaveOperation saveOperation = saveModelContext;
    QString ownBundleIdentifier;
    // Null means the harness's own fake is used. The harness doesn't own what this or
    // monotonicOverride points to, so the test must keep it alive.
    platform::FrontmostApplicationProviding* frontmostOverride = nullptr;
    const platform::MonotonicTimeProviding* monotonicOverride = nullptr;
    double tickerInterval = 1.0;

private:
    // Members are initialised in the order they are declared, so the variable is set before
    // fileCheckpoints asks for its default root path. They are destroyed in reverse, so the
    // store's connection closes before the variable's guard and the folder go.
    qmtest::TemporaryFolder m_home;
    qmtest::ScopedEnv m_env;

public:
    std::unique_ptr<ModelContext> context;
    platform::FakeMonotonicClock monotonic;
    FakeWallClock wall;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    // Which identifiers name one program; each its own until joined.
    platform::FakeApplicationIdentity identity;
    FakeBrowserTrackingCoordinator browser;
    // Must stay ahead of preferences, which is constructed from it. In the same way wall must stay
    // ahead of fileCheckpoints.
    InMemoryUserDefaults defaults;
    PreferencesStore preferences;
    platform::FakeNotificationPoster notifications;
    platform::FakeSystemEventSource events;
    FileSessionCheckpointStore fileCheckpoints;
    InMemorySessionCheckpointStore memoryCheckpoints;
    // Declared last and so destroyed first, while the parts it was built from still exist.
    std::unique_ptr<SessionManager> manager;
};

// A session as the store holds it, read through a connection of its own that
// stays open while this lives (the session's children load lazily from it).
struct StoredSession
{
    // Declared before the session so that it is destroyed after it.
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<StudySession> session;

    // Null for an id the store doesn't hold, so a test checks the bool before it uses the arrow.
    StudySession* operator->() const { return session.get(); }
    explicit operator bool() const { return session != nullptr; }
};

inline StoredSession storedSession(const EngineHarness& h, const QUuid& id)
{
    auto context = h.reopen();
    // Looked up before the context is moved into the result. The move changes the owner and not
    // the context object, so the session's connection stays the same.
    auto session = context->session(id);
    return {std::move(context), std::move(session)};
}

} // namespace enginetest
