#pragma once

#include <QPainterPath>
#include <QRectF>

// The zigzag of a torn paper edge as a closed outline. Pointing up, the paper
// lies below the zigzag and its tips touch the rectangle's top; pointing down,
// the paper lies above it and the tips touch the bottom. The rectangle's width
// is cut into at least two teeth of at most `toothWidth`.
struct TornEdge
{
    bool pointsUp = true;
    double toothWidth = 12.0;
    double toothHeight = 7.0;

    // ceil(width / toothWidth), at least 2.
    int toothCount(double width) const;
    // The outline: a corner, the n + 1 zigzag vertices left to right, the
    // other corner, closed.
    QPainterPath path(const QRectF& rect) const;
};
