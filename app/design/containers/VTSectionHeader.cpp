/*
 * Builds a heading of one or two text lines. The constructor and both setters store their text
 * first and then rebuild the whole list through linesFor(), which sees only what it is passed.
 */
#include "app/design/containers/VTSectionHeader.h"

VTSectionHeader::VTSectionHeader(
    const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : VTTextBlock(parent)
    , m_title(title)
    , m_subtitle(subtitle)
{
    setSpacing(3);
    setAccessibleRole(QAccessible::Heading);
    setLines(linesFor(m_title, m_subtitle));
}

QList<VTTextLine> VTSectionHeader::linesFor(const QString& title, const std::optional<QString>& subtitle)
{
    QList<VTTextLine> lines {VTTextLine::of(title, VTFont::sectionTitle())};
    if (subtitle)
        lines << VTTextLine::of(*subtitle, VTFont::caption(), VTPalette::secondaryText);
    return lines;
}

void VTSectionHeader::setTitle(const QString& title)
{
    m_title = title;
    setLines(linesFor(m_title, m_subtitle));
}

// Passing nullopt removes the second line; an empty string keeps it, without text.
void VTSectionHeader::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    setLines(linesFor(m_title, m_subtitle));
}
