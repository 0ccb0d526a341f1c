/*
 * Builds the whole app for shell tests over fake clocks and services, inside a temporary home that
 * environment variables point to. A test constructs the harness, sets options or stages files and
 * sessions, then calls launch, which composes the app and by default gives it a recorder in place
 * of the engine's session operations. The shell then calls the recorder, which logs each call and
 * changes the session manager, and the test reads the log, the manager or the store. The app works
 * on fakes owned by the harness, so it has to be destroyed before them.
 */
#pragma once

#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/fakes/FakeApplicationIdentity.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeGlobalHotkeyRegistrar.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeLoginItem.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemClockChangeSource.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/services/session/SessionControlling.h"
#include "app/shell/AppComposition.h"
#include "app/shell/QuellmarchApp.h"
#include "app/shell/QuellmarchStatusItemController.h"
#include "common/time/FakeWallClock.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/study/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

namespace shelltest {

// 2026-03-02 09:00 UTC, a Monday.
inline Date mondayMorning()
{
    return Date::fromUnixSeconds(1772442000);
}

// The engine's operations as a test sees them: every call is logged, and
// each does to the session manager what the engine would do to it, through
// the test access (the engine's own operations are not part of the shell).
class RecordingSessionControl final : public SessionControlling
{
public:
    // Keeps a reference to the manager, which must therefore outlive the recorder.
    explicit RecordingSessionControl(SessionManager& manager)
        : m_manager(manager)
    { }

    void pause() override { record(QStringLiteral("pause"), StudySessionStatus::paused); }
    void resume() override { record(QStringLiteral("resume"), StudySessionStatus::running); }
    void endSession() override
    {
        calls << QStringLiteral("endSession");
        // The call is logged before this check, so a failed end still shows in calls. The active
        // session stays in place and only the last error changes, which is how the quit guard can
        // tell that the end did not succeed.
        if (endFails) {
            SessionManagerTestAccess::setLastError(
                m_manager, QStringLiteral("Study activity could not be saved: disk full"));
            return;
        }
        // Drops the active session without touching its status, so a test on the recorder can't
        // expect a completed one.
        SessionManagerTestAccess::setActiveSession(m_manager, nullptr);
    }
    void startPassiveStudy(ConfirmedStudyStateSource source) override
    {
        // The source becomes part of the entry after the colon, so an expected log has to spell
        // out both.
        calls << QStringLiteral("startPassiveStudy:") + toRawValue(source);
    }
    void returnToComputerStudy() override { calls << QStringLiteral("returnToComputerStudy"); }
    void prepareForTermination() override
    {
        // A repeated call leaves no second entry, so the log holds prepareForTermination at most
        // once for each recorder.
        if (prepared)
            return;
        prepared = true;
        calls << QStringLiteral("prepareForTermination");
    }
    void continueRecoveredSession(const std::shared_ptr<StudySession>&) override
    {
        calls << QStringLiteral("continueRecoveredSession");
        // Only clears the pending recovery; the session passed in is not made active, and its
        // status stays as it was.
        m_manager.clearPendingRecoverySession();
    }
    void reviewRecoveredSession(const std::shared_ptr<StudySession>&) override
    {
        calls << QStringLiteral("reviewRecoveredSession");
        m_manager.clearPendingRecoverySession();
    }
    void discardRecoveredSession(const std::shared_ptr<StudySession>&) override
    {
        calls << QStringLiteral("discardRecoveredSession");
        m_manager.clearPendingRecoverySession();
        // Opens the offer to undo, which stays until undoSessionDeletion or
        // clearPendingSessionDeletion withdraws it. No session is removed from the store here.
        SessionManagerTestAccess::setSessionDeletionUndo(m_manager, true, QStringLiteral("Session deleted"));
    }
    bool undoSessionDeletion() override
    {
        calls << QStringLiteral("undoSessionDeletion");
        SessionManagerTestAccess::setSessionDeletionUndo(m_manager, false, std::nullopt);
        // Undo also wipes the last error, whereas clearPendingSessionDeletion leaves it standing.
        m_manager.clearLastError();
        return true;
    }
    void clearPendingSessionDeletion() override
    {
        calls << QStringLiteral("clearPendingSessionDeletion");
        SessionManagerTestAccess::setSessionDeletionUndo(m_manager, false, std::nullopt);
    }

