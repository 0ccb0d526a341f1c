/*
 * Builds the app's long-lived objects in one pass, each step handing earlier objects to later ones
 * by reference, so the order of the steps is also their order of dependency. Clocks, idle time,
 * notifications and system events come from the platform bundle kept in the container. Opening the
 * local store is the turning point: if it fails, the constructor records a text for the failure
 * screen and returns with everything after it still null. If it succeeds, the session manager is
 * assembled from the objects above it, followed by the session control and the appearance
 * controller. Teardown releases the engine by hand, last built first.
 */
#include "app/shell/AppDependencies.h"

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/FileSessionCheckpointStore.h"
#include "app/model/ModelContext.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/FileUserDefaults.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/services/updates/VantorelleUpdater.h"
#include "app/shell/ApplicationAppearanceController.h"
#include "app/shell/EngineSessionControl.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

AppDependencies::AppDependencies(
    const ShellPlatform& platform, const AppStorageLocations& locations, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
    // The browser bridge first, in every case: it publishes that the app runs
    // (its presence) and withdraws the state file when the app quits.
    BrowserEventReceiver::Options receiverOptions;
    // applicationProcessIdentifier is set from Qt's 64-bit process id, narrowed here to 32 bits.
    receiverOptions.applicationProcessIdentifier = std::int32_t(QCoreApplication::applicationPid());
    m_browserEventReceiver = std::make_unique<BrowserEventReceiver>(
        receiverOptions, m_platform.wallClock, m_platform.monotonicClock);

    // The user defaults are read before the store: the updater keeps its
    // switch there, and the delegate's start-hidden flag works without a store.
    m_userDefaults = FileUserDefaults::makeStandard();

    // 1. Templates, loaded at once.
    m_templateStore = std::make_unique<SessionTemplateStore>(
        FileSessionTemplateRepository::makeDefault(m_platform.wallClock), m_platform.wallClock);

    // 2. Updates, from the compiled-in Info dictionary.
    const nlohmann::json info = infoDictionary::bundled();
    m_updateController = std::make_unique<VantorelleUpdateController>(
        info, true, VantorelleUpdater::factory(info, *m_userDefaults, m_platform.wallClock));

    // 3. The local store.
    QString description;
    const QString storePath
        = locations.storePath.isEmpty() ? ModelContext::defaultStorePath() : locations.storePath;
    // Failure comes back as a null pointer, with the reason written into description; that reason
    // ends up inside the parentheses of the failure text.
    m_modelContext = ModelContext::open(storePath, &description);
    if (!m_modelContext) {
        // Leaving here keeps the receiver, user defaults, templates and updates usable, which is
        // why their accessors return references. What is built further down stays null, so those
        // accessors return pointers that callers must check.
        m_startupFailure = storageFailureText(description);
        return;
    }

    // 4. What needs the store, in order.
    m_preferences = std::make_unique<PreferencesStore>(*m_userDefaults);
    m_notificationService = std::make_unique<QuellmarchNotificationService>(m_platform.notifications);
    m_checkpointStore = std::make_unique<FileSessionCheckpointStore>(
        FileSessionCheckpointStore::defaultRootPath(), m_platform.wallClock);
    m_browserStatusService = std::make_unique<BrowserExtensionStatusService>(m_platform.wallClock);
    // Takes the receiver and the status service by reference, so both must exist by now. The
    // destructor therefore releases the tracker before the status service.
    m_browserTracking = std::make_unique<BrowserTrackingCoordinator>(bridge::BrowserEventValidator {},
        *m_browserEventReceiver, BrowserActivityResolver {}, *m_browserStatusService, m_platform.wallClock);
    // Dereferences the store, tracker, preferences and checkpoint store, so this step cannot move
    // above any of them. A new dependency of the engine has to be built before this point and must
    // outlive the manager.
    m_sessionManager = std::make_unique<SessionManager>(SessionManagerDependencies {
        .modelContext = *m_modelContext,
        .monotonicTimeProvider = m_platform.monotonicClock,
        .wallClock = m_platform.wallClock,
        .idleTimeProvider = m_platform.idleTime,
        .frontmostApplicationProvider = m_platform.frontmostApplication,
        .browserTracking = *m_browserTracking,
        .preferences = *m_preferences,
        .notificationPoster = m_platform.notifications,
        .checkpointStore = *m_checkpointStore,
        .systemEventSource = m_platform.systemEvents,
        .applicationIdentity = &m_platform.applicationIdentity,
    });
    // An empty std::function tests false, and calling it would throw, hence the check. Both
    // branches pass the same two references, so whichever control results works on the one manager
    // and tracker.
    if (locations.makeSessionControl)
        m_sessionControl = locations.makeSessionControl(*m_sessionManager, *m_browserTracking);
    else
        m_sessionControl = std::make_unique<EngineSessionControl>(*m_sessionManager, *m_browserTracking);
    // Its constructor applies the stored appearance at once, so the mode is already set when this
    // constructor returns.
    m_appearanceController = std::make_unique<ApplicationAppearanceController>(*m_preferences);
}

// What is not reset here goes afterwards in reverse order of declaration, so the checkpoint store,
// preferences and local store outlive the session manager. After a failed start these pointers are
// null and the resets do nothing.
AppDependencies::~AppDependencies()
{
    // The engine goes before what it was built over.
    m_appearanceController.reset();
    m_sessionControl.reset();
    m_sessionManager.reset();
    m_browserTracking.reset();
    m_browserStatusService.reset();
}

SessionControlling* AppDependencies::sessionControl() const
{
    return m_sessionControl.get();
}

QString AppDependencies::storageFailureText(const QString& description)
{
    return QStringLiteral("Local storage could not be opened (") + description
        + QStringLiteral("). No study activity was recorded.");
}

QString AppDependencies::failureMessage() const
{
    if (isWorking())
        return {};
    return m_startupFailure.value_or(QStringLiteral("Vantorelle could not initialise local storage."));
}
