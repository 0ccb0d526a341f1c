#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/insights/InsightsAvailability.h"

// What the Insights page shows until sessions started on three different
// days: the gate's title and message, progress toward three days and a
// "Start a session" button that leads to Today.
class InsightsLockedState final : public VTWidget
{
    Q_OBJECT

public:
    explicit InsightsLockedState(const InsightsAvailability& availability, QWidget* parent = nullptr);

    // Study days over the three needed, at most 1.
    static double progress(const InsightsAvailability& availability);
    // "2 of 3 study days"
    static QString progressValueText(const InsightsAvailability& availability);
};

// A thin bar filled to a fraction, with a spoken label and value.
class InsightsProgressBar final : public VTWidget
{
    Q_OBJECT

public:
    InsightsProgressBar(
        double fraction, const QString& label, const QString& value, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    QString vtAccessibleValue() const override { return m_value; }
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::ProgressBar; }
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QString m_value;
};
