#pragma once

#include "app/platform/interfaces/HotkeyBinding.h"

#include <QObject>
#include <cstdint>

namespace platform {

enum class HotkeyRegistrationResult {
    registered,
    // The system refused the combination: another client already holds it.
    // Another binding may work.
    conflict,
    // The keyboard (its current map) has no such key. Another key may work.
    keyNotOnKeyboard,
    // Not a valid binding (isValidHotkeyBinding): an unsupported key, or no
    // modifier set.
    invalidBinding,
    // No global hot keys at all here (no X display, or a Wayland session),
    // whatever the binding.
    unavailable,
};

// One system-wide hot key, given in the stored form: a macOS virtual key code
// and Carbon modifier bits (see HotkeyBinding.h). Presses arrive as pressed()
// on the main thread.
class GlobalHotkeyRegistering : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Releases any earlier registration first.
    virtual HotkeyRegistrationResult registerHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
        = 0;
    virtual void unregisterHotkey() = 0;
    virtual bool isRegistered() const = 0;

    // Asked by a press's handler that brought one of the app's windows
    // forward for the window manager to give it the keyboard: the keys typed
    // from the press on wait until a window of the app has it (at most
    // `limitMs`), rather than reaching the program in front meanwhile.
    // Nothing where keys cannot be held, or once the press's keys went on.
    virtual void holdKeysForTheApp(int limitMs) { Q_UNUSED(limitMs); }

signals:
    void pressed();
};

} // namespace platform
