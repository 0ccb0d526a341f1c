#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

// The start-up failure screen that every window and the panel show when the
// local store could not be opened: the headline, the failure text and Quit,
// which ends the app at once (there is no session to guard). Quit is the
// screen's one control and its default: it has the keyboard whenever the
// screen comes on (with the ring, unless the pointer was used last), and
// Return or keypad Enter press it as Space does.
class StorageUnavailableView final : public QWidget
{
    Q_OBJECT

public:
    StorageUnavailableView(const QString& message, std::function<void()> quit, QWidget* parent = nullptr);

    QString message() const { return m_message; }
    QPushButton* quitButton() const { return m_quit; }

    static constexpr int fixedWidth = 340;
    static constexpr qreal quitFocusRadius = 5;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_message;
    QPushButton* m_quit;
};
