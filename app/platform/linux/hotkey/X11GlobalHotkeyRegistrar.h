#pragma once

#include "app/platform/interfaces/GlobalHotkeyRegistering.h"
#include "app/platform/linux/hotkey/HotkeyTranslation.h"

#include <optional>

union _XEvent;

namespace platform {

class X11Connection;

// XGrabKey on the root window of the shared connection, once for each
// combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock) so the
// key works whatever their state. BadAccess on any grab means another client
// holds the combination: every grab made is released and conflict reported
// (as for a key the keyboard does not have).
// The grab is made again after the connection comes back. Auto-repeat does
// not produce further presses until the key is released.
class X11GlobalHotkeyRegistrar final : public GlobalHotkeyRegistering
{
    Q_OBJECT
public:
    // `wayland` true means global grabs cannot work (only Xwayland windows
    // would see them): every registration answers unavailable.
    X11GlobalHotkeyRegistrar(X11Connection& connection, bool wayland, QObject* parent = nullptr);
    ~X11GlobalHotkeyRegistrar() override;

    HotkeyRegistrationResult registerHotkey(std::uint32_t macKeyCode, std::uint32_t carbonModifiers) override;
    void unregisterHotkey() override;
    bool isRegistered() const override { return m_grabbed; }

private:
    struct Grab
    {
        int keycode = 0;
        unsigned int modifiers = 0; // without lock modifiers
    };
    HotkeyRegistrationResult grab();
    void ungrab();
    void onEvent(const _XEvent* event);
    unsigned int lockMasks(unsigned int* numLock, unsigned int* scrollLock) const;

    X11Connection& m_connection;
    bool m_wayland;
    std::optional<X11HotkeyBinding> m_binding;
    Grab m_grab;
    bool m_grabbed = false;
    bool m_keyDown = false;
    unsigned int m_ignoredMask = 0;
};

} // namespace platform
