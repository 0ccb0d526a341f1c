#pragma once

#include <QIcon>
#include <QWidget>
#include <vector>

// The app's own images: the logo as window icon, and the status item's
// symbols, drawn by the design kit.
namespace ShellIcons {

// The app icon at any size: the window icon, the desktop entry's icon.
QIcon appIcon();
QPixmap appIconPixmap(int size, qreal devicePixelRatio = 1.0);
// The status item's symbol for its state: near-white with a dark outline, so
// that it reads on a light and on a dark tray alike (a tray does not tell its
// background). The app icon when the kit cannot draw `systemImage`.
QIcon statusSymbol(const QString& systemImage);

// A status symbol and the name it has in the app's icon folder, where the
// panels that load a tray item's icon by name only (the indicator areas)
// look it up.
struct StatusIcon
{
    QString systemImage;
    QString iconName;
};
// The status item's four symbols: idle, recording, studying away, paused.
const std::vector<StatusIcon>& statusIcons();
// The name of `systemImage` in the icon folder; empty for any other symbol.
QString statusIconName(const QString& systemImage);
// The sizes a tray draws its items at.
inline constexpr int trayIconSizes[] = {16, 22, 24, 32, 48};
// Writes every status symbol into `folder` as PNG files: at each tray size in
// the hicolor theme's layout (hicolor/22x22/status/<name>.png), for panels
// that read the folder as a theme, and once at 22 pixels, the indicator
// areas' size, in the folder itself, for those that read plain files there.
// False when a file could not be written.
bool writeStatusIconFolder(const QString& folder);

} // namespace ShellIcons
