/*
 * Renders the app's logo from a bundled drawing and paints it into widgets or icons. Widget
 * painting goes through paintLogo and icon building through logoIcon; both obtain their pixmaps
 * from logo, which shares one cache across the process. QPixmap and that unlocked cache tie these
 * calls to the GUI thread.
 */
#include "app/design/controls/VantorelleAppIcon.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <cmath>

// The resources of a static library register only when asked to.
static void initialiseDesignResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(design);
        return true;
    }();
    Q_UNUSED(done);
}

VantorelleAppIcon::VantorelleAppIcon(int size, QWidget* parent)
    : VTWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Vantorelle app icon"));
}

QString VantorelleAppIcon::logoResource()
{
    // Registered before the path is handed out, so that a caller can open it at once.
    initialiseDesignResources();
    return QStringLiteral(":/design/VantorelleLogo.svg");
}

QPixmap VantorelleAppIcon::logo(int side, qreal devicePixelRatio)
{
    // A side of 16 at a ratio of 2 and a side of 32 at 1 both need 32 pixels and share one cache
    // entry.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    // Rendered once per pixel size: the drawing is scaled as a drawing, never
    // as pixels, so small sizes stay sharp.
    static QHash<int, QPixmap> rendered;
    auto it = rendered.constFind(pixels);
    if (it == rendered.constEnd()) {
        QImageReader reader(logoResource());
        const QSize natural = reader.size().isValid() ? reader.size() : QSize(pixels, pixels);
        reader.setScaledSize(natural.scaled(pixels, pixels, Qt::KeepAspectRatio));
        // A failed read is stored as a null pixmap too, so that size is not tried again.
        it = rendered.insert(pixels, QPixmap::fromImage(reader.read()));
    }
    // The ratio is set on a copy, which leaves the shared entry untouched.
    QPixmap pixmap = *it;
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon VantorelleAppIcon::logoIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addPixmap(logo(side, 1.0));
    return icon;
}

void VantorelleAppIcon::paintLogo(QPainter& painter, const QRectF& box)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = static_cast<int>(std::ceil(std::min(box.width(), box.height())));
    const QPixmap pixmap = logo(side, ratio);
    if (pixmap.isNull())
        return;
    // For a square logo in a box of 40 by 20, the drawn size is 20 by 20 and the target starts 10
    // in from the left.
    const QSizeF drawn = pixmap.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle counts the pixmap's real pixels, unlike the target, which is in the
    // painter's coordinates.
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.restore();
}

void VantorelleAppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintLogo(painter, rect());
}
