/*
 * Finds an icon by identifier, brings it to one fixed size and keeps it in a bounded cache. A
 * request tries the cache, then the set of identifiers that gave nothing, then the catalog and
 * last the icon provider; what comes out is kept in the cache or in that set. Both are emptied
 * together when the catalog reports a change or the sources are swapped, so no answer outlives the
 * state it came from. The PDF icon shares the cache under its own key.
 */
#include "app/visuals/view/ApplicationIconCache.h"

#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/linux/applications/BundleIdentifierAliases.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/interfaces/ApplicationIconProviding.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

namespace {

// Without an application object the ratio is 1, so the sizes derived from it stay usable.
qreal pixelRatio()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// The image at 64 × 64: the icon's best rendering for that size, scaled to
// fit and centred when the icon only has other sizes.
QPixmap sized(const QIcon& icon)
{
    const qreal ratio = pixelRatio();
    const QSize target = QSize(ApplicationIconCache::iconSize, ApplicationIconCache::iconSize);
    QPixmap pixmap = icon.pixmap(target, ratio);
    if (pixmap.isNull())
        return pixmap;
    const QSize device = target * ratio;
    // The comparison is in device pixels: at a ratio of 2 only a pixmap of exactly 128 × 128 is
    // returned without a canvas.
    if (pixmap.size() == device) {
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }
    QPixmap canvas(device);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With both ratios at 1, everything here is in device pixels. A 48 × 32 image on a 128 ×
        // 128 canvas is fitted to 128 × 85 and starts at y = 21.
        pixmap.setDevicePixelRatio(1.0);
        const QSize fitted = pixmap.size().scaled(device, Qt::KeepAspectRatio);
        painter.drawPixmap(
            QRect(QPoint((device.width() - fitted.width()) / 2, (device.height() - fitted.height()) / 2),
                fitted),
            pixmap);
    }
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

// A sheet with a folded corner and "PDF" on a red band, for desktops whose
// icon theme has no document icon at all.
QPixmap drawnPdfIcon()
{
    const qreal ratio = pixelRatio();
    const int side = ApplicationIconCache::iconSize;
    QPixmap canvas(QSize(side, side) * ratio);
    // Set before painting, unlike in sized, so the coordinates below are in a 64 × 64 square on
    // every screen.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(12.5, 4.5, 39, 55);
    const qreal fold = 12;
    QPainterPath outline;
    outline.moveTo(sheet.left(), sheet.top());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.right(), sheet.bottom());
    outline.lineTo(sheet.left(), sheet.bottom());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(0x9a, 0x9a, 0xa0), 1));
    painter.setBrush(QColor(0xfb, 0xfb, 0xfd));
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.setBrush(QColor(0xe4, 0xe4, 0xe8));
    painter.drawPath(corner);
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xce), 2, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 3; ++line) {
        const qreal y = sheet.top() + 18 + line * 6;
        painter.drawLine(QPointF(sheet.left() + 7, y), QPointF(sheet.right() - 7, y));
    }
    // The band runs from x 8.5 to 41.5 and from y 40.5 to 53.5, below the last text line at y
    // 34.5.
    const QRectF band(sheet.left() - 4, sheet.bottom() - 19, sheet.width() - 6, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd9, 0x3a, 0x2e));
    painter.drawRoundedRect(band, 2.5, 2.5);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, QStringLiteral("PDF"));
    return canvas;
}

} // namespace

// The shared cache's own catalog, until the app hands over the one it built.
struct ApplicationIconCache::DefaultSources
{
    // Declared first because the catalog is constructed from it; destruction runs in reverse.
    platform::DesktopEntryIndex index;
    platform::DesktopApplicationCatalog catalog {index};
};

QString ApplicationIconCache::defaultOwnBundleIdentifier()
{
    return QString::fromLatin1(platform::bundleAliases::ownBundleIdentifier);
}

// The instance is never deleted, so its pixmaps are not destroyed at exit, when the application
// object may already be gone.
ApplicationIconCache& ApplicationIconCache::shared()
{
    // Created once, under the language's guard for function-local statics.
    static ApplicationIconCache* const instance = new ApplicationIconCache();
    return *instance;
}

