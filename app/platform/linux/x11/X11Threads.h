#pragma once

namespace platform::x11 {

// Switches on Xlib's own locking, once per process. Xlib requires it before
// any other Xlib call when more than one thread uses Xlib (the frontmost
// watcher runs on a thread of its own); libX11 before 1.8 and a process
// without Qt's xcb plugin would otherwise run those threads unlocked.
void enableThreads();

} // namespace platform::x11
