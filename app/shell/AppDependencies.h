#pragma once

#include "app/shell/ShellPlatform.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ApplicationAppearanceController;
class BrowserEventReceiver;
class BrowserExtensionStatusService;
class BrowserTrackingCoordinating;
class EngineSessionControl;
class FileSessionCheckpointStore;
class ModelContext;
class PreferencesStore;
class QuellmarchNotificationService;
class SessionControlling;
class SessionManager;
class SessionTemplateStore;
class UserDefaults;
class VantorelleUpdateController;

// Where the container finds its files (empty texts mean the standard places
// under the XDG folders) and how it reaches the engine's operations.
struct AppStorageLocations
{
    QString storePath;
    // Absent: the engine's own operations (EngineSessionControl).
    std::function<std::unique_ptr<SessionControlling>(SessionManager&, BrowserTrackingCoordinating&)>
        makeSessionControl;
};

// Every long-lived object of the app, built once at launch in a fixed order
// and alive for the whole process: the template store, the update
// controller, the local store, and (only when the store opened) the
// preferences, the notification service, the session manager and the
// appearance controller. A store that cannot be opened is no error here: it
// leaves startupFailure() set and everything that needs the store absent.
class AppDependencies final : public QObject
{
    Q_OBJECT

public:
    AppDependencies(
        const ShellPlatform& platform, const AppStorageLocations& locations = {}, QObject* parent = nullptr);
    ~AppDependencies() override;

    // "Local storage could not be opened (" + reason + "). No study activity was recorded."
    static QString storageFailureText(const QString& description);
    // What the failure screen shows: the failure text, or the fixed sentence
    // when there is none.
    QString failureMessage() const;
    // Both the store and the session manager exist.
    bool isWorking() const { return m_modelContext && m_sessionManager; }

    const ShellPlatform& platform() const { return m_platform; }
    ModelContext* modelContext() const { return m_modelContext.get(); }
    SessionManager* sessionManager() const { return m_sessionManager.get(); }
    SessionControlling* sessionControl() const;
    PreferencesStore* preferences() const { return m_preferences.get(); }
    QuellmarchNotificationService* notificationService() const { return m_notificationService.get(); }
    ApplicationAppearanceController* appearanceController() const { return m_appearanceController.get(); }
    BrowserTrackingCoordinating* browserTracking() const { return m_browserTracking.get(); }
    BrowserEventReceiver& browserEventReceiver() const { return *m_browserEventReceiver; }
    BrowserExtensionStatusService* browserStatusService() const { return m_browserStatusService.get(); }
    const std::optional<QString>& startupFailure() const { return m_startupFailure; }
    VantorelleUpdateController& updateController() const { return *m_updateController; }
    SessionTemplateStore& templateStore() const { return *m_templateStore; }
    UserDefaults& userDefaults() const { return *m_userDefaults; }

private:
    ShellPlatform m_platform;
    std::unique_ptr<BrowserEventReceiver> m_browserEventReceiver;
    std::unique_ptr<UserDefaults> m_userDefaults;
    std::unique_ptr<SessionTemplateStore> m_templateStore;
    std::unique_ptr<VantorelleUpdateController> m_updateController;
    std::unique_ptr<ModelContext> m_modelContext;
    std::optional<QString> m_startupFailure;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<QuellmarchNotificationService> m_notificationService;
    std::unique_ptr<FileSessionCheckpointStore> m_checkpointStore;
    std::unique_ptr<BrowserExtensionStatusService> m_browserStatusService;
    std::unique_ptr<BrowserTrackingCoordinating> m_browserTracking;
    std::unique_ptr<SessionManager> m_sessionManager;
    std::unique_ptr<SessionControlling> m_sessionControl;
    std::unique_ptr<ApplicationAppearanceController> m_appearanceController;
};
