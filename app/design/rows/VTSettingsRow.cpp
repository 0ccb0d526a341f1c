/*
 * Joins a text block and a caller's control in one fit layout and keeps the row at least
 * minimumRowHeight tall. The text and symbol setters store their value and call refresh(), which
 * rebuilds the whole block from the stored members. The control does not pass through refresh():
 * setTrailing() hands it straight to the layout.
 */
#include "app/design/rows/VTSettingsRow.h"

#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"

namespace {

constexpr VTFitLayout::Metrics rowMetrics {.wideSpacing = 16,
    .minimumSpacer = 16,
    .narrowSpacing = 10,
    .rowAlignment = VTFitLayout::RowAlignment::centre,
    // A long explanation wraps beside the control rather than pushing it
    // under the row.
    .leadingWrapWidth = 200};

} // namespace

VTSettingsRow::VTSettingsRow(const QString& title, const std::optional<QString>& detail,
    const QString& systemImage, QWidget* trailing, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_detail(detail)
    , m_systemImage(systemImage)
    , m_label(new VTTextBlock(this))
    , m_layout(new VTFitLayout(m_label, nullptr, rowMetrics, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A parent layout asks this widget's own layout for the height at a
    // width, not heightForWidth() below: only a minimum it is given keeps a
    // short row at its 40.
    setMinimumHeight(minimumRowHeight);
    m_layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_label->setSpacing(2);
    // The layout is built with no trailing widget, so the first control takes the same path as a
    // later replacement.
    setTrailing(trailing);
    refresh();
}

void VTSettingsRow::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void VTSettingsRow::setDetail(const std::optional<QString>& detail)
{
    m_detail = detail;
    refresh();
}

void VTSettingsRow::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void VTSettingsRow::setTrailing(QWidget* trailing)
{
    // This class assigns m_trailing nowhere else, so what trailing() returns depends on this call.
    m_layout->replaceTrailing(m_trailing, trailing);
}

void VTSettingsRow::refresh()
{
    QList<VTTextLine> lines {VTTextLine::of(m_title, VTFont::body())};
    // An empty explanation counts as none, so it adds no blank second line.
    if (m_detail && !m_detail->isEmpty())
        lines << VTTextLine::of(*m_detail, VTFont::caption(), VTPalette::secondaryText);
    m_label->setLines(lines);
    if (m_systemImage.isEmpty()) {
        // Clears the symbol that an earlier name may have left in the block.
        m_label->setLeadingSymbol(std::nullopt);
    } else {
        VTTextBlock::LeadingSymbol symbol;
        symbol.name = m_systemImage;
        symbol.size = 12;
        symbol.frameWidth = 16;
        symbol.spacing = 10;
        symbol.color = VTPalette::secondaryText;
        m_label->setLeadingSymbol(symbol);
    }
    // New text or a new symbol can change the hints, so the parent layout has to ask for them
    // again.
    updateGeometry();
}

QSize VTSettingsRow::sizeHint() const
{
    const QSize hint = m_layout->sizeHint();
    // A layout hint of 31 is raised to 40, while one of 58 stays 58.
    return {hint.width(), std::max(minimumRowHeight, hint.height())};
}

QSize VTSettingsRow::minimumSizeHint() const
{
    const QSize min = m_layout->minimumSize();
    // The height here is only the floor; what wrapped text needs at a given width comes from
    // heightForWidth().
    return {min.width(), minimumRowHeight};
}

int VTSettingsRow::heightForWidth(int width) const
{
    return std::max(minimumRowHeight, m_layout->heightForWidth(width));
}
