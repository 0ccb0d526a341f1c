#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QAbstractEventDispatcher>
#include <QList>
#include <QTimer>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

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

// Qt's connection when it is to the same display as `shared`, else null.
xcb_connection_t* toolkitConnectionTo(Display* shared)
{
    Display* toolkit = x11::toolkitDisplay();
    xcb_connection_t* connection = x11::toolkitConnection();
    if (!shared || !toolkit || !connection || xcb_connection_has_error(connection))
        return nullptr;
    return std::strcmp(DisplayString(toolkit), DisplayString(shared)) == 0 ? connection : nullptr;
}

} // namespace

X11GlobalHotkeyRegistrar::X11GlobalHotkeyRegistrar(X11Connection& connection, bool wayland, QObject* parent)
    : GlobalHotkeyRegistering(parent)
    , m_connection(connection)
    , m_wayland(wayland)
    , m_releaseWatch(new QTimer(this))
    , m_holdCheck(new QTimer(this))
{
    m_holdCheck->setSingleShot(true);
    m_holdCheck->setInterval(10);
    connect(m_holdCheck, &QTimer::timeout, this, &X11GlobalHotkeyRegistrar::thaw);
    m_releaseWatch->setInterval(50);
    connect(m_releaseWatch, &QTimer::timeout, this, &X11GlobalHotkeyRegistrar::checkKeyStillDown);
    connect(&m_connection, &X11Connection::eventReceived, this, &X11GlobalHotkeyRegistrar::onEvent);
    connect(&m_connection, &X11Connection::disconnected, this, [this] {
        // A grab on Qt's connection does not go with the shared one.
        if (m_toolkit)
            return;
        m_grabbed = false;
        m_keyDown = false;
    });
    connect(&m_connection, &X11Connection::connected, this, [this] {
        // A restarted server knows nothing of our grab.
        if (m_binding && !m_toolkit)
            grab();
    });
}

