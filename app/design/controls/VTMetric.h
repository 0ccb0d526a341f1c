#pragma once

#include "app/design/controls/VTWidget.h"

#include <array>
#include <optional>
#include <utility>

enum class VTMetricProminence { hero, primary, secondary };

// A labelled value tile: an upper-cased eyebrow label (with an optional
// symbol), the value in the font of its prominence, and an optional context
// line. One accessibility element.
class VTMetric : public VTWidget
{
    Q_OBJECT

public:
    VTMetric(const QString& label, const QString& value, VTMetricProminence prominence,
        std::optional<VTColor> accent = std::nullopt, const QString& systemImage = {},
        const std::optional<QString>& help = std::nullopt,
        const std::optional<QString>& context = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setProminence(VTMetricProminence prominence);
    void setAccent(std::optional<VTColor> accent);
    void setSystemImage(const QString& systemImage);
    void setHelp(const std::optional<QString>& help);
    void setContext(const std::optional<QString>& context);

    QString label() const { return m_label; }
    QString value() const { return m_value; }

    static int spacing(VTMetricProminence prominence);
    static const QFont& valueFont(VTMetricProminence prominence);
    static VTColor valueColor(std::optional<VTColor> accent);
    static VTColor iconColor(std::optional<VTColor> accent);
    // Label (as written, not upper-cased), value and context, joined with ", ".
    static QString accessibilityLabel(
        const QString& label, const QString& value, const std::optional<QString>& context);
    // The value may shrink to this fraction of its font before it is cut.
    static constexpr qreal valueMinimumScale = 0.7;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int firstBaseline() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry;
    Geometry geometry(int width) const;
    void refresh();

    QString m_label;
    QString m_value;
    VTMetricProminence m_prominence;
    std::optional<VTColor> m_accent;
    QString m_systemImage;
    std::optional<QString> m_help;
    std::optional<QString> m_context;
    // Heights of the last few widths asked for, until a text changes:
    // layouts ask for the same widths again and again.
    mutable std::array<std::pair<int, int>, 4> m_heights {};
    mutable std::size_t m_nextHeight = 0;
};
