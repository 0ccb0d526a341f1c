#pragma once

struct _XDisplay;

namespace platform::x11 {

// The Xlib connection of Qt's xcb platform, the one the app's windows live
// on; none under a QCoreApplication (tests, tools) or another platform.
_XDisplay* toolkitDisplay();

} // namespace platform::x11
