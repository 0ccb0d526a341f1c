/*
 * Passes on the design kit's logo and paints status symbols into an icon holding several sizes, so
 * that a panel can get a pixmap near the size it wants.
 */
#include "app/shell/ui/ShellIcons.h"

#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"

#include <QPainter>

namespace ShellIcons {

QPixmap appIconPixmap(int size, qreal devicePixelRatio)
{
    return VantorelleAppIcon::logo(size, devicePixelRatio);
}

QIcon appIcon()
{
    return VantorelleAppIcon::logoIcon();
}

QIcon statusSymbol(const QString& systemImage, bool darkPanel)
{
    QIcon result;
    const QColor tint = darkPanel ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1E, 0x1E, 0x1E);
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // An eighth stays clear on each side: size 22 gives an inset of 2 and a symbol 18 wide.
        const int inset = size / 8;
        VTSymbol::paint(
            p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), systemImage, tint, size - 2 * inset);
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace ShellIcons
