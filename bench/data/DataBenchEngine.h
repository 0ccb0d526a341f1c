/*
 * Opens the store at the given path and builds a SessionManager on it, handing over the clocks,
 * providers and in-memory stores held beside it. Benchmarks pass the manager to the backup service
 * and take the time from the wall clock here, so both see one clock. Construction works on the
 * file itself, so the caller chooses a path that may be written.
 */
#pragma once

// A session manager over one store file, with fakes for everything else: the
// data benchmarks run the backup service and its screens on it.

#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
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
#include "bench/support/BenchSupport.h"
#include "common/time/FakeWallClock.h"

#include <memory>

namespace qmbench {

struct DataBenchEngine
{
    explicit DataBenchEngine(const QString& storePath)
        : context(ModelContext::open(storePath))
        , monotonic(5000.0)
        , wall(Date::fromUnixSeconds(1767225600))
        , preferences(defaults)
    {
        // Must come before the manager is built, which dereferences the context.
        if (!context)
            qmbench::fail("data bench: cannot open", storePath);
        manager = std::make_unique<SessionManager>(SessionManagerDependencies {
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
    }

    std::unique_ptr<ModelContext> context;
    platform::FakeMonotonicClock monotonic;
    FakeWallClock wall;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    FakeBrowserTrackingCoordinator browser;
    // Has to stay above the preferences, which are constructed from it; members are initialized in
    // the order of declaration, not of the initializer list.
    InMemoryUserDefaults defaults;
    PreferencesStore preferences;
    platform::FakeNotificationPoster notifications;
    platform::FakeSystemEventSource events;
    InMemorySessionCheckpointStore checkpoints;
    // Held by pointer because it can be built only after the context is checked. Declared last so
    // that it is destroyed first, while the context and the other dependencies it was given still
    // exist.
    std::unique_ptr<SessionManager> manager;
};

} // namespace qmbench
