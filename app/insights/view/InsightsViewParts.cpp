/*
 * Supplies the text, divider, symbol and column pieces from which the page's sections are put
 * together. The two functions return new widgets without a parent, so the caller must place them
 * in a layout or under a parent that will own them. The two classes resolve their palette colours
 * on each paint and store no resolved colour.
 */
#include "app/insights/view/InsightsViewParts.h"

#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

VTTextBlock* insightsText(
    const QString& text, const QFont& font, VTColor color, int maxLines, const QString& objectName)
{
    auto* block = new VTTextBlock;
    VTTextLine line = VTTextLine::of(text, font, color);
    line.style.maxLines = maxLines;
    block->setLines({line});
    block->setObjectName(objectName);
    return block;
}

InsightsDivider::InsightsDivider(QWidget* parent)
    : VTWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsightsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::divider.resolved());
}

InsightsSymbol::InsightsSymbol(
    const QString& name, VTColor color, int textSize, VTFont::Weight weight, QSize frame, QWidget* parent)
    : VTWidget(parent)
    , m_name(name)
    , m_color(color)
    , m_textSize(textSize)
    , m_weight(weight)
{
    setFixedSize(frame);
}

int InsightsSymbol::firstBaseline() const
{
    // Measured with the same size and weight that painting uses; if they differed, the reported
    // baseline would not match the drawn symbol.
    return qRound(vtCentredBaseline(QFontMetricsF(VTFont::system(m_textSize, m_weight)), height()));
}

void InsightsSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VTSymbol::paint(painter, QRectF(rect()), m_name, m_color.resolved(), m_textSize, m_weight);
}

QWidget* insightsColumn(int spacing, const QList<QWidget*>& children, const QString& objectName)
{
    auto* column = new QWidget;
    column->setObjectName(objectName);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        // Null entries are skipped, so a caller can pass nullptr for a piece it leaves out.
        if (child)
            layout->addWidget(child);
    }
    return column;
}
