#pragma once

#include <QList>
#include <QString>

// What an X server shows, asked on a connection of this process's own
// rather than by running xdotool or xprop: a test that waits for a window
// looks every few milliseconds, and a program started for each look kept a
// core busy for as long as the test waited. The answers are the ones those
// programs give. An empty display name is the one DISPLAY names.
namespace qmtest {

// The shown windows whose name matches `pattern`, as
// `xdotool search --onlyvisible --name <pattern>` finds them: viewable
// windows whose WM_NAME (a window without one has the empty name) matches
// the extended regular expression, ignoring case. In the order xdotool
// lists them: the root, then each window's children bottom to top before
// the children's own children. Empty when the server cannot be reached or
// the pattern is not a regular expression.
QList<unsigned long> shownWindowsNamed(const QString& displayName, const QString& pattern);

// The window's name as `xdotool getwindowname` reads it: _NET_WM_NAME,
// else WM_NAME; empty when it has neither or is gone.
QString windowName(const QString& displayName, unsigned long window);

// The window the window manager names active (_NET_ACTIVE_WINDOW of the
// root), as `xdotool getactivewindow` prints it; 0 when it names none.
unsigned long activeWindow(const QString& displayName);

// The managed windows bottom to top (_NET_CLIENT_LIST_STACKING of the root).
QList<unsigned long> clientStacking(const QString& displayName);

// The names of the states the window manager set on the window
// (_NET_WM_STATE); nothing when it set none or the window is gone.
QList<QString> windowStates(const QString& displayName, unsigned long window);

} // namespace qmtest
