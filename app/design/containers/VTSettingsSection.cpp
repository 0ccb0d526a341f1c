/*
 * Stacks an optional heading over a painted card and fills the card with rows. Rows given to the
 * constructor and rows added later both go through addRow(), which places the divider, records the
 * row and restyles the controls it holds at that moment. A control put into a row afterwards keeps
 * its own look until adoptControls() is called on it.
 */
#include "app/design/containers/VTSettingsSection.h"

#include "app/design/containers/VTDivider.h"
#include "app/design/containers/VTSectionHeader.h"
#include "app/design/controls/VTSwitchStyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class SettingsCard : public VTWidget
{
public:
    using VTWidget::VTWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        vtPaintShape(painter, rect(), VTSettingsSection::cornerRadius, VTPalette::cardBackground.resolved(),
            VTPalette::hairline.resolved(), 1);
    }
};

} // namespace

VTSettingsSection::VTSettingsSection(const std::optional<QString>& title,
    const std::optional<QString>& subtitle, const QList<QWidget*>& rows, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_card(new SettingsCard(this))
    , m_cardLayout(new QVBoxLayout(m_card))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (hasHeading(title, subtitle)) {
        m_header = new VTSectionHeader(title.value_or(QString()), subtitle, this);
        // The heading gets a layout of its own so that its 2-pixel side inset does not narrow the
        // card below.
        auto* headerRow = new QHBoxLayout;
        headerRow->setContentsMargins(2, 0, 2, 0);
        headerRow->addWidget(m_header);
        layout->addLayout(headerRow);
    }
    layout->addWidget(m_card);
    m_cardLayout->setContentsMargins(cardInset, 0, cardInset, 0);
    m_cardLayout->setSpacing(0);
    for (QWidget* row : rows)
        addRow(row);
}

bool VTSettingsSection::hasHeading(
    const std::optional<QString>& title, const std::optional<QString>& subtitle)
{
    return title.has_value() || subtitle.has_value();
}

void VTSettingsSection::addRow(QWidget* row)
{
    // A null row is skipped before the divider step, so it leaves no stray line.
    if (!row)
        return;
    // The divider goes in ahead of each row but the first, so three rows get two dividers and none
    // trails the last.
    if (!m_rows.isEmpty()) {
        auto* divider = new VTDivider(m_card);
        divider->setObjectName(QStringLiteral("vtSettingsDivider"));
        m_cardLayout->addWidget(divider);
    }
    m_cardLayout->addWidget(row);
    m_rows << row;
    adoptControls(row);
}

int VTSettingsSection::dividerCount() const
{
    // Counts by the object name that addRow() sets, so the two strings must stay the same. Only
    // direct children of the card count, which leaves out anything of that name inside a row.
    return static_cast<int>(
        m_card->findChildren<QWidget*>(QStringLiteral("vtSettingsDivider"), Qt::FindDirectChildrenOnly)
            .size());
}

void VTSettingsSection::adoptControls(QWidget* widget)
{
    QList<QWidget*> controls = widget->findChildren<QWidget*>();
    // findChildren() returns descendants only; a row that is itself a bare control would otherwise
    // be missed.
    controls.prepend(widget);
    for (QWidget* control : controls) {
        if (auto* toggle = qobject_cast<QCheckBox*>(control)) {
            // setStyle() takes no ownership of the style. A check box is also a QAbstractButton,
            // so it goes on to the small size below.
            toggle->setStyle(VTSwitchStyle::shared());
        }
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
            || qobject_cast<QAbstractSpinBox*>(control)) {
            // The small control size: the desktop's convention of an
            // 11-pixel label for controls placed in dense forms.
            control->setAttribute(Qt::WA_MacSmallSize);
            // A VTButton takes the small-size attribute but keeps its own font.
            if (!control->inherits("VTButton")) {
                QFont font = control->font();
                font.setPixelSize(11);
                control->setFont(font);
            }
            if (qobject_cast<QComboBox*>(control)) {
                // A combo box keeps the smallest size it measured in its
                // former font (the row measured it before it came here); only
                // a change of style makes it measure again.
                QEvent restyled(QEvent::StyleChange);
                // Sent after setFont() so that the new measure uses the 11-pixel font, and
                // delivered before the call returns, which lets the event live on the stack.
                QCoreApplication::sendEvent(control, &restyled);
            }
        }
    }
}
