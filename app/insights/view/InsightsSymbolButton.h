#pragma once

#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>

// A plain button that shows only its symbol: the week arrows and a card's
// dismiss cross. Its label is its accessible name and, with the help text,
// its tooltip. Dimmed while disabled.
class InsightsSymbolButton final : public QAbstractButton, public VTAccessibleElement
{
    Q_OBJECT

public:
    InsightsSymbolButton(
        const QString& label, const QString& systemImage, VTColor color, int size, QWidget* parent = nullptr);
    const QString& systemImage() const { return m_systemImage; }
    VTColor color() const { return m_color; }

    QSize sizeHint() const override;
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Button; }
    bool vtIsSingleElement() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemImage;
    VTColor m_color;
    int m_size;
    bool m_hovered = false;
};
