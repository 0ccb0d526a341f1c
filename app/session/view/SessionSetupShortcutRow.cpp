/*
 * Shows one set of shortcuts either as chips or as a pull-down menu. The owner fills both, sets
 * the menu label and then calls arrange(), which compares the chips' preferred width with the
 * row's own and hides the loser; each resize makes that choice again. Colours and the menu symbol
 * are resolved anew when the appearance changes.
 */
#include "app/session/view/SessionSetupShortcutRow.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTMenuButton.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/templates/view/SheetParts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>

namespace {
// As the menu buttons of History's toolbar round their ring.
constexpr qreal menuButtonFocusRadius = 6;
} // namespace

SessionSetupShortcutRow::SessionSetupShortcutRow(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_chips = new QWidget(this);
    m_chips->setObjectName(objectName + QStringLiteral("Chips"));
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    m_menuButton = new VTMenuButton(this);
    m_menuButton->setObjectName(objectName + QStringLiteral("Menu"));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setMenu(new QMenu(m_menuButton));
    m_menuButton->setFont(VTFont::body());
    // A template's or a subject's name may be longer than any row.
    m_menuButton->setElidesLabel(true);
    VTFocusRing::drawOver(m_menuButton, menuButtonFocusRadius);
    // Matches m_showsChips, which starts as true, until the first arrange() decides.
    m_menuButton->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyAppearance();
    connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] { applyAppearance(); });
}

QToolButton* SessionSetupShortcutRow::menuButton() const
{
    return m_menuButton;
}

void SessionSetupShortcutRow::setMenuLabel(const QString& symbol, const QString& text)
{
    m_menuSymbol = symbol;
    m_menuButton->setText(text);
    // The label whole, where the button shortens it.
    QString plain = text;
    // Button text writes a literal ampersand as two, a tooltip does not: "R&&D" on the button
    // becomes "R&D" here.
    m_menuButton->setToolTip(
        sheetparts::plainToolTip(plain.replace(QStringLiteral("&&"), QStringLiteral("&"))));
    applyAppearance();
}

void SessionSetupShortcutRow::applyAppearance()
{
    QPalette palette = m_menuButton->palette();
    const QColor text = VTPalette::primaryText.resolved();
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, text);
    m_menuButton->setPalette(palette);
    m_menuButton->setIcon(
        m_menuSymbol.isEmpty() ? QIcon() : VTSymbol::icon(m_menuSymbol, VTPalette::secondaryText.resolved()));
}

void SessionSetupShortcutRow::clearChips()
{
    // A chip may be the one whose click rebuilt the row: it is taken out now
    // and deleted once its signal has returned.
    while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the item over, and deleting it does not delete its widget. A stretch has
        // no widget, so for it this is the whole removal.
        delete item;
    }
}

QSize SessionSetupShortcutRow::sizeHint() const
{
    const QSize chips = m_chips->sizeHint();
    const QSize menu = m_menuButton->sizeHint();
    // The taller of the two arrangements, so switching between them does not change the height the
    // form reserves.
    return {chips.width(), std::max(chips.height(), menu.height())};
}

QSize SessionSetupShortcutRow::minimumSizeHint() const
{
    const QSize menu = m_menuButton->sizeHint();
    // Deliberately smaller than the chips: with their width as the minimum, a layout would not
    // shrink the row far enough for the menu to be used. A menu button wanting 200 asks for 120,
    // one wanting 90 asks for 90.
    return {std::min(menu.width(), 120), std::max(m_chips->sizeHint().height(), menu.height())};
}

void SessionSetupShortcutRow::arrange()
{
    const int needed = m_chips->sizeHint().width();
    // An exact fit counts as fitting: chips needing 400 show at width 400 and give way to the menu
    // at 399.
    m_showsChips = needed <= width();
    const int h = height();
    if (m_showsChips) {
        m_chips->setGeometry(0, 0, width(), h);
        m_chips->show();
        m_menuButton->hide();
    } else {
        const QSize menu = m_menuButton->sizeHint();
        // Centred by hand, as no layout manages the button: a row 30 high with a button 24 high
        // puts it at y 3. Its width stops at the row's, where the label is elided.
        m_menuButton->setGeometry(0, (h - menu.height()) / 2, std::min(menu.width(), width()), menu.height());
        m_menuButton->show();
        m_chips->hide();
    }
}

void SessionSetupShortcutRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}
