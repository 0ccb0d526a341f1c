/*
 * Maps a breakdown's colour role to a palette entry; the overload for a kind first asks
 * SessionBreakdown for that kind's role, so which kind gets which role is settled there and just
 * the palette lookup is here.
 */
#pragma once

#include "app/design/tokens/VTPalette.h"
#include "app/session/SessionBreakdown.h"

// The palette colour a breakdown kind names, resolved when painted.
inline VTColor vtColor(SessionBreakdown::ColorRole role)
{
    switch (role) {
    case SessionBreakdown::ColorRole::green:
        return VTPalette::green;
    case SessionBreakdown::ColorRole::red:
        return VTPalette::red;
    case SessionBreakdown::ColorRole::blue:
        return VTPalette::blue;
    case SessionBreakdown::ColorRole::purple:
        return VTPalette::purple;
    case SessionBreakdown::ColorRole::accent:
        return VTPalette::accent;
    case SessionBreakdown::ColorRole::gold:
        return VTPalette::gold;
    case SessionBreakdown::ColorRole::grey:
        break;
    }
    // Grey ends here, and so would a value outside the enumerators, so each path returns a colour.
    return VTPalette::grey;
}

inline VTColor vtColor(SessionBreakdown::Kind kind)
{
    return vtColor(SessionBreakdown::color(kind));
}
