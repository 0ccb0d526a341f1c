#pragma once

#include "app/design/controls/VTWidget.h"

#include <optional>

// One part of a proportion bar.
struct VTProportion
{
    QString id;
    QString title;
    // Magnitude in the bar's common unit; a negative value counts as 0.
    double value = 0;
    VTColor color;
    // Carried for callers (legends); the bar does not draw it.
    QString systemImage;
};

// How a whole divides into coloured parts: one capsule, parts from the
// leading edge separated by 1-point gaps, with a spoken summary in percentages.
class VTProportionBar : public VTWidget
{
    Q_OBJECT

public:
    VTProportionBar(const QList<VTProportion>& segments, qreal height,
        const std::optional<QString>& emphasised = std::nullopt, QWidget* parent = nullptr);

    void setSegments(const QList<VTProportion>& segments);
    void setBarHeight(qreal height);
    void setEmphasised(const std::optional<QString>& emphasised);
    const QList<VTProportion>& segments() const { return m_segments; }

    // Sum of the non-negative values.
    static double totalValue(const QList<VTProportion>& segments);
    // Width of one part on a bar `barWidth` wide: its share of the width left
    // after the gaps, at least 2 for a positive value.
    static double segmentWidth(
        const VTProportion& segment, double barWidth, const QList<VTProportion>& segments);
    // "Focused 75 percent, Distracted 25 percent", or "No time recorded".
    static QString accessibilitySummary(const QList<VTProportion>& segments);
    // The part's colour, dimmed to 0.34 when another part is emphasised.
    static VTColor segmentColor(const VTProportion& segment, const std::optional<QString>& emphasised);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QList<VTProportion> m_segments;
    qreal m_height;
    std::optional<QString> m_emphasised;
};
