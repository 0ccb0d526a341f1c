#include "app/design/controls/VTText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace VTText {

namespace {

QString prepared(const QString& text, const Style& style)
{
    return style.uppercase ? text.toUpper() : text;
}

// Breaks `text` into lines no wider than `width`.
QStringList wrap(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (width <= 0 || paragraph.isEmpty()) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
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
    if (maxLines > 0 && laid.lines.size() > maxLines) {
        // The last kept line carries the rest of the text, cut with an ellipsis.
        QStringList kept = laid.lines.mid(0, maxLines - 1);
        const QString rest = laid.lines.mid(maxLines - 1).join(QLatin1Char(' '));
        kept << metrics.elidedText(rest, Qt::ElideRight, width > 0 ? width : metrics.horizontalAdvance(rest));
        laid.lines = kept;
    } else if (width > 0) {
        for (QString& line : laid.lines) {
            if (metrics.horizontalAdvance(line) > width)
                line = metrics.elidedText(line, Qt::ElideRight, width);
        }
    }
    for (const QString& line : laid.lines)
        laid.width = std::max(laid.width, metrics.horizontalAdvance(line));
    laid.lineSpacing = metrics.lineSpacing();
    laid.ascent = metrics.ascent();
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

qreal idealWidth(const QString& text, const Style& style)
{
    const QFontMetricsF metrics(styledFont(style));
    qreal widest = 0;
    for (const QString& paragraph : prepared(text, style).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    return std::ceil(widest);
}

Layout layout(const QString& text, const Style& style, qreal width)
{
    const QString shown = prepared(text, style);
    QFont font = styledFont(style);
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

void draw(QPainter& painter, const QPointF& topLeft, qreal width, const Layout& laid, const QColor& color,
    Qt::Alignment alignment)
{
    if (color.alpha() == 0)
        return;
    const QFontMetricsF metrics(laid.font);
    painter.save();
    painter.setFont(laid.font);
    painter.setPen(color);
    qreal baseline = topLeft.y() + laid.ascent;
    for (const QString& line : laid.lines) {
        qreal x = topLeft.x();
        const qreal advance = metrics.horizontalAdvance(line);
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
