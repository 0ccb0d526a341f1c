/*
 * Records each registration attempt with its binding and answers with a preset result.
 */
#include "app/platform/fakes/FakeGlobalHotkeyRegistrar.h"

namespace platform {

HotkeyRegistrationResult FakeGlobalHotkeyRegistrar::registerHotkey(
    std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
{
    ++m_registrations;
    // Dropped first, so a refused attempt also ends the earlier registration.
    m_registered = false;
    m_keyCode = macKeyCode;
    m_modifiers = carbonModifiers;
    // An invalid binding is reported as such whatever setNextResult() was given.
    if (!isValidHotkeyBinding(macKeyCode, carbonModifiers))
        return HotkeyRegistrationResult::invalidBinding;
    if (m_nextResult != HotkeyRegistrationResult::registered)
        return m_nextResult;
    m_registered = true;
    return HotkeyRegistrationResult::registered;
}

bool FakeGlobalHotkeyRegistrar::press()
{
    if (!m_registered)
        return false;
    emit pressed();
    return true;
}

} // namespace platform
