#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/insights/WeeklyAnalyticsText.h"

// One row of "Compared with last week": the label on the leading side (in a
// frame at least 130 wide) and, on the trailing side, the change's arrow and
// value in the change's colour. One accessibility element.
class ComparisonRowView final : public VTWidget
{
    Q_OBJECT

public:
    using Change = WeeklyAnalyticsText::ComparisonChange;

    explicit ComparisonRowView(const WeeklyAnalyticsText::ComparisonRow& row, QWidget* parent = nullptr);

    const WeeklyAnalyticsText::ComparisonRow& row() const { return m_row; }

    // "arrow.up.right" green, "arrow.down.right" red, "minus" in the
    // platform's secondary colour.
    static QString symbol(Change change);
    static VTColor color(Change change);

    static constexpr int minimumLabelWidth = 130;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();
    static QFont valueFont();
    static QFont symbolFont();

    WeeklyAnalyticsText::ComparisonRow m_row;
};
