/*
 * Draws the three kinds of divider and states the height of each, so that a layout can reserve the
 * room before anything is painted. Both methods use the same constants and have to change
 * together.
 */
#include "app/receipts/view/ReceiptRule.h"

#include "app/receipts/view/ReceiptFonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double lineHeight = 1.0;
constexpr double doubleGap = 2.0;
constexpr int dotCount = 120;

} // namespace

double ReceiptRule::height(Weight weight)
{
    switch (weight) {
    case Weight::dotted:
        return ReceiptCanvasLayout::dottedRuleHeight;
    case Weight::doubled:
        return lineHeight + doubleGap + lineHeight;
    case Weight::solid:
        break;
    }
    return lineHeight;
}

void ReceiptRule::paint(QPainter& painter, const QPointF& origin, double width) const
{
    switch (weight) {
    case Weight::solid:
        painter.fillRect(QRectF(origin, QSizeF(width, lineHeight)), palette.ink);
        return;
    case Weight::doubled:
        painter.fillRect(QRectF(origin, QSizeF(width, lineHeight)), palette.ink);
        // The second line starts 3 pt below the top of the first, 1 for the line and 2 for the
        // gap, and ends at 4, the height reported for this weight.
        painter.fillRect(
            QRectF(origin + QPointF(0, lineHeight + doubleGap), QSizeF(width, lineHeight)), palette.ink);
        return;
    case Weight::dotted:
        break;
    }
    // One line of dots, far wider than any column, centred in its 6-pt band
    // and cut at the band's edges.
    const QFont font = ReceiptFonts::ruleFont();
    const QFontMetricsF metrics(font, ReceiptFonts::measuringDevice());
    const QRectF band(origin, QSizeF(width, ReceiptCanvasLayout::dottedRuleHeight));
    // Centres the font's full height in the band, even when it is taller: at a height of 14 and an
    // ascent of 11, the baseline lies -4 + 11 = 7 below the origin.
    const double baseline = origin.y() + (band.height() - metrics.height()) / 2.0 + metrics.ascent();
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(band, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(palette.hairline);
    painter.drawText(QPointF(origin.x(), baseline), QString(dotCount, QChar(0x00B7)));
    painter.restore();
}
