#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class VTTextBlock;

// The first row of the detail column while the session manager holds an
// error text: the text (at most three lines) and a dismiss button.
class QuellmarchErrorBanner final : public QWidget
{
    Q_OBJECT

public:
    QuellmarchErrorBanner(const QString& message, std::function<void()> dismiss, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const { return m_message; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

    static constexpr int maximumLines = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    VTTextBlock* m_text;
    QAbstractButton* m_dismiss;
};

// Floats at the bottom of the main window while deleted sessions can still
// be restored: the description, Undo and a dismiss button that makes the
// deletion final.
class SessionDeletionUndoBanner final : public QWidget
{
    Q_OBJECT

public:
    SessionDeletionUndoBanner(const QString& message, std::function<void()> undo,
        std::function<void()> dismiss, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const { return m_message; }
    // Puts Undo and then the close button next after `widget` in the Tab
    // order, so that the keyboard reaches them from there in one or two keys
    // (and Shift+Tab goes back the same way). Once `widget` goes (hidden, or
    // deleted as its page is built anew), they come after the widget the
    // banner stands in, where the keyboard rests then, or after the control
    // the keyboard is put on next. Tab is caught before
    // the window's own order, which follows the layout and is taken anew at
    // each Tab, would put the banner after the page.
    void followInTabOrder(QWidget* widget);
    QAbstractButton* undoButton() const { return m_undo; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

    static constexpr int maximumWidth = 560;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where Tab comes to Undo from now.
    QWidget* followed() const;
    bool placeIsShown() const;

    QString m_message;
    VTTextBlock* m_text;
    QAbstractButton* m_undo;
    QAbstractButton* m_dismiss;
    QPointer<QWidget> m_followed;
    bool m_installed = false;
};
