#pragma once

#include "tests/support/Waiting.h"

#include <QString>

// Where an X server sends the keys typed now. A window has the keyboard only
// when the server's input focus is on it (or on a window inside it) and the
// window manager's active window (_NET_ACTIVE_WINDOW, where one publishes
// it) is that window too: while a window manager hands the keyboard over, a
// program may already count its window active while the server still sends
// keys elsewhere. A person does not type within those milliseconds; a test
// does, so it waits for the keyboard before each key. An empty display name
// is the one DISPLAY names.
namespace qmtest {

// Whether the keyboard is on `window` now. A window the window manager does
// not manage (override-redirect) needs only the input focus.
bool keyboardIsOn(const QString& displayName, unsigned long window);

// Waits, running the event loop, until the keyboard is on `window` on two
// looks in a row; false when it was not within `timeoutMs`.
bool waitForKeyboardOn(const QString& displayName, unsigned long window, int timeoutMs = patientWaitMs);

// The same for a window whose dialogs may take the keyboard as it comes
// forward (a program hands it to the dialog that holds its window): true
// once the keyboard is on `window` or on a window transient for it.
bool waitForKeyboardOnOrOnADialogOf(
    const QString& displayName, unsigned long window, int timeoutMs = patientWaitMs);

// Waits until the server and the window manager agree where the keyboard
// is, on two looks in a row: the input focus is inside the window the
// manager names active, or the manager names none and the focus is in none
// of the windows it manages. Where no window manager publishes an active
// window, any focus agrees. False when they did not within `timeoutMs`.
bool waitForKeyboardSettled(const QString& displayName, int timeoutMs = patientWaitMs);

// The input focus and the window manager's active window, for a failure's
// message: "focus 0x… active 0x…".
QString describeKeyboard(const QString& displayName);

// Turns the X server's key repeat on or off, for every key; true once the
// server has taken it. The tests' servers start with it off: a key a test
// presses and lets go at once can stay down past the repeat delay only
// because a busy machine held up the program sending it, and its repeats
// would be keys no person typed (Ctrl+1's "1" once Ctrl is up). A test that
// holds a key as a person does turns it on for as long as it holds it.
bool setKeyRepeat(const QString& displayName, bool on);

// Where the pointer is, the windows under it, the buttons held and whether
// another client holds it grabbed, for a failure's message.
QString describePointer(const QString& displayName);

// Whether `window` is on the screen (its map state), where and how large, and
// whether it is override-redirect, for a failure's message; "gone" when the
// server knows no such window.
QString describeWindow(const QString& displayName, unsigned long window);

} // namespace qmtest
