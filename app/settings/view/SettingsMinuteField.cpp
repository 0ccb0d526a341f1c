/*
 * Ties a line edit to a bound number: text is parsed and written on commit, then replaced by what
 * the binding reads back. Commits come from Return and from loss of focus, while refresh() serves
 * changes from outside and leaves a focused field alone.
 */
#include "app/settings/view/SettingsMinuteField.h"

#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/settings/SettingsMinuteText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

SettingsMinuteField::SettingsMinuteField(Binding binding, const QString& unit, const QString& placeholder,
    const QString& accessibilityLabel, QWidget* parent)
    : VTWidget(parent)
    , m_binding(std::move(binding))
    , m_field(vtInputField(new QLineEdit(this)))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(accessibilityLabel);
    m_field->setFixedWidth(fieldWidth);
    m_field->setObjectName(QStringLiteral("settings.minuteField"));
    layout->addWidget(m_field);
    auto* unitText = new VTTextBlock(this);
    VTTextLine line = VTTextLine::of(unit, VTFont::caption(), VTPalette::secondaryText);
    line.spoken = false;
    unitText->setLines({line});
    unitText->setAccessibleName(QString());
    layout->addWidget(unitText, 0, Qt::AlignVCenter);
    // Return commits here; leaving the field commits in the event filter.
    connect(m_field, &QLineEdit::returnPressed, this, &SettingsMinuteField::commit);
    // The line edit has no signal of its own for focus loss alone, so its events are watched here.
    m_field->installEventFilter(this);
    refresh();
}

void SettingsMinuteField::refresh()
{
    if (m_field->hasFocus())
        return;
    show(m_binding.read());
}

void SettingsMinuteField::show(double value)
{
    m_field->setText(settingsMinuteText::format(value, locale()));
}

// Calls show() directly, because after Return the field still has focus and refresh() would do
// nothing. Leaving the field afterwards commits again, so write must accept a repeated value.
void SettingsMinuteField::commit()
{
    if (const auto value = settingsMinuteText::parse(m_field->text(), locale()))
        m_binding.write(*value);
    // The store has normalised what was written (or nothing was): show the
    // value it keeps.
    show(m_binding.read());
}

bool SettingsMinuteField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut)
        commit();
    // The event is passed on after the commit, so the line edit still handles its own loss of
    // focus.
    return VTWidget::eventFilter(watched, event);
}

void SettingsMinuteField::changeEvent(QEvent* event)
{
    VTWidget::changeEvent(event);
    // A number already shown is formatted anew, for instance with another decimal sign; text being
    // edited stays and is parsed in the new locale.
    if (event->type() == QEvent::LocaleChange)
        refresh();
}
