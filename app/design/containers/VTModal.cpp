#include "app/design/containers/VTModal.h"

#include "app/design/containers/PageHeader.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

class ModalCard : public VTWidget
{
public:
    using VTWidget::VTWidget;
    bool plain = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (plain) {
            painter.fillRect(rect(), VTPalette::cardBackground.resolved());
            return;
        }
        vtPaintShape(painter, rect(), VTModal::cornerRadius, VTPalette::cardBackground.resolved(),
            VTPalette::strongBorder.resolved(), 1);
    }
};

// Three box blurs approximate a Gaussian; the alpha channel is all a shadow has.
void blurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> scratch(alpha.size());
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> int& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return alpha[static_cast<std::size_t>(y) * w + x];
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? at(i) : 0;
            for (int i = 0; i < inner; ++i) {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                scratch[static_cast<std::size_t>(y) * w + x] = sum / (2 * radius + 1);
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                if (leaving >= 0)
                    sum -= at(leaving);
                if (entering < inner)
                    sum += at(entering);
            }
        }
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qPremultiply(qRgba(0, 0, 0, alpha[static_cast<std::size_t>(y) * w + x]));
    }
}

// The card's shape in black on a margin of `reach`, blurred.
QImage blurredShape(QSize card, int reach, qreal cornerRadius)
{
    QImage shadow(card + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shape(&shadow);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(
            vtRoundedPath(QRectF(reach, reach, card.width(), card.height()), cornerRadius), QColor(0, 0, 0));
    }
    blurAlpha(shadow, std::max(1, reach / 3));
    return shadow;
}

} // namespace

QImage VTModal::shadowImageDirect(QSize card, int reach, qreal cornerRadius)
{
    return blurredShape(card, reach, cornerRadius);
}

QImage VTModal::shadowImage(QSize card, int reach, qreal cornerRadius)
{
    // Away from the corners the shadow does not change along an edge: a
    // pixel sees only the shape within the blur's spread (three passes of
    // reach / 3). So the shadow of a small card, whose middle row and column
    // stand for every row and column of the straight edges, is blurred and
    // then stretched: the cost no longer grows with the sheet's size.
    const int spread = 3 * std::max(1, reach / 3);
    const int edge = static_cast<int>(std::ceil(cornerRadius)) + spread; // from the card's border inward
    const QSize small(std::min(card.width(), 2 * edge + 1), std::min(card.height(), 2 * edge + 1));
    QImage piece = blurredShape(small, reach, cornerRadius);
    if (small == card)
        return piece;
    QImage shadow(card + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
    // Source and target columns and rows: [0, near) as is, the middle one
    // repeated, [far, end) as is.
    auto spans = [reach](int smallLength, int fullLength, bool stretched) {
        struct Span
        {
            int from, length, to, toLength;
        };
        const int near = stretched ? reach + smallLength / 2 : reach + smallLength;
        const int smallEnd = smallLength + 2 * reach;
        const int fullEnd = fullLength + 2 * reach;
        if (!stretched)
            return std::vector<Span> {{0, smallEnd, 0, smallEnd}};
        return std::vector<Span> {{0, near, 0, near}, {near, 1, near, fullEnd - smallEnd + 1},
            {near + 1, smallEnd - near - 1, fullEnd - (smallEnd - near - 1), smallEnd - near - 1}};
    };
    const auto columns = spans(small.width(), card.width(), small.width() != card.width());
    const auto rows = spans(small.height(), card.height(), small.height() != card.height());
    for (const auto& row : rows) {
        for (int y = 0; y < row.toLength; ++y) {
            const auto* source
                = reinterpret_cast<const QRgb*>(piece.constScanLine(row.from + std::min(y, row.length - 1)));
            auto* target = reinterpret_cast<QRgb*>(shadow.scanLine(row.to + y));
            for (const auto& column : columns) {
                if (column.length == column.toLength) {
                    std::copy(source + column.from, source + column.from + column.length, target + column.to);
                } else {
                    std::fill(target + column.to, target + column.to + column.toLength, source[column.from]);
                }
            }
        }
    }
    return shadow;
}

VTModal::VTModal(const QString& title, const std::optional<QString>& subtitle, QWidget* content,
    QWidget* footer, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_header(new PageHeader(title, subtitle, nullptr))
    , m_card(new ModalCard(this))
    , m_content(content)
    , m_footer(footer)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addWidget(m_card);
    auto* column = new QVBoxLayout(m_card);
    m_column = column;
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(spacing);
    column->addWidget(m_header);
    if (content)
        column->addWidget(content);
    if (footer) {
        auto* footerRow = new QHBoxLayout;
        footerRow->setContentsMargins(0, 0, 0, 0);
        // A footer that asks to expand spans the card (its own layout then
        // places the buttons at the trailing edge); others sit there.
        if (!(footer->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag))
            footerRow->addStretch(1);
        footerRow->addWidget(footer);
        column->addLayout(footerRow);
    }
}

void VTModal::setVerticalInsets(int padding, int between)
{
    m_column->setContentsMargins(cardPadding, padding, cardPadding, padding);
    m_column->setSpacing(between);
}

int VTModal::verticalPadding() const
{
    return m_column->contentsMargins().top();
}

int VTModal::verticalSpacing() const
{
    return m_column->spacing();
}

void VTModal::setTitle(const QString& title)
{
    m_title = title;
    m_header->setTitle(title);
}

void VTModal::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    m_header->setSubtitle(subtitle);
}

bool VTModal::event(QEvent* event)
{
    // Polished before a window is first sized and shown, so a sheet opens
    // at the size of what it shows,
    // and again when shown: it may have been polished before it was put in a
    // dialog.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show)
        updateFillsWindow();
    return VTWidget::event(event);
}

void VTModal::updateFillsWindow()
{
    // A dialog window of its own, not a dialog drawn inside a larger window
    // (the recovery panel of the main window).
    const bool fills = qobject_cast<const QDialog*>(window()) != nullptr;
    if (fills == m_fillsWindow)
        return;
    m_fillsWindow = fills;
    static_cast<ModalCard*>(m_card)->plain = fills;
    const int around = fills ? 0 : margin;
    layout()->setContentsMargins(around, around, around, around);
    update();
}

void VTModal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_fillsWindow) {
        painter.fillRect(rect(), VTPalette::cardBackground.resolved());
        return;
    }
    painter.fillRect(rect(), VTPalette::windowBackground.resolved());
    const QRect card = m_card->geometry();
    // The blur reaches about the blur radius beyond the card.
    const int reach = static_cast<int>(std::ceil(shadowBlur));
    if (m_shadowSize != card.size()) {
        m_shadow = shadowImage(card.size(), reach, cornerRadius);
        m_shadowSize = card.size();
    }
    painter.setOpacity(shadowOpacity);
    painter.drawImage(QPointF(card.x() - reach, card.y() - reach + shadowOffsetY), m_shadow);
}
