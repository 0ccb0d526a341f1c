/*
 * Carries the desktop's settings into VTAppearance and the resulting look out to Qt. A portal
 * signal ends in one of two slots, which update the shared VTAppearance; its changed signal runs
 * applyPalette, which builds a fresh palette and sets it on the application. VTAppearance holds
 * the state in between, so palette() and applyPalette() need no object and can be static.
 */
#include "app/shell/ShellAppearance.h"

#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/platform/linux/appearance/DesktopSettingsPortal.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QToolTip>

ShellAppearance::ShellAppearance(platform::DesktopSettingsPortal* portal, QObject* parent)
    : QObject(parent)
    , m_portal(portal)
{
    VTAppearance& appearance = VTAppearance::instance();
    // The palette we set ourselves would otherwise be read back as the
    // system's scheme: the portal is the one source.
    QPointer<platform::DesktopSettingsPortal> source(portal);
    // This function is handed to the shared VTAppearance, which this object does not own, so the
    // portal is reached through a QPointer that turns null when it is destroyed. A lost portal, an
    // unknown scheme and no preference all give no value.
    appearance.setSystemSchemeProvider([source]() -> std::optional<VTColorScheme> {
        if (!source || !source->colorScheme())
            return std::nullopt;
        switch (*source->colorScheme()) {
        case platform::DesktopSettingsPortal::ColorScheme::preferDark:
            return VTColorScheme::dark;
        case platform::DesktopSettingsPortal::ColorScheme::preferLight:
            return VTColorScheme::light;
        case platform::DesktopSettingsPortal::ColorScheme::noPreference:
            return std::nullopt;
        }
        return std::nullopt;
    });
    // The slots are connected only when there is a portal, which is why they may use m_portal
    // without a check.
    if (portal) {
        connect(portal, &platform::DesktopSettingsPortal::colorSchemeChanged, this,
            &ShellAppearance::portalSchemeChanged);
        connect(portal, &platform::DesktopSettingsPortal::animationsEnabledChanged, this,
            &ShellAppearance::portalAnimationsChanged);
    }
    connect(&appearance, &VTAppearance::changed, this, &ShellAppearance::applyPalette);
    // The signal tells of later changes only, so the current look is applied here once.
    applyPalette();
}

ShellAppearance::~ShellAppearance() = default;

void ShellAppearance::portalSchemeChanged()
{
    VTAppearance::instance().refreshSystemScheme();
}

void ShellAppearance::portalAnimationsChanged()
{
    // The portal tells whether animations are on, the design kit whether to reduce them, hence the
    // negation: false becomes true, and an unknown setting stays unknown.
    const std::optional<bool> enabled = m_portal->animationsEnabled();
    VTAppearance::instance().setReduceMotion(enabled ? std::optional<bool>(!*enabled) : std::nullopt);
}

QPalette ShellAppearance::palette()
{
    using namespace VTPalette;
    const QColor window = color(VTRole::windowBackground);
    const QColor text = color(VTRole::primaryText);
    const QColor base = color(VTRole::cardBackground);
    const QColor button = color(VTRole::controlBackground);
    const QColor accentColor = color(VTRole::accent);
    const QColor disabledText = color(VTRole::tertiaryText);
    const QColor line = color(VTRole::strongBorder);

    QPalette p;
    // Active and Inactive get the same colours, so a window that loses the keyboard keeps its
    // look; Disabled differs only in text and selection colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, color(VTRole::mutedFill));
        p.setColor(group, QPalette::Text, disabled ? disabledText : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(group, QPalette::BrightText, color(VTRole::red));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Highlight, disabled ? color(VTRole::mutedFill) : accentColor);
        p.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(Qt::white));
        p.setColor(group, QPalette::Link, accentColor);
        p.setColor(group, QPalette::LinkVisited, accentColor);
        // The bevel shades are derived: lighter(130) multiplies the brightness by 1.3 and
        // darker(130) divides it by 1.3, so a brightness of 100 becomes 130 and one of 130 becomes
        // 100.
        p.setColor(group, QPalette::Light, button.lighter(130));
        p.setColor(group, QPalette::Midlight, button.lighter(110));
        p.setColor(group, QPalette::Mid, line);
        p.setColor(group, QPalette::Dark, line.darker(130));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    return p;
}

void ShellAppearance::applyPalette()
{
    // Without a widget application nothing is set, and the flag below stays unset, so a later call
    // still does the first-time work.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    static bool styled = false;
    if (!styled) {
        styled = true;
        // An unknown style name gives null and the current style stays; otherwise setStyle takes
        // ownership.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        // Menus, dialogs and fields in the design kit's body font.
        VTFont::applyToApplication();
    }
    const QPalette colours = palette();
    QApplication::setPalette(colours);
    // A desktop theme gives the menu bar and menus palettes of their own,
    // which the application palette does not replace: they would keep the
    // desktop's look when the app's differs.
    for (const char* kind : {"QMenuBar", "QMenu"})
        QApplication::setPalette(colours, kind);
    // So does its tooltip palette, which every tooltip is made with: a
    // tooltip would stay light in the dark look.
    QToolTip::setPalette(colours);
}
