/*
 * Stacks styled texts in one widget and sizes, paints and names them as a unit. Size queries and
 * painting both go through cachedLayout, which lays the lines out for a width and keeps the
 * result, so the reserved height and the drawing agree. A change to the lines, the spacing or the
 * leading symbol must drop the cached layouts before anything measures again: refresh does so and
 * asks for a new placement, while setLinesOfTheSameSize leaves the placement alone and tries to
 * repaint just the changed characters. changedRegion repeats the position arithmetic of
 * paintEvent, so the two must be kept in step.
 */
#include "app/design/controls/VTTextBlock.h"

#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QThread>
#include <cmath>

VTTextLine VTTextLine::of(const QString& text, const QFont& font, VTColor color)
{
    VTTextLine line;
    line.text = text;
    line.style.font = font;
    line.color = color;
    return line;
}

VTTextBlock::VTTextBlock(QWidget* parent)
    : VTWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VTTextBlock::setLines(const QList<VTTextLine>& lines)
{
    // Returning here also keeps the caches and spares the parent layouts a new pass.
    if (lines == m_lines)
        return;
    m_lines = lines;
    refresh();
}

void VTTextBlock::setLinesOfTheSameSize(const QList<VTTextLine>& lines)
{
    if (lines == m_lines)
        return;
    // A copy, not a reference, because the cache it comes from is emptied a few lines below. A
    // hidden block, or one without width, has nothing on screen to compare with and gets a plain
    // update.
    const std::optional<Laid> before
        = isVisible() && width() > 0 ? std::optional<Laid>(cachedLayout(width())) : std::nullopt;
    const QList<VTTextLine> shown = m_lines;
    m_lines = lines;
    // The cached size hint stays, since the caller promises lines that take the same room.
    m_layoutCache.fill(std::nullopt);
    updateSpokenName();
    if (!before) {
        update();
        return;
    }
    // Only the changed characters are painted again: a clock's second then
    // sends the window system a digit or two instead of the whole clock.
    const std::optional<QRegion> changed = changedRegion(shown, *before, cachedLayout(width()));
    if (changed)
        update(*changed);
    else
        update();
}

// Walks both layouts in parallel and adds a band for a line whose characters differ. An unequal
// count, height, font, colour or advance gives nullopt, and the caller then repaints the whole
// widget.
std::optional<QRegion> VTTextBlock::changedRegion(
    const QList<VTTextLine>& shown, const Laid& before, const Laid& after) const
{
    if (shown.size() != m_lines.size() || before.texts.size() != after.texts.size()
        || before.height != after.height)
        return std::nullopt;
    QRegion region;
    const int column = symbolColumnWidth();
    const qreal lineWidth = width() - column;
    qreal y = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const VTTextLine& was = shown[i];
        const VTTextLine& is = m_lines[i];
        const VTText::Layout& old = before.texts[i];
        const VTText::Layout& laid = after.texts[i];
        if (was.style != is.style || was.color != is.color || was.systemImage != is.systemImage
            || old.font != laid.font || old.lines.size() != laid.lines.size() || old.height != laid.height)
            return std::nullopt;
        // A line with a symbol is centred with it: drawn again whole.
        if (!is.systemImage.isEmpty() && old.lines != laid.lines)
            return std::nullopt;
        const QFontMetricsF metrics(laid.font);
        qreal baselineTop = y;
        for (qsizetype j = 0; j < laid.lines.size(); ++j, baselineTop += laid.lineSpacing) {
            const QString& from = old.lines[j];
            const QString& to = laid.lines[j];
            if (from == to)
                continue;
            // The same advance keeps the line where it was, whatever the alignment.
            if (from.size() != to.size() || old.lineWidths.value(j) != laid.lineWidths.value(j))
                return std::nullopt;
            // From "12:34:56" to "12:35:06" the prefix is 4 and the suffix 1, so the characters at
            // 4 to 6 are painted again.
            qsizetype prefix = 0;
            while (prefix < to.size() && from[prefix] == to[prefix])
                ++prefix;
            qsizetype suffix = 0;
            while (
                suffix < to.size() - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
                ++suffix;
            qreal x = column;
            const qreal advance = laid.lineWidths.value(j);
            if (m_alignment & Qt::AlignHCenter)
                x += (lineWidth - advance) / 2;
            else if (m_alignment & Qt::AlignRight)
                x += lineWidth - advance;
            // Glyphs may reach past their advance; antialiasing adds a pixel.
            qreal overhang = 1;
            // A negative bearing means ink outside the advance: a bearing of -2 on either side
            // raises the overhang to 3.
            for (const QString* text : {&from, &to}) {
                for (qsizetype k = prefix; k < text->size() - suffix; ++k) {
                    overhang = std::max(overhang, 1 - metrics.leftBearing(text->at(k)));
                    overhang = std::max(overhang, 1 - metrics.rightBearing(text->at(k)));
                }
            }
            // Measured within the whole line, so that kerning is counted.
            const int end = static_cast<int>(to.size() - suffix);
            const int start = static_cast<int>(prefix);
            // The smaller start and the larger end cover both texts, so that what was drawn before
            // is erased too.
            const qreal left = x
                + std::min(metrics.horizontalAdvance(from, start), metrics.horizontalAdvance(to, start))
                - overhang;
            const qreal right = x
                + std::max(metrics.horizontalAdvance(from, end), metrics.horizontalAdvance(to, end))
                + overhang;
            // toAlignedRect rounds outwards to whole pixels: a band from 10.3 to 18.6 becomes 10
            // to 19.
            const QRectF band(left, baselineTop - 1, right - left, metrics.height() + 2);
            region += band.toAlignedRect().intersected(rect());
        }
        y += laid.height + m_spacing;
    }
    return region;
}

