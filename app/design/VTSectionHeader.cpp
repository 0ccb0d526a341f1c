/*
 * Shows a title and an optional subtitle as the lines of a single text block that assistive
 * technologies meet as a heading. Each setter stores its value and rebuilds the whole list through
 * linesFor, so the lines follow the two stored members.
 */
#include "app/design/VTSectionHeader.h"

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
    QList<VTTextLine> lines;
    VTTextLine titleLine;
    titleLine.text = title;
    titleLine.style.font = VTFont::sectionTitle();
    lines << titleLine;
    // Only presence is tested: a subtitle of "" still adds a second line, unlike in VTSection.
    if (subtitle) {
        VTTextLine subtitleLine;
        subtitleLine.text = *subtitle;
        subtitleLine.style.font = VTFont::caption();
        subtitleLine.color = VTPalette::secondaryText;
        lines << subtitleLine;
    }
    return lines;
}

void VTSectionHeader::setTitle(const QString& title)
{
    m_title = title;
    setLines(linesFor(m_title, m_subtitle));
}

void VTSectionHeader::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    setLines(linesFor(m_title, m_subtitle));
}
