/*
 * Draws a thin rule that widens with its layout, keeps a fixed height and reports itself as hidden
 * from accessibility.
 */
#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPainter>

// A one-point line in the divider colour of the current appearance.
class OnboardingDivider final : public VTWidget
{
public:
    explicit OnboardingDivider(QWidget* parent = nullptr)
        : VTWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool vtIsHiddenFromAccessibility() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is resolved at each paint and not kept, so a repaint is enough to follow a
        // changed appearance.
        painter.fillRect(rect(), VTPalette::divider.resolved());
    }
};
