#pragma once

#include "app/platform/interfaces/GlobalHotkeyRegistering.h"
#include "app/platform/linux/hotkey/HotkeyTranslation.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <optional>

union _XEvent;
struct xcb_connection_t;
class QTimer;

namespace platform {

class X11Connection;

// XGrabKey on the root window of the shared connection, once for each
// combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock) so the
// key works whatever their state. BadAccess on any grab means another client
// holds the combination: every grab made is released and conflict reported
// (as for a key the keyboard does not have).
// The grab is made again after the connection comes back. Auto-repeat does
// not produce further presses until the key is released.
//
// Where the app's windows are on the same display, the key is grabbed on
// their own connection (Qt's), not the shared one, and the keyboard stands
// still from the press until what the press opens has run: the panel's own
// grab then takes over from the hot key's without a gap, and keys typed in
// between (however busy the app) wait for it instead of reaching the program
// in front. A grab held by another connection could only be handed over by
// letting those keys go first. A press that brings a window of the app
// forward instead keeps them until the window manager has given it the
// keyboard (holdKeysForTheApp).
class X11GlobalHotkeyRegistrar final : public GlobalHotkeyRegistering, private QAbstractNativeEventFilter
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
    void holdKeysForTheApp(int limitMs) override;

private:
    struct Grab
    {
        int keycode = 0;
        unsigned int modifiers = 0; // without lock modifiers
    };
    HotkeyRegistrationResult grab();
    bool grabOnToolkit(const QList<unsigned int>& lockCombinations);
    void ungrab();
    void onEvent(const _XEvent* event);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // A key event on the shared connection (which hears repeats as presses
    // alone): a press of the hot key is announced.
    void handleKey(bool press, int keycode, unsigned int state);
    bool isHotKey(int keycode, unsigned int state) const;
    void thaw();
    bool appHasTheKeyboard() const;
    bool heldKeyIsDown() const;
    void checkKeyStillDown();
    void keyReleased();
    unsigned int lockMasks(unsigned int* numLock, unsigned int* scrollLock) const;

    X11Connection& m_connection;
    bool m_wayland;
    std::optional<X11HotkeyBinding> m_binding;
    // Qt's connection while the grab is held there, else null.
    xcb_connection_t* m_toolkit = nullptr;
    bool m_filterInstalled = false;
    // While the key is down on Qt's connection: its release may go to
    // another client after the panel closed, so it is asked now and then.
    QTimer* m_releaseWatch = nullptr;
    bool m_upBefore = false;
    // The held key's last release on Qt's connection, until a press tells
    // whether it was a repeat's (server time, ms).
    std::optional<std::uint32_t> m_releasedAt;
    // From a press on Qt's connection until the keys are let go.
    bool m_frozen = false;
    // Whether the keys wait for a window of the app, and until when at most.
    bool m_holding = false;
    QDeadlineTimer m_holdUntil;
    QTimer* m_holdCheck = nullptr;
    Grab m_grab;
    bool m_grabbed = false;
    bool m_keyDown = false;
    unsigned int m_ignoredMask = 0;
};

} // namespace platform
