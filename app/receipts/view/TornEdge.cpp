/*
 * Builds a strip of paper whose zigzag side alternates tips and notches at equal steps.
 */
#include "app/receipts/view/TornEdge.h"

#include <algorithm>
#include <cmath>

int TornEdge::toothCount(double width) const
{
    // The negated comparison also catches a NaN tooth width, before the division and the cast to
    // int.
    if (!(toothWidth > 0.0) || !std::isfinite(width))
        return 2;
    return std::max(2, static_cast<int>(std::ceil(width / toothWidth)));
}

QPainterPath TornEdge::path(const QRectF& rect) const
{
    const double x0 = rect.left();
    const double x1 = rect.right();
    const int n = toothCount(rect.width());
    // The steps shrink to fit the width: 330 at 12 gives 28 steps of about 11.79. Even vertices
    // are tips, odd ones notches.
    const double step = rect.width() / n;

    QPainterPath outline;
    if (pointsUp) {
        outline.moveTo(x0, rect.bottom());
        for (int i = 0; i <= n; ++i)
            outline.lineTo(x0 + i * step, i % 2 == 0 ? rect.top() : rect.top() + toothHeight);
        outline.lineTo(x1, rect.bottom());
    } else {
        outline.moveTo(x0, rect.top());
        for (int i = 0; i <= n; ++i)
            outline.lineTo(x0 + i * step, i % 2 == 0 ? rect.bottom() : rect.bottom() - toothHeight);
        outline.lineTo(x1, rect.top());
    }
    outline.closeSubpath();
    return outline;
}
