#pragma once

#include <optional>

struct _XDisplay;
struct xcb_connection_t;

namespace platform::x11 {

// The Xlib connection of Qt's xcb platform, the one the app's windows live
// on; none under a QCoreApplication (tests, tools) or another platform.
_XDisplay* toolkitDisplay();

// The same connection seen through xcb, for requests whose errors must come
// back to the caller rather than to Qt's error log.
xcb_connection_t* toolkitConnection();

// The window that has the keyboard as the window manager tells it (the root
// window's _NET_ACTIVE_WINDOW, 0 for none), read from the X server through
// that connection at the moment of asking; nothing without the connection
// or where the window manager does not tell it.
std::optional<unsigned long> toolkitActiveWindow();

// Asks the window manager, through that connection, to raise the top-level
// window of this id (the app's or another program's) over the others of its
// layer; nothing without the connection.
void raiseToolkitWindow(unsigned long window);

// Asks the window manager, through that connection, to set the attention
// state (_NET_WM_STATE_DEMANDS_ATTENTION) of a mapped top-level window of
// the app; nothing without the connection.
void askToolkitAttention(unsigned long window);

} // namespace platform::x11
