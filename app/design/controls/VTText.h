#pragma once

#include <QFont>
#include <QStringList>

class QPainter;
class QColor;
class QPointF;

// Measuring and drawing the design kit's texts: wrapping at word boundaries,
// a line limit with an ellipsis, shrinking to a minimum scale before cutting,
// letter spacing and upper-casing.
namespace VTText {

struct Style
{
    QFont font;
    // 0: as many lines as the text needs.
    int maxLines = 0;
    // Below 1: the font may shrink down to this fraction of its size before
    // the text is cut.
    qreal minimumScale = 1.0;
    // Extra space after every letter, in pixels.
    qreal tracking = 0.0;
    bool uppercase = false;

    friend bool operator==(const Style&, const Style&) = default;
};

struct Layout
{
    QFont font;
    QStringList lines;
    qreal width = 0; // widest line
    qreal height = 0; // all lines
    qreal ascent = 0; // first baseline from the top
    qreal lineSpacing = 0;
    // The advance of each line, as measured.
    QList<qreal> lineWidths;
    // The text did not fit and was cut with an ellipsis.
    bool cut = false;
};

// Measurements are kept per thread and reused; this forgets the calling
// thread's, so that a benchmark can measure a screen meeting its texts for
// the first time.
void forgetMeasurements();

// The font of `style` with its tracking applied.
QFont styledFont(const Style& style);

// The width of the text on one line per paragraph at full size.
qreal idealWidth(const QString& text, const Style& style);

// Lays the text out in `width` (0 or less: no wrapping). Shrinks and cuts as
// the style allows.
Layout layout(const QString& text, const Style& style, qreal width);

// Draws `laid` with its top-left corner at `topLeft`, each line aligned in `width`.
void draw(QPainter& painter, const QPointF& topLeft, qreal width, const Layout& laid, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft);

} // namespace VTText
