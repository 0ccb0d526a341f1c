/*
 * Measures and paints a value tile: a label row with an optional symbol, a value line, and a
 * context line when there is one. geometry() places them for a given width, and both
 * heightForWidth() and paintEvent() read it, so the height promised to a layout matches what is
 * drawn. Most setters pass through refresh(), which drops the cached heights before it asks for a
 * new layout; setAccent() only repaints.
 */
#include "app/design/controls/VTMetric.h"

#include "app/design/controls/VTText.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr int iconSize = 9;
constexpr int iconSpacing = 5;
constexpr qreal labelTracking = 0.6;

// Shared by sizeHint() and geometry(), so the ideal width is measured with the same tracking and
// upper-casing the label is laid out in.
VTText::Style labelStyle()
{
    VTText::Style style;
    style.font = VTFont::eyebrow();
    style.tracking = labelTracking;
    style.uppercase = true;
    style.maxLines = 1;
    return style;
}

VTText::Style contextStyle()
{
    VTText::Style style;
    style.font = VTFont::footnote();
    return style;
}

} // namespace

// Positions run from the tile's top edge. valueTop already holds the centring of a shrunken value;
// label and symbol are centred in labelRowHeight only when painted.
struct VTMetric::Geometry
{
    qreal labelRowHeight = 0;
    qreal iconWidth = 0;
    VTText::Layout label;
    VTText::Layout value;
    std::optional<VTText::Layout> context;
    qreal valueTop = 0;
    qreal contextTop = 0;
    qreal height = 0;
};

VTMetric::VTMetric(const QString& label, const QString& value, VTMetricProminence prominence,
    std::optional<VTColor> accent, const QString& systemImage, const std::optional<QString>& help,
    const std::optional<QString>& context, QWidget* parent)
    : VTWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_prominence(prominence)
    , m_accent(accent)
    , m_systemImage(systemImage)
    , m_help(help)
    , m_context(context)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

int VTMetric::spacing(VTMetricProminence prominence)
{
    return prominence == VTMetricProminence::hero ? 4 : 2;
}

const QFont& VTMetric::valueFont(VTMetricProminence prominence)
{
    switch (prominence) {
    case VTMetricProminence::hero:
        return VTFont::metricHero();
    case VTMetricProminence::primary:
        return VTFont::metricPrimary();
    case VTMetricProminence::secondary:
        break;
    }
    return VTFont::metricSecondary();
}

VTColor VTMetric::valueColor(std::optional<VTColor> accent)
{
    return accent.value_or(VTPalette::primaryText);
}

VTColor VTMetric::iconColor(std::optional<VTColor> accent)
{
    return accent.value_or(VTPalette::secondaryText);
}

QString VTMetric::accessibilityLabel(
    const QString& label, const QString& value, const std::optional<QString>& context)
{
    QStringList parts {label, value};
    if (context)
        parts << *context;
    return parts.join(QStringLiteral(", "));
}

void VTMetric::setLabel(const QString& label)
{
    m_label = label;
    refresh();
}

void VTMetric::setValue(const QString& value)
{
    m_value = value;
    refresh();
}

void VTMetric::setProminence(VTMetricProminence prominence)
{
    m_prominence = prominence;
    refresh();
}

void VTMetric::setAccent(std::optional<VTColor> accent)
{
    m_accent = accent;
    // Colours change neither a size nor the accessible texts, so the cached heights stay valid.
    update();
}

void VTMetric::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void VTMetric::setHelp(const std::optional<QString>& help)
{
    m_help = help;
    refresh();
}

void VTMetric::setContext(const std::optional<QString>& context)
{
    m_context = context;
    refresh();
}

void VTMetric::refresh()
{
    // Width -1 marks an empty slot; slots of zeros would answer a request for width 0 with height
    // 0. This comes before updateGeometry(), after which a layout may ask again.
    m_heights.fill({-1, 0});
    setAccessibleName(accessibilityLabel(m_label, m_value, m_context));
    setAccessibleDescription(m_help.value_or(QString()));
    setToolTip(m_help.value_or(QString()));
    updateGeometry();
    update();
}

