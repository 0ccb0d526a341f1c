/*
 * Stacks a heading row above the content, on a background chosen by elevation. The setters for
 * title, subtitle and elevation store their value and run refresh, which derives padding, text
 * lines and heading visibility from the stored state. Painting looks the elevation up again in the
 * same surface table, so that table drives both layout and drawing. SectionCard uses the heading
 * rule and the surface painter from here too.
 */
#include "app/design/VTSection.h"

#include "app/design/VTFitLayout.h"
#include "app/design/VTTextBlock.h"

#include <QPainter>
#include <QVBoxLayout>

VTSection::VTSection(const std::optional<QString>& title, const std::optional<QString>& subtitle,
    VTElevation elevation, QWidget* accessory, QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_elevation(elevation)
    , m_layout(new QVBoxLayout(this))
    , m_headingRow(new VTWidget(this))
    , m_headingText(new VTTextBlock(m_headingRow))
{
    m_layout->setSpacing(16);
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 16;
    metrics.minimumSpacer = 0;
    metrics.rowAlignment = VTFitLayout::RowAlignment::firstBaseline;
    metrics.allowsNarrow = false;
    // Built before setAccessory runs, since that call goes through this layout.
    m_headingLayout = new VTFitLayout(m_headingText, nullptr, metrics, m_headingRow);
    m_headingText->setSpacing(3);
    m_layout->addWidget(m_headingRow);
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

// A value that is present but empty still counts: with no title and a subtitle of "" the row is
// shown, although showsSubtitle keeps the line itself out.
bool VTSection::hasHeading(const std::optional<QString>& title, const std::optional<QString>& subtitle)
{
    return title.has_value() || subtitle.has_value();
}

bool VTSection::showsSubtitle(const std::optional<QString>& subtitle)
{
    return subtitle.has_value() && !subtitle->isEmpty();
}

bool VTSection::isHeadingShown() const
{
    // isHidden tells whether the row itself was hidden, so the answer holds even before the
    // section is on the screen, when isVisible would be false.
    return !m_headingRow->isHidden();
}

void VTSection::setTitle(const std::optional<QString>& title)
{
    m_title = title;
    refresh();
}

void VTSection::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    refresh();
}

void VTSection::setElevation(VTElevation elevation)
{
    m_elevation = elevation;
    refresh();
}

void VTSection::setAccessory(QWidget* accessory)
{
    m_headingLayout->replaceTrailing(m_accessory, accessory);
}

void VTSection::setContent(QWidget* content)
{
    vtReplaceContent(m_layout, m_content, content);
}

void VTSection::refresh()
{
    const VTSurface s = surface(m_elevation);
    m_layout->setContentsMargins(s.padding, s.padding, s.padding, s.padding);
    QList<VTTextLine> lines;
    if (m_title)
        lines << VTTextLine::of(*m_title, VTFont::sectionTitle());
    if (showsSubtitle(m_subtitle))
        lines << VTTextLine::of(*m_subtitle, VTFont::caption(), VTPalette::secondaryText);
    m_headingText->setLines(lines);
    m_headingRow->setVisible(hasHeading(m_title, m_subtitle));
    // Padding and lines may have changed the size the parent layout has to give, and a new
    // elevation needs a fresh paint.
    updateGeometry();
    update();
}

void vtPaintSurface(
    QPainter& painter, const QRectF& rect, const VTSurface& surface, std::optional<qreal> borderRadius)
{
    // Fill and border are two passes because one shape call takes a single radius. SectionCard
    // passes 16 for the border while the fill keeps its own; without borderRadius both use
    // surface.radius.
    vtPaintShape(painter, rect, surface.radius, surface.fill.resolved(), Qt::transparent, 0);
    vtPaintShape(painter, rect, borderRadius.value_or(surface.radius), Qt::transparent,
        surface.border.resolved(), surface.borderWidth);
}

void VTSection::paintEvent(QPaintEvent*)
{
    const VTSurface s = surface(m_elevation);
    // Flat has both colours clear, so no painter is opened for it.
    if (s.fill.isClear() && s.border.isClear())
        return;
    QPainter painter(this);
    vtPaintSurface(painter, rect(), s);
}