void VTTextBlock::setSpacing(qreal spacing)
{
    m_spacing = spacing;
    refresh();
}

// Alignment moves lines within the width but changes neither wrapping nor heights, so the cached
// layouts stay valid.
void VTTextBlock::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void VTTextBlock::setLeadingSymbol(const std::optional<LeadingSymbol>& symbol)
{
    m_symbol = symbol;
    refresh();
}

void VTTextBlock::refresh()
{
    // Both caches go before updateGeometry, which makes the parent layout ask for sizes again; old
    // entries would answer for the former content.
    m_layoutCache.fill(std::nullopt);
    m_sizeHintCache.reset();
    updateSpokenName();
    updateGeometry();
    update();
}

void VTTextBlock::updateSpokenName()
{
    QStringList spoken;
    for (const VTTextLine& line : m_lines) {
        if (line.spoken)
            spoken << line.text;
    }
    setAccessibleName(vtJoinedLabel(spoken));
}

int VTTextBlock::symbolColumnWidth() const
{
    if (!m_symbol || m_symbol->name.isEmpty())
        return 0;
    const int own = static_cast<int>(std::ceil(VTSymbol::size(m_symbol->size).width()));
    // A symbol 14 wide in a frame of 20 with a spacing of 10 takes 30; with no frame width it
    // takes 24.
    return std::max(own, m_symbol->frameWidth) + m_symbol->spacing;
}

int VTTextBlock::lineSymbolWidth(const VTTextLine& line) const
{
    if (line.systemImage.isEmpty())
        return 0;
    // QFont::pixelSize is -1 for a font sized in points, so a line with a symbol needs a font
    // sized in pixels.
    const int textSize = line.style.font.pixelSize();
    return static_cast<int>(std::ceil(VTSymbol::size(textSize).width())) + line.symbolSpacing;
}

VTTextBlock::Laid VTTextBlock::layoutFor(int width) const
{
    Laid laid;
    // VTText::layout reads a width of 0 or less as no wrapping; the floor of 1 keeps a line
    // without its own symbol wrapping even when the column takes up the whole width.
    const int textWidth = std::max(1, width - symbolColumnWidth());
    bool first = true;
    for (const VTTextLine& line : m_lines) {
        const VTText::Layout text = VTText::layout(line.text, line.style, textWidth - lineSymbolWidth(line));
        if (!first)
            laid.height += m_spacing;
        laid.height += text.height;
        laid.texts << text;
        first = false;
    }
    // Rounded up so that the integer from heightForWidth does not cut the last line: 20 + 3 + 16.5
    // = 39.5 becomes 40.
    laid.height = std::ceil(laid.height);
    return laid;
}

// The ideal width is that of the widest line with its symbol, plus the column. The height comes
// from the layout at that width, which thereby enters the layout cache as well.
QSize VTTextBlock::sizeHint() const
{
    if (m_sizeHintCache)
        return *m_sizeHintCache;
    qreal widest = 0;
    for (const VTTextLine& line : m_lines)
        widest = std::max(widest, VTText::idealWidth(line.text, line.style) + lineSymbolWidth(line));
    const int width = static_cast<int>(std::ceil(widest)) + symbolColumnWidth();
    m_sizeHintCache = QSize(width, heightForWidth(width));
    return *m_sizeHintCache;
}

