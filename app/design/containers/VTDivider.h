#pragma once

#include "app/design/controls/VTWidget.h"

// A hairline of the divider colour between rows: one point high, as wide as
// its layout gives it.
class VTDivider : public VTWidget
{
public:
    explicit VTDivider(QWidget* parent = nullptr);

    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Separator; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