ApplicationIconCache::ApplicationIconCache()
    : m_defaultSources(std::make_unique<DefaultSources>())
    , m_ownBundleIdentifier(defaultOwnBundleIdentifier())
{
    // Set here and not in the initializer list: both pointers are declared before m_defaultSources
    // and would be initialised before it exists.
    m_catalog = &m_defaultSources->catalog;
    m_icons = &m_defaultSources->catalog;
    followChanges(m_defaultSources->catalog);
}

// Both sources are borrowed. They must outlive their use here, or be replaced through setSources
// first.
ApplicationIconCache::ApplicationIconCache(platform::ApplicationCatalogProviding& catalog,
    platform::ApplicationIconProviding& icons, QString ownBundleIdentifier)
    : m_catalog(&catalog)
    , m_icons(&icons)
    , m_ownBundleIdentifier(std::move(ownBundleIdentifier))
{
    followChanges(catalog);
}

ApplicationIconCache::~ApplicationIconCache()
{
    // The connected lambda holds this cache, and the catalog may live longer; a later change would
    // call into a destroyed object.
    QObject::disconnect(m_catalogChanges);
}

void ApplicationIconCache::followChanges(platform::ApplicationCatalogProviding& catalog)
{
    QObject::disconnect(m_catalogChanges);
    // A program installed meanwhile has its icon now; one updated may have
    // another.
    m_catalogChanges = QObject::connect(
        &catalog, &platform::ApplicationCatalogProviding::applicationsChanged, &catalog, [this] {
            m_cache.clear();
            m_unavailableIdentifiers.clear();
        });
}

void ApplicationIconCache::setSources(
    platform::ApplicationCatalogProviding& catalog, platform::ApplicationIconProviding& icons)
{
    m_catalog = &catalog;
    m_icons = &icons;
    followChanges(catalog);
    // Only now: until the lines above ran, the pointers and the connection could still lead into
    // these defaults.
    m_defaultSources.reset();
    m_cache.clear();
    m_unavailableIdentifiers.clear();
}

QPixmap ApplicationIconCache::store(const QString& key, const QPixmap& image)
{
    // The cache owns this copy. Each entry costs 1, so the limit of 80 counts images, and one more
    // evicts the least recently used.
    m_cache.insert(key, new QPixmap(image), 1);
    return image;
}

std::optional<QPixmap> ApplicationIconCache::icon(const QString& bundleIdentifier)
{
    Q_ASSERT(!qApp || QThread::currentThread() == qApp->thread());
    // Trimmed before any lookup, so both stores hold one key per application however it was
    // padded.
    const QString identifier = bundleIdentifier.trimmed();
    if (identifier.isEmpty())
        return std::nullopt;
    if (const QPixmap* cached = m_cache.object(identifier))
        return *cached;
    if (m_unavailableIdentifiers.contains(identifier))
        return std::nullopt;
    // The running program answers for its own identifier, whatever other
    // copy may be installed under it.
    if (identifier != m_ownBundleIdentifier && !m_catalog->application(identifier)) {
        m_unavailableIdentifiers.insert(identifier);
        return std::nullopt;
    }
    const QPixmap image = sized(m_icons->icon(identifier));
    // The running program can end here too: it skips the catalog check, but not the need for an
    // icon.
    if (image.isNull()) {
        m_unavailableIdentifiers.insert(identifier);
        return std::nullopt;
    }
    return store(identifier, image);
}

QPixmap ApplicationIconCache::pdfIcon()
{
    Q_ASSERT(!qApp || QThread::currentThread() == qApp->thread());
    if (const QPixmap* cached = m_cache.object(pdfIconKey()))
        return *cached;
    QPixmap image = sized(m_icons->contentTypeIcon(QStringLiteral("application/pdf")));
    // The drawing is stored like a theme icon, so the theme is not asked again until the entry is
    // cleared or evicted.
    if (image.isNull())
        image = drawnPdfIcon();
    return store(pdfIconKey(), image);
}
