#pragma once

#include "app/design/tokens/VTAppearance.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <cstdint>

// Every colour role of the app's visual language. The first block is the
// palette's table (one light and one dark value each); the aliases name a base
// role after the activity class or job that uses it; the platform roles stand
// for the system colours that a few components name directly.
enum class VTRole : std::uint8_t {
    windowBackground,
    sidebarBackground,
    contentBackground,
    cardBackground,
    mutedFill,
    controlBackground,
    primaryButtonFill,
    primaryButtonLabel,
    hoverFill,
    hairline,
    strongBorder,
    divider,
    primaryText,
    secondaryText,
    tertiaryText,
    accentTint,
    amber,
    green,
    red,
    blue,
    purple,
    gold,
    grey,
    // aliases
    accent,
    focused,
    distracted,
    neutral,
    unclassified,
    inactive,
    ignored,
    // platform colours (not part of the palette's table)
    platformSecondaryLabel,
    platformUnemphasizedSelection,
};

// A colour as components describe it: a role (resolved against the
// appearance when painted), a fixed colour, or clear; with an opacity.
class VTColor
{
public:
    // Clear.
    constexpr VTColor() = default;
    constexpr VTColor(VTRole role, float opacity = 1.0f)
        : m_kind(Kind::role)
        , m_role(role)
        , m_opacity(opacity)
    { }
    static constexpr VTColor fixed(std::uint32_t argb, float opacity = 1.0f)
    {
        VTColor c;
        c.m_kind = Kind::fixed;
        c.m_argb = argb;
        c.m_opacity = opacity;
        return c;
    }
    static VTColor fixed(const QColor& color) { return fixed(color.rgba()); }

    // The same colour at `opacity` times its own opacity.
    constexpr VTColor withOpacity(float opacity) const
    {
        VTColor c = *this;
        c.m_opacity = m_opacity * opacity;
        return c;
    }

    constexpr bool isClear() const { return m_kind == Kind::clear || m_opacity <= 0.0f; }
    constexpr bool isRole() const { return m_kind == Kind::role; }
    constexpr VTRole role() const { return m_role; }
    constexpr float opacity() const { return m_opacity; }

    QColor resolved(VTColorScheme scheme) const;
    // Against the app's current appearance.
    QColor resolved() const;

    friend constexpr bool operator==(const VTColor& a, const VTColor& b)
    {
        if (a.isClear() || b.isClear())
            return a.isClear() && b.isClear();
        return a.m_kind == b.m_kind && a.m_opacity == b.m_opacity
            && (a.m_kind == Kind::role ? a.m_role == b.m_role : a.m_argb == b.m_argb);
    }

private:
    enum class Kind : std::uint8_t { clear, role, fixed };
    Kind m_kind = Kind::clear;
    VTRole m_role = VTRole::windowBackground;
    std::uint32_t m_argb = 0;
    float m_opacity = 1.0f;
};

// Test output.
QString toString(const VTColor& color);

// The palette: one light and one dark value per role. Nothing is resolved when
// a constant is read; the choice happens each time a view paints, so a change
// of appearance repaints every role with its other value.
namespace VTPalette {

struct Values
{
    QColor light;
    QColor dark;
};

// The light and dark values of a role (an alias gives its base's values).
Values values(VTRole role);
// An alias's base role; every other role is its own base.
VTRole baseRole(VTRole role);
QString roleName(VTRole role);

// The dark colour for the dark scheme, the light colour otherwise (also when
// no scheme is known).
QColor resolve(std::optional<VTColorScheme> scheme, const QColor& dark, const QColor& light);

QColor color(VTRole role, VTColorScheme scheme);
QColor color(VTRole role);

inline constexpr VTColor clear {};

inline constexpr VTColor windowBackground {VTRole::windowBackground};
inline constexpr VTColor sidebarBackground {VTRole::sidebarBackground};
inline constexpr VTColor contentBackground {VTRole::contentBackground};
inline constexpr VTColor cardBackground {VTRole::cardBackground};
inline constexpr VTColor mutedFill {VTRole::mutedFill};
inline constexpr VTColor controlBackground {VTRole::controlBackground};
inline constexpr VTColor primaryButtonFill {VTRole::primaryButtonFill};
inline constexpr VTColor primaryButtonLabel {VTRole::primaryButtonLabel};
inline constexpr VTColor hoverFill {VTRole::hoverFill};
inline constexpr VTColor hairline {VTRole::hairline};
inline constexpr VTColor strongBorder {VTRole::strongBorder};
inline constexpr VTColor divider {VTRole::divider};
inline constexpr VTColor primaryText {VTRole::primaryText};
inline constexpr VTColor secondaryText {VTRole::secondaryText};
inline constexpr VTColor tertiaryText {VTRole::tertiaryText};
inline constexpr VTColor accentTint {VTRole::accentTint};
inline constexpr VTColor amber {VTRole::amber};
inline constexpr VTColor green {VTRole::green};
inline constexpr VTColor red {VTRole::red};
inline constexpr VTColor blue {VTRole::blue};
inline constexpr VTColor purple {VTRole::purple};
inline constexpr VTColor gold {VTRole::gold};
inline constexpr VTColor grey {VTRole::grey};

inline constexpr VTColor accent {VTRole::accent};
inline constexpr VTColor focused {VTRole::focused};
inline constexpr VTColor distracted {VTRole::distracted};
inline constexpr VTColor neutral {VTRole::neutral};
inline constexpr VTColor unclassified {VTRole::unclassified};
inline constexpr VTColor inactive {VTRole::inactive};
inline constexpr VTColor ignored {VTRole::ignored};

// The platform's secondary foreground colour and its unemphasised selection
// background, which a few components use in place of palette roles.
inline constexpr VTColor platformSecondaryLabel {VTRole::platformSecondaryLabel};
inline constexpr VTColor platformUnemphasizedSelection {VTRole::platformUnemphasizedSelection};

} // namespace VTPalette

namespace VTLinks {
// The maker's tip page, opened from the settings: the address the build was
// given (QM_TIP_URL), empty when it was given none.
QUrl tipPage();
} // namespace VTLinks
