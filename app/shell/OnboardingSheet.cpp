#include "app/shell/OnboardingSheet.h"

#include "app/design/containers/VTSheet.h"
#include "app/shell/ShellIcons.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

OnboardingSheet::OnboardingSheet(QWidget* anchor, QWidget* content)
    : QDialog(anchor ? anchor->window() : nullptr)
{
    setObjectName(QStringLiteral("sheet.onboarding"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Vantorelle"));
    setWindowIcon(ShellIcons::appIcon());
    vtSetSheetContent(this, content);
}

void OnboardingSheet::closeEvent(QCloseEvent* event)
{
    // The presenter closes the sheet once the assistant has finished.
    event->ignore();
    // Only the user's close, from the window manager's button: the app's own
    // closing of every window as it quits leaves the assistant where it was,
    // to resume at the next launch.
    if (!event->spontaneous())
        return;
    setUpLater();
}

void OnboardingSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape answers as the window's close button does, as in every other
    // window of the desktop, rather than doing nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        setUpLater();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OnboardingSheet::setUpLater()
{
    if (auto* later = findChild<QAbstractButton*>(QStringLiteral("onboarding.later"));
        later && later->isEnabled())
        later->click();
}

void OnboardingSheet::dismiss()
{
    // done() closes without asking reject(), which refuses.
    done(QDialog::Accepted);
}

OnboardingSheet* presentOnboardingSheet(QWidget* anchor, QWidget* content)
{
    auto* sheet = new OnboardingSheet(anchor, content);
    sheet->resize(content->sizeHint().expandedTo(content->minimumSize()));
    // Finishing or leaving the assistant leaves the student in the main
    // window, whatever program they visited during the test session.
    vtOpenSheet(sheet, [sheet] { vtReturnKeyboardToOwnerOnClose(sheet); });
    return sheet;
}
