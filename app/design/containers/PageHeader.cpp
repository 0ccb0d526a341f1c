/*
 * Sets a page's title block and its actions side by side as the two parts of a fit layout. The
 * text setters store their value and rebuild the lines through refresh, while setActions goes
 * straight to the layout.
 */
#include "app/design/containers/PageHeader.h"

#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"

namespace {

constexpr VTFitLayout::Metrics rowMetrics {.wideSpacing = 20,
    .minimumSpacer = 16,
    .narrowSpacing = 14,
    .rowAlignment = VTFitLayout::RowAlignment::centre};

} // namespace

// m_titleBlock must stay declared before m_layout in the class: members are initialised in that
// order, and the layout is given the block.
PageHeader::PageHeader(
    const QString& title, const std::optional<QString>& subtitle, QWidget* actions, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_titleBlock(new VTTextBlock(this))
    , m_layout(new VTFitLayout(m_titleBlock, nullptr, rowMetrics, this))
{
    m_titleBlock->setSpacing(4);
    setActions(actions);
    refresh();
}

void PageHeader::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void PageHeader::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    refresh();
}

void PageHeader::setActions(QWidget* actions)
{
    // m_actions is a QPointer, so actions deleted elsewhere read as null here rather than as a
    // dangling pointer.
    m_layout->replaceTrailing(m_actions, actions);
}

void PageHeader::refresh()
{
    VTTextLine title = VTTextLine::of(m_title, VTFont::pageTitle());
    title.style.maxLines = 2;
    title.style.minimumScale = titleMinimumScale;
    // The list copies title, so its style has to be complete by now.
    QList<VTTextLine> lines {title};
    if (m_subtitle && !m_subtitle->isEmpty()) {
        VTTextLine subtitle = VTTextLine::of(*m_subtitle, VTFont::body(), VTPalette::secondaryText);
        subtitle.style.maxLines = 2;
        lines << subtitle;
    }
    m_titleBlock->setLines(lines);
    updateGeometry();
}
