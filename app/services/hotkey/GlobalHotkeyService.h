#pragma once

#include "app/preferences/GlobalHotkeyBinding.h"
#include "app/services/hotkey/GlobalHotkeyRegistrationState.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class GlobalHotkeyRegistering;
}

// Registers the one global hot key through the platform's registrar and
// publishes how that went. Every apply starts by releasing this service's
// registration and ends in exactly one state: disabled, registered, or
// unavailable with one of the three texts of GlobalHotkeyTexts.
//
// Presses reach onTrigger through the process-wide active service (the one
// whose hot key was registered last) in a task queued on the main thread, so
// a press is never handled inside the platform's event callback. Destroying
// the service leaves the registration in place: the hot key lives for the
// process, and presses then find no active service.
class GlobalHotkeyService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(GlobalHotkeyRegistrationState state READ state NOTIFY stateChanged)
    Q_PROPERTY(GlobalHotkeyBinding binding READ binding WRITE setBinding NOTIFY bindingChanged)
public:
    // The registrar must live on the main thread; it may be shared by
    // several services (one registration at a time).
    GlobalHotkeyService(
        platform::GlobalHotkeyRegistering& registrar, GlobalHotkeyBinding binding, QObject* parent = nullptr);
    ~GlobalHotkeyService() override;

    GlobalHotkeyRegistrationState state() const { return m_state; }
    GlobalHotkeyBinding binding() const { return m_binding; }
    void setBinding(const GlobalHotkeyBinding& binding);
    // Whether apply registers; not published.
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    // Called once per press, on the main thread, while this is the active service.
    void setOnTrigger(std::function<void()> onTrigger) { m_onTrigger = std::move(onTrigger); }

    // Runs onTrigger: what a press does once its task reaches the main thread.
    void trigger();

    // Registers or releases according to isEnabled and binding; returns the new state.
    GlobalHotkeyRegistrationState apply();
    // Releases this service's registration; the state stays as it is.
    void unregister();

    // True exactly while this service holds a registration.
    bool holdsRegistration() const { return m_holdsRegistration; }
    bool isHandlerInstalled() const { return m_handlerInstalled; }

    // The service whose hot key is registered now, if any. Main thread only.
    static GlobalHotkeyService* activeService();

signals:
    void stateChanged(const GlobalHotkeyRegistrationState& state);
    void bindingChanged(const GlobalHotkeyBinding& binding);

private:
    void setState(const GlobalHotkeyRegistrationState& state);
    bool installHandler();

    QPointer<platform::GlobalHotkeyRegistering> m_registrar;
    GlobalHotkeyRegistrationState m_state = GlobalHotkeyRegistrationState::disabled();
    GlobalHotkeyBinding m_binding;
    std::function<void()> m_onTrigger;
    bool m_holdsRegistration = false;
    bool m_handlerInstalled = false;
    bool m_isEnabled = false;
};
