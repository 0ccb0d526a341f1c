/*
 * Shows and hides a content frame under a clickable header, with a fade where motion is allowed. A
 * click runs toggle and so setExpanded, which stores the flag, passes it to the header for its
 * chevron and accessible state, updates the frame through applyExpanded and only then emits
 * expandedChanged. Header and disclosure each hold a copy of the flag, so changes must go through
 * the disclosure: set on the header alone, the chevron would turn without the content.
 */
#include "app/design/controls/VTDisclosure.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTSymbol.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int chevronSize = 10;
constexpr int chevronSpacing = 10;

// Rounded up to whole pixels, so that the texts do not start inside a symbol of fractional width.
int chevronWidth()
{
    return static_cast<int>(std::ceil(VTSymbol::size(chevronSize).width()));
}

} // namespace

VTDisclosureHeader::VTDisclosureHeader(QWidget* parent)
    : QAbstractButton(parent)
    , m_texts(new VTTextBlock(this))
    , m_angle(new VTNumberTransition(this, VTDisclosure::animationMs))
{
    VTAccessibleElement::installFactory();
    vtFollowAppearance(this);
    // The text block lies over the button; a click on the title reaches the button because the
    // block lets the mouse through.
    m_texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_texts->setSpacing(2);
    setCursor(Qt::PointingHandCursor);
    // A click takes the keyboard too, as on a button: Space then closes
    // what the click opened, rather than pressing the sheet's default.
    setFocusPolicy(Qt::StrongFocus);
    VTFocusRing::track(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VTDisclosureHeader::setTexts(const QString& title, const std::optional<QString>& subtitle)
{
    // An empty subtitle counts as none, so it adds no blank second line.
    QList<VTTextLine> lines {VTTextLine::of(title, VTFont::bodyMedium())};
    if (subtitle && !subtitle->isEmpty())
        lines << VTTextLine::of(*subtitle, VTFont::caption(), VTPalette::secondaryText);
    m_texts->setLines(lines);
    // The button's name comes from its visible texts; the chevron is silent.
    setText(m_texts->accessibleName());
    setAccessibleName(m_texts->accessibleName());
    updateGeometry();
    update();
}

void VTDisclosureHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_angle->setValue(VTDisclosure::chevronAngle(expanded));
    update();
}

qreal VTDisclosureHeader::chevronAngle() const
{
    return m_angle->current();
}

QString VTDisclosureHeader::vtAccessibleValue() const
{
    return VTDisclosure::accessibilityValue(m_expanded);
}

namespace {

// Where the texts start: after the ring's room, the chevron and its spacing.
int textLeft()
{
    return VTDisclosureHeader::focusMargin.width() + chevronWidth() + chevronSpacing;
}

} // namespace

QSize VTDisclosureHeader::sizeHint() const
{
    const QSize texts = m_texts->sizeHint();
    const int width = textLeft() + texts.width() + focusMargin.width();
    return {width, heightForWidth(width)};
}

QSize VTDisclosureHeader::minimumSizeHint() const
{
    // As low as it gets (its texts on one line each): its height at a width
    // comes from heightForWidth. The height at the narrowest width, where
    // the texts wrap at every word, would make every column around it that
    // tall however wide it is.
    return {textLeft() + 20 + focusMargin.width(), heightForWidth(sizeHint().width())};
}

int VTDisclosureHeader::heightForWidth(int width) const
{
    // The floor of 1 keeps the text width positive in a header narrower than its margins and
    // chevron. The taller of texts and chevron sets the height: texts 30 high give 30 + 2 * 4 =
    // 38.
    const int textHeight = m_texts->heightForWidth(std::max(1, width - textLeft() - focusMargin.width()));
    return std::max(textHeight, static_cast<int>(std::ceil(VTSymbol::size(chevronSize).height())))
        + 2 * focusMargin.height();
}

void VTDisclosureHeader::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const int left = textLeft();
    const int textWidth = width() - left - focusMargin.width();
    const int textHeight = m_texts->heightForWidth(textWidth);
    // Centred in whatever height the layout gave: texts 30 high in a header of 50 start at 10.
    m_texts->setGeometry(left, (height() - textHeight) / 2, textWidth, textHeight);
}

void VTDisclosureHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, rect(), focusRingRadius);
    const QSizeF chevron = VTSymbol::size(chevronSize);
    const QPointF centre(focusMargin.width() + chevron.width() / 2, height() / 2.0);
    // Moving the origin to the chevron's centre first makes it turn on the spot; the rectangle
    // below is centred on that origin. With y pointing down, a positive angle turns clockwise, so
    // 90 points the right chevron down.
    painter.translate(centre);
    painter.rotate(m_angle->current());
    VTSymbol::paint(painter, QRectF(QPointF(-chevron.width() / 2, -chevron.height() / 2), chevron),
        QStringLiteral("chevron.right"), VTPalette::secondaryText.resolved(), chevronSize,
        VTFont::Weight::semibold);
}

VTDisclosure::VTDisclosure(const QString& title, const std::optional<QString>& subtitle, bool isExpanded,
    QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_expanded(isExpanded)
    , m_header(new VTDisclosureHeader(this))
    , m_contentFrame(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_contentFrame))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_contentFrame);
    // The padding belongs to the frame, so it goes away with the content on collapse.
    m_contentLayout->setContentsMargins(0, contentTopPadding, 0, 0);
    connect(m_header, &QAbstractButton::clicked, this, &VTDisclosure::toggle);
    refreshTexts();
    setContent(content);
    m_header->setExpanded(m_expanded);
    applyExpanded(false);
}

QString VTDisclosure::accessibilityValue(bool expanded)
{
    return expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
}

qreal VTDisclosure::chevronAngle(bool expanded)
{
    return expanded ? 90.0 : 0.0;
}

void VTDisclosure::setTitle(const QString& title)
{
    m_title = title;
    refreshTexts();
}

void VTDisclosure::setSubtitle(const std::optional<QString>& subtitle)
{
    m_subtitle = subtitle;
    refreshTexts();
}

void VTDisclosure::refreshTexts()
{
    m_header->setTexts(m_title, m_subtitle);
}

void VTDisclosure::setContent(QWidget* content)
{
    vtReplaceContent(m_contentLayout, m_content, content);
}

void VTDisclosure::toggle()
{
    setExpanded(!m_expanded);
}

void VTDisclosure::setExpanded(bool expanded)
{
    // Ends the echo of a two-way binding: a receiver of expandedChanged that sets the same value
    // back stops here, as the flag is stored before the signal goes out.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    m_header->setExpanded(expanded);
    applyExpanded(!VTAppearance::instance().reduceMotion() && isVisible());
    emit expandedChanged(expanded);
}

void VTDisclosure::applyExpanded(bool animate)
{
    // A change during a fade replaces it. Stopped short of its end, the old animation does not
    // emit finished, so its handler cannot touch the frame under the new fade.
    if (m_fade) {
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    // Clearing the effect also deletes it, and with it the valueChanged connection that has it as
    // context.
    m_contentFrame->setGraphicsEffect(nullptr);
    if (!animate) {
        m_contentFrame->setVisible(m_expanded);
        return;
    }
    // The content fades in after it takes its place, and fades out before
    // it leaves.
    auto* effect = new QGraphicsOpacityEffect(m_contentFrame);
    effect->setOpacity(m_expanded ? 0.0 : 1.0);
    m_contentFrame->setGraphicsEffect(effect);
    // Needed in both directions: a collapsing frame stays visible, and keeps its room, until the
    // finished handler hides it.
    m_contentFrame->setVisible(true);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(animationMs);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    m_fade->setStartValue(m_expanded ? 0.0 : 1.0);
    m_fade->setEndValue(m_expanded ? 1.0 : 0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_contentFrame->setGraphicsEffect(nullptr);
        m_contentFrame->setVisible(m_expanded);
        // This runs inside the animation's own signal, so its deletion waits for the event loop;
        // clearing m_fade keeps the next applyExpanded off the dying object.
        m_fade->deleteLater();
        m_fade = nullptr;
    });
    m_fade->start();
}
