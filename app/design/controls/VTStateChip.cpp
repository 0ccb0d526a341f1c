/*
 * Draws an inline label by hand, from left to right: a symbol, a title and perhaps a value. The
 * setters whose part affects the size or spoken name go through refresh, which renews name,
 * geometry and picture together. sizeHint and paintEvent walk the same run of widths, so a change
 * to gaps or fonts in one must be made in the other.
 */
#include "app/design/controls/VTStateChip.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr int iconSize = 10;
constexpr int spacing = 6;

qreal rowHeight()
{
    // The value's font counts even when there is no value, so the chip keeps its height as a value
    // comes and goes.
    return std::max({VTSymbol::size(iconSize).height(), QFontMetricsF(VTFont::footnote()).height(),
        QFontMetricsF(VTFont::metricSmall()).height()});
}

} // namespace

VTStateChip::VTStateChip(const QString& title, const QString& systemImage, VTColor color,
    const std::optional<QString>& value, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_systemImage(systemImage)
    , m_color(color)
    , m_value(value)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

QString VTStateChip::accessibilityLabel(const QString& title, const std::optional<QString>& value)
{
    // A value that is present but empty still adds the comma.
    return value ? title + QStringLiteral(", ") + *value : title;
}

void VTStateChip::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void VTStateChip::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void VTStateChip::setColor(VTColor color)
{
    m_color = color;
    // Colour changes neither the size nor the spoken name, so a repaint is enough.
    update();
}

void VTStateChip::setValue(const std::optional<QString>& value)
{
    m_value = value;
    refresh();
}

void VTStateChip::refresh()
{
    setAccessibleName(accessibilityLabel(m_title, m_value));
    updateGeometry();
    update();
}

QSize VTStateChip::sizeHint() const
{
    qreal width = VTSymbol::size(iconSize).width() + spacing
        + QFontMetricsF(VTFont::footnote()).horizontalAdvance(m_title);
    // The second gap comes only with a value: symbol 12, title 40 and value 20 give 12 + 6 + 40 +
    // 6 + 20 = 84.
    if (m_value)
        width += spacing + QFontMetricsF(VTFont::metricSmall()).horizontalAdvance(*m_value);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(rowHeight()))};
}

int VTStateChip::firstBaseline() const
{
    const QFontMetricsF metrics(VTFont::footnote());
    return static_cast<int>(std::round(vtCentredBaseline(metrics, height())));
}

void VTStateChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal centreY = height() / 2.0;
    const QSizeF icon = VTSymbol::size(iconSize);
    VTSymbol::paint(painter, QRectF(QPointF(0, centreY - icon.height() / 2), icon), m_systemImage,
        m_color.resolved(), iconSize, VTFont::Weight::semibold);
    qreal x = icon.width() + spacing;
    const QFontMetricsF title(VTFont::footnote());
    painter.setFont(VTFont::footnote());
    painter.setPen(VTPalette::secondaryText.resolved());
    painter.drawText(QPointF(x, vtCentredBaseline(title, height())), m_title);
    x += title.horizontalAdvance(m_title);
    if (m_value) {
        const QFontMetricsF value(VTFont::metricSmall());
        painter.setFont(VTFont::metricSmall());
        painter.setPen(VTPalette::primaryText.resolved());
        // x stands at the title's end here, so the gap is added as in sizeHint.
        painter.drawText(QPointF(x + spacing, vtCentredBaseline(value, height())), *m_value);
    }
}
