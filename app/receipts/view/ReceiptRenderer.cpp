/*
 * Draws a measured receipt into a bitmap, encodes that as PNG, and can wrap such a PNG in a single
 * PDF page. Layout stays in points throughout; the image's device pixel ratio maps them to pixels.
 * The image's density is set twice, first for resolving fonts while painting and then for the
 * file, and the two must not change places. The PDF is made from the PNG bytes and the recorded
 * size alone, without a new layout.
 */
#include "app/receipts/view/ReceiptRenderer.h"

#include "app/receipts/ReceiptCanvasLayout.h"
#include "app/receipts/view/ReceiptCanvasPainter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace ReceiptRenderer {

namespace {

constexpr double inchesPerMetre = 1.0 / 0.0254;
// Fonts and lengths resolve against 96 dots per inch while painting, like the
// measuring device; the file's own density is set just before encoding.
constexpr int paintingDotsPerMetre = 3780;

// Rounds up so that a fraction of a pixel is not cut off. The small tolerance keeps floating-point
// noise from adding one: 660.0000000001 gives 660, not 661.
int pixels(double points, double scale)
{
    return static_cast<int>(std::ceil(points * scale - 1e-9));
}

} // namespace

double clampedScale(double scale)
{
    // What std::min and std::max return for NaN depends on the order of their arguments, so it is
    // caught before them.
    if (std::isnan(scale))
        return minimumScale;
    return std::max(minimumScale, std::min(scale, maximumScale));
}

ReceiptRenderResult<RenderedReceipt> render(const ReceiptContent& content, ReceiptTheme theme,
    double requestedScale, const QLocale& locale, const QTimeZone& zone)
{
    const double scale = clampedScale(requestedScale);
    const ReceiptCanvasGeometry geometry
        = ReceiptCanvasPainter::measure(ReceiptCanvasView::layout(content, theme, locale, zone));

    QImage image(
        pixels(geometry.width, scale), pixels(geometry.height, scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return ReceiptRenderError::renderingFailed;
    image.setDotsPerMeterX(paintingDotsPerMetre);
    image.setDotsPerMeterY(paintingDotsPerMetre);
    image.setDevicePixelRatio(scale);
    // A new QImage has uninitialised pixels, and paint expects a transparent start.
    image.fill(Qt::transparent);
    {
        QPainter painter;
        if (!painter.begin(&image))
            return ReceiptRenderError::renderingFailed;
        ReceiptCanvasPainter::paint(painter, geometry);
        painter.end();
    }

    // A point is 1/72 inch, so scale 2 means 144 dots per inch, or 5669 per metre. The pixels are
    // already drawn; this changes only the density written to the file.
    const int dotsPerMetre = static_cast<int>(std::lround(72.0 * scale * inchesPerMetre));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            png.clear();
    }
    if (png.isEmpty() || !hasPNGPrefix(png))
        return ReceiptRenderError::invalidPNG;
    return RenderedReceipt {png, image.width(), image.height(), scale};
}

ReceiptRenderResult<RenderedReceipt> render(const ReceiptContent& content, ReceiptTheme theme, double scale)
{
    return render(content, theme, scale, QLocale(), QTimeZone::systemTimeZone());
}

bool hasPNGPrefix(const QByteArray& data, const QByteArray& prefix)
{
    return data.size() >= prefix.size() && data.startsWith(prefix);
}

ReceiptRenderResult<QByteArray> pdfData(const RenderedReceipt& receipt)
{
    QImage image;
    if (!image.loadFromData(receipt.pngData, "png") || image.isNull())
        return ReceiptRenderError::invalidPNG;
    // A scale of 0 or less cannot be divided by, so one pixel then counts as one point. Otherwise
    // 660 pixels at scale 2 give 330 pt.
    const double scale = receipt.scale > 0.0 ? receipt.scale : 1.0;
    const QSizeF points(receipt.pixelWidth / scale, receipt.pixelHeight / scale);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope inside the buffer's, so the document is finished
        // before `pdf` is returned.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Vantorelle"));
        // One device unit is one point, so the page is exactly the receipt.
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return ReceiptRenderError::renderingFailed;
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawImage(QRectF(QPointF(0, 0), points), image);
        painter.end();
    }
    return pdf;
}

} // namespace ReceiptRenderer
