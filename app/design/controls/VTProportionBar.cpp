/*
 * Draws a list of values as coloured parts of one capsule and sums them up in words for
 * accessibility. Widths and percentages both divide by totalValue(), so a negative value drops out
 * of the picture and the summary alike. New segments or a new height go through refresh(), which
 * renews the summary and the fixed height; a change of emphasis only repaints.
 */
#include "app/design/controls/VTProportionBar.h"

#include "common/values/Rounding.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

VTProportionBar::VTProportionBar(const QList<VTProportion>& segments, qreal height,
    const std::optional<QString>& emphasised, QWidget* parent)
    : VTWidget(parent)
    , m_segments(segments)
    , m_height(height)
    , m_emphasised(emphasised)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

double VTProportionBar::totalValue(const QList<VTProportion>& segments)
{
    double total = 0;
    for (const VTProportion& segment : segments)
        total += std::max(0.0, segment.value);
    return total;
}

// On a bar 201 wide with values 3 and 1, one gap leaves 200, so the parts get 150 and 50. A total
// of 0, as with an empty list, returns before the division. Widths raised to the minimum of 2 are
// not taken from the other parts, so the sum can pass the bar's width.
double VTProportionBar::segmentWidth(
    const VTProportion& segment, double barWidth, const QList<VTProportion>& segments)
{
    const double total = totalValue(segments);
    if (total <= 0)
        return 0;
    const auto n = std::max<qsizetype>(segments.size(), 1);
    const double available = std::max(0.0, barWidth - static_cast<double>(n - 1));
    const double value = std::max(0.0, segment.value);
    const double proportional = available * value / total;
    const double minimum = segment.value > 0 ? 2.0 : 0.0;
    return std::max(proportional, minimum);
}

QString VTProportionBar::accessibilitySummary(const QList<VTProportion>& segments)
{
    const double total = totalValue(segments);
    if (total <= 0)
        return QStringLiteral("No time recorded");
    QStringList phrases;
    for (const VTProportion& segment : segments) {
        if (segment.value <= 0)
            continue;
        // Each share is rounded by itself, so the percentages need not add up to 100: three equal
        // parts read 33 each.
        const auto percent
            = static_cast<long long>(rounding::halfAwayFromZero(segment.value / total * 100.0));
        phrases << segment.title + QLatin1Char(' ') + QString::number(percent) + QStringLiteral(" percent");
    }
    return phrases.join(QStringLiteral(", "));
}

// Parts are matched by id, so an emphasised id that no segment has dims them all.
VTColor VTProportionBar::segmentColor(const VTProportion& segment, const std::optional<QString>& emphasised)
{
    if (emphasised && *emphasised != segment.id)
        return segment.color.withOpacity(0.34f);
    return segment.color;
}

void VTProportionBar::setSegments(const QList<VTProportion>& segments)
{
    m_segments = segments;
    refresh();
}

void VTProportionBar::setBarHeight(qreal height)
{
    m_height = height;
    refresh();
}

void VTProportionBar::setEmphasised(const std::optional<QString>& emphasised)
{
    m_emphasised = emphasised;
    update();
}

void VTProportionBar::refresh()
{
    setAccessibleName(accessibilitySummary(m_segments));
    // A fractional height is rounded up to whole pixels, while painting keeps the exact one: 7.5
    // gives a widget 8 high.
    setFixedHeight(static_cast<int>(std::ceil(m_height)));
    updateGeometry();
    update();
}

QSize VTProportionBar::sizeHint() const
{
    return {200, static_cast<int>(std::ceil(m_height))};
}

QSize VTProportionBar::minimumSizeHint() const
{
    return {0, static_cast<int>(std::ceil(m_height))};
}

void VTProportionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), m_height);
    const QPainterPath capsule = vtRoundedPath(bar, m_height / 2);
    painter.save();
    // The clip rounds the outer ends of the row of parts and cuts whatever runs past the bar.
    painter.setClipPath(capsule);
    qreal x = 0;
    for (const VTProportion& segment : m_segments) {
        const qreal w = segmentWidth(segment, width(), m_segments);
        if (w > 0)
            painter.fillRect(QRectF(x, 0, w, m_height), segmentColor(segment, m_emphasised).resolved());
        // A part of no width still moves on by the gap, as segmentWidth() counts a gap for each
        // segment after the first.
        x += w + 1;
    }
    painter.restore();
    vtPaintShape(
        painter, bar, m_height / 2, Qt::transparent, VTPalette::hairline.withOpacity(0.5f).resolved(), 1);
}
