/*
 * Draws one personal best as a symbol followed by its title on a rounded capsule. The kind is set
 * at construction and has no setter, so the accessible name is written once and no relayout is
 * needed. Measuring and painting derive the symbol size from the font in the same way and have to
 * stay in step.
 */
#include "app/session/view/PersonalBestBadge.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

PersonalBestBadge::PersonalBestBadge(VantorellePersonalBest kind, QWidget* parent)
    : VTWidget(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("personalBestBadge"));
    setAccessibleName(title());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString PersonalBestBadge::title() const
{
    // The enum's raw value is the visible text, so changing it also changes the accessible name
    // and the badge's width.
    return toRawValue(m_kind);
}

QString PersonalBestBadge::systemImage(VantorellePersonalBest kind)
{
    switch (kind) {
    case VantorellePersonalBest::dailyGoal:
        return QStringLiteral("target");
    case VantorellePersonalBest::longestFocus:
        return QStringLiteral("bolt.fill");
    case VantorellePersonalBest::highestFocusScore:
        return QStringLiteral("scope");
    case VantorellePersonalBest::longestSession:
        break;
    }
    return QStringLiteral("timer");
}

QSize PersonalBestBadge::sizeHint() const
{
    const QFont& font = VTFont::bodyMedium();
    const QFontMetricsF metrics(font);
    // pixelSize() is -1 for a font set in points, and 13 then takes its place. paintEvent repeats
    // this rule; if the two differed, the symbol would no longer fit the measured width.
    const QSizeF symbol = VTSymbol::size(font.pixelSize() > 0 ? font.pixelSize() : 13);
    const qreal width = symbol.width() + symbolSpacing + metrics.horizontalAdvance(title());
    const qreal height = std::max(metrics.height(), symbol.height());
    return QSize(int(std::ceil(width)) + 2 * horizontalPadding, int(std::ceil(height)) + 2 * verticalPadding);
}

void PersonalBestBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    vtPaintShape(painter, box, box.height() / 2, VTPalette::amber.withOpacity(fillOpacity).resolved(),
        Qt::transparent, 0);
    const QFont& font = VTFont::bodyMedium();
    const int textSize = font.pixelSize() > 0 ? font.pixelSize() : 13;
    const QSizeF symbol = VTSymbol::size(textSize);
    const QColor colour = VTPalette::amber.resolved();
    const QRectF symbolBox(
        horizontalPadding, (box.height() - symbol.height()) / 2, symbol.width(), symbol.height());
    VTSymbol::paint(painter, symbolBox, systemImage(m_kind), colour, textSize, VTFont::Weight::medium);
    painter.setFont(font);
    painter.setPen(colour);
    // The rectangle keeps the full box width although it starts after the symbol. With left
    // alignment on a single line, only its left edge and its height decide where the title lands.
    const QRectF textBox(symbolBox.right() + symbolSpacing, 0, box.width(), box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}