bool VTTextBlock::isWrappingTextCut(int width) const
{
    const Laid& laid = cachedLayout(width < 0 ? this->width() : width);
    for (qsizetype i = 0; i < laid.texts.size() && i < m_lines.size(); ++i) {
        if (laid.texts[i].cut && m_lines[i].style.maxLines != 1)
            return true;
    }
    return false;
}

QSize VTTextBlock::minimumSizeHint() const
{
    // Layouts may squeeze the block to 8 pixels beside the column; the height of 0 leaves the real
    // height to heightForWidth.
    return {symbolColumnWidth() + 8, 0};
}

int VTTextBlock::heightForWidth(int width) const
{
    // Layouts ask again and again for the same widths; shaping the text each
    // time would make a long list slow to lay out.
    return static_cast<int>(cachedLayout(width).height);
}

// Slots are filled in turn, so a fifth width overwrites the oldest of the four entries, even if
// that one was just used. The returned reference holds until its slot is overwritten or the cache
// is cleared; copy the value to keep it longer.
const VTTextBlock::Laid& VTTextBlock::cachedLayout(int width) const
{
    for (const auto& entry : m_layoutCache) {
        if (entry && entry->first == width)
            return entry->second;
    }
    auto& slot = m_layoutCache[static_cast<std::size_t>(m_nextCacheSlot)];
    m_nextCacheSlot = (m_nextCacheSlot + 1) % cachedWidths;
    slot = std::pair(width, layoutFor(width));
    return slot->second;
}

// Measured with the style's full-size font, not the shrunk one of a layout, so the answer does not
// depend on the width. An empty block gives -1, which sends vtFirstBaseline to its fallback.
int VTTextBlock::firstBaseline() const
{
    if (m_lines.isEmpty())
        return -1;
    const QFontMetricsF metrics(VTText::styledFont(m_lines.first().style));
    return static_cast<int>(std::round(metrics.ascent()));
}

void VTTextBlock::paintEvent(QPaintEvent*)
{
    Q_ASSERT(thread() == QThread::currentThread());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Laid& laid = cachedLayout(width());
    const int column = symbolColumnWidth();
    if (column > 0 && !laid.texts.isEmpty()) {
        const VTText::Layout& first = laid.texts.first();
        const QSizeF symbol = VTSymbol::size(m_symbol->size);
        const qreal frame = std::max<qreal>(symbol.width(), m_symbol->frameWidth);
        // Half the height of one line, not of the whole text, keeps the symbol beside the first
        // line when the text wraps. With a line height of 18 and a symbol 14 high, the box starts
        // at 2.
        const qreal centreY = QFontMetricsF(first.font).height() / 2;
        const QRectF box(0, centreY - symbol.height() / 2, frame, symbol.height());
        VTSymbol::paint(
            painter, box, m_symbol->name, m_symbol->color.resolved(), m_symbol->size, m_symbol->weight);
    }
    qreal y = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const VTTextLine& line = m_lines[i];
        // layoutFor adds one layout per line, so the index is valid as long as the cache is
        // cleared whenever m_lines changes.
        const VTText::Layout& text = laid.texts[i];
        qreal x = column;
        const qreal lineWidth = width() - column;
        const QColor color = line.color.resolved();
        const int symbolWidth = lineSymbolWidth(line);
        if (symbolWidth > 0) {
            // Symbol and text are centred as one group: in a width of 200, a text of 80 with a
            // symbol width of 20 starts 50 in.
            qreal start = x;
            if (m_alignment & Qt::AlignHCenter)
                start = x + (lineWidth - text.width - symbolWidth) / 2;
            // The symbol follows the laid-out font, so it shrinks with the text, while symbolWidth
            // still reserves the full-size room.
            const int textSize = text.font.pixelSize();
            const QSizeF symbol = VTSymbol::size(textSize);
            const qreal lineHeight = QFontMetricsF(text.font).height();
            VTSymbol::paint(painter,
                QRectF(start, y + (lineHeight - symbol.height()) / 2, symbol.width(), symbol.height()),
                line.systemImage, color, textSize,
                line.style.font.weight() >= QFont::DemiBold ? VTFont::Weight::semibold
                                                            : VTFont::Weight::regular);
            // The group is already placed, so the text is drawn left-aligned in its own width and
            // not shifted a second time.
            VTText::draw(painter, QPointF(start + symbolWidth, y), text.width, text, color, Qt::AlignLeft);
        } else {
            VTText::draw(painter, QPointF(x, y), lineWidth, text, color, m_alignment);
        }
        y += text.height + m_spacing;
    }
}