    QStringList calls;
    bool endFails = false;
    bool prepared = false;

private:
    // Logs the call even without an active session; in that case there is no status to change. The
    // status is set on the session object itself, without a check that the step from the old
    // status makes sense.
    void record(const QString& name, StudySessionStatus status)
    {
        calls << name;
        if (const auto& active = m_manager.activeSession())
            active->setStatusRawValue(toRawValue(status));
    }
    SessionManager& m_manager;
};

// The shell over fakes for the machine and the clocks, with its files in a
// temporary home (store, user defaults, templates, checkpoint, dismissals).
class ShellHarness
{
public:
    // The variables are set here, before launch, so that the app finds its folders in the
    // temporary home. Their values use m_home, which works because it is declared before them.
    ShellHarness()
        : m_data("XDG_DATA_HOME", m_home.path() + QStringLiteral("/data"))
        , m_config("XDG_CONFIG_HOME", m_home.path() + QStringLiteral("/config"))
        , m_runtime("XDG_RUNTIME_DIR", m_home.path() + QStringLiteral("/run"))
        , m_bridge("QUELLMARCH_BRIDGE_DIR", m_home.path() + QStringLiteral("/bridge"))
        , wall(mondayMorning())
        , monotonic(5000.0)
    {
        // Programs expect the runtime folder to exist already, unlike the data and config folders,
        // which they create when needed.
        QDir().mkpath(m_home.path() + QStringLiteral("/run"));
        frontmost.activate(QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"));
        // These two are static and outlive a harness, so without the reset one test's window
        // policy would carry over into the next.
        QuellmarchAppDelegate::initialWindowPolicyApplied = false;
        QuellmarchAppDelegate::activationPolicy = QuellmarchAppDelegate::ActivationPolicy::regular;
    }

    // Ends the app while the fakes, the environment variables and the temporary home are all still
    // there, whatever the order of the members.
    ~ShellHarness() { app.reset(); }

    QString home() const { return m_home.path(); }
    QString storePath() const { return m_home.path() + QStringLiteral("/data/Quellmarch/Quellmarch.store"); }

    // A second context on the store file, to stage sessions before launch.
    std::unique_ptr<ModelContext> openStore() const { return ModelContext::open(storePath()); }

    QuellmarchApp& launch(QuellmarchAppOptions options = {})
    {
        // No tray unless a test names one, or the bus whose panels to follow.
        if (!options.trayAvailable && !options.trayBus)
            options.trayAvailable = false;
        // Overrides whatever the caller passed, unlike the tray, the session control and the store
        // path, where the caller's choice is kept.
        options.createsHotkey = false;
        if (!useEngine && !options.storage.makeSessionControl) {
            // The recorder is used only if the test asked neither for the engine nor for a factory
            // of its own. The lambda captures this, so the harness has to stay where it was built.
            options.storage.makeSessionControl
                = [this](SessionManager& manager, BrowserTrackingCoordinating&) {
                      auto recording = std::make_unique<RecordingSessionControl>(manager);
                      // The app's side takes ownership of the recorder; control is a borrowed
                      // pointer, valid only as long as that owner keeps it.
                      control = recording.get();
                      return recording;
                  };
        }
        // The default is the file that openStore opens, so sessions staged before launch are
        // found. With a path of its own, a test can't use openStore to look at the app's store.
        if (options.storage.storePath.isEmpty())
            options.storage.storePath = storePath();
        // The one way the app is put together, over fakes of every service.
        ComposedApp composed = composeApp(
            AppCollaborators {
                .monotonicClock = &monotonic,
                .wallClock = &wall,
                .idleTime = &idle,
                .frontmostApplication = &frontmost,
                .systemEvents = &events,
                .notifications = &notifications,
                .globalHotkey = &hotkey,
                .applications = &applications,
                .applicationIdentity = &applicationIdentity,
                .clockChanges = &clockChanges,
                .loginItem = &loginItem,
            },
            options);
        app = std::move(composed.app);
        return *app;
    }

    // Usable only after launch, as app is null before it.
    SessionManager& manager() { return *app->dependencies().sessionManager(); }

    // The user-defaults file as an earlier run left it: `values` is the text
    // of a JSON object of keys and values.
    void writeUserDefaults(const QByteArray& values) const
    {
        const QString folder = m_home.path() + QStringLiteral("/config/Quellmarch");
        QDir().mkpath(folder);
        // Call this before launch if the app is to start with the values. For example, {"a":true}
        // is written as {"formatVersion":1,"values":{"a":true}}.
        QFile file(folder + QStringLiteral("/user-defaults-v1.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write("{\"formatVersion\":1,\"values\":" + values + "}");
    }

private:
    // Declared first, because the constructor builds the four variables below from its path.
    qmtest::TemporaryFolder m_home;
    qmtest::ScopedEnv m_data;
    qmtest::ScopedEnv m_config;
    qmtest::ScopedEnv m_runtime;
    qmtest::ScopedEnv m_bridge;

public:
    FakeWallClock wall;
    platform::FakeMonotonicClock monotonic;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    platform::FakeNotificationPoster notifications;
    platform::FakeGlobalHotkeyRegistrar hotkey;
    platform::FakeApplicationCatalog applications;
    platform::FakeApplicationIdentity applicationIdentity;
    platform::FakeLoginItem loginItem;
    platform::FakeSystemEventSource events;
    platform::FakeSystemClockChangeSource clockChanges;
    // Null before launch, and also afterwards if useEngine is set or the test brought its own
    // factory.
    RecordingSessionControl* control = nullptr;
    // The engine's own operations instead of the recording stand-in.
    bool useEngine = false;
    std::unique_ptr<QuellmarchApp> app;
};

} // namespace shelltest
