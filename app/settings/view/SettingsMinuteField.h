#pragma once

#include "app/design/controls/VTWidget.h"

#include <functional>

class QLineEdit;

// A number with a unit, for custom minutes or seconds beside a picker of
// presets. The typed text stays text while it is edited; Return or leaving
// the field reads it as a decimal number in the field's locale and writes
// that number, unchanged, through `write`. Text that is no number writes
// nothing. Bounds and rounding are the caller's, in `write`. The field shows
// `read()` whenever the caller says the value changed (refresh()) and after
// each commit.
class SettingsMinuteField : public VTWidget
{
    Q_OBJECT
public:
    struct Binding
    {
        std::function<double()> read;
        std::function<void(double)> write;
    };

    SettingsMinuteField(Binding binding, const QString& unit, const QString& placeholder,
        const QString& accessibilityLabel, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Shows the bound value again, unless the user is typing.
    void refresh();

    static constexpr int fieldWidth = 68;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void commit();
    void show(double value);

    Binding m_binding;
    QLineEdit* m_field;
};
