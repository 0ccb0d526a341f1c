/*
 * Draws the shell's images through the design kit: the logo, passed straight on, and the status
 * item's symbols, painted here at the sizes in trayIconSizes. A symbol is one mask, stamped around
 * itself in a dark colour and topped with a light copy. statusIcons() ties a kit symbol to its
 * file name; statusIconName() searches that table, and writeStatusIconFolder() runs its entries
 * through statusSymbol() and saves the results as PNG files.
 */
#include "app/shell/ShellIcons.h"

#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ShellIcons {

QPixmap appIconPixmap(int size, qreal devicePixelRatio)
{
    return VantorelleAppIcon::logo(size, devicePixelRatio);
}

QIcon appIcon()
{
    return VantorelleAppIcon::logoIcon();
}

QIcon statusSymbol(const QString& systemImage)
{
    if (!VTSymbol::isAvailable(systemImage))
        return appIcon();
    const QColor fill(0xF6, 0xF6, 0xF6);
    const QColor outline(0x1C, 0x1C, 0x1C, 0xE6);
    QIcon result;
    for (const int size : trayIconSizes) {
        // The outline reaches about a pixel at tray sizes; the symbol takes
        // what is left of the square.
        const int reach = std::max(1, static_cast<int>(std::lround(size / 16.0)));
        // At 16 pixels reach is 1 and the symbol (16 - 2) / 1.15, cut to 12; at 48 reach is 3 and
        // the symbol 36.
        const int textSize = static_cast<int>((size - 2 * reach) / 1.15);
        QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is drawn from below.
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            VTSymbol::paint(
                p, QRectF(0, 0, size, size), systemImage, outline, textSize, VTFont::Weight::semibold);
        }
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The outline: the shape in the dark colour, moved a little in each
        // of eight directions; the light shape goes on top.
        for (int step = 0; step < 8; ++step) {
            const qreal angle = step * std::numbers::pi / 4;
            p.drawImage(QPointF(reach * std::cos(angle), reach * std::sin(angle)), shape);
        }
        QImage light = shape;
        {
            QPainter tint(&light);
            // SourceIn keeps the alpha of the shape and replaces its colour, so the light copy has
            // the same edges as the stamps under it.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(light.rect(), fill);
        }
        p.drawImage(0, 0, light);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

const std::vector<StatusIcon>& statusIcons()
{
    static const std::vector<StatusIcon> icons {
        {QStringLiteral("circle"), QStringLiteral("quellmarch-status-idle")},
        {QStringLiteral("record.circle.fill"), QStringLiteral("quellmarch-status-recording")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("quellmarch-status-away")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("quellmarch-status-paused")},
    };
    return icons;
}

QString statusIconName(const QString& systemImage)
{
    for (const StatusIcon& icon : statusIcons()) {
        if (icon.systemImage == systemImage)
            return icon.iconName;
    }
    return QString();
}

bool writeStatusIconFolder(const QString& folder)
{
    const QDir root(folder);
    bool written = true;
    // The file is saved before `written` is looked at, so one failure makes the result false but
    // does not stop the files after it. mkpath also succeeds for a folder that is there already.
    const auto write = [&](const QIcon& symbol, int size, const QString& path) {
        written = root.mkpath(QFileInfo(root.filePath(path)).path())
            && symbol.pixmap(size, size).save(root.filePath(path), "PNG") && written;
    };
    for (const StatusIcon& icon : statusIcons()) {
        const QIcon symbol = statusSymbol(icon.systemImage);
        for (const int size : trayIconSizes)
            write(symbol, size, QStringLiteral("hicolor/%1x%1/status/%2.png").arg(size).arg(icon.iconName));
        write(symbol, 22, icon.iconName + QStringLiteral(".png"));
    }
    return written;
}

} // namespace ShellIcons
