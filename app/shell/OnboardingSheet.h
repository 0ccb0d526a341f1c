#pragma once

#include <QDialog>

// The setup assistant's sheet: a window-modal dialog over the window of
// `anchor` that the user cannot dismiss. Escape, the window's close button
// and reject() leave it open; only dismiss() (the presenter's, once the
// assistant finished) closes it. Deleted once closed.
class OnboardingSheet final : public QDialog
{
    Q_OBJECT

public:
    OnboardingSheet(QWidget* anchor, QWidget* content);

    // Closes the sheet for good.
    void dismiss();

    void reject() override { }
};

// Builds the sheet at the content's ideal size and opens it.
OnboardingSheet* presentOnboardingSheet(QWidget* anchor, QWidget* content);
