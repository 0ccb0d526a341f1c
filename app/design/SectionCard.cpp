/*
 * Draws a card from its stored title, subtitle, symbol and style. The setters for these store the
 * value and call refresh, which rebuilds heading, margins and header visibility in one go;
 * accessory and content are swapped in their layouts without it. Padding and painting both come
 * from surface(), so a style is changed in one place.
 */
#include "app/design/SectionCard.h"

#include "app/design/VTFitLayout.h"
#include "app/design/VTTextBlock.h"

#include <QPainter>
#include <QVBoxLayout>

SectionCard::SectionCard(const std::optional<QString>& title, const std::optional<QString>& subtitle,
    const QString& systemImage, Style style, QWidget* accessory, QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_systemImage(systemImage)
    , m_style(style)
    , m_layout(new QVBoxLayout(this))
    , m_header(new VTWidget(this))
    , m_heading(new VTTextBlock(m_header))
{
    m_layout->setSpacing(16);
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 12;
    metrics.minimumSpacer = 8;
    metrics.narrowSpacing = 10;
    metrics.rowAlignment = VTFitLayout::RowAlignment::firstBaseline;
    m_headerLayout = new VTFitLayout(m_heading, nullptr, metrics, m_header);
    m_heading->setSpacing(3);
    m_layout->addWidget(m_header);
    setAccessory(accessory);
    setContent(content);
    // Fills the heading and sets the margins for the first time; until here the members are stored
    // but not shown.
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
        return {22, 16, VTPalette::clear, VTPalette::clear, 1};
    }
    // Reached only with a value outside the enum.
    return {};
}

// Asks for the header's own hidden flag: isVisible() would also be false while the card itself is
// not on screen.
bool SectionCard::isHeaderShown() const
{
    return !m_header->isHidden();
}

void SectionCard::setTitle(const std::optional<QString>& title)
{
    m_title = title;
    refresh();
}

void SectionCard::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    refresh();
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

void SectionCard::setAccessory(QWidget* accessory)
{
    m_headerLayout->replaceTrailing(m_accessory, accessory);
}

void SectionCard::setContent(QWidget* content)
{
    vtReplaceContent(m_layout, m_content, content);
}

void SectionCard::refresh()
{
    const VTSurface s = surface(m_style);
    m_layout->setContentsMargins(s.padding, s.padding, s.padding, s.padding);
    QList<VTTextLine> lines;
    if (m_title) {
        VTTextLine title = VTTextLine::of(*m_title, VTFont::sectionTitle());
        // The symbol belongs to the title's line, so a card without a title shows none.
        title.systemImage = m_systemImage;
        title.symbolSpacing = 6;
        lines << title;
    }
    // The subtitle takes its place whenever it is given, also when empty.
    if (m_subtitle)
        lines << VTTextLine::of(*m_subtitle, VTFont::caption(), VTPalette::secondaryText);
    m_heading->setLines(lines);
    // A hidden header takes no spacing either, so the content moves up to the padding.
    m_header->setVisible(VTSection::hasHeading(m_title, m_subtitle));
    // Lines and padding can change the size, the style the painting, so both are requested.
    updateGeometry();
    update();
}

void SectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    vtPaintSurface(painter, rect(), surface(m_style), borderRadius);
}
