#pragma once

#include "app/design/controls/VTWidget.h"

#include <QtCharts/QChartView>

// A chart of the Insights page: 176 high and as wide as its section, on a
// clear background, one accessibility element with a label and a spoken
// value. Colours come from the palette and are applied again whenever the
// appearance changes, since a chart keeps resolved colours, not roles.
class InsightsChartView : public QChartView, public VTAccessibleElement
{
    Q_OBJECT

public:
    static constexpr int chartHeight = 176;

    InsightsChartView(
        const QString& accessibleLabel, const QString& accessibleValue, QWidget* parent = nullptr);

    QString vtAccessibleValue() const override { return m_value; }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Chart; }

    // Sets every colour of the chart from the palette for the current appearance.
    void applyPalette();

protected:
    // The series' own colours; the axes, grid and legend are done here.
    virtual void applySeriesPalette() = 0;

private:
    QString m_value;
};
