#pragma once

#include <QIcon>
#include <QWidget>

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

} // namespace ShellIcons
