#include "app/design/containers/VTModal.h"

#include "app/design/containers/PageHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

class ModalCard : public VTWidget
{
public:
    using VTWidget::VTWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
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

} // namespace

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
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(spacing);
    column->addWidget(m_header);
    if (content)
        column->addWidget(content);
    if (footer) {
        auto* footerRow = new QHBoxLayout;
        footerRow->setContentsMargins(0, 0, 0, 0);
        footerRow->addStretch(1);
        footerRow->addWidget(footer);
        column->addLayout(footerRow);
    }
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

void VTModal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::windowBackground.resolved());
    const QRect card = m_card->geometry();
    // The blur reaches about the blur radius beyond the card.
    const int reach = static_cast<int>(std::ceil(shadowBlur));
    if (m_shadowSize != card.size()) {
        QImage shadow(card.size() + QSize(2 * reach, 2 * reach), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter shape(&shadow);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.fillPath(vtRoundedPath(QRectF(reach, reach, card.width(), card.height()), cornerRadius),
                QColor(0, 0, 0));
        }
        blurAlpha(shadow, std::max(1, reach / 3));
        m_shadow = shadow;
        m_shadowSize = card.size();
    }
    painter.setOpacity(shadowOpacity);
    painter.drawImage(QPointF(card.x() - reach, card.y() - reach + shadowOffsetY), m_shadow);
}
