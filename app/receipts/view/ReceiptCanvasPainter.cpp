/*
 * Turns a receipt layout into positioned lines in a measuring pass, then draws them in a second
 * pass that makes no layout decisions. The measuring pass stacks the items downwards and lets a
 * flexible space absorb the height still lacking to the minimum. Text is measured in enlarged font
 * units and divided back to points; painting uses the same factor the other way round. Painting
 * ends by erasing what lies outside the torn outline, so it has to come after all other drawing.
 */
#include "app/receipts/view/ReceiptCanvasPainter.h"

#include "app/receipts/view/ReceiptFonts.h"
#include "app/receipts/view/ReceiptRule.h"
#include "app/receipts/view/TornEdge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

using Layout = ReceiptCanvasLayout;

struct Measured
{
    std::vector<ReceiptTextLine> lines; // baselines relative to the text's top left
    double height = 0.0;
    double firstAscent = 0.0;
};

// In the font's own (possibly oversampled) units.
double trimmedAdvance(const QFontMetricsF& metrics, const QString& line)
{
    QString trimmed = line;
    // Trailing spaces would count as width and push centred text and right-aligned values to the
    // left.
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    return metrics.horizontalAdvance(trimmed);
}

// The width of a one-line text in points.
double advance(const QString& text, ReceiptTextStyle style)
{
    const QFontMetricsF metrics(ReceiptFonts::font(style), ReceiptFonts::measuringDevice());
    return trimmedAdvance(metrics, text) / ReceiptFonts::oversampling(style);
}

// Breaks `text` into lines of at most `widthInPoints`; past `lineLimit` lines
// the last one ends in an ellipsis. Measures in the style's oversampled font
// and gives points.
Measured measureText(const QString& text, ReceiptTextStyle style, double widthInPoints, int lineLimit,
    ReceiptTextAlignment align)
{
    Measured out;
    const QFont font = ReceiptFonts::font(style);
    const double factor = ReceiptFonts::oversampling(style);
    // The limit grows with the font: at a factor of 2, a 100 pt column is 200 units wide, and
    // results are divided by 2 on the way out.
    const double width = widthInPoints * factor;
    const QFontMetricsF metrics(font, ReceiptFonts::measuringDevice());
    QTextLayout layout(text, font, ReceiptFonts::measuringDevice());
    QTextOption option;
    // A word wider than the column is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    struct Line
    {
        int start;
        int length;
        double top;
        double ascent;
        double height;
    };
    std::vector<Line> lines;
    layout.beginLayout();
    double y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        lines.push_back({line.textStart(), line.textLength(), y, line.ascent(), line.height()});
        y += line.height();
    }
    layout.endLayout();
    // If the layout yields no line, one empty line with the font's metrics stands in, so front()
    // and back() below stay valid and the text still takes up a line's height.
    if (lines.empty())
        lines.push_back({0, 0, 0.0, metrics.ascent(), metrics.height()});

    std::vector<QString> texts;
    for (const Line& l : lines)
        texts.push_back(text.mid(l.start, l.length));
    if (lineLimit > 0 && static_cast<int>(lines.size()) > lineLimit) {
        const Line& last = lines[lineLimit - 1];
        QString rest = text.mid(last.start);
        rest.replace(u'\n', u' ');
        lines.resize(lineLimit);
        texts.resize(lineLimit);
        texts.back() = metrics.elidedText(rest, Qt::ElideRight, width);
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        double x = 0.0;
        // A line measuring wider than the column starts at 0, not to the left of it.
        if (align == ReceiptTextAlignment::center)
            x = std::max(0.0, (width - trimmedAdvance(metrics, texts[i])) / 2.0);
        out.lines.push_back({texts[i], QPointF(x, lines[i].top + lines[i].ascent) / factor});
    }
    out.height = (lines.back().top + lines.back().height) / factor;
    out.firstAscent = lines.front().ascent / factor;
    return out;
}

// Moves measured lines from their own top left to `origin` on the canvas and adds the font, factor
// and colour that paint needs.
ReceiptPlacedText placed(const ReceiptCanvasText& text, const Measured& measured, QPointF origin)
{
    ReceiptPlacedText out;
    out.font = ReceiptFonts::font(text.style);
    out.oversampling = ReceiptFonts::oversampling(text.style);
    out.color = text.color;
    for (const auto& line : measured.lines)
        out.lines.push_back({line.text, line.baseline + origin});
    return out;
}

