#pragma once

#include "app/receipts/ReceiptCanvasLayout.h"
#include "app/receipts/ReceiptKind.h"

#include <QColor>

// The receipt's own four opaque sRGB colours. The design kit's palette never
// reaches a receipt: the theme alone decides its look. Light and minimal share
// one set.
struct ReceiptPalette
{
    QColor background;
    QColor ink;
    QColor mutedInk;
    QColor hairline;

    explicit ReceiptPalette(ReceiptTheme theme);

    QColor color(ReceiptColorRole role) const;

    friend bool operator==(const ReceiptPalette&, const ReceiptPalette&) = default;
};
