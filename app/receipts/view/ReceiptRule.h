#pragma once

#include "app/receipts/ReceiptCanvasLayout.h"
#include "app/receipts/view/ReceiptPalette.h"

#include <QRectF>

class QPainter;

// A divider across the width offered to it: a row of middle dots in the
// hairline colour clipped to 6 pt, a 1-pt ink line, or two such lines 2 pt
// apart. Dividers carry no accessible text.
struct ReceiptRule
{
    using Weight = ReceiptRuleWeight;

    ReceiptPalette palette;
    Weight weight = Weight::solid;

    // The height it takes, whatever its text measures.
    static double height(Weight weight);
    // Draws into the band of `width` whose top left is `origin`.
    void paint(QPainter& painter, const QPointF& origin, double width) const;
};
