#pragma once

#include "app/design/controls/VTWidget.h"

#include <optional>

// A small inline label: a coloured symbol, a title and an optional value.
// No background; one accessibility element.
class VTStateChip : public VTWidget
{
    Q_OBJECT

public:
    VTStateChip(const QString& title, const QString& systemImage, VTColor color,
        const std::optional<QString>& value = std::nullopt, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSystemImage(const QString& systemImage);
    void setColor(VTColor color);
    void setValue(const std::optional<QString>& value);

    // The title alone, or the title, ", " and the value.
    static QString accessibilityLabel(const QString& title, const std::optional<QString>& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    int firstBaseline() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString m_title;
    QString m_systemImage;
    VTColor m_color;
    std::optional<QString> m_value;
};
