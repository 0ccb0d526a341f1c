#pragma once

#include <QIcon>
#include <QWidget>

// The app's own images: the logo as window icon, and the status item's
// symbols, drawn by the design kit.
namespace ShellIcons {

// The app icon at any size: the window icon, the desktop entry's icon.
QIcon appIcon();
QPixmap appIconPixmap(int size, qreal devicePixelRatio = 1.0);
// The status item's symbol for its state, tinted for a panel of the given
// darkness.
QIcon statusSymbol(const QString& systemImage, bool darkPanel);

} // namespace ShellIcons
