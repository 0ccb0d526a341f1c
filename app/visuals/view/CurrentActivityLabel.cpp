/*
 * Draws up to three stacked lines of text: an optional upper-case caption, an application name and
 * a detail picked from the coordinator's host name, PDF label and private flag. Setters and
 * coordinator signals store a changed value and then call relayout(), which renews the accessible
 * name and asks for new geometry and a repaint. linesFor() builds the lines for both sizeHint()
 * and paintEvent(), so measuring and drawing share the same fonts, order and symbol width.
 */
#include "app/visuals/view/CurrentActivityLabel.h"

#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QThread>
#include <cmath>

namespace {

// The gap between a symbol and its text. It is part of symbolWidth(), so cutting, measuring and
// painting all count it.
constexpr qreal symbolSpacing = 4;

} // namespace

// Only the horizontal bits of the alignment are kept, because painting stacks the lines from the
// top edge.
CurrentActivityLabel::CurrentActivityLabel(const BrowserTrackingCoordinating& coordinator,
    const QString& applicationName, Qt::Alignment alignment, const std::optional<QString>& contextLabel,
    QWidget* parent)
    : VTWidget(parent)
    , m_coordinator(coordinator)
    , m_applicationName(applicationName)
    , m_alignment(alignment & Qt::AlignHorizontal_Mask)
    , m_contextLabel(contextLabel)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The app's coordinator announces each change of what it publishes.
    if (const auto* published = dynamic_cast<const BrowserTrackingCoordinator*>(&coordinator)) {
        // Another implementation of the interface gets no connections, so its owner has to call
        // refresh() after a change.
        connect(published, &BrowserTrackingCoordinator::currentHostnameChanged, this,
            &CurrentActivityLabel::refresh);
        connect(published, &BrowserTrackingCoordinator::currentPDFLabelChanged, this,
            &CurrentActivityLabel::refresh);
        connect(published, &BrowserTrackingCoordinator::isPrivateActivityChanged, this,
            &CurrentActivityLabel::refresh);
    }
    // The detail is set here without refresh(), whose early return on an equal detail could skip
    // the first relayout() and leave the accessible name unset.
    m_detail = CurrentActivityDetail::choose(
        m_coordinator.currentHostname(), m_coordinator.currentPDFLabel(), m_coordinator.isPrivateActivity());
    relayout();
}

QFont CurrentActivityLabel::captionFont()
{
    QFont font = VTFont::textStyle(VTFont::TextStyle::caption2, VTFont::Weight::medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, captionTracking);
    return font;
}

QFont CurrentActivityLabel::detailFont(CurrentActivityDetail::Kind kind)
{
    // The private notice is a sentence, not a name: default weight.
    return VTFont::textStyle(VTFont::TextStyle::caption,
        kind == CurrentActivityDetail::Kind::privateNotice ? VTFont::Weight::regular
                                                           : VTFont::Weight::medium);
}

void CurrentActivityLabel::setApplicationName(const QString& applicationName)
{
    if (applicationName == m_applicationName)
        return;
    m_applicationName = applicationName;
    relayout();
}

void CurrentActivityLabel::setContextLabel(const std::optional<QString>& contextLabel)
{
    if (contextLabel == m_contextLabel)
        return;
    m_contextLabel = contextLabel;
    relayout();
}

void CurrentActivityLabel::refresh()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const CurrentActivityDetail detail = CurrentActivityDetail::choose(
        m_coordinator.currentHostname(), m_coordinator.currentPDFLabel(), m_coordinator.isPrivateActivity());
    // Several signals may follow one change; those that leave the chosen detail the same cost no
    // new layout.
    if (detail == m_detail)
        return;
    m_detail = detail;
    relayout();
}

void CurrentActivityLabel::relayout()
{
    // The caption is decoration: assistive technologies hear the name and
    // the detail only.
    QStringList spoken {m_applicationName};
    if (m_detail.kind != CurrentActivityDetail::Kind::none)
        spoken << m_detail.text;
    setAccessibleName(vtJoinedLabel(spoken));
    updateGeometry();
    update();
}

void CurrentActivityLabel::changeEvent(QEvent* event)
{
    // The application name is drawn in the widget's own font, so a new font changes the size hint.
    if (event->type() == QEvent::FontChange)
        relayout();
    VTWidget::changeEvent(event);
}

qreal CurrentActivityLabel::symbolWidth(const QFont& font) const
{
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() returns
    // -1.
    return VTSymbol::size(QFontInfo(font).pixelSize()).width() + symbolSpacing;
}

