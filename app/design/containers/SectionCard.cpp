/*
 * Paints a styled card behind a heading and content that the base class manages. The constructor
 * and the setters here store their values and call refresh, which builds the heading lines and
 * hands them to showHeading with the style's padding. paintEvent reads the same surface table for
 * fill and border.
 */
#include "app/design/containers/SectionCard.h"

#include "app/design/controls/VTTextBlock.h"

#include <QPainter>

namespace {

constexpr VTFitLayout::Metrics headerMetrics {.wideSpacing = 12,
    .minimumSpacer = 8,
    .narrowSpacing = 10,
    .rowAlignment = VTFitLayout::RowAlignment::firstBaseline};

} // namespace

SectionCard::SectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle,
    const QString& systemImage, Style style, QWidget* accessory, QWidget* content, QWidget* parent)
    : VTTitledContainer(title, subtitle, headerMetrics, parent)
    , m_systemImage(systemImage)
    , m_style(style)
{
    setAccessory(accessory);
    setContent(content);
    // Called here because a virtual call made in the base constructor would not yet reach this
    // override.
    refresh();
}

VTSurface SectionCard::surface(Style style)
{
    switch (style) {
    case Style::primary:
        return {22, 16, VTPalette::cardBackground, VTPalette::hairline, 1};
    case Style::secondary:
        return {16, 10, VTPalette::mutedFill.withOpacity(0.55f), VTPalette::clear, 1};
    case Style::borderless:
        // Both colours are clear, so the border width of 1 has nothing visible to draw and the
        // style shows only through its padding.
        return {22, 16, VTPalette::clear, VTPalette::clear, 1};
    }
    return {};
}

void SectionCard::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void SectionCard::setStyle(Style style)
{
    m_style = style;
    refresh();
}

void SectionCard::refresh()
{
    QList<VTTextLine> lines;
    if (m_title) {
        VTTextLine title = VTTextLine::of(*m_title, VTFont::sectionTitle());
        // The symbol travels on the title's line, so a card with only a subtitle does not show it.
        title.systemImage = m_systemImage;
        title.symbolSpacing = 6;
        lines << title;
    }
    // The subtitle takes its place whenever it is given, also when empty.
    if (m_subtitle)
        lines << VTTextLine::of(*m_subtitle, VTFont::caption(), VTPalette::secondaryText);
    showHeading(lines, VTSection::hasHeading(m_title, m_subtitle), surface(m_style).padding);
}

void SectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    vtPaintSurface(painter, rect(), surface(m_style), borderRadius);
}
