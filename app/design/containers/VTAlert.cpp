#include "app/design/containers/VTAlert.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

VTAlert::VTAlert(QWidget* anchor, const QString& objectName, const QString& title, const QString& message)
    : QDialog(anchor ? anchor->window() : nullptr)
    , m_title(title)
    , m_message(message)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    vtSetSheetAnchor(this, anchor);
    setWindowTitle(title);

    m_messageBlock = new VTTextBlock;
    m_messageBlock->setObjectName(QStringLiteral("alert.message"));
    m_messageBlock->setLines({VTTextLine::of(message, VTFont::body())});

    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("alert.buttons"));
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_modal = new VTModal(title, std::nullopt, m_messageBlock, m_footer);
    m_modal->setObjectName(QStringLiteral("alert.modal"));
    // Only once the modal holds it: shown without a parent, the block would
    // open as a window of its own for a moment (a tile of its own where the
    // window manager tiles).
    m_messageBlock->setVisible(!message.isEmpty());
    vtSetSheetContent(this, m_modal);
    fitWidth();
}

void VTAlert::setMessage(const QString& message)
{
    m_message = message;
    m_messageBlock->setLines({VTTextLine::of(message, VTFont::body())});
    m_messageBlock->setVisible(!message.isEmpty());
}

VTButton* VTAlert::addButton(const QString& text, Role role, const QString& objectName)
{
    const VTButton::Kind kind = role == Role::destructive ? VTButton::Kind::destructive
        : role == Role::accept                            ? VTButton::Kind::primary
                                                          : VTButton::Kind::secondary;
    auto* button = new VTButton(kind, text, m_footer);
    button->setObjectName(objectName);
    auto* row = static_cast<QHBoxLayout*>(m_footer->layout());
    // Cancelling buttons come first, the others in the order given.
    int at = row->count();
    if (role == Role::reject) {
        at = 0;
        while (at < m_buttons.size() && m_buttons.at(at).second == Role::reject)
            ++at;
    }
    row->insertWidget(at, button, 0, Qt::AlignVCenter);
    m_buttons.insert(at, {button, role});
    // Tab follows the row as it reads, not the order the buttons came in.
    for (qsizetype i = 1; i < m_buttons.size(); ++i)
        QWidget::setTabOrder(m_buttons.at(i - 1).first, m_buttons.at(i).first);
    connect(button, &VTButton::clicked, this, [this, button] { press(button); });
    // The layouts around the row learn its new height now, not only once
    // the row's own layout request comes out of the event queue: the alert
    // is measured for its first showing before that.
    m_footer->updateGeometry();
    fitWidth();
    return button;
}

QList<VTButton*> VTAlert::buttons() const
{
    QList<VTButton*> all;
    for (const auto& [button, role] : m_buttons)
        all << button;
    return all;
}

VTAlert::Role VTAlert::role(const VTButton* button) const
{
    for (const auto& [candidate, role] : m_buttons) {
        if (candidate == button)
            return role;
    }
    return Role::reject;
}

VTButton* VTAlert::cancelButton() const
{
    if (m_escape && m_escape->isEnabled())
        return m_escape;
    for (const auto& [button, role] : m_buttons) {
        if (role == Role::reject && button->isEnabled())
            return button;
    }
    return nullptr;
}

VTButton* VTAlert::openingButton() const
{
    if (m_default && m_default->isEnabled() && role(m_default) != Role::destructive)
        return m_default;
    return cancelButton();
}

void VTAlert::press(VTButton* button)
{
    if (m_clicked)
        return;
    m_clicked = button;
    QPointer<VTAlert> self(this);
    emit buttonClicked(button);
    if (!self)
        return;
    if (role(button) == Role::reject)
        QDialog::reject();
    else
        accept();
}

void VTAlert::reject()
{
    // Closed by the window manager or by a caller: the escape button's answer.
    if (!m_clicked)
        m_clicked = m_escape;
    QDialog::reject();
}

void VTAlert::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The default: the key a person presses to get past an alert never
        // takes the action that the default keeps them from. A destructive
        // default waits until the keyboard is on it.
        VTButton* target = m_default;
        if (target && role(target) == Role::destructive && !target->hasFocus()) {
            target = qobject_cast<VTButton*>(focusWidget());
            if (target && (!buttons().contains(target) || role(target) == Role::destructive))
                target = nullptr;
        }
        if (target && target->isEnabled())
            target->click();
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        if (m_escape && m_escape->isEnabled())
            m_escape->click();
        else
            reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void VTAlert::showEvent(QShowEvent* event)
{
    fitWidth();
    // The keyboard starts on the default button, or on the cancel button
    // where the default destroys something, whatever the order the buttons
    // were added in; the ring shows there when the alert was opened from
    // the keyboard.
    if (VTButton* opening = openingButton())
        opening->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void VTAlert::fitWidth()
{
    // The heading on one line at its full size (and so the window's title
    // whole in the title bar), the buttons side by side; no wider than the
    // screen.
    const QFontMetricsF heading(VTFont::pageTitle());
    const int titleWidth = int(std::ceil(heading.horizontalAdvance(m_title))) + 2 * VTModal::cardPadding + 8;
    const int buttonsWidth = m_footer->sizeHint().width() + 2 * VTModal::cardPadding;
    int width = std::max({minimumWidth, titleWidth, buttonsWidth});
    if (const QScreen* screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
        width = std::min(width, screen->availableGeometry().width());
    m_modal->setMinimumWidth(width);
}
