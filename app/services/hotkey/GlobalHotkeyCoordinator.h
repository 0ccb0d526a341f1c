#pragma once

#include "app/preferences/GlobalHotkeyBinding.h"
#include "app/services/hotkey/GlobalHotkeyRegistrationState.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class GlobalHotkeyService;
class PreferencesStore;

namespace platform {
class GlobalHotkeyRegistering;
}

// What a hot-key press acts on: the session engine, held weakly. The
// application wires it to the session manager (its active session and
// togglePauseFromShortcut).
struct GlobalHotkeySessionControl
{
    // A press does nothing once this object is gone.
    QPointer<QObject> sessionManager;
    std::function<bool()> hasActiveSession;
    std::function<void()> togglePauseFromShortcut;
};

// Keeps the hot-key service in step with the two preferences (the binding
// and its on/off switch), mirrors a failed registration into the
// preferences' status message and decides what a press does.
//
// Each subscription hears the current value when it is made and then every
// change, with repeats of the same value dropped; every delivered change
// re-applies in full. A new coordinator therefore applies three times and
// sets the status message at once. The coordinator holds the preferences
// weakly; its service is its child, and neither releases the registration
// when destroyed (the hot key lives for the process).
class GlobalHotkeyCoordinator : public QObject
{
    Q_OBJECT
public:
    // `onNoSession` runs when a press finds no active session (the delegate
    // opens the status item's popover).
    GlobalHotkeyCoordinator(PreferencesStore& preferences, platform::GlobalHotkeyRegistering& registrar,
        GlobalHotkeySessionControl session, std::function<void()> onNoSession, QObject* parent = nullptr);
    ~GlobalHotkeyCoordinator() override;

    GlobalHotkeyService& service() { return *m_service; }

    // The press decision: nothing when the session manager is gone, toggle
    // pause when it has an active session, else the no-session callback.
    static void handleTrigger(
        const GlobalHotkeySessionControl& session, const std::function<void()>& onNoSession);

private:
    void enabledDelivered(bool enabled);
    void bindingDelivered(const GlobalHotkeyBinding& binding);
    void stateDelivered(const GlobalHotkeyRegistrationState& state);

    QPointer<PreferencesStore> m_preferences;
    GlobalHotkeyService* m_service = nullptr;
    std::optional<bool> m_lastEnabled;
    std::optional<GlobalHotkeyBinding> m_lastBinding;
    std::optional<GlobalHotkeyRegistrationState> m_lastState;
};
