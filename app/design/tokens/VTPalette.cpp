/*
 * Maps colour roles to concrete colours. An alias is first reduced to its base role, the base role
 * picks a light and dark pair, and the scheme picks one of the two; VTColor then multiplies in its
 * own opacity. The pairs are fixed in code and resolved colours are not cached, so calls without a
 * scheme follow the shared appearance at the moment they are made. A new base role needs a case in
 * the value table and a name at its enum position.
 */
#include "app/design/tokens/VTPalette.h"

#include <algorithm>
#include <iterator>

namespace {

QColor rgb(int r, int g, int b)
{
    return QColor::fromRgb(r, g, b);
}

} // namespace

namespace VTPalette {

VTRole baseRole(VTRole role)
{
    switch (role) {
    case VTRole::accent:
        return VTRole::amber;
    case VTRole::focused:
        return VTRole::green;
    case VTRole::distracted:
        return VTRole::red;
    case VTRole::neutral:
        return VTRole::blue;
    case VTRole::unclassified:
        return VTRole::purple;
    case VTRole::inactive:
        return VTRole::gold;
    case VTRole::ignored:
        return VTRole::grey;
    // Base roles pass through. A new alias without its own case would too, and values() would then
    // find no colours for it.
    default:
        return role;
    }
}

Values values(VTRole role)
{
    // Reducing first means that no alias needs a case here and none can drift from its base.
    switch (baseRole(role)) {
    case VTRole::windowBackground:
    case VTRole::sidebarBackground:
        return {rgb(237, 234, 226), rgb(19, 20, 23)};
    case VTRole::contentBackground:
        return {rgb(247, 245, 240), rgb(28, 29, 31)};
    case VTRole::cardBackground:
        return {rgb(255, 255, 255), rgb(39, 42, 44)};
    case VTRole::mutedFill:
        return {rgb(241, 238, 231), rgb(49, 52, 55)};
    case VTRole::controlBackground:
        return {rgb(255, 255, 255), rgb(33, 35, 38)};
    case VTRole::primaryButtonFill:
        return {rgb(31, 31, 29), rgb(242, 240, 234)};
    case VTRole::primaryButtonLabel:
        return {rgb(255, 255, 255), rgb(28, 28, 25)};
    case VTRole::hoverFill:
        return {rgb(233, 228, 217), rgb(52, 54, 58)};
    case VTRole::hairline:
        return {rgb(213, 208, 197), rgb(62, 64, 69)};
    case VTRole::strongBorder:
        return {rgb(188, 182, 170), rgb(80, 83, 90)};
    case VTRole::divider:
        return {rgb(208, 203, 192), rgb(58, 60, 64)};
    case VTRole::primaryText:
        return {rgb(29, 29, 27), rgb(244, 242, 237)};
    case VTRole::secondaryText:
        return {rgb(91, 87, 79), rgb(190, 188, 182)};
    case VTRole::tertiaryText:
        return {rgb(110, 105, 96), rgb(155, 153, 148)};
    case VTRole::accentTint:
        return {rgb(246, 231, 214), rgb(58, 46, 32)};
    case VTRole::amber:
        return {rgb(168, 92, 14), rgb(222, 160, 84)};
    case VTRole::green:
        return {rgb(31, 122, 61), rgb(86, 196, 110)};
    case VTRole::red:
        return {rgb(198, 52, 42), rgb(240, 115, 106)};
    case VTRole::blue:
        return {rgb(44, 98, 196), rgb(111, 160, 245)};
    case VTRole::purple:
        return {rgb(123, 62, 174), rgb(182, 129, 230)};
    case VTRole::gold:
        return {rgb(148, 104, 43), rgb(214, 167, 94)};
    case VTRole::grey:
        return {rgb(107, 108, 104), rgb(155, 156, 151)};
    // The desktop conventions for a secondary label (half-strength text) and a
    // selection that does not have focus (a quiet grey).
    case VTRole::platformSecondaryLabel:
        // Alpha is out of 255: 128 is about 50% and 140 about 55%. An opacity set on the VTColor
        // multiplies on top of this.
        return {QColor(0, 0, 0, 128), QColor(255, 255, 255, 140)};
    case VTRole::platformUnemphasizedSelection:
        return {rgb(220, 220, 220), rgb(70, 70, 70)};
    default:
        break;
    }
    // Two invalid colours, not black or clear ones, for a role with no case above.
    return {};
}

QString roleName(VTRole role)
{
    // Indexed by the enum's numeric value, so the order must match VTRole exactly; a role inserted
    // in only one of the two lists shifts the names after it.
    static const char* const names[] = {
        "windowBackground",
        "sidebarBackground",
        "contentBackground",
        "cardBackground",
        "mutedFill",
        "controlBackground",
        "primaryButtonFill",
        "primaryButtonLabel",
        "hoverFill",
        "hairline",
        "strongBorder",
        "divider",
        "primaryText",
        "secondaryText",
        "tertiaryText",
        "accentTint",
        "amber",
        "green",
        "red",
        "blue",
        "purple",
        "gold",
        "grey",
        "accent",
        "focused",
        "distracted",
        "neutral",
        "unclassified",
        "inactive",
        "ignored",
        "platformSecondaryLabel",
        "platformUnemphasizedSelection",
    };
    const auto index = static_cast<std::size_t>(role);
    return index < std::size(names) ? QString::fromLatin1(names[index]) : QString();
}

QColor resolve(std::optional<VTColorScheme> scheme, const QColor& dark, const QColor& light)
{
    // An absent scheme compares unequal to dark and so falls to light.
    return scheme == VTColorScheme::dark ? dark : light;
}

QColor color(VTRole role, VTColorScheme scheme)
{
    const Values v = values(role);
    return resolve(scheme, v.dark, v.light);
}

QColor color(VTRole role)
{
    return color(role, VTAppearance::instance().effectiveScheme());
}

} // namespace VTPalette

QColor VTColor::resolved(VTColorScheme scheme) const
{
    QColor c;
    switch (m_kind) {
    case Kind::clear:
        return QColor(Qt::transparent);
    case Kind::role:
        c = VTPalette::color(m_role, scheme);
        break;
    case Kind::fixed:
        c = QColor::fromRgba(m_argb);
        break;
    }
    // Scales the colour's own alpha: platformSecondaryLabel in light has 128 / 255, about 0.5, so
    // opacity 0.5 draws it at about 0.25. The clamp is needed because opacity is stored as given
    // and may lie above 1 or below 0.
    c.setAlphaF(std::clamp(c.alphaF() * m_opacity, 0.0f, 1.0f));
    return c;
}

QColor VTColor::resolved() const
{
    return resolved(VTAppearance::instance().effectiveScheme());
}

QString toString(const VTColor& color)
{
    // Zero opacity counts as clear whatever the kind, as it does in the equality operator, so such
    // colours compare equal and print alike.
    if (color.isClear())
        return QStringLiteral("clear");
    // A fixed colour resolves alike in both schemes; light merely fills the argument.
    const QString base = color.isRole() ? VTPalette::roleName(color.role())
                                        : color.resolved(VTColorScheme::light).name(QColor::HexArgb);
    return color.opacity() == 1.0f ? base : QStringLiteral("%1@%2").arg(base).arg(color.opacity());
}

namespace VTLinks {

QUrl tipPage()
{
    // Parsed once, on the first call; later calls return a copy.
    static const QUrl url(QString::fromUtf8(QM_TIP_URL));
    return url;
}

} // namespace VTLinks
