#pragma once

#include "app/design/controls/VTWidget.h"

class SettingsKeyCap;

// One keyboard shortcut for reference: its title and its keys on a key cap.
// One accessibility element, "<title>, <keys>".
class SettingsShortcutRow : public VTWidget
{
    Q_OBJECT
public:
    SettingsShortcutRow(const QString& title, const QString& keys, QWidget* parent = nullptr);

    static constexpr int verticalPadding = 9;
    static constexpr int minimumRowHeight = 36;

    SettingsKeyCap* keyCap() const { return m_keyCap; }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

private:
    SettingsKeyCap* m_keyCap;
};