X11GlobalHotkeyRegistrar::~X11GlobalHotkeyRegistrar()
{
    ungrab();
    if (m_filterInstalled && QAbstractEventDispatcher::instance())
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(this);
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

    m_grab = {keycode, modifiers};
    m_toolkit = toolkitConnectionTo(display);
    if (m_toolkit) {
        if (!grabOnToolkit(lockCombinations)) {
            m_toolkit = nullptr;
            m_grabbed = false;
            return HotkeyRegistrationResult::conflict;
        }
        m_grabbed = true;
        keyReleased();
        return HotkeyRegistrationResult::registered;
    }

    const Window root = m_connection.rootWindow();
    m_connection.beginErrorTrap();
    for (unsigned int locks : lockCombinations)
        XGrabKey(display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    const int error = m_connection.endErrorTrap();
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

bool X11GlobalHotkeyRegistrar::grabOnToolkit(const QList<unsigned int>& lockCombinations)
{
    const auto root = xcb_window_t(m_connection.rootWindow());
    const auto keycode = xcb_keycode_t(m_grab.keycode);
    // Checked requests: a refusal comes back here, not to Qt's error log.
    QList<xcb_void_cookie_t> requests;
    for (unsigned int locks : lockCombinations) {
        requests << xcb_grab_key_checked(m_toolkit, 0, root, std::uint16_t(m_grab.modifiers | locks), keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t& request : requests) {
        if (xcb_generic_error_t* error = xcb_request_check(m_toolkit, request)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        for (unsigned int locks : lockCombinations)
            xcb_ungrab_key(m_toolkit, keycode, root, std::uint16_t(m_grab.modifiers | locks));
        xcb_flush(m_toolkit);
        return false;
    }
    if (!m_filterInstalled && QAbstractEventDispatcher::instance()) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11GlobalHotkeyRegistrar::ungrab()
{
    if (m_toolkit) {
        if (m_grabbed && !xcb_connection_has_error(m_toolkit)) {
            xcb_ungrab_key(m_toolkit, xcb_keycode_t(m_grab.keycode), xcb_window_t(m_connection.rootWindow()),
                XCB_MOD_MASK_ANY);
            // A press still waiting for its panel does not keep the keyboard.
            xcb_allow_events(m_toolkit, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
            xcb_flush(m_toolkit);
        }
        m_frozen = false;
        m_holding = false;
        m_holdCheck->stop();
        m_toolkit = nullptr;
        m_grabbed = false;
        keyReleased();
        return;
    }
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
    if (!m_grabbed || m_toolkit)
        return;
    const XEvent& event = *reinterpret_cast<const XEvent*>(xevent);
    if (event.type == KeyPress || event.type == KeyRelease)
        handleKey(event.type == KeyPress, int(event.xkey.keycode), event.xkey.state);
}

bool X11GlobalHotkeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_toolkit || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const bool press = type == XCB_KEY_PRESS;
    // The grab reports to the root window; Qt's own windows get the rest.
    const bool atRoot = key->event == xcb_window_t(m_connection.rootWindow());

    // The hot key's own key, still held: after the panel's grab took over,
    // it goes on to the panel, where its repeats (and, as the modifiers are
    // let go, a plain letter) would be typed. Qt's connection hears a repeat
    // as a release and a press a moment apart, closer than a person lets a
    // key go and presses it again.
    if (m_keyDown && int(key->detail) == m_grab.keycode) {
        if (!press) {
            m_releasedAt = key->time;
            return true;
        }
        const bool repeat = !m_releasedAt || key->time - *m_releasedAt <= 30;
        m_releasedAt.reset();
        if (repeat)
            return true;
        keyReleased();
    }
    if (!atRoot) {
        // While a window of the app holds the keyboard with a grab of its
        // own (the tray's panel, an open menu), the server hands the hot
        // key to that window rather than to the key's grab: it is the hot
        // key all the same, and never typed there.
        if (!press || !m_grabbed || !isHotKey(key->detail, key->state))
            return false;
        m_keyDown = true;
        m_releaseWatch->start();
        emit pressed();
        return true;
    }
    if (press && m_grabbed && isHotKey(key->detail, key->state)) {
        m_keyDown = true;
        m_releaseWatch->start();
        emit pressed();
    }
    if (press) {
        m_frozen = true;
        // Queued after the press's handlers, which open the panel (and its
        // grab) from the event queue too.
        QMetaObject::invokeMethod(this, &X11GlobalHotkeyRegistrar::thaw, Qt::QueuedConnection);
    }
    return true;
}

void X11GlobalHotkeyRegistrar::keyReleased()
{
    m_keyDown = false;
    m_releasedAt.reset();
    m_upBefore = false;
    m_releaseWatch->stop();
}

void X11GlobalHotkeyRegistrar::holdKeysForTheApp(int limitMs)
{
    if (!m_toolkit || !m_frozen)
        return;
    m_holding = true;
    m_holdUntil.setRemainingTime(limitMs);
}

bool X11GlobalHotkeyRegistrar::appHasTheKeyboard() const
{
    xcb_get_input_focus_reply_t* focus
        = xcb_get_input_focus_reply(m_toolkit, xcb_get_input_focus(m_toolkit), nullptr);
    if (!focus)
        return true; // nothing to wait for on a broken connection
    // The app's windows are made on Qt's connection, from the ids the server
    // set aside for it (its main window, or the sheet the window manager
    // focuses in its stead). None and PointerRoot are no client's.
    const xcb_setup_t* setup = xcb_get_setup(m_toolkit);
    const xcb_window_t window = focus->focus;
    std::free(focus);
    return window > XCB_INPUT_FOCUS_POINTER_ROOT
        && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void X11GlobalHotkeyRegistrar::thaw()
{
    if (!m_toolkit || xcb_connection_has_error(m_toolkit))
        return;
    // A window the press brought forward: the keys wait until the window
    // manager has given the app the keyboard, as the server hands what it
    // held to whichever window has the keyboard when they go on.
    if (m_holding && !m_holdUntil.hasExpired() && !appHasTheKeyboard()) {
        m_holdCheck->start();
        return;
    }
    m_holding = false;
    m_frozen = false;
    // Nothing to do where the panel's grab took over; otherwise the keys
    // wait no longer.
    xcb_allow_events(m_toolkit, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(m_toolkit);
}

bool X11GlobalHotkeyRegistrar::heldKeyIsDown() const
{
    if (!m_toolkit || xcb_connection_has_error(m_toolkit))
        return false;
    xcb_query_keymap_reply_t* keymap
        = xcb_query_keymap_reply(m_toolkit, xcb_query_keymap(m_toolkit), nullptr);
    if (!keymap)
        return false;
    const int code = m_grab.keycode;
    const bool down = code >= 0 && code < 256 && (keymap->keys[code / 8] & (1 << (code % 8)));
    std::free(keymap);
    return down;
}

void X11GlobalHotkeyRegistrar::checkKeyStillDown()
{
    // Up once may fall between a repeat's release and press: twice in a
    // row, it is let go.
    const bool up = !heldKeyIsDown();
    if (!m_keyDown || (up && m_upBefore))
        keyReleased();
    else
        m_upBefore = up;
}

bool X11GlobalHotkeyRegistrar::isHotKey(int keycode, unsigned int state) const
{
    // Only the eight core modifiers decide a grab; the state also carries the
    // pointer buttons held and the XKB layout group (a second keyboard layout
    // in use), which must not make a press ours or not.
    return keycode == m_grab.keycode && (state & 0xFFu & ~m_ignoredMask) == m_grab.modifiers;
}

void X11GlobalHotkeyRegistrar::handleKey(bool press, int keycode, unsigned int state)
{
    if (!isHotKey(keycode, state)) {
        if (!press && keycode == m_grab.keycode)
            m_keyDown = false;
        return;
    }
    if (!press) {
        m_keyDown = false;
        return;
    }
    if (m_keyDown)
        return; // auto-repeat
    m_keyDown = true;
    emit pressed();
}

} // namespace platform
