#include "app/shell/ui/ShellIcons.h"

#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace ShellIcons {

QPixmap appIconPixmap(int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x3C, 0x6E, 0x71));
    fill.setColorAt(1, QColor(0x1F, 0x3A, 0x4D));
    QPainterPath tile;
    tile.addRoundedRect(box, size * 0.22, size * 0.22);
    p.fillPath(tile, fill);
    // A "V" drawn as two strokes, so that no font is needed.
    QPen pen(QColor(0xF4, 0xEF, 0xE6), size * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath v;
    v.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.28);
    v.lineTo(box.center().x(), box.top() + box.height() * 0.74);
    v.lineTo(box.right() - box.width() * 0.28, box.top() + box.height() * 0.28);
    p.drawPath(v);
    return pixmap;
}

QIcon appIcon()
{
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            result.addPixmap(appIconPixmap(size));
        return result;
    }();
    return icon;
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
        const int inset = size / 8;
        VTSymbol::paint(
            p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), systemImage, tint, size - 2 * inset);
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace ShellIcons

AppIconView::AppIconView(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ShellIcons::appIconPixmap(m_size, devicePixelRatioF()));
}
