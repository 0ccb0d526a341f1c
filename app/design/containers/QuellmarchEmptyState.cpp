/*
 * Builds a column of icon, texts and actions once, in the constructor; there are no setters to
 * change it later. The icon function picks the kind from the two icon arguments, and an
 * EmptyStateIcon is added only when that kind is not none. The icon widget then decides from its
 * kind both what it paints and what assistive technologies are told. Stretches in two nested
 * layouts keep the column centred both ways.
 */
#include "app/design/containers/QuellmarchEmptyState.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTSymbol.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The icon above the texts: the application's logo or a symbol on an amber
// tile. Silent for assistive
// technologies.
class EmptyStateIcon : public VTWidget
{
public:
    EmptyStateIcon(QuellmarchEmptyState::Icon kind, const QString& symbol, QWidget* parent)
        : VTWidget(parent)
        , m_kind(kind)
        , m_symbol(symbol)
    {
        setFixedSize(QuellmarchEmptyState::iconSize, QuellmarchEmptyState::iconSize);
        // The logo names itself; the symbol tile is decoration.
        setAccessibleName(
            kind == QuellmarchEmptyState::Icon::appIcon ? QStringLiteral("Vantorelle app icon") : QString());
    }

    bool vtIsSingleElement() const override { return true; }
    bool vtIsHiddenFromAccessibility() const override
    {
        return m_kind == QuellmarchEmptyState::Icon::symbolTile;
    }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Graphic; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The logo does not use m_symbol, so that may be empty for this kind.
        if (m_kind == QuellmarchEmptyState::Icon::appIcon) {
            VantorelleAppIcon::paintLogo(painter, rect());
            return;
        }
        vtPaintShape(painter, rect(), 14, VTPalette::amber.withOpacity(0.1f).resolved(), Qt::transparent, 0);
        VTSymbol::paint(painter, rect(), m_symbol, VTPalette::amber.resolved(), 30, VTFont::Weight::medium);
    }

private:
    QuellmarchEmptyState::Icon m_kind;
    QString m_symbol;
};

} // namespace

QuellmarchEmptyState::QuellmarchEmptyState(const QString& title, const QString& message,
    const std::optional<QString>& systemImage, bool showsAppIcon, QWidget* primaryAction,
    QWidget* secondaryAction, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_message(message)
    , m_systemImage(systemImage)
    , m_showsAppIcon(showsAppIcon)
    , m_titleText(new VTTextBlock)
    , m_messageText(new VTTextBlock)
{
    // The column is at most 440 wide and centred in whatever width it gets.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 34, 24, 34);
    auto* column = new QWidget(this);
    column->setMaximumWidth(maximumColumnWidth);
    outer->addStretch(1);
    // The factors 1, 100, 1 give the column nearly all the width until it reaches its maximum, and
    // the sides share the rest. Of 400 left inside the margins it gets about 392; of 1000 it gets
    // 440 and each side about 280.
    outer->addWidget(column, 100);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);
    // Given more height than it needs, the state stays together, centred:
    // the room goes above and below it, not between its title and message.
    layout->addStretch(1);
    const Icon kind = icon(showsAppIcon, systemImage);
    if (kind != Icon::none)
        layout->addWidget(
            new EmptyStateIcon(kind, systemImage.value_or(QString()), column), 0, Qt::AlignHCenter);

    // The two texts sit in a widget of their own so that they can stand 5 apart while the column
    // keeps 13 between its other parts.
    auto* texts = new QWidget(column);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(5);
    m_titleText->setLines(
        {VTTextLine::of(title, VTFont::textStyle(VTFont::TextStyle::title3, VTFont::Weight::semibold))});
    m_titleText->setAlignment(Qt::AlignHCenter);
    m_messageText->setLines({VTTextLine::of(
        message, VTFont::textStyle(VTFont::TextStyle::callout), VTPalette::platformSecondaryLabel)});
    m_messageText->setAlignment(Qt::AlignHCenter);
    // Both blocks were made without a parent; adding them to the layout makes them children of
    // texts, which then owns them.
    textLayout->addWidget(m_titleText);
    textLayout->addWidget(m_messageText);
    layout->addWidget(texts);
    // Null means no action and leaves no gap. A given widget becomes a child of column and is
    // deleted with it.
    if (primaryAction)
        layout->addWidget(primaryAction, 0, Qt::AlignHCenter);
    if (secondaryAction)
        layout->addWidget(secondaryAction, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// The symbol is tested for presence, not content: with showsAppIcon false and a systemImage of ""
// the result is still symbolTile.
QuellmarchEmptyState::Icon QuellmarchEmptyState::icon(
    bool showsAppIcon, const std::optional<QString>& systemImage)
{
    if (showsAppIcon)
        return Icon::appIcon;
    if (systemImage)
        return Icon::symbolTile;
    return Icon::none;
}