// Places an item whose top is `top`; returns its whole-point height.
ReceiptPlacedItem placeItem(const ReceiptCanvasItem& item, double top)
{
    const double x0 = Layout::horizontalPadding;
    const double width = Layout::columnWidth;
    ReceiptPlacedItem out;
    out.kind = item.kind;
    out.id = item.id;
    out.rule = item.rule;
    double height = 0.0;

    switch (item.kind) {
    case ReceiptCanvasItem::Kind::text: {
        const auto spec = receiptTextStyle(item.text.style);
        const Measured m
            = measureText(item.text.text, item.text.style, width, spec.lineLimit, item.text.alignment);
        out.texts.push_back(placed(item.text, m, QPointF(x0, top)));
        height = m.height;
        break;
    }
    case ReceiptCanvasItem::Kind::row: {
        // The value takes the width it needs and the label wraps in what is left after the gap,
        // with at least 1 pt. A 60 pt value in a 200 pt column with a 10 pt gap would leave the
        // label 130.
        const double valueWidth = advance(item.value.text, item.value.style);
        const double labelWidth = std::max(1.0, width - valueWidth - Layout::rowGap);
        const auto labelSpec = receiptTextStyle(item.text.style);
        const Measured label = measureText(
            item.text.text, item.text.style, labelWidth, labelSpec.lineLimit, ReceiptTextAlignment::leading);
        // The huge width keeps the value from wrapping or being elided; a long one takes its room
        // from the label.
        const Measured value
            = measureText(item.value.text, item.value.style, 1e6, 1, ReceiptTextAlignment::leading);
        // Label and value share their first baseline.
        const double baseline = std::max(label.firstAscent, value.firstAscent);
        // The text with the smaller ascent moves down by the difference: ascents of 10 and 12 put
        // the baseline at 12, the first text 2 pt lower and the second at the top.
        const double labelTop = baseline - label.firstAscent;
        const double valueTop = baseline - value.firstAscent;
        out.texts.push_back(placed(item.text, label, QPointF(x0, top + labelTop)));
        out.texts.push_back(placed(item.value, value, QPointF(x0 + width - valueWidth, top + valueTop)));
        height = std::max(labelTop + label.height, valueTop + value.height);
        break;
    }
    case ReceiptCanvasItem::Kind::rule:
        height = ReceiptRule::height(item.rule);
        break;
    case ReceiptCanvasItem::Kind::flexibleSpace:
        height = item.minimumHeight;
        break;
    }
    // Whole points, so the 1x preview breaks and stacks exactly like the 2x file.
    out.frame = QRectF(x0, top, width, std::ceil(height - 1e-6));
    return out;
}

// Frame and baselines have to move together, since paint places texts by their baselines and rules
// by their frame.
void shift(ReceiptPlacedItem& item, double dy)
{
    item.frame.translate(0, dy);
    for (auto& text : item.texts) {
        for (auto& line : text.lines)
            line.baseline.ry() += dy;
    }
}

} // namespace

// Gives the first item with this id, or null. The pointer reaches into `items`, so it is valid
// only while that vector is unchanged.
const ReceiptPlacedItem* ReceiptCanvasGeometry::item(const QString& id) const
{
    for (const auto& i : items) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

namespace ReceiptCanvasPainter {

ReceiptCanvasGeometry measure(const ReceiptCanvasLayout& layout)
{
    ReceiptCanvasGeometry out;
    out.theme = layout.theme;
    double y = Layout::topPadding;
    std::optional<std::size_t> flexible;
    for (const auto& item : layout.items) {
        y += item.spacingAbove;
        out.items.push_back(placeItem(item, y));
        // Only the first flexible space is remembered; further ones keep their minimum height.
        if (item.kind == ReceiptCanvasItem::Kind::flexibleSpace && !flexible)
            flexible = out.items.size() - 1;
        // The next item starts after the rounded frame, not the text's exact height: 13.2 pt takes
        // up 14, while 13.0000001 stays 13 thanks to the small tolerance in placeItem.
        y += out.items.back().frame.height();
    }
    const double natural = y + Layout::bottomPadding;
    const double extra = std::max(0.0, Layout::minimumHeight - natural);
    // With a minimum of 500 and a natural height of 420, the space grows by 80 and the items after
    // it move down by 80. Without a flexible space, the missing height stays empty at the bottom.
    if (flexible && extra > 0.0) {
        out.items[*flexible].frame.setHeight(out.items[*flexible].frame.height() + extra);
        for (std::size_t i = *flexible + 1; i < out.items.size(); ++i)
            shift(out.items[i], extra);
    }
    out.height = std::max(Layout::minimumHeight, natural);
    return out;
}

// Three pieces stacked edge to edge: upper teeth, a plain rectangle, lower teeth. The rectangle
// gives up one tooth height at each end, so at a height of 400 with 7 pt teeth it spans 7 to 393.
QPainterPath paperOutline(double width, double height)
{
    const double tooth = Layout::toothHeight;
    QPainterPath paper;
    paper.setFillRule(Qt::WindingFill);
    paper.addPath(TornEdge {true, Layout::toothWidth, tooth}.path(QRectF(0, 0, width, tooth)));
    paper.addRect(QRectF(0, tooth, width, height - 2 * tooth));
    paper.addPath(TornEdge {false, Layout::toothWidth, tooth}.path(QRectF(0, height - tooth, width, tooth)));
    return paper;
}

void paint(QPainter& painter, const ReceiptCanvasGeometry& geometry)
{
    const ReceiptPalette palette(geometry.theme);
    // Pairs with the last restore, which gives the caller back its own hints and composition mode.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, geometry.width, geometry.height), palette.background);

    for (const auto& item : geometry.items) {
        if (item.kind == ReceiptCanvasItem::Kind::rule) {
            ReceiptRule {palette, item.rule}.paint(painter, item.frame.topLeft(), item.frame.width());
            continue;
        }
        for (const auto& text : item.texts) {
            painter.save();
            // Baselines are in points while the font is enlarged, so they are multiplied to land
            // where they were measured: y = 40 at factor 2 is drawn at 80 units under a scale of
            // one half.
            const double factor = text.oversampling;
            painter.scale(1.0 / factor, 1.0 / factor);
            painter.setFont(text.font);
            painter.setPen(palette.color(text.color));
            for (const auto& line : text.lines)
                painter.drawText(line.baseline * factor, line.text);
            painter.restore();
        }
    }

    // Everything outside the paper becomes transparent again, with soft
    // (antialiased) tooth edges. Clearing the complement touches only those
    // pixels; a composition over the paper itself would leave the rest as is.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, geometry.width, geometry.height));
    outside = outside.subtracted(paperOutline(geometry.width, geometry.height));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // In Clear mode the colour has no effect; the path's coverage decides how much of a pixel is
    // erased.
    painter.fillPath(outside, Qt::black);
    painter.restore();
}

} // namespace ReceiptCanvasPainter