// The label row is as high as the taller of label and symbol; the gap of the prominence stands
// above the value and again above the context. With a row of 12, a gap of 4, a full-size value
// height of 40 and a value shrunk to 30, valueTop is 12 + 4 + 5 = 21 and the height 56; a context
// 16 high then starts at 60 and makes it 76.
VTMetric::Geometry VTMetric::geometry(int width) const
{
    Geometry g;
    g.iconWidth = m_systemImage.isEmpty() ? 0 : VTSymbol::size(iconSize).width() + iconSpacing;
    g.label = VTText::layout(m_label, labelStyle(), width - g.iconWidth);
    g.labelRowHeight
        = std::max(g.label.height, m_systemImage.isEmpty() ? 0.0 : VTSymbol::size(iconSize).height());
    VTText::Style valueStyle;
    valueStyle.font = valueFont(m_prominence);
    valueStyle.maxLines = 1;
    valueStyle.minimumScale = valueMinimumScale;
    g.value = VTText::layout(m_value, valueStyle, width);
    // The value keeps the line height of its full-size font while it shrinks.
    const qreal valueHeight = QFontMetricsF(valueFont(m_prominence)).height();
    const int gap = spacing(m_prominence);
    g.valueTop = g.labelRowHeight + gap + (valueHeight - g.value.height) / 2;
    g.height = g.labelRowHeight + gap + valueHeight;
    if (m_context) {
        g.context = VTText::layout(*m_context, contextStyle(), width);
        g.contextTop = g.height + gap;
        g.height = g.contextTop + g.context->height;
    }
    // Rounded up because heightForWidth() casts to int, which would cut a fraction off the last
    // line.
    g.height = std::ceil(g.height);
    return g;
}

QSize VTMetric::sizeHint() const
{
    qreal width = VTText::idealWidth(m_label, labelStyle())
        + (m_systemImage.isEmpty() ? 0 : VTSymbol::size(iconSize).width() + iconSpacing);
    // Sets no minimum scale, as the ideal width is that of the value at full size.
    VTText::Style valueStyle;
    valueStyle.font = valueFont(m_prominence);
    width = std::max(width, VTText::idealWidth(m_value, valueStyle));
    if (m_context)
        width = std::max(width, VTText::idealWidth(*m_context, contextStyle()));
    const int w = static_cast<int>(std::ceil(width));
    return {w, heightForWidth(w)};
}

// The height is taken at the ideal width (or 40 if that is larger), so the minimum height is not
// that of the tile squeezed to 40.
QSize VTMetric::minimumSizeHint() const
{
    // As low as it gets; the height at a width comes from heightForWidth.
    return {40, heightForWidth(std::max(40, sizeHint().width()))};
}

int VTMetric::heightForWidth(int width) const
{
    for (const auto& [w, h] : m_heights) {
        if (w == width)
            return h;
    }
    const int height = static_cast<int>(geometry(width).height);
    // The four slots are filled in turn, so a fifth width replaces the oldest.
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

int VTMetric::firstBaseline() const
{
    return static_cast<int>(std::round(geometry(width()).label.ascent));
}

void VTMetric::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Laid out again at the real width, since the cache keeps heights only.
    const Geometry g = geometry(width());
    if (!m_systemImage.isEmpty()) {
        const QSizeF icon = VTSymbol::size(iconSize);
        VTSymbol::paint(painter, QRectF(QPointF(0, (g.labelRowHeight - icon.height()) / 2), icon),
            m_systemImage, iconColor(m_accent).resolved(), iconSize, VTFont::Weight::semibold);
    }
    VTText::draw(painter, QPointF(g.iconWidth, (g.labelRowHeight - g.label.height) / 2),
        width() - g.iconWidth, g.label, VTPalette::secondaryText.resolved());
    VTText::draw(painter, QPointF(0, g.valueTop), width(), g.value, valueColor(m_accent).resolved());
    if (g.context)
        VTText::draw(
            painter, QPointF(0, g.contextTop), width(), *g.context, VTPalette::secondaryText.resolved());
}
