#pragma once

#include "app/design/controls/VTWidget.h"

// One dot per step in flow order: the current one larger and amber, the
// others small and hairline grey. One accessibility element, "Step 2 of 10".
class OnboardingProgressDots final : public VTWidget
{
    Q_OBJECT
public:
    OnboardingProgressDots(int count, int current, QWidget* parent = nullptr);

    void setCurrent(int current);
    int current() const { return m_current; }
    // "Step <current + 1> of <count>".
    QString label() const;

    static constexpr int currentDiameter = 7;
    static constexpr int otherDiameter = 5;
    static constexpr int spacing = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_current;
};
