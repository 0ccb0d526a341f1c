#pragma once

namespace platform {

// True in a Wayland session (also when X programs run through Xwayland there):
// X11 grabs and idle counters then only see X clients, so callers use D-Bus or
// report "unavailable" instead.
bool isWaylandSession();

} // namespace platform
