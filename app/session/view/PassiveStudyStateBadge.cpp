/*
 * Paints a rounded capsule holding a symbol, a state text and a mode text, and sizes itself to fit
 * them. Static lookups turn the two enums into words, symbol and tint; measuring, painting and the
 * accessible label read the same name lookups, so the measured, drawn and spoken words agree.
 * After construction the stored pair changes only through setState, which refreshes the accessible
 * name, the layout and the picture together.
 */
#include "app/session/view/PassiveStudyStateBadge.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

PassiveStudyStateBadge::PassiveStudyStateBadge(QWidget* parent)
    : VTWidget(parent)
{
    // The size must stay at sizeHint, because paintEvent neither wraps nor shortens its texts and
    // a narrower badge would cut them off.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel());
}

void PassiveStudyStateBadge::setState(LiveStudyState state, StudySessionMode mode)
{
    // An unchanged pair stops here, so repeated calls cost no new layout or repaint.
    if (state == m_state && mode == m_mode)
        return;
    m_state = state;
    m_mode = mode;
    setAccessibleName(accessibleLabel());
    // Both texts affect the width, so the layout has to ask for sizeHint again; update alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QString PassiveStudyStateBadge::stateName(LiveStudyState state)
{
    switch (state) {
    case LiveStudyState::passiveStudy:
        return QStringLiteral("Studying away from computer");
    case LiveStudyState::unconfirmedNoInput:
        return QStringLiteral("Unconfirmed");
    case LiveStudyState::computerActivity:
        break;
    }
    return QStringLiteral("Computer study");
}

QString PassiveStudyStateBadge::stateSymbol(LiveStudyState state)
{
    switch (state) {
    case LiveStudyState::passiveStudy:
        return QStringLiteral("book.closed");
    case LiveStudyState::unconfirmedNoInput:
        return QStringLiteral("questionmark.circle");
    case LiveStudyState::computerActivity:
        break;
    }
    return QStringLiteral("desktopcomputer");
}

VTColor PassiveStudyStateBadge::stateColor(LiveStudyState state)
{
    switch (state) {
    case LiveStudyState::passiveStudy:
        return VTPalette::accent;
    case LiveStudyState::unconfirmedNoInput:
        return VTPalette::gold;
    case LiveStudyState::computerActivity:
        break;
    }
    return VTPalette::green;
}

QString PassiveStudyStateBadge::modeName(StudySessionMode mode)
{
    switch (mode) {
    case StudySessionMode::mixedStudy:
        return QStringLiteral("Mixed study");
    case StudySessionMode::offlineBookStudy:
        return QStringLiteral("Offline study");
    case StudySessionMode::computerBased:
        break;
    }
    return QStringLiteral("Computer study");
}

QString PassiveStudyStateBadge::accessibleLabel() const
{
    return QStringLiteral("Current state: ") + stateName(m_state) + QStringLiteral(", ") + modeName(m_mode);
}

QSize PassiveStudyStateBadge::sizeHint() const
{
    const QFontMetricsF name(VTFont::bodyMedium());
    const QFontMetricsF mode(VTFont::footnote());
    // The terms follow the drawing order in paintEvent: padding, symbol, gap, state, gap, mode,
    // padding. The fixed part is 2 * 10 + 2 * 7 = 34, and a change to either method needs the same
    // change in the other.
    const qreal width = VTSymbol::size(symbolSize).width() + itemSpacing
        + name.horizontalAdvance(stateName(m_state)) + itemSpacing + mode.horizontalAdvance(modeName(m_mode))
        + 2 * horizontalPadding;
    const qreal height
        = std::max({name.height(), mode.height(), VTSymbol::size(symbolSize).height()}) + 2 * verticalPadding;
    // Rounded up, since a width of 120.2 cut to 120 could clip the last letter.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PassiveStudyStateBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VTColor tint = stateColor(m_state);
    const QRectF box = QRectF(rect());
    QPainterPath capsule;
    // Half the height as radius makes the ends semicircles: a badge 28 high gets a radius of 14.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, tint.withOpacity(fillOpacity).resolved());

    qreal x = horizontalPadding;
    const QSizeF symbol = VTSymbol::size(symbolSize);
    VTSymbol::paint(painter, QRectF(QPointF(x, (box.height() - symbol.height()) / 2), symbol),
        stateSymbol(m_state), tint.resolved(), symbolSize, VTFont::Weight::semibold);
    x += symbol.width() + itemSpacing;

    // Captures x by reference: a call draws at the current x and then moves it past the text and
    // one gap, so the calls must run from left to right.
    const auto drawText = [&](const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        // Drawing at a point places the baseline, not the top. In a box 28 high, a font of height
        // 16 and ascent 12 gets (28 - 16) / 2 + 12 = 18.
        const qreal baseline = (box.height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text) + itemSpacing;
    };
    drawText(stateName(m_state), VTFont::bodyMedium(), VTPalette::primaryText.resolved());
    drawText(modeName(m_mode), VTFont::footnote(), VTPalette::secondaryText.resolved());
}
