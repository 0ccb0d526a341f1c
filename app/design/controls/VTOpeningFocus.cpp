#include "app/design/controls/VTOpeningFocus.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace {

// A text field, or a pop-up list one can type into.
bool takesTyping(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return VTFocusRing::takesTyping(widget);
}

bool reachable(const QWidget* widget, const QWidget* window)
{
    return widget->isEnabled() && widget->isVisibleTo(window) && (widget->focusPolicy() & Qt::TabFocus);
}

// Shows the sheet's opening focus once its content is in place.
class OpeningFocus final : public QObject
{
public:
    OpeningFocus(QDialog* sheet, QWidget* root)
        : QObject(sheet)
        , m_root(root)
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            const QWidget* focus = static_cast<QWidget*>(watched)->focusWidget();
            if (m_root && !(focus && m_root->isAncestorOf(focus))) {
                // A control the content focused before it joined the sheet
                // keeps the keyboard: the sheet had not heard of it.
                if (QWidget* chosen = m_root->focusWidget(); chosen && chosen->isVisibleTo(m_root->window()))
                    chosen->setFocus(Qt::OtherFocusReason);
                else
                    vtFocusOpeningControl(m_root);
            }
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_root;
};

} // namespace

QWidget* vtFocusOpeningControl(QWidget* root, QWidget* primary)
{
    if (!root)
        return nullptr;
    QWidget* window = root->window();
    QWidget* firstPrimary = nullptr;
    // The focus chain is the order Tab follows.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w) || !reachable(w, window))
            continue;
        if (takesTyping(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return w;
        }
        if (!firstPrimary) {
            if (auto* button = qobject_cast<VTButton*>(w);
                button && button->kind() == VTButton::Kind::primary)
                firstPrimary = button;
        }
    }
    QWidget* target = primary ? primary : firstPrimary;
    if (!target || !reachable(target, window))
        return nullptr;
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

void vtFocusOpeningControlWhenShown(QDialog* sheet, QWidget* root)
{
    if (sheet && root)
        new OpeningFocus(sheet, root);
}
