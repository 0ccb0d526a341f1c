/*
 * Paints a label at the left and its value at the right on one baseline, with no child widgets or
 * layout. The setters store their value and call refresh(), which renews the accessible texts,
 * tooltip, geometry and painting together; the accent only repaints, since a colour changes no
 * size. Measuring and painting both take their fonts from style() and their text line from
 * baseline(), so a change to either must keep the size hints and paintEvent() in step.
 */
#include "app/design/rows/VTValueRow.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr int iconSize = 11;
// The frame is wider than the symbol's 11, and with the spacing it starts the label at 14 + 10 =
// 24.
constexpr int iconFrame = 14;
constexpr int spacing = 10;
// Has the spacing on both sides of it, so label and value are at least 10 + 10 + 10 = 30 apart.
constexpr int minimumSpacer = 10;

} // namespace

VTValueRow::VTValueRow(const QString& label, const QString& value, const QString& systemImage,
    std::optional<VTColor> accent, bool emphasised, const std::optional<QString>& help, QWidget* parent)
    : VTWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_systemImage(systemImage)
    , m_accent(accent)
    , m_emphasised(emphasised)
    , m_help(help)
{
    // The row is a single line of text, so extra height from a parent layout would be of no use to
    // it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

VTValueRow::Style VTValueRow::style(bool emphasised)
{
    // The style holds pointers to the fonts, so the VTFont functions have to return references to
    // objects that outlive it.
    if (emphasised)
        return {&VTFont::bodyMedium(), VTPalette::primaryText, &VTFont::metricSecondary(),
            VTPalette::primaryText};
    return {&VTFont::body(), VTPalette::secondaryText, &VTFont::metricSmall(), VTPalette::primaryText};
}

VTColor VTValueRow::iconColor(std::optional<VTColor> accent)
{
    return accent.value_or(VTPalette::secondaryText);
}

QString VTValueRow::accessibilityLabel(const QString& label, const QString& value)
{
    return label + QStringLiteral(", ") + value;
}

void VTValueRow::setLabel(const QString& label)
{
    m_label = label;
    refresh();
}

void VTValueRow::setValue(const QString& value)
{
    m_value = value;
    refresh();
}

void VTValueRow::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void VTValueRow::setAccent(std::optional<VTColor> accent)
{
    m_accent = accent;
    update();
}

void VTValueRow::setEmphasised(bool emphasised)
{
    m_emphasised = emphasised;
    refresh();
}

void VTValueRow::setHelp(const std::optional<QString>& help)
{
    m_help = help;
    refresh();
}

void VTValueRow::refresh()
{
    // The row is one accessibility element, so its name carries both texts: "Focus" and "2h"
    // become "Focus, 2h".
    setAccessibleName(accessibilityLabel(m_label, m_value));
    setAccessibleDescription(m_help.value_or(QString()));
    setToolTip(m_help.value_or(QString()));
    updateGeometry();
    update();
}

int VTValueRow::baseline() const
{
    const Style s = style(m_emphasised);
    // The larger ascent of the two fonts leaves room for both on the shared line; rounding up, say
    // 12.3 to 13, puts that line on a whole pixel.
    const qreal ascent = std::max(QFontMetricsF(*s.labelFont).ascent(), QFontMetricsF(*s.valueFont).ascent());
    return static_cast<int>(std::ceil(ascent));
}

int VTValueRow::firstBaseline() const
{
    return baseline();
}

QSize VTValueRow::sizeHint() const
{
    const Style s = style(m_emphasised);
    const QFontMetricsF label(*s.labelFont);
    const QFontMetricsF value(*s.valueFont);
    // With a symbol, a label of 60 and a value of 40 this is 24 + 60 + 30 + 40 = 154.
    const qreal width = (m_systemImage.isEmpty() ? 0 : iconFrame + spacing) + label.horizontalAdvance(m_label)
        + spacing + minimumSpacer + spacing + value.horizontalAdvance(m_value);
    const qreal descent = std::max(label.descent(), value.descent());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(baseline() + descent))};
}

QSize VTValueRow::minimumSizeHint() const
{
    const Style s = style(m_emphasised);
    const QFontMetricsF value(*s.valueFont);
    // The label's width is left out because it can be elided away, while the value is kept whole:
    // a value of 40 with a symbol needs 24 + 30 + 40 = 94.
    const int width = (m_systemImage.isEmpty() ? 0 : iconFrame + spacing) + 2 * spacing + minimumSpacer
        + static_cast<int>(std::ceil(value.horizontalAdvance(m_value)));
    return {width, sizeHint().height()};
}

void VTValueRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Style s = style(m_emphasised);
    const QFontMetricsF labelMetrics(*s.labelFont);
    const QFontMetricsF valueMetrics(*s.valueFont);
    const qreal base = baseline();
    qreal x = 0;
    if (!m_systemImage.isEmpty()) {
        const QSizeF icon = VTSymbol::size(iconSize);
        // Centred on the label's x-height, which puts it on the text line.
        const qreal centreY = base - labelMetrics.xHeight() / 2;
        VTSymbol::paint(painter, QRectF(0, centreY - icon.height() / 2, iconFrame, icon.height()),
            m_systemImage, iconColor(m_accent).resolved(), iconSize);
        x = iconFrame + spacing;
    }
    const qreal valueWidth = valueMetrics.horizontalAdvance(m_value);
    // The value ends at the right edge, but never starts before x: in a row that is too narrow it
    // runs off the right side instead of covering the symbol.
    const qreal valueX = std::max(x, width() - valueWidth);
    // At a width of 200 with a symbol and a value of 40, valueX is 160 and the label gets 160 - 24
    // - 20 - 10 = 106. The lower bound of 0 keeps a narrow row from passing a negative width to
    // elidedText().
    const qreal labelRoom = std::max<qreal>(0, valueX - x - 2 * spacing - minimumSpacer);
    painter.setFont(*s.labelFont);
    painter.setPen(s.labelColor.resolved());
    painter.drawText(QPointF(x, base), labelMetrics.elidedText(m_label, Qt::ElideRight, labelRoom));
    painter.setFont(*s.valueFont);
    painter.setPen(s.valueColor.resolved());
    painter.drawText(QPointF(valueX, base), m_value);
}
