#pragma once

#include <QObject>
#include <QPalette>

namespace platform {
class DesktopSettingsPortal;
}

// Ties the design kit's look to the desktop and the desktop's widgets to the
// design kit: the settings portal's colour scheme becomes the system scheme
// (followed live), its animation switch becomes reduce motion, and the
// application palette (Fusion) is rebuilt from the palette roles whenever the
// effective look changes, so dialogs, menus and fields match the screens.
class ShellAppearance final : public QObject
{
    Q_OBJECT

public:
    // `portal` may be null (no session bus): the system scheme then stays
    // unknown, which draws light.
    explicit ShellAppearance(platform::DesktopSettingsPortal* portal, QObject* parent = nullptr);
    ~ShellAppearance() override;

    // The palette of the current look.
    static QPalette palette();
    // Sets Fusion and the palette on the running QApplication.
    static void applyPalette();

private:
    void portalSchemeChanged();
    void portalAnimationsChanged();

    platform::DesktopSettingsPortal* m_portal;
};
