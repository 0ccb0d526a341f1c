#pragma once

#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"

#include <QList>

class QBoxLayout;

// Small pieces the Insights page's sections share.

// A plain text drawn by the design kit; 0 lines: as many as it needs.
VTTextBlock* insightsText(const QString& text, const QFont& font, VTColor color = VTPalette::primaryText,
    int maxLines = 0, const QString& objectName = {});

// A one-point line in the palette's divider colour, full width.
class InsightsDivider final : public VTWidget
{
    Q_OBJECT

public:
    explicit InsightsDivider(QWidget* parent = nullptr);
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Separator; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol drawn in one colour, centred in a fixed frame; decoration that
// assistive technologies skip.
class InsightsSymbol final : public VTWidget
{
    Q_OBJECT

public:
    InsightsSymbol(const QString& name, VTColor color, int textSize, VTFont::Weight weight, QSize frame,
        QWidget* parent = nullptr);
    const QString& name() const { return m_name; }
    VTColor color() const { return m_color; }
    bool vtIsSingleElement() const override { return true; }
    bool vtIsHiddenFromAccessibility() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }
    int firstBaseline() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    VTColor m_color;
    int m_textSize;
    VTFont::Weight m_weight;
};

// A column of widgets, leading-aligned, `spacing` apart, without margins.
QWidget* insightsColumn(int spacing, const QList<QWidget*>& children, const QString& objectName = {});