QList<CurrentActivityLabel::Line> CurrentActivityLabel::linesFor(qreal width) const
{
    // A width of 0 or less means "do not cut", which sizeHint() uses to measure full texts.
    // Otherwise the reserved part comes off first: width 100 with 20 reserved leaves 80 for text,
    // and width 10 leaves 0, not -10.
    const auto cut = [width](const QString& text, const QFont& font, qreal reserved = 0) {
        if (width <= 0)
            return text;
        // One line: line breaks in a name read as spaces, and the end is cut.
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QFontMetricsF(font).elidedText(flat, Qt::ElideRight, std::max<qreal>(0, width - reserved));
    };
    QList<Line> lines;
    // Capitals are applied before cutting, since they change the text's width. A label that is
    // present but empty still takes up a line.
    if (m_contextLabel) {
        const QFont font = captionFont();
        lines << Line {
            Line::Role::caption, cut(m_contextLabel->toUpper(), font), font, VTPalette::tertiaryText, {}};
    }
    lines << Line {Line::Role::applicationName, cut(m_applicationName, this->font()), this->font(),
        VTPalette::primaryText, {}};
    if (m_detail.kind != CurrentActivityDetail::Kind::none) {
        const QFont font = detailFont(m_detail.kind);
        const bool pdf = m_detail.kind == CurrentActivityDetail::Kind::pdfLabel;
        lines << Line {Line::Role::detail, cut(m_detail.text, font, pdf ? symbolWidth(font) : 0), font,
            VTPalette::platformSecondaryLabel, pdf ? CurrentActivityDetail::pdfSymbol() : QString()};
    }
    return lines;
}

QList<CurrentActivityLabel::Line> CurrentActivityLabel::lines() const
{
    return linesFor(width());
}

QSize CurrentActivityLabel::sizeHint() const
{
    qreal widest = 0;
    qreal height = 0;
    const QList<Line> all = linesFor(0);
    for (const Line& line : all) {
        const QFontMetricsF metrics(line.font);
        const qreal symbol = line.systemImage.isEmpty() ? 0 : symbolWidth(line.font);
        widest = std::max(widest, metrics.horizontalAdvance(line.text) + symbol);
        height += metrics.height();
    }
    // Gaps lie only between lines: three lines have two gaps, one line has none.
    height += lineSpacing * std::max<qsizetype>(0, all.size() - 1);
    // Rounded up, since a width even slightly below the text's would make linesFor() cut it.
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(height))};
}

QSize CurrentActivityLabel::minimumSizeHint() const
{
    // A layout may narrow the label to nothing because texts are cut to fit; the height stays, as
    // the number of lines does not depend on the width.
    return {0, sizeHint().height()};
}

void CurrentActivityLabel::paintEvent(QPaintEvent*)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal y = 0;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Swaps left and right in a right-to-left layout, unless the alignment includes
    // Qt::AlignAbsolute.
    Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), m_alignment);
    for (const Line& line : lines()) {
        const QFontMetricsF metrics(line.font);
        const qreal symbol = line.systemImage.isEmpty() ? 0 : symbolWidth(line.font);
        const qreal used = metrics.horizontalAdvance(line.text) + symbol;
        qreal x = 0;
        // With a width of 200 and 120 used, x is 40 when centred, 80 at the right and 0 at the
        // left.
        if (horizontal & Qt::AlignHCenter)
            x = (width() - used) / 2;
        else if (horizontal & Qt::AlignRight)
            x = width() - used;
        const QColor color = line.color.resolved();
        qreal textX = x;
        if (!line.systemImage.isEmpty()) {
            const QSizeF size = VTSymbol::size(QFontInfo(line.font).pixelSize());
            // The symbol leads in reading direction. With x 80, used 120, a symbol 16 wide and the
            // gap of 4, left-to-right puts the symbol at 80 and the text at 100; right-to-left
            // puts the symbol at 184 and the text at 80.
            const qreal symbolX = rightToLeft ? x + used - size.width() : x;
            VTSymbol::paint(painter,
                QRectF(symbolX, y + (metrics.height() - size.height()) / 2, size.width(), size.height()),
                line.systemImage, color, QFontInfo(line.font).pixelSize(), VTFont::Weight::medium);
            textX = rightToLeft ? x : x + symbol;
        }
        painter.setFont(line.font);
        // drawText() takes the baseline at this point, hence the added ascent.
        painter.setPen(color);
        // Plain text: names and host names are drawn as typed.
        painter.drawText(QPointF(textX, y + metrics.ascent()), line.text);
        // The same step that sizeHint() sums, so the last line ends within the hinted height.
        y += metrics.height() + lineSpacing;
    }
}
