/*
 * Feeds the hot key's binding and switch from the preferences into a service, and the service's
 * failure text back into the preferences. Each delivery method remembers its last value and drops
 * repeats, so a signal repeating what the constructor already delivered has no effect. A press
 * takes a separate path, through a static function that touches no coordinator member.
 */
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"

#include "app/preferences/PreferencesStore.h"
#include "app/services/hotkey/GlobalHotkeyService.h"

GlobalHotkeyCoordinator::GlobalHotkeyCoordinator(PreferencesStore& preferences,
    platform::GlobalHotkeyRegistering& registrar, GlobalHotkeySessionControl session,
    std::function<void()> onNoSession, QObject* parent)
    : QObject(parent)
    , m_preferences(&preferences)
    , m_service(new GlobalHotkeyService(registrar, preferences.globalHotkey(), this))
{
    // The trigger holds the session manager weakly and the callback strongly,
    // never the coordinator.
    m_service->setOnTrigger([session = std::move(session), onNoSession = std::move(onNoSession)] {
        handleTrigger(session, onNoSession);
    });
    m_service->setBinding(preferences.globalHotkey());
    m_service->setEnabled(preferences.globalHotkeyEnabled());
    m_service->apply();

    // m_lastEnabled is still empty, and an empty optional differs even from false, so this first
    // delivery passes the repeat check and applies.
    enabledDelivered(preferences.globalHotkeyEnabled());
    connect(&preferences, &PreferencesStore::globalHotkeyEnabledChanged, this,
        &GlobalHotkeyCoordinator::enabledDelivered);
    bindingDelivered(preferences.globalHotkey());
    connect(&preferences, &PreferencesStore::globalHotkeyChanged, this,
        &GlobalHotkeyCoordinator::bindingDelivered);
    // Comes after the three applies, so the preferences receive their final outcome, not the
    // states in between.
    stateDelivered(m_service->state());
    connect(m_service, &GlobalHotkeyService::stateChanged, this, &GlobalHotkeyCoordinator::stateDelivered);
}

GlobalHotkeyCoordinator::~GlobalHotkeyCoordinator() = default;

void GlobalHotkeyCoordinator::enabledDelivered(bool enabled)
{
    if (m_lastEnabled == enabled)
        return;
    m_lastEnabled = enabled;
    if (!m_preferences)
        return;
    // Reads the binding afresh, so a change of the switch applies with the preferences' current
    // binding even if bindingDelivered() has not run for it.
    m_service->setBinding(m_preferences->globalHotkey());
    m_service->setEnabled(enabled);
    m_service->apply();
}

void GlobalHotkeyCoordinator::bindingDelivered(const GlobalHotkeyBinding& binding)
{
    if (m_lastBinding == binding)
        return;
    m_lastBinding = binding;
    if (!m_preferences)
        return;
    m_service->setBinding(binding);
    m_service->setEnabled(m_preferences->globalHotkeyEnabled());
    m_service->apply();
}

void GlobalHotkeyCoordinator::stateDelivered(const GlobalHotkeyRegistrationState& state)
{
    if (m_lastState == state)
        return;
    m_lastState = state;
    // Disabled and registered states carry no text, so leaving a failure passes nothing in place
    // of its message.
    if (m_preferences)
        m_preferences->setGlobalHotkeyStatusMessage(state.unavailableText());
}

void GlobalHotkeyCoordinator::handleTrigger(
    const GlobalHotkeySessionControl& session, const std::function<void()>& onNoSession)
{
    if (!session.sessionManager)
        return;
    if (session.hasActiveSession && session.hasActiveSession()) {
        if (session.togglePauseFromShortcut)
            session.togglePauseFromShortcut();
        return;
    }
    if (onNoSession)
        onNoSession();
}
