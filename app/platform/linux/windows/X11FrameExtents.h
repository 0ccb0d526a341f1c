#pragma once

#include <QMargins>
#include <optional>

namespace platform {

// The frame (title bar and borders) that the window manager puts around the
// top-level X11 window `window`, known before the window is shown: asked
// with _NET_REQUEST_FRAME_EXTENTS and read from the _NET_FRAME_EXTENTS that
// the window manager sets in answer (or had set already), on a connection of
// its own to $DISPLAY. Waits at most `timeoutMs`. Nothing where there is no
// X display, the window manager offers no such request, or it does not
// answer in time.
std::optional<QMargins> requestFrameExtents(unsigned long window, int timeoutMs = 250);

} // namespace platform
