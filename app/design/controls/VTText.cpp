/*
 * Measures, wraps, shrinks and draws plain text for a given style and width. layout answers from a
 * per-thread cache or has measured choose a font size and measure break and cut the lines; draw
 * then paints that result without breaking it again. idealWidth gives the width at which no line
 * needs to wrap. A width of zero or less means no limit throughout the measuring. The cache key
 * must hold every style property that affects a result, or one style would be given another's
 * measurements.
 */
#include "app/design/controls/VTText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace VTText {

namespace {

// Shaping text is the dearest part of laying out a screen, and the same
// texts are measured again and again (size hints, heights for widths, the
// paint), so results are kept by everything they depend on. Per thread, as
// receipts may be drawn away from the main thread; emptied when full.
struct MeasureKey
{
    // The text as passed in, before any change to capitals, which is why `uppercase` is a part of
    // the key.
    QString text;
    QString font;
    qreal tracking = 0;
    int maxLines = 0;
    qreal minimumScale = 1;
    bool uppercase = false;
    qreal width = 0;

    // Compares widths exactly, so widths a fraction apart get entries of their own. The hash below
    // must use no field that this comparison leaves out.
    bool operator==(const MeasureKey&) const = default;
};

size_t qHash(const MeasureKey& key, size_t seed = 0)
{
    return qHashMulti(
        seed, key.text, key.font, key.tracking, key.maxLines, key.minimumScale, key.uppercase, key.width);
}

inline constexpr qsizetype measureCacheLimit = 4096;

MeasureKey keyOf(const QString& text, const Style& style, qreal width)
{
    // Filled by position, so the values must follow the order of the fields in MeasureKey.
    return {
        text, style.font.key(), style.tracking, style.maxLines, style.minimumScale, style.uppercase, width};
}

// The pointer goes into the hash and holds only until the cache next changes, so callers copy the
// value at once.
template<typename Value> Value* cached(QHash<MeasureKey, Value>& cache, const MeasureKey& key)
{
    const auto found = cache.find(key);
    return found == cache.end() ? nullptr : &found.value();
}

template<typename Value> const Value& remember(QHash<MeasureKey, Value>& cache, MeasureKey key, Value value)
{
    // The whole cache is dropped rather than its oldest entries. Key and value are taken by value,
    // so clearing can't destroy what is about to be stored.
    if (cache.size() >= measureCacheLimit)
        cache.clear();
    return cache.insert(std::move(key), std::move(value)).value();
}

QString prepared(const QString& text, const Style& style)
{
    // Capitals can change the length of a text (ß becomes SS), so measuring has to use this string
    // and not the original.
    return style.uppercase ? text.toUpper() : text;
}

// Breaks `text` into lines no wider than `width`.
QStringList wrap(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    // Line breaks in the text are kept, and an empty paragraph, or an empty text, gives one empty
    // line.
    for (const QString& paragraph : paragraphs) {
        // A paragraph as wide as its measured advance stays on one line: the
        // text layout may find it a fraction wider and break its last word,
        // and a block given its ideal width must show its text whole.
        if (width <= 0 || paragraph.isEmpty() || QFontMetricsF(font).horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks inside a word only when the word doesn't fit on a line by itself.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's start and length are read, as it decides
            // how much text the line takes.
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

Layout measure(const QString& text, const QFont& font, int maxLines, qreal width)
{
    Layout laid;
    laid.font = font;
    const QFontMetricsF metrics(font);
    laid.lines = wrap(text, font, width);
    // With a limit of 2 and five wrapped lines, the first stays and the other four are joined by
    // spaces and cut to the width. A limit of 0 keeps all lines.
    if (maxLines > 0 && laid.lines.size() > maxLines) {
        // The last kept line carries the rest of the text, cut with an ellipsis.
        QStringList kept = laid.lines.mid(0, maxLines - 1);
        const QString rest = laid.lines.mid(maxLines - 1).join(QLatin1Char(' '));
        kept << metrics.elidedText(rest, Qt::ElideRight, width > 0 ? width : metrics.horizontalAdvance(rest));
        laid.lines = kept;
        laid.cut = true;
    } else if (width > 0) {
        for (QString& line : laid.lines) {
            // Wrapping can leave a line too wide, for instance when a single character is wider
            // than the space.
            if (metrics.horizontalAdvance(line) > width) {
                line = metrics.elidedText(line, Qt::ElideRight, width);
                laid.cut = true;
            }
        }
    }
    laid.lineWidths.reserve(laid.lines.size());
    for (const QString& line : laid.lines) {
        laid.lineWidths << metrics.horizontalAdvance(line);
        laid.width = std::max(laid.width, laid.lineWidths.back());
    }
    laid.lineSpacing = metrics.lineSpacing();
    laid.ascent = metrics.ascent();
    // The gap between lines counts only between them: height 16 and spacing 18 give 16 + 2 * 18 =
    // 52 for three lines.
    laid.height
        = laid.lines.isEmpty() ? 0 : metrics.height() + (laid.lines.size() - 1) * metrics.lineSpacing();
    return laid;
}

bool fits(const QString& text, const QFont& font, int maxLines, qreal width)
{
    if (width <= 0)
        return true;
    const QStringList lines = wrap(text, font, width);
    if (maxLines > 0 && lines.size() > maxLines)
        return false;
    const QFontMetricsF metrics(font);
    for (const QString& line : lines) {
        // The small tolerance keeps rounding in the advance from making a line that fits count as
        // too wide.
        if (metrics.horizontalAdvance(line) > width + 0.01)
            return false;
    }
    return true;
}

} // namespace

QFont styledFont(const Style& style)
{
    QFont font = style.font;
    if (style.tracking != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    return font;
}

namespace {

// Each thread has caches of its own, so no lock is needed, and forgetMeasurements empties only
// those of the thread that calls it.
thread_local QHash<MeasureKey, qreal> widths;
thread_local QHash<MeasureKey, Layout> layouts;

} // namespace

void forgetMeasurements()
{
    widths.clear();
    layouts.clear();
}

qreal idealWidth(const QString& text, const Style& style)
{
    MeasureKey key = keyOf(text, style, -1);
    if (const qreal* known = cached(widths, key))
        return *known;
    const QFontMetricsF metrics(styledFont(style));
    qreal widest = 0;
    for (const QString& paragraph : prepared(text, style).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // Rounded up so that the width, handed back to layout, passes wrap's test against the measured
    // advance and no paragraph breaks.
    return remember(widths, std::move(key), std::ceil(widest));
}

// Lays `text` out without the cache.
static Layout measured(const QString& text, const Style& style, qreal width)
{
    const QString shown = prepared(text, style);
    QFont font = styledFont(style);
    // Tries one pixel less at a time and stops at the first size that fits. From 20 pixels with a
    // scale of 0.75 it tries 19 down to 15; if none fits, the font stays at 15 and measure cuts
    // the text.
    if (style.minimumScale < 1.0 && width > 0 && !fits(shown, font, style.maxLines, width)) {
        const int full = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
        const int smallest = std::max(1, static_cast<int>(std::ceil(full * style.minimumScale)));
        for (int size = full - 1; size >= smallest; --size) {
            font.setPixelSize(size);
            if (fits(shown, font, style.maxLines, width))
                break;
        }
    }
    return measure(shown, font, style.maxLines, width);
}

Layout layout(const QString& text, const Style& style, qreal width)
{
    MeasureKey key = keyOf(text, style, width);
    if (const Layout* known = cached(layouts, key))
        return *known;
    return remember(layouts, std::move(key), measured(text, style, width));
}

void draw(QPainter& painter, const QPointF& topLeft, qreal width, const Layout& laid, const QColor& color,
    Qt::Alignment alignment)
{
    if (color.alpha() == 0)
        return;
    const QFontMetricsF metrics(laid.font);
    painter.save();
    painter.setFont(laid.font);
    painter.setPen(color);
    // drawText takes the baseline and not the top, so the first line starts one ascent down.
    qreal baseline = topLeft.y() + laid.ascent;
    for (qsizetype i = 0; i < laid.lines.size(); ++i) {
        const QString& line = laid.lines[i];
        qreal x = topLeft.x();
        // Uses the advance stored at measuring; a Layout without stored widths is measured here.
        const qreal advance
            = i < laid.lineWidths.size() ? laid.lineWidths[i] : metrics.horizontalAdvance(line);
        // In a width of 100, a line of 60 moves by 20 when centred and by 40 when aligned right;
        // any other alignment starts at the left.
        if (alignment & Qt::AlignHCenter)
            x += (width - advance) / 2;
        else if (alignment & Qt::AlignRight)
            x += width - advance;
        painter.drawText(QPointF(x, baseline), line);
        baseline += laid.lineSpacing;
    }
    painter.restore();
}

} // namespace VTText
