#pragma once

#include "app/receipts/ReceiptCanvasLayout.h"
#include "app/receipts/view/ReceiptPalette.h"

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

class QPainter;

// One line of a measured text: what it shows and where its baseline starts.
struct ReceiptTextLine
{
    QString text;
    QPointF baseline; // canvas points
};

struct ReceiptPlacedText
{
    QFont font; // drawn scaled down by `oversampling` (see ReceiptFonts)
    int oversampling = 1;
    ReceiptColorRole color = ReceiptColorRole::ink;
    std::vector<ReceiptTextLine> lines;
};

// An item of the layout with its frame on the canvas.
struct ReceiptPlacedItem
{
    ReceiptCanvasItem::Kind kind = ReceiptCanvasItem::Kind::text;
    QString id;
    QRectF frame; // canvas points, whole-point heights
    std::vector<ReceiptPlacedText> texts; // a text, or a row's label then value
    ReceiptRuleWeight rule = ReceiptRuleWeight::solid;
};

// The receipt measured in points: every line break, every frame and the
// height, independent of the scale it is later painted at.
struct ReceiptCanvasGeometry
{
    ReceiptTheme theme = ReceiptTheme::light;
    double width = ReceiptCanvasLayout::canvasWidth;
    double height = ReceiptCanvasLayout::minimumHeight;
    std::vector<ReceiptPlacedItem> items;

    const ReceiptPlacedItem* item(const QString& id) const;
};

// Draws a receipt: measures the layout, then paints the paper, its texts and
// rules, and cuts the torn edges out of it, leaving them transparent.
namespace ReceiptCanvasPainter {

ReceiptCanvasGeometry measure(const ReceiptCanvasLayout& layout);

// The paper's outline: teeth 7 pt deep at the top and the bottom.
QPainterPath paperOutline(double width, double height);

// Paints at the painter's current transform (one unit = one point) onto a
// device that starts transparent.
void paint(QPainter& painter, const ReceiptCanvasGeometry& geometry);

} // namespace ReceiptCanvasPainter
