/*
 * Paints the icon of an activity and words its accessible name. The source type decides first: a
 * website gets a drawn globe tile and a local PDF the cache's document icon, while other sources
 * ask the cache by bundle identifier and fall back to a symbol. shownImage() makes the same choice
 * as paintEvent() without drawing, so the two must change together. No pixmap is kept here; each
 * paint asks the cache.
 */
#include "app/visuals/view/ActivityIconView.h"

#include "app/design/tokens/VTSymbol.h"
#include "app/model/SleepActivity.h"
#include "app/visuals/view/ApplicationIconCache.h"
#include "common/values/TextMetrics.h"

#include <QPainter>
#include <QThread>
#include <cmath>

namespace {

// QFont reports a pixel size of -1 when it was set in points, and then the points are converted:
// 12 pt gives 12 * 96 / 72 = 16 pixels.
int fontPixelSize(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // Points at Qt's 96 logical dots per inch.
    return static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

} // namespace

// The cache is kept as a plain pointer and not owned, so one passed in must outlive the view.
ActivityIconView::ActivityIconView(ActivitySourceType source, const QString& bundleIdentifier,
    const std::optional<QString>& hostname, const QString& applicationName, int size, QWidget* parent,
    ApplicationIconCache* cache)
    : VTWidget(parent)
    , m_source(source)
    , m_bundleIdentifier(bundleIdentifier)
    , m_hostname(hostname)
    , m_applicationName(applicationName)
    , m_size(size)
    , m_cache(cache)
{
    setFixedSize(size, size);
    // Set once, which is enough because the fields it is built from have no setters.
    setAccessibleName(accessibilityLabel(source, hostname, applicationName));
}

// The browser's identifier serves only to find the icon; the displayed name is still derived from
// the segment's own bundle identifier.
ActivityIconView::ActivityIconView(
    const ActivitySegmentFields& segment, int size, QWidget* parent, ApplicationIconCache* cache)
    : ActivityIconView(storedValue::activitySource(segment.activitySourceRawValue),
        segment.browserBundleIdentifier.value_or(segment.bundleIdentifier), segment.hostname,
        sleepActivity::displayedApplicationName(segment.bundleIdentifier, segment.applicationName), size,
        parent, cache)
{ }

// The shared cache is looked up at use, so constructing a view does not touch it.
ApplicationIconCache& ActivityIconView::cache() const
{
    return m_cache ? *m_cache : ApplicationIconCache::shared();
}

QString ActivityIconView::accessibilityLabel(
    ActivitySourceType source, const std::optional<QString>& hostname, const QString& applicationName)
{
    switch (source) {
    case ActivitySourceType::localPDF:
        return QStringLiteral("PDF document icon");
    case ActivitySourceType::website:
        // The application name stands in only for an absent host name; an empty one is used as it
        // is.
        return QStringLiteral("Website icon for ") + text::isolated(hostname.value_or(applicationName));
    case ActivitySourceType::application:
    case ActivitySourceType::browserFallback:
    case ActivitySourceType::system:
        break;
    }
    return QStringLiteral("Application icon for ") + text::isolated(applicationName);
}

QString ActivityIconView::fallbackSymbol(ActivitySourceType source)
{
    return source == ActivitySourceType::system ? QStringLiteral("gearshape.2")
                                                : QStringLiteral("app.dashed");
}

QColor ActivityIconView::websiteBlue(VTColorScheme scheme)
{
    return scheme == VTColorScheme::dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

// For a frame of 20 and a 16-pixel font, the globe has padding 3.2 and room floor(20 - 6.4) = 13,
// so it is set at 13, while other symbols keep 16. The lower bound of 1 keeps the size positive in
// tiny frames.
int ActivityIconView::symbolTextSize(Image image, int frameSize, int fontPixelSize)
{
    if (image != Image::globeTile)
        return std::max(1, std::min(fontPixelSize, frameSize));
    const double padding = frameSize * 0.16;
    const int room = static_cast<int>(std::floor(frameSize - 2 * padding));
    return std::max(1, std::min(fontPixelSize, room));
}

ActivityIconView::Image ActivityIconView::shownImage() const
{
    switch (m_source) {
    case ActivitySourceType::website:
        return Image::globeTile;
    case ActivitySourceType::localPDF:
        return Image::pdfIcon;
    case ActivitySourceType::application:
    case ActivitySourceType::browserFallback:
    case ActivitySourceType::system:
        break;
    }
    // Sources without an early return above prefer a real icon, system activity included; the
    // symbol is chosen only when the cache has none.
    if (cache().icon(m_bundleIdentifier))
        return Image::applicationIcon;
    return m_source == ActivitySourceType::system ? Image::systemSymbol : Image::applicationSymbol;
}

void ActivityIconView::paintEvent(QPaintEvent*)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    // Scales up or down to fit, keeping proportions and centring. The target is in logical units,
    // the source rectangle in the pixmap's own pixels: 64 × 32 pixels at ratio 2 count as 32 × 16
    // and fill 20 × 10 of a 20 × 20 frame, 5 from the top.
    const auto drawFitted = [&](const QPixmap& pixmap) {
        const QSizeF drawn = pixmap.deviceIndependentSize().scaled(frame.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(frame.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
            pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    };
    const VTColorScheme scheme = VTAppearance::instance().effectiveScheme();
    switch (m_source) {
    case ActivitySourceType::website: {
        const int textSize = symbolTextSize(Image::globeTile, m_size, fontPixelSize(font()));
        const QSizeF symbol = VTSymbol::size(textSize);
        const qreal padding = m_size * 0.16;
        // The tile grows out from the symbol rather than filling the frame, so a small font gives
        // a smaller, centred tile. The padding factor must match the one in symbolTextSize(), or
        // the tile could exceed the frame.
        const QSizeF tile(symbol.width() + 2 * padding, symbol.height() + 2 * padding);
        const QRectF tileRect(frame.center() - QPointF(tile.width() / 2, tile.height() / 2), tile);
        QColor fill = websiteBlue(scheme);
        // Only the background is faint; the globe below takes a fresh, opaque colour from
        // websiteBlue().
        fill.setAlphaF(0.1f);
        vtPaintShape(painter, tileRect, m_size * 0.25, fill, Qt::transparent, 0);
        VTSymbol::paint(painter, tileRect, QStringLiteral("globe"), websiteBlue(scheme), textSize);
        return;
    }
    case ActivitySourceType::localPDF:
        drawFitted(cache().pdfIcon());
        return;
    case ActivitySourceType::application:
    case ActivitySourceType::browserFallback:
    case ActivitySourceType::system:
        break;
    }
    if (const auto icon = cache().icon(m_bundleIdentifier)) {
        drawFitted(*icon);
        return;
    }
    // Image::applicationSymbol serves system activity here too, since symbolTextSize() treats only
    // the globe tile differently.
    const int textSize = symbolTextSize(Image::applicationSymbol, m_size, fontPixelSize(font()));
    VTSymbol::paint(
        painter, frame, fallbackSymbol(m_source), VTPalette::platformSecondaryLabel.resolved(), textSize);
}
