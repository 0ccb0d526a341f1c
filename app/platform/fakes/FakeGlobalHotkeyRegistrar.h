#pragma once

#include "app/platform/interfaces/GlobalHotkeyRegistering.h"

namespace platform {

// Registrations that succeed unless told otherwise; refuses the bindings the
// real registrar refuses. press() stands in for the user pressing the key.
class FakeGlobalHotkeyRegistrar final : public GlobalHotkeyRegistering
{
    Q_OBJECT
public:
    using GlobalHotkeyRegistering::GlobalHotkeyRegistering;

    HotkeyRegistrationResult registerHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers) override;
    void unregisterHotkey() override { m_registered = false; }
    bool isRegistered() const override { return m_registered; }

    // The next registrations answer `result` instead of succeeding.
    void setNextResult(HotkeyRegistrationResult result) { m_nextResult = result; }
    // Emits pressed() when registered; returns whether it did.
    bool press();
    std::uint32_t keyCode() const { return m_keyCode; }
    std::uint32_t modifiers() const { return m_modifiers; }
    int registrationCount() const { return m_registrations; }

private:
    bool m_registered = false;
    HotkeyRegistrationResult m_nextResult = HotkeyRegistrationResult::registered;
    std::uint32_t m_keyCode = 0;
    std::uint32_t m_modifiers = 0;
    int m_registrations = 0;
};

} // namespace platform
