#pragma once

#include <QObject>
#include <cstdint>

namespace platform {

enum class HotkeyRegistrationResult {
    registered,
    // The system refused the combination: another client already holds it,
    // or the keyboard has no such key. Another binding may work.
    conflict,
    // The key is not one of the supported keys, or no modifier is set.
    invalidBinding,
    // No global hot keys at all here (no X display, or a Wayland session),
    // whatever the binding.
    unavailable,
};

// One system-wide hot key, given in the stored form: a macOS virtual key code
// and Carbon modifier bits (command 0x100, shift 0x200, option 0x800, control
// 0x1000). Presses arrive as pressed() on the main thread.
class GlobalHotkeyRegistrar : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Releases any earlier registration first.
    virtual HotkeyRegistrationResult registerHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
        = 0;
    virtual void unregisterHotkey() = 0;
    virtual bool isRegistered() const = 0;

signals:
    void pressed();
};

class FakeGlobalHotkeyRegistrar final : public GlobalHotkeyRegistrar
{
    Q_OBJECT
public:
    using GlobalHotkeyRegistrar::GlobalHotkeyRegistrar;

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
