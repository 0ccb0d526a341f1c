#include "app/session/view/SessionSetupShortcutRow.h"

#include "app/design/controls/VTChipButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>

SessionSetupShortcutRow::SessionSetupShortcutRow(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_chips = new QWidget(this);
    m_chips->setObjectName(objectName + QStringLiteral("Chips"));
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(objectName + QStringLiteral("Menu"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setMenu(new QMenu(m_menuButton));
    m_menuButton->setFont(VTChipButton::font());
    m_menuButton->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
        delete item;
    }
}

QSize SessionSetupShortcutRow::sizeHint() const
{
    const QSize chips = m_chips->sizeHint();
    const QSize menu = m_menuButton->sizeHint();
    return {chips.width(), std::max(chips.height(), menu.height())};
}

QSize SessionSetupShortcutRow::minimumSizeHint() const
{
    const QSize menu = m_menuButton->sizeHint();
    return {std::min(menu.width(), 120), std::max(m_chips->sizeHint().height(), menu.height())};
}

void SessionSetupShortcutRow::arrange()
{
    const int needed = m_chips->sizeHint().width();
    m_showsChips = needed <= width();
    const int h = height();
    if (m_showsChips) {
        m_chips->setGeometry(0, 0, width(), h);
        m_chips->show();
        m_menuButton->hide();
    } else {
        const QSize menu = m_menuButton->sizeHint();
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
