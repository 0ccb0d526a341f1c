#pragma once

#include <QRect>
#include <optional>

struct xcb_connection_t;

namespace platform {

// Where the window manager leaves windows on the screen `screen` (its
// rectangle on the root window), where it publishes no work area
// (_NET_WORKAREA on the root; Qt reads that one when it is there): the screen
// less the room that the shown docks reserve (_NET_WM_STRUT_PARTIAL, else
// _NET_WM_STRUT), a dock's own window or one the window manager put in a
// frame of its own alike. i3 keeps room so for its bar. Asked of the X server
// through `connection`, Qt's own where none is given, at the moment of
// asking. Nothing without a connection, where the root has a work area, or
// where no dock reserves room on that screen.
std::optional<QRect> areaLeftByDocks(const QRect& screen, xcb_connection_t* connection = nullptr);

} // namespace platform
