#pragma once

#include "app/design/tokens/VTPalette.h"

#include <QWidget>

// A rounded rectangle behind its children: a fill and a one-point outline in
// the current appearance.
class TodayRoundedBox final : public QWidget
{
public:
    TodayRoundedBox(qreal radius, VTColor fill, VTColor stroke, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    VTColor m_fill;
    VTColor m_stroke;
};
