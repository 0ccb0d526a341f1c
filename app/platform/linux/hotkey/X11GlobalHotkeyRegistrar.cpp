#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"

#include "app/platform/linux/x11/X11Connection.h"

#include <QList>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {

namespace {

// The modifier bit (Mod1..Mod5) that carries any of `keysyms`, or 0.
unsigned int modifierMaskFor(Display* display, std::initializer_list<KeySym> keysyms)
{
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    unsigned int mask = 0;
    for (int modifier = 3; modifier < 8 && mask == 0; ++modifier) { // Mod1..Mod5
        for (int k = 0; k < map->max_keypermod && mask == 0; ++k) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code == 0)
                continue;
            for (KeySym wanted : keysyms)
                if (XkbKeycodeToKeysym(display, code, 0, 0) == wanted)
                    mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11GlobalHotkeyRegistrar::X11GlobalHotkeyRegistrar(X11Connection& connection, bool wayland, QObject* parent)
    : GlobalHotkeyRegistering(parent)
    , m_connection(connection)
    , m_wayland(wayland)
{
    connect(&m_connection, &X11Connection::eventReceived, this, &X11GlobalHotkeyRegistrar::onEvent);
    connect(&m_connection, &X11Connection::disconnected, this, [this] {
        m_grabbed = false;
        m_keyDown = false;
    });
    connect(&m_connection, &X11Connection::connected, this, [this] {
        // A restarted server knows nothing of our grab.
        if (m_binding)
            grab();
    });
}

X11GlobalHotkeyRegistrar::~X11GlobalHotkeyRegistrar()
{
    ungrab();
}

unsigned int X11GlobalHotkeyRegistrar::lockMasks(unsigned int* numLock, unsigned int* scrollLock) const
{
    Display* display = m_connection.display();
    *numLock = modifierMaskFor(display, {XK_Num_Lock});
    *scrollLock = modifierMaskFor(display, {XK_Scroll_Lock});
    return LockMask | *numLock | *scrollLock;
}

HotkeyRegistrationResult X11GlobalHotkeyRegistrar::registerHotkey(
    std::uint32_t macKeyCode, std::uint32_t carbonModifiers)
{
    unregisterHotkey();
    const auto binding = translateHotkey(macKeyCode, carbonModifiers);
    if (!binding)
        return HotkeyRegistrationResult::invalidBinding;
    if (m_wayland || !m_connection.isConnected())
        return HotkeyRegistrationResult::unavailable;
    m_binding = binding;
    const HotkeyRegistrationResult result = grab();
    if (result != HotkeyRegistrationResult::registered)
        m_binding.reset();
    return result;
}

HotkeyRegistrationResult X11GlobalHotkeyRegistrar::grab()
{
    Display* display = m_connection.display();
    if (!display || !m_binding)
        return HotkeyRegistrationResult::unavailable;
    const KeyCode keycode = XKeysymToKeycode(display, KeySym(m_binding->keysym));
    if (keycode == 0)
        return HotkeyRegistrationResult::keyNotOnKeyboard;
    unsigned int modifiers = 0;
    if (m_binding->control)
        modifiers |= ControlMask;
    if (m_binding->shift)
        modifiers |= ShiftMask;
    if (m_binding->alt) {
        const unsigned int alt = modifierMaskFor(display, {XK_Alt_L, XK_Alt_R, XK_Meta_L});
        modifiers |= alt ? alt : Mod1Mask;
    }
    if (m_binding->super) {
        const unsigned int super = modifierMaskFor(display, {XK_Super_L, XK_Super_R, XK_Hyper_L});
        modifiers |= super ? super : Mod4Mask;
    }
    unsigned int numLock = 0, scrollLock = 0;
    m_ignoredMask = lockMasks(&numLock, &scrollLock);
    QList<unsigned int> lockCombinations {0u, unsigned(LockMask)};
    for (unsigned int extra : {numLock, scrollLock}) {
        if (extra == 0 || (extra & modifiers))
            continue;
        const auto current = lockCombinations;
        for (unsigned int combination : current)
            lockCombinations << (combination | extra);
    }

    const Window root = m_connection.rootWindow();
    m_connection.beginErrorTrap();
    for (unsigned int locks : lockCombinations)
        XGrabKey(display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    const int error = m_connection.endErrorTrap();
    m_grab = {keycode, modifiers};
    if (error != 0) {
        // Release whatever part of the set did succeed (ungrabbing a key that
        // another client holds is a no-op for that client).
        m_connection.beginErrorTrap();
        for (unsigned int locks : lockCombinations)
            XUngrabKey(display, keycode, modifiers | locks, root);
        m_connection.endErrorTrap();
        m_grabbed = false;
        // BadAccess (another client holds it) or any other refusal: the
        // combination cannot be had, so the user has to pick another.
        return HotkeyRegistrationResult::conflict;
    }
    // Without this, holding the key would send release/press pairs.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_grabbed = true;
    m_keyDown = false;
    return HotkeyRegistrationResult::registered;
}

void X11GlobalHotkeyRegistrar::ungrab()
{
    Display* display = m_connection.display();
    if (!m_grabbed || !display) {
        m_grabbed = false;
        return;
    }
    m_connection.beginErrorTrap();
    // AnyModifier releases every lock combination grabbed above.
    XUngrabKey(display, m_grab.keycode, AnyModifier, m_connection.rootWindow());
    m_connection.endErrorTrap();
    m_grabbed = false;
    m_keyDown = false;
}

void X11GlobalHotkeyRegistrar::unregisterHotkey()
{
    ungrab();
    m_binding.reset();
}

void X11GlobalHotkeyRegistrar::onEvent(const _XEvent* xevent)
{
    if (!m_grabbed)
        return;
    const XEvent& event = *reinterpret_cast<const XEvent*>(xevent);
    if (event.type != KeyPress && event.type != KeyRelease)
        return;
    // Only the eight core modifiers decide a grab; the state also carries the
    // pointer buttons held and the XKB layout group (a second keyboard layout
    // in use), which must not make a press ours or not.
    const unsigned int modifiers = event.xkey.state & 0xFFu & ~m_ignoredMask;
    if (int(event.xkey.keycode) != m_grab.keycode || modifiers != m_grab.modifiers) {
        if (event.type == KeyRelease && int(event.xkey.keycode) == m_grab.keycode)
            m_keyDown = false;
        return;
    }
    if (event.type == KeyRelease) {
        m_keyDown = false;
        return;
    }
    if (m_keyDown)
        return; // auto-repeat
    m_keyDown = true;
    emit pressed();
}

} // namespace platform
