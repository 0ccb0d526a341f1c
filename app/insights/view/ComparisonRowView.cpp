/*
 * Paints one comparison row by hand: the label from the left edge, the value flush right and the
 * change's symbol just before the value. The size hints and the painting measure with the same
 * fonts and gaps, so a change made to one side alone would let the parts overlap. The row's change
 * picks both the symbol and the tone, while the two texts are drawn as they arrive.
 */
#include "app/insights/view/ComparisonRowView.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {

constexpr int gap = 12;
constexpr int symbolGap = 6;
constexpr int rowHeight = 22;

} // namespace

ComparisonRowView::ComparisonRowView(const WeeklyAnalyticsText::ComparisonRow& row, QWidget* parent)
    : VTWidget(parent)
    , m_row(row)
{
    // The texts are painted rather than held by child labels, so the spoken name has to be joined
    // here from the same two texts.
    setAccessibleName(vtJoinedLabel({row.label, row.valueText}));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ComparisonRowView::symbol(Change change)
{
    switch (change) {
    case Change::improved:
        return QStringLiteral("arrow.up.right");
    case Change::worsened:
        return QStringLiteral("arrow.down.right");
    case Change::unchanged:
        return QStringLiteral("minus");
    }
    return {};
}

VTColor ComparisonRowView::color(Change change)
{
    switch (change) {
    case Change::improved:
        return VTPalette::green;
    case Change::worsened:
        return VTPalette::red;
    case Change::unchanged:
        return VTPalette::platformSecondaryLabel;
    }
    return VTPalette::platformSecondaryLabel;
}

QFont ComparisonRowView::labelFont()
{
    return VTFont::body();
}

QFont ComparisonRowView::valueFont()
{
    return VTFont::system(13, VTFont::Weight::semibold, VTFont::Design::standard, true);
}

QFont ComparisonRowView::symbolFont()
{
    return VTFont::system(VTFont::spec(VTFont::Token::caption).size, VTFont::Weight::bold);
}

QSize ComparisonRowView::sizeHint() const
{
    // A label 90 wide still counts as 130. With a symbol 14 wide and a value 40 wide the hint is
    // 130 + 12 + 14 + 6 + 40 = 202.
    const qreal label
        = std::max<qreal>(minimumLabelWidth, QFontMetricsF(labelFont()).horizontalAdvance(m_row.label));
    const qreal value = QFontMetricsF(valueFont()).horizontalAdvance(m_row.valueText);
    const qreal symbolWidth = VTSymbol::size(symbolFont().pixelSize()).width();
    return {qCeil(label + gap + symbolWidth + symbolGap + value), rowHeight};
}

QSize ComparisonRowView::minimumSizeHint() const
{
    // The label is drawn without being shortened, so a narrower row would run it into the symbol.
    return sizeHint();
}

void ComparisonRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setFont(labelFont());
    painter.setPen(VTPalette::secondaryText.resolved());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_row.label);

    const QColor tone = color(m_row.change).resolved();
    const QFontMetricsF valueMetrics(valueFont());
    const qreal valueWidth = valueMetrics.horizontalAdvance(m_row.valueText);
    painter.setFont(valueFont());
    painter.setPen(tone);
    // The spare unit is slack for rounding; right alignment keeps the text's edge in place.
    painter.drawText(QRectF(box.right() - valueWidth - 1, box.top(), valueWidth + 1, box.height()),
        Qt::AlignRight | Qt::AlignVCenter, m_row.valueText);
    const QSizeF symbolSize = VTSymbol::size(symbolFont().pixelSize());
    // In a row 300 wide with a value of 40 and a symbol of 14, the symbol spans 240 to 254 and the
    // value starts at 260.
    const QRectF symbolBox(box.right() - valueWidth - symbolGap - symbolSize.width(),
        box.center().y() - symbolSize.height() / 2, symbolSize.width(), symbolSize.height());
    VTSymbol::paint(
        painter, symbolBox, symbol(m_row.change), tone, symbolFont().pixelSize(), VTFont::Weight::bold);
}
