#include "app/settings/view/SettingsControls.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTCheckBoxStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

namespace settingsControls {

QCheckBox* toggle(const QString& objectName, const QString& accessibilityLabel, std::function<bool()> read,
    std::function<void(bool)> write)
{
    auto* box = new QCheckBox;
    box->setObjectName(objectName);
    box->setAccessibleName(accessibilityLabel);
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool value) { write(value); });
    return box;
}

QCheckBox* checkbox(const QString& objectName, const QString& text, std::function<bool()> read,
    std::function<void(bool)> write)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(read());
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool value) { write(value); });
    return box;
}

void keepCheckboxLook(QCheckBox* box)
{
    box->setStyle(VTCheckBoxStyle::shared());
}

void refresh(QCheckBox* toggle, bool value)
{
    if (toggle->isChecked() == value)
        return;
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(value);
}

QComboBox* picker(const QString& objectName, const QString& accessibilityLabel, int width,
    const QList<PickerItem>& items, std::function<QVariant()> read,
    std::function<void(const QVariant&)> write)
{
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setAccessibleName(accessibilityLabel);
    combo->setFixedWidth(width);
    for (const PickerItem& item : items)
        combo->addItem(item.label, item.tag);
    refresh(combo, read());
    QObject::connect(combo, &QComboBox::activated, combo,
        [combo, write = std::move(write)](int index) { write(combo->itemData(index)); });
    return combo;
}

void refresh(QComboBox* picker, const QVariant& tag)
{
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(tag));
}

VTButton* button(const QString& objectName, const QString& title, std::function<void()> action)
{
    auto* b = new VTButton(VTButton::Kind::secondary, title);
    b->setObjectName(objectName);
    QObject::connect(b, &VTButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

} // namespace settingsControls
