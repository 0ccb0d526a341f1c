#pragma once

#include "app/receipts/ReceiptContent.h"
#include "app/receipts/ReceiptKind.h"
#include "app/receipts/view/RenderedReceipt.h"

#include <QByteArray>
#include <QLocale>
#include <QTimeZone>

// Draws receipts off screen into PNG bytes and turns those into a one-page
// PDF. Main thread only (it needs the application's fonts). Equal inputs give
// equal PNG bytes: the file carries no time and no text, only the pixels and
// their density.
namespace ReceiptRenderer {

inline constexpr double minimumScale = 1.0;
inline constexpr double maximumScale = 3.0;

// Above 3 becomes 3, then below 1 becomes 1; not a number becomes 1.
double clampedScale(double scale);

// A transparent bitmap of ceil(points × scale) pixels whose PNG states
// 72 × scale dots per inch. renderingFailed when no bitmap or painter can be
// had; invalidPNG when the encoder gives nothing that looks like a PNG.
ReceiptRenderResult<RenderedReceipt> render(const ReceiptContent& content, ReceiptTheme theme, double scale,
    const QLocale& locale, const QTimeZone& zone);
// In the app's locale and the system's zone.
ReceiptRenderResult<RenderedReceipt> render(const ReceiptContent& content, ReceiptTheme theme, double scale);

// True exactly when `data` is at least as long as `prefix` and starts with it.
bool hasPNGPrefix(const QByteArray& data, const QByteArray& prefix = QByteArray("\x89PNG", 4));

// One PDF page of pixels / scale points, no margins, the bitmap filling it
// without lossy recompression (text stays sharp, the teeth stay transparent).
// invalidPNG when the bytes do not decode.
ReceiptRenderResult<QByteArray> pdfData(const RenderedReceipt& receipt);

} // namespace ReceiptRenderer
