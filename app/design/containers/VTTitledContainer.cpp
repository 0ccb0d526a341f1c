/*
 * A setter stores the new text and then calls the subclass's refresh(), while the heading itself
 * changes only through showHeading(); accessory and content are swapped directly, without a
 * refresh.
 */
#include "app/design/containers/VTTitledContainer.h"

#include "app/design/controls/VTTextBlock.h"

#include <QVBoxLayout>

// The texts are only stored here: refresh() is pure virtual and cannot run during this
// construction, so a subclass must show the first state itself.
VTTitledContainer::VTTitledContainer(const std::optional<QString>& title,
    const std::optional<QString>& subtitle, const VTFitLayout::Metrics& headingMetrics, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_layout(new QVBoxLayout(this))
    , m_headingRow(new VTWidget(this))
    , m_headingText(new VTTextBlock(m_headingRow))
    , m_headingLayout(new VTFitLayout(m_headingText, nullptr, headingMetrics, m_headingRow))
{
    m_layout->setSpacing(16);
    m_headingText->setSpacing(3);
    m_layout->addWidget(m_headingRow);
}

void VTTitledContainer::setTitle(const std::optional<QString>& title)
{
    m_title = title;
    refresh();
}

void VTTitledContainer::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    refresh();
}

void VTTitledContainer::setAccessory(QWidget* accessory)
{
    m_headingLayout->replaceTrailing(m_accessory, accessory);
}

void VTTitledContainer::setContent(QWidget* content)
{
    vtReplaceContent(m_layout, m_content, content);
}

void VTTitledContainer::showHeading(const QList<VTTextLine>& lines, bool shown, int padding)
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_headingText->setLines(lines);
    // A hidden row takes neither height nor the 16 px spacing.
    m_headingRow->setVisible(shown);
    updateGeometry();
    update();
}

bool VTTitledContainer::isHeadingRowShown() const
{
    // The row's own flag, right even before the container is on screen, when isVisible() would be
    // false.
    return !m_headingRow->isHidden();
}
