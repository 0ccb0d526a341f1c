/*
 * Combines two lines of text in one block and leaves its placement beside the actions to a fit
 * layout. The text setters store their string and call refresh(), which builds both lines anew,
 * while setActions() goes to the layout directly.
 */
#include "app/design/shell/VTGreetingHeader.h"

#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"

namespace {

constexpr VTFitLayout::Metrics rowMetrics {.wideSpacing = 24,
    .minimumSpacer = 16,
    .narrowSpacing = 16,
    .rowAlignment = VTFitLayout::RowAlignment::centre};

} // namespace

VTGreetingHeader::VTGreetingHeader(
    const QString& title, const QString& subtitle, QWidget* actions, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_texts(new VTTextBlock(this))
    , m_layout(new VTFitLayout(m_texts, nullptr, rowMetrics, this))
{
    m_texts->setSpacing(8);
    setActions(actions);
    refresh();
}

void VTGreetingHeader::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void VTGreetingHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    refresh();
}

void VTGreetingHeader::setActions(QWidget* actions)
{
    m_layout->replaceTrailing(m_actions, actions);
}

void VTGreetingHeader::refresh()
{
    VTTextLine title = VTTextLine::of(m_title, VTFont::pageTitle());
    // These limits are set on the title's own line object, so the subtitle keeps the style it gets
    // from VTTextLine::of().
    title.style.maxLines = 2;
    title.style.minimumScale = titleMinimumScale;
    // The subtitle's line is passed on even when its text is empty.
    m_texts->setLines({title, VTTextLine::of(m_subtitle, VTFont::body(), VTPalette::secondaryText)});
    updateGeometry();
}
