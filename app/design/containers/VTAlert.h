#pragma once

#include "app/design/controls/VTButton.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class VTModal;
class VTTextBlock;

// The app's alert: a question or a failure over a window, in the design
// kit's modal look. Its title is both the heading and the window's title,
// whole; the message reads under the heading; the buttons stand in a row
// at the trailing edge, a cancelling one first. Window-modal over the
// window of its anchor and deleted once closed.
//
// It opens with the keyboard on its default button, unless that one destroys
// something (or there is none): then on its cancel button (the escape
// button, else the first cancelling one), so that no single key right after
// it opens destroys anything. Return and Space press the button that shows
// the ring; with no ring shown, Return presses the default button, but a
// destructive default only once the keyboard has been moved to it: before
// that Return presses the button that has the keyboard. Escape presses the
// escape button; closing the window by the window manager counts as the
// escape button without pressing it.
// Pressing a button reports it, then closes the alert: accepted for an
// accepting or destructive button, rejected for a cancelling one.
class VTAlert final : public QDialog
{
    Q_OBJECT

public:
    enum class Role { accept, reject, destructive };

    VTAlert(QWidget* anchor, const QString& objectName, const QString& title, const QString& message);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    void setMessage(const QString& message);

    VTButton* addButton(const QString& text, Role role, const QString& objectName);
    QList<VTButton*> buttons() const;
    Role role(const VTButton* button) const;
    void setDefaultButton(VTButton* button) { m_default = button; }
    VTButton* defaultButton() const { return m_default; }
    void setEscapeButton(VTButton* button) { m_escape = button; }
    VTButton* escapeButton() const { return m_escape; }
    // The button that cancels: the escape button, else the first cancelling one.
    VTButton* cancelButton() const;
    // Where the keyboard is when the alert opens.
    VTButton* openingButton() const;
    // The button that ended the alert; none while it is open.
    VTButton* clickedButton() const { return m_clicked; }

    VTModal* modal() const { return m_modal; }

    // Narrowest an alert opens; wider where its title asks for more.
    static constexpr int minimumWidth = 460;

signals:
    void buttonClicked(VTButton* button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    void press(VTButton* button);
    void fitWidth();

    QString m_title;
    QString m_message;
    VTModal* m_modal;
    VTTextBlock* m_messageBlock;
    QWidget* m_footer;
    QList<QPair<VTButton*, Role>> m_buttons;
    QPointer<VTButton> m_default;
    QPointer<VTButton> m_escape;
    QPointer<VTButton> m_clicked;
};
