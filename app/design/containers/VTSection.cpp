/*
 * Draws a titled container whose look hangs on one value, its elevation. Both halves of the class
 * read the same table in surface(): refresh() takes the padding from it and hands that on with the
 * heading lines, while paintEvent() takes fill, border and radius. A new elevation therefore needs
 * a case there and nothing else here.
 */
#include "app/design/containers/VTSection.h"

#include "app/design/controls/VTTextBlock.h"

#include <QPainter>

namespace {

// The accessory stays beside the heading at every width; the texts wrap.
constexpr VTFitLayout::Metrics headingMetrics {.wideSpacing = 16,
    .minimumSpacer = 0,
    .rowAlignment = VTFitLayout::RowAlignment::firstBaseline,
    .allowsNarrow = false};

} // namespace

// The elevation is set in the initialiser list because refresh(), called at the end of the body,
// reads it to find the padding.
VTSection::VTSection(const std::optional<QString>& title, const std::optional<QString>& subtitle,
    VTElevation elevation, QWidget* accessory, QWidget* content, QWidget* parent)
    : VTTitledContainer(title, subtitle, headingMetrics, parent)
    , m_elevation(elevation)
{
    setAccessory(accessory);
    setContent(content);
    refresh();
}

VTSurface VTSection::surface(VTElevation elevation)
{
    switch (elevation) {
    case VTElevation::flat:
        return {0, 0, VTPalette::clear, VTPalette::clear, 0};
    case VTElevation::raised:
        return {20, 14, VTPalette::cardBackground, VTPalette::hairline, 1};
    case VTElevation::inset:
        return {14, 10, VTPalette::mutedFill.withOpacity(0.55f), VTPalette::clear, 0};
    }
    return {};
}

bool VTSection::hasHeading(const std::optional<QString>& title, const std::optional<QString>& subtitle)
{
    return title.has_value() || subtitle.has_value();
}

bool VTSection::showsSubtitle(const std::optional<QString>& subtitle)
{
    return subtitle.has_value() && !subtitle->isEmpty();
}

void VTSection::setElevation(VTElevation elevation)
{
    m_elevation = elevation;
    refresh();
}

// The row and its lines are decided separately. With no title and an empty subtitle, hasHeading()
// is true but no line is added, so showHeading() gets an empty list together with true. An empty
// title, unlike an empty subtitle, still adds its line.
void VTSection::refresh()
{
    QList<VTTextLine> lines;
    if (m_title)
        lines << VTTextLine::of(*m_title, VTFont::sectionTitle());
    if (showsSubtitle(m_subtitle))
        lines << VTTextLine::of(*m_subtitle, VTFont::caption(), VTPalette::secondaryText);
    showHeading(lines, hasHeading(m_title, m_subtitle), surface(m_elevation).padding);
}

// Fill and border are two shapes so that their corners can differ: a raised surface given a
// borderRadius of 10 keeps its fill at 14 and only the outline turns at 10.
void vtPaintSurface(
    QPainter& painter, const QRectF& rect, const VTSurface& surface, std::optional<qreal> borderRadius)
{
    vtPaintShape(painter, rect, surface.radius, surface.fill.resolved(), Qt::transparent, 0);
    vtPaintShape(painter, rect, borderRadius.value_or(surface.radius), Qt::transparent,
        surface.border.resolved(), surface.borderWidth);
}

void VTSection::paintEvent(QPaintEvent*)
{
    const VTSurface s = surface(m_elevation);
    // Flat has neither fill nor border, so no painter is opened; inset has a clear border but
    // still paints its fill.
    if (s.fill.isClear() && s.border.isClear())
        return;
    QPainter painter(this);
    vtPaintSurface(painter, rect(), s);
}
