#pragma once

#include <QDialog>

// The setup assistant's sheet: a window-modal dialog over the window of
// `anchor`. reject() leaves it open; the window's close button and Escape
// answer as the assistant's "Set Up Later" does, which finishes it. Only
// dismiss() (the presenter's, once the assistant finished) closes the sheet.
// Deleted once closed.
class OnboardingSheet final : public QDialog
{
    Q_OBJECT

public:
    OnboardingSheet(QWidget* anchor, QWidget* content);

    // Closes the sheet for good.
    void dismiss();

    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the close button does: "Set Up Later", while it can be pressed.
    void setUpLater();
};

// Builds the sheet at the content's ideal size and opens it.
OnboardingSheet* presentOnboardingSheet(QWidget* anchor, QWidget* content);
