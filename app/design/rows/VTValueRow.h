#pragma once

#include "app/design/controls/VTWidget.h"

#include <optional>

// A label and its value on one line, with an optional symbol before the
// label; the emphasised style is stronger. One accessibility element.
class VTValueRow : public VTWidget
{
    Q_OBJECT

public:
    VTValueRow(const QString& label, const QString& value, const QString& systemImage = {},
        std::optional<VTColor> accent = std::nullopt, bool emphasised = false,
        const std::optional<QString>& help = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setSystemImage(const QString& systemImage);
    void setAccent(std::optional<VTColor> accent);
    void setEmphasised(bool emphasised);
    void setHelp(const std::optional<QString>& help);

    struct Style
    {
        const QFont* labelFont;
        VTColor labelColor;
        const QFont* valueFont;
        VTColor valueColor;
    };
    static Style style(bool emphasised);
    // The accent colours the symbol only; without a symbol it shows nowhere.
    static VTColor iconColor(std::optional<VTColor> accent);
    static QString accessibilityLabel(const QString& label, const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int firstBaseline() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    int baseline() const;

    QString m_label;
    QString m_value;
    QString m_systemImage;
    std::optional<VTColor> m_accent;
    bool m_emphasised;
    std::optional<QString> m_help;
};
